#pragma once

#include "HaldenKit/Theme/Theme.h"

#include <QFont>
#include <QPalette>

namespace HUI {

enum class TextInputSize { small, medium, large };
enum class TextInputValidationStatus { default_, error, success };

// Paddings, gap and font of one input size.
struct TextInputMetrics
{
    TypographyToken typography;
    double gap;
    double horizontalPadding;
    double verticalPadding;
    QFont font() const;
};

TextInputMetrics textInputMetrics(const Theme &theme, TextInputSize size);

// The border of the inputs' shared box. focusRecolours is for the inputs whose focused border
// takes the accent over any status (token input, autocomplete input); the plain input and
// textarea pass false.
Color textInputBorderColor(const Theme &theme, bool isEnabled, TextInputValidationStatus status,
    bool isFocused = false, bool focusRecolours = false);

// The colours a themed editor child needs: clear base, typed text, placeholder, selection; the
// disabled group at half strength because the box is drawn at half opacity.
QPalette textEditorPalette(const Theme &theme, QPalette base);

// The shared box: bgColor.inset, thin border of borderColor, medium radius, half opacity when
// disabled.
void paintTextInputBox(QPainter &painter, const QRectF &rect, const Theme &theme,
    const Color &borderColor, bool isEnabled);

} // namespace HUI
