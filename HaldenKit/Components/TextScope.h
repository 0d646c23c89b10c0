#pragma once

#include "HaldenKit/Components/Text.h"

namespace HUI {

// A style that sets only what it is given.
InheritedTextStyle textStyle(std::optional<QFont> font, std::optional<Color> color,
    std::optional<FontWeight> weight = std::nullopt);

// The UI font of a typography token.
QFont tokenFont(const TypographyToken &token);

// Marks widget as a container that passes a text style down: a nearer scope wins over an outer
// one for the text inside it.
void markTextScope(QWidget *widget);

// Gives style to the HUI::Text and Icon widgets under scope that no nearer scope covers, and
// the font and window-text colour to scope's plain Qt children (Qt hands those further down).
void passTextStyleDown(QWidget *scope, const InheritedTextStyle &style);

} // namespace HUI
