/*
 * Draws a single glyph whose look is asked of the owner's function at each measurement and paint,
 * so no symbol or colour is stored here to go stale.
 */
#include "HaldenKit/Components/StatusSymbol.h"

#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/StatusStyle.h"

#include <QPainter>

#include <cmath>

namespace HUI {

StatusSymbol::StatusSymbol(LookFunction look, QWidget *parent)
    : QWidget(parent), ThemeClient(this), lookFunction(std::move(look))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusSymbol::setColumnWidth(double width)
{
    columnWidth = width;
    // The size policy is fixed, so the layout has to hear that the hint changed.
    updateGeometry();
}

void StatusSymbol::setMinimumColumnHeight(double height)
{
    minimumHeight = height;
    updateGeometry();
}

QSize StatusSymbol::sizeHint() const
{
    const double box = statusSymbolBox(look().pixelSize);
    // A negative width, the default, means unset; 0 is a real width.
    const double width = columnWidth >= 0 ? columnWidth : box;
    return {int(std::ceil(width)), int(std::ceil(std::max(box, minimumHeight)))};
}

void StatusSymbol::paintEvent(QPaintEvent *)
{
    const Look current = look();
    const double box = statusSymbolBox(current.pixelSize);
    // Centred in the column's own height, at the top of whatever the layout gives it.
    const double column = std::max(box, minimumHeight);
    // A box of 17 in a minimum height of 20 starts at 1.5; a widget shorter than the column
    // centres it in its own height.
    const QRectF glyph(
        (width() - box) / 2, (std::min<double>(column, height()) - box) / 2, box, box);
    QPainter painter(this);
    paintSymbol(painter, glyph, current.symbol, current.pixelSize, current.colour.toQColor());
}

} // namespace HUI
