#pragma once

#include <QString>

#include <array>
#include <optional>

// The editor's tools. Each raw value names the symbol that pictures the tool.
enum class AnnotationTool {
    hand,
    arrow,
    line,
    rectangle,
    text,
    blur,
    draw,
    highlighter,
    numberedMarker
};

namespace AnnotationTools {
// Every tool, in declaration order.
inline constexpr std::array<AnnotationTool, 9> allCases {AnnotationTool::hand,
    AnnotationTool::arrow, AnnotationTool::line, AnnotationTool::rectangle, AnnotationTool::text,
    AnnotationTool::blur, AnnotationTool::draw, AnnotationTool::highlighter,
    AnnotationTool::numberedMarker};

QString rawValue(AnnotationTool tool);
// Exactly the nine raw values; anything else gives none.
std::optional<AnnotationTool> fromRawValue(const QString &rawValue);
} // namespace AnnotationTools

// Handles of a bounding box, named as if y grew downward. Only the corners are offered: in image
// coordinates topLeft is (minX, minY), topRight (maxX, minY), bottomRight (maxX, maxY) and
// bottomLeft (minX, maxY); for arrows and lines topLeft is the start and bottomRight the end.
enum class ResizeHandle { topLeft, top, topRight, left, right, bottomLeft, bottom, bottomRight };
