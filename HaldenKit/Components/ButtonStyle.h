#pragma once

#include "HaldenKit/Theme/Theme.h"

namespace HUI {

enum class ButtonVariant { default_, primary, invisible, danger };
enum class ButtonSize { small, medium, large };
enum class ButtonAlignContent { start, center };

// One state for the colours, with the precedence disabled > pressed > hovered > rest.
enum class InteractionState { rest, hovered, pressed, disabled };

InteractionState interactionState(bool isEnabled, bool isPressed, bool isHovered);

// What the button family paints for a variant in a state; shared by Button and IconButton.
struct ButtonColors
{
    Color foreground;
    Color background;
    Color border;
    ShadowToken shadow;
};

ButtonColors buttonColors(const Theme &theme, ButtonVariant variant, InteractionState state);

// Height (and an icon button's side), inline padding and gap of a control size.
struct ButtonMetrics
{
    double controlHeight;
    double horizontalPadding;
    double spacing;
};

ButtonMetrics buttonMetrics(const Theme &theme, ButtonSize size);
// bodySmall, bodyMedium and bodyLarge by size.
TypographyToken buttonTypography(const Theme &theme, ButtonSize size);

} // namespace HUI
