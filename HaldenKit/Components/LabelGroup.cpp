/*
 * Lays widgets out in wrapping lines through a FlowLayout whose gap follows the theme.
 */
#include "HaldenKit/Components/LabelGroup.h"

#include "HaldenKit/Components/FlowLayout.h"

namespace HUI {

LabelGroup::LabelGroup(QWidget *parent)
    : QWidget(parent), ThemeClient(this), flowLayout(new FlowLayout(theme().spacing().xsmall, this))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Items wrap, so the height needed depends on the width; this flag states that in the size
    // policy.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

LabelGroup::LabelGroup(const QList<QWidget *> &items, QWidget *parent) : LabelGroup(parent)
{
    for (QWidget *item : items) {
        addItem(item);
    }
}

void LabelGroup::addItem(QWidget *item)
{
    flowLayout->addWidget(item);
}

void LabelGroup::themeChanged()
{
    flowLayout->setItemSpacing(theme().spacing().xsmall);
}

} // namespace HUI
