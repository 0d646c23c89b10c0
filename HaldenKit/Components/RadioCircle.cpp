#include "HaldenKit/Components/RadioCircle.h"

#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Theme/BaseSize.h"

#include <QPainter>

namespace HUI {

RadioCircleStyle radioCircleStyle(
    const Theme &theme, RadioKind kind, bool isEnabled, bool isSelected)
{
    const auto &widths = theme.size().borderWidth;
    const double width = isSelected ? widths.thicker : widths.thin;
    if (isEnabled) {
        if (isSelected) {
            return {theme.control.fgColor.rest, theme.bgColor.accent.emphasis, width,
                theme.fgColor.onEmphasis};
        }
        return {theme.bgColor.default_, theme.borderColor.emphasis, width, std::nullopt};
    }
    const std::optional<Color> dot
        = isSelected ? std::optional<Color>(theme.fgColor.disabled) : std::nullopt;
    if (kind == RadioKind::standalone && isSelected) {
        return {theme.fgColor.muted, theme.fgColor.muted, width, dot};
    }
    return {theme.control.bgColor.rest, theme.borderColor.disabled, width, dot};
}

void paintRadioCircle(QPainter &painter, const QRectF &rect, const RadioCircleStyle &style)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = BaseSize::s16;
    const QRectF circle(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    Surface {style.background, style.border, style.borderWidth, 0, true}.paint(painter, circle);
    if (style.dot) {
        const double dot = BaseSize::s6;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(*style.dot));
        painter.drawEllipse(
            QRectF(circle.center().x() - dot / 2, circle.center().y() - dot / 2, dot, dot));
    }
    painter.restore();
}

} // namespace HUI
