/*
 * Converts tools to and from their raw string values through one table, so the two directions
 * cannot disagree. Both search it linearly and compare exactly, case included.
 */
#include "app/screenshot/AnnotationTool.h"

namespace {
struct ToolName
{
    AnnotationTool tool;
    const char *rawValue;
};

// A tool added to the enum needs an entry here and a larger array size; a tool without an entry
// gets a null string from rawValue.
constexpr std::array<ToolName, 9> toolNames {{
    {AnnotationTool::hand, "hand.point.up"},
    {AnnotationTool::arrow, "arrow.up.right"},
    {AnnotationTool::line, "line.diagonal"},
    {AnnotationTool::rectangle, "rectangle"},
    {AnnotationTool::text, "textformat"},
    {AnnotationTool::blur, "aqi.medium"},
    {AnnotationTool::draw, "pencil"},
    {AnnotationTool::highlighter, "highlighter"},
    {AnnotationTool::numberedMarker, "circle.fill"},
}};
} // namespace

QString AnnotationTools::rawValue(AnnotationTool tool)
{
    for (const ToolName &entry : toolNames) {
        if (entry.tool == tool) {
            return QString::fromLatin1(entry.rawValue);
        }
    }
    return {};
}

std::optional<AnnotationTool> AnnotationTools::fromRawValue(const QString &rawValue)
{
    for (const ToolName &entry : toolNames) {
        if (rawValue == QLatin1String(entry.rawValue)) {
            return entry.tool;
        }
    }
    return std::nullopt;
}
