#pragma once

#include <QChar>
#include <QFont>
#include <QString>

#include <optional>

// The one table from symbol names ("mic.fill", "doc.on.doc") to glyphs of the embedded
// Material Icons font. New names go into IconNames.tsv; the build checks them against the font.
namespace HUI::IconGlyphs {

struct Entry
{
    const char *symbol;
    char32_t codePoint;
};

extern const Entry table[];
extern const int tableSize;

// The glyph for name, or none for a name the table lacks.
std::optional<char32_t> codePoint(const QString &name);
// The glyph as text, empty for an unknown name; an unknown name is logged once per name.
QString glyph(const QString &name);
// The icon font at pixelSize logical pixels (registered on first use).
QFont font(double pixelSize);

} // namespace HUI::IconGlyphs
