#pragma once

#include "HaldenKit/Theme/Theme.h"

#include <QString>

class QPainter;
class QRectF;

namespace HUI {

// What a status variant shows: its symbol, the symbol's colour and, for tinted boxes, the
// muted background and border of the role.
struct StatusStyle
{
    QString symbol;
    Color icon;
    Color background = Color::clear();
    Color border = Color::clear();
};

// WCAG contrast ratio of two opaque colours (1 to 21).
double contrastRatio(const QColor &a, const QColor &b);
// top drawn over an opaque bottom.
QColor composite(const Color &top, const Color &bottom);

// The text colour over a tint: fgColor.default, unless that reaches less than 3:1 against the
// tint over bgColor.default (the light muted tints of the dimmed and high-contrast dark
// themes), then fgColor.onEmphasis.
Color readableTextOnTint(const Theme &theme, const Color &tint);

// The glyph box of a status symbol drawn at a type size: glyphs are a little wider than the
// font size names.
double statusSymbolBox(double fontSize);

} // namespace HUI
