/*
 * Deletes the widget in the caller's slot, which also takes it out of its layout, before inserting
 * the new one.
 */
#include "HaldenKit/Components/LeadingVisual.h"

#include <QBoxLayout>
#include <QWidget>

namespace HUI {

void replaceLeadingVisual(QBoxLayout *row, QWidget *&slot, QWidget *visual, Qt::Alignment alignment)
{
    delete slot;
    slot = visual;
    if (visual) {
        visual->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->insertWidget(0, visual, 0, alignment);
    }
}

} // namespace HUI
