/*
 * Paints the cross glyph on a square button and leaves the press handling to Pressable, which
 * receives the action. The owner passes side, glyph size and colour through setLook.
 */
#include "HaldenKit/Components/TokenRemoveButton.h"

#include "HaldenKit/Components/IconGlyphs.h"

#include <QPainter>

#include <cmath>

namespace HUI {

TokenRemoveButton::TokenRemoveButton(std::function<void()> action, QWidget *parent)
    : Pressable(std::move(action), parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setAccessibleName(tr("Remove token"));
    setAccessibleDescription(tr("Press to remove this token"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The side feeds sizeHint(), so the layout is notified as well as the painting.
void TokenRemoveButton::setLook(double sideLength, double iconPixelSize, const Color &colour)
{
    side = sideLength;
    iconSize = iconPixelSize;
    color = colour;
    updateGeometry();
    update();
}

QSize TokenRemoveButton::sizeHint() const
{
    // Rounds up as TokenInputChip::resizeEvent does, so a side of 15.2 gives 16 in both.
    const int s = int(std::ceil(side));
    return {s, s};
}

void TokenRemoveButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(IconGlyphs::font(iconSize));
    painter.setPen(QColor(color));
    painter.drawText(rect(), Qt::AlignCenter, IconGlyphs::glyph(QStringLiteral("xmark")));
}

} // namespace HUI
