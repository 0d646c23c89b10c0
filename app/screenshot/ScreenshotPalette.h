#pragma once

#include <QColor>
#include <QList>

#include <optional>

// The editor's colours and stroke widths, in cycling order.
namespace ScreenshotPalette {
// red, orange, yellow, green, blue, purple, pink, black, white, gray
const QList<QColor> &availableColors();
// 1, 2, 3, 4, 6, 8
const QList<qreal> &availableStrokeWidths();
// First entry whose sRGB components each differ from the colour's by less than 0.01; two colours
// that cannot be converted match only when equal.
std::optional<int> paletteIndex(const QList<QColor> &palette, const QColor &color);
std::optional<int> widthIndex(const QList<qreal> &widths, qreal width);
} // namespace ScreenshotPalette
