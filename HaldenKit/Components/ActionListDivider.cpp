/*
 * Draws a thin horizontal rule whose side padding follows the enclosing list's variant. The
 * padding is looked up on each call, so a variant change needs only a new measure and repaint.
 */
#include "HaldenKit/Components/ActionListDivider.h"

#include "HaldenKit/Components/ActionList.h"

#include <QPainter>

namespace HUI {

ActionListDivider::ActionListDivider(QWidget *parent) : QWidget(parent), ThemeClient(this)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(QString());
}

double ActionListDivider::horizontalPadding() const
{
    return ActionList::environmentFor(this).variant == ActionListVariant::inset
        ? theme().spacing().small
        : 0;
}

QSize ActionListDivider::sizeHint() const
{
    return QSize(int(2 * horizontalPadding()), int(theme().size().borderWidth.thin));
}

void ActionListDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double padding = horizontalPadding();
    // With padding 12 and width 200, the rule starts at x 12 and is 176 wide.
    painter.fillRect(
        QRectF(padding, 0, width() - 2 * padding, height()), theme().borderColor.muted.toQColor());
}

} // namespace HUI
