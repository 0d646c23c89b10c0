/*
 * Turns the theme into the look the text inputs share: font and paddings for a size, a border
 * colour for a state, a palette for a Qt editor and the painted box behind it. The functions keep
 * no state and read the theme they are handed, so a widget has to call them again when its theme,
 * status or enabled state changes. The palette and the box each apply the disabled half strength
 * to the part they colour.
 */
#include "HaldenKit/Components/TextInputStyle.h"

#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Components/Text.h"

#include <QPainter>

namespace HUI {

QFont TextInputMetrics::font() const
{
    return uiFont(typography.size, typography.weight, typography.design);
}

TextInputMetrics textInputMetrics(const Theme &theme, TextInputSize size)
{
    const auto &control = theme.size().control;
    const auto &type = theme.typography();
    switch (size) {
    case TextInputSize::small:
        return {type.bodySmall(), control.small.gap, control.small.paddingInline.normal,
            control.small.paddingBlock};
    case TextInputSize::medium:
        // Medium leaves the switch and takes the final return, which also covers a value outside
        // the enum.
        break;
    case TextInputSize::large:
        return {type.bodyLarge(), control.large.gap, control.large.paddingInline.normal,
            control.large.paddingBlock};
    }
    return {type.bodyMedium(), control.medium.gap, control.medium.paddingInline.normal,
        control.medium.paddingBlock};
}

Color textInputBorderColor(const Theme &theme, bool isEnabled, TextInputValidationStatus status,
    bool isFocused, bool focusRecolours)
{
    // The order of the tests is the priority: disabled beats focus, and a recolouring focus beats
    // the status. A focused token input with an error therefore shows the accent, and danger again
    // once focus leaves.
    if (!isEnabled) {
        return theme.borderColor.disabled;
    }
    if (isFocused && focusRecolours) {
        return theme.borderColor.accent.emphasis;
    }
    switch (status) {
    case TextInputValidationStatus::error:
        return theme.borderColor.danger.emphasis;
    case TextInputValidationStatus::success:
        return theme.borderColor.success.emphasis;
    case TextInputValidationStatus::default_:
        break;
    }
    return theme.borderColor.default_;
}

QPalette textEditorPalette(const Theme &theme, QPalette palette)
{
    auto half = [](QColor c) {
        // Scales the alpha the colour already has, so a selection colour at 0.4 ends at 0.2
        // instead of jumping to 0.5.
        c.setAlphaF(c.alphaF() * 0.5f);
        return c;
    };
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Text, theme.fgColor.default_);
        palette.setColor(group, QPalette::PlaceholderText, theme.fgColor.muted);
        palette.setColor(group, QPalette::Highlight, theme.selection.bgColor);
        palette.setColor(group, QPalette::HighlightedText, theme.fgColor.default_);
    }
    palette.setColor(QPalette::Disabled, QPalette::Text, half(theme.fgColor.default_));
    palette.setColor(QPalette::Disabled, QPalette::PlaceholderText, half(theme.fgColor.muted));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, half(theme.selection.bgColor));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, half(theme.fgColor.default_));
    // Transparent in all three groups, so the box the parent paints shows through the editor.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Qt::transparent);
        palette.setColor(group, QPalette::Window, Qt::transparent);
    }
    return palette;
}

void paintTextInputBox(QPainter &painter, const QRectF &rect, const Theme &theme,
    const Color &borderColor, bool isEnabled)
{
    // Saved and restored so that the opacity and render hint set here do not reach the caller's
    // later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled ? 1.0 : 0.5);
    const auto &size = theme.size();
    Surface {theme.bgColor.inset, borderColor, size.borderWidth.thin, size.borderRadius.medium}
        .paint(painter, rect);
    painter.restore();
}

} // namespace HUI
