/*
 * Builds a horizontal layout on the owner widget and keeps the label between two optional visuals.
 * The owner is the Qt parent of the parts. Fonts and colours reach them only through style, so a
 * visual set later needs another style call.
 */
#include "HaldenKit/Components/LinkLabelRow.h"

#include "HaldenKit/Components/Text.h"

#include <QHBoxLayout>

namespace HUI {

LinkLabelRow::LinkLabelRow(QWidget *owner, const QString &label)
    : owner(owner), row(new QHBoxLayout(owner)), text(new Text(label, owner))
{
    row->setContentsMargins(0, 0, 0, 0);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(text, 0, Qt::AlignVCenter);
}

QWidget *LinkLabelRow::replace(QWidget *old, QWidget *visual, int index)
{
    // Deleting a widget also removes it from the row, and deleting null does nothing.
    delete old;
    if (visual) {
        visual->setParent(owner);
        visual->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Index 0 goes before the label; -1 appends after it.
        row->insertWidget(index, visual, 0, Qt::AlignVCenter);
        // Changing a widget's parent hides it, so it is shown again here.
        visual->show();
    }
    return visual;
}

void LinkLabelRow::setLeading(QWidget *visual)
{
    leadingWidget = replace(leadingWidget, visual, 0);
}

void LinkLabelRow::setTrailing(QWidget *visual)
{
    trailingWidget = replace(trailingWidget, visual, -1);
}

void LinkLabelRow::style(
    const QFont &font, double spacing, const Color &textColor, const Color &visual, bool underline)
{
    row->setSpacing(int(spacing));
    applyInheritedTextStyle(text, {font, std::nullopt, textColor, underline});
    for (QWidget *part : {leadingWidget, trailingWidget}) {
        if (part) {
            // The underline stays off here, so text inside a visual is not underlined with the
            // label.
            applyInheritedTextStyle(part, {font, std::nullopt, visual, false});
        }
    }
}

} // namespace HUI
