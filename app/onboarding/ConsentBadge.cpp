/*
 * Paints a theme-coloured disc with a glyph on top, reading the colours at each paint.
 */
#include "app/onboarding/ConsentBadge.h"

#include "HaldenKit/Components/IconGlyphs.h"

#include <QPainter>

ConsentBadge::ConsentBadge(const QString &symbolName, QWidget *parent)
    : QWidget(parent), ThemeClient(this), symbol(symbolName)
{
    setFixedSize(diameter, diameter);
}

void ConsentBadge::paintEvent(QPaintEvent *)
{
    const Theme &tokens = theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side: the circle spans 0.5 to 99.5, so its 1-pixel outline fits the
    // widget without being cut off.
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor outline = tokens.borderColor.success.emphasis;
    outline.setAlphaF(outline.alphaF() * 0.4);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(QColor(tokens.bgColor.success.emphasis));
    painter.drawEllipse(circle);
    painter.setFont(HUI::IconGlyphs::font(symbolSize));
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, HUI::IconGlyphs::glyph(symbol));
}
