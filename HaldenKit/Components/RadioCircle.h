#pragma once

#include "HaldenKit/Theme/Theme.h"

#include <QRectF>

#include <optional>

class QPainter;

namespace HUI {

// What a radio circle shows. The standalone radio and the group item differ when disabled:
// the item's fill and ring no longer follow the selection (only the ring width and dot do).
struct RadioCircleStyle
{
    Color background;
    Color border;
    double borderWidth;
    std::optional<Color> dot;
};

enum class RadioKind { standalone, groupItem };

RadioCircleStyle radioCircleStyle(
    const Theme &theme, RadioKind kind, bool isEnabled, bool isSelected);

// The 16 px circle with its inner border and the 6 px dot, in rect's centre.
void paintRadioCircle(QPainter &painter, const QRectF &rect, const RadioCircleStyle &style);

} // namespace HUI
