/*
 * Lines its widgets up from the left in one row without margins, and takes the gap between them
 * from the theme at construction and again in themeChanged.
 */
#include "HaldenKit/Components/LabelGroupSimple.h"

#include <QHBoxLayout>

#include <cmath>

namespace HUI {

LabelGroupSimple::LabelGroupSimple(QWidget *parent)
    : QWidget(parent), ThemeClient(this), row(new QHBoxLayout(this))
{
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(std::round(theme().spacing().xsmall)));
    row->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The layout holds the group's minimum size at its own, so a parent cannot squeeze the items
    // below it.
    row->setSizeConstraint(QLayout::SetMinimumSize);
}

LabelGroupSimple::LabelGroupSimple(const QList<QWidget *> &items, QWidget *parent)
    : LabelGroupSimple(parent)
{
    for (QWidget *item : items) {
        addItem(item);
    }
}

void LabelGroupSimple::addItem(QWidget *item)
{
    row->addWidget(item, 0, Qt::AlignVCenter);
}

void LabelGroupSimple::themeChanged()
{
    row->setSpacing(int(std::round(theme().spacing().xsmall)));
}

} // namespace HUI
