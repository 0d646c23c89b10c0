/*
 * Maps a variant, a size and an interaction state to theme tokens, holding no state of its own. A
 * caller first reduces its flags to one InteractionState and passes that to buttonColors; metrics
 * and typography depend on the size alone. The variants differ in which of their tokens follow the
 * state, so each has its own branch.
 */
#include "HaldenKit/Components/ButtonStyle.h"

namespace HUI {

InteractionState interactionState(bool isEnabled, bool isPressed, bool isHovered)
{
    if (!isEnabled) {
        return InteractionState::disabled;
    }
    if (isPressed) {
        return InteractionState::pressed;
    }
    if (isHovered) {
        return InteractionState::hovered;
    }
    return InteractionState::rest;
}

namespace {

// A template because the token groups only need to share the field names rest, hover, active and
// disabled. Pressed maps to active. A group that lacks one of these fields cannot be passed here.
template<typename States>
Color byState(const States &states, InteractionState state)
{
    switch (state) {
    case InteractionState::disabled:
        return states.disabled;
    case InteractionState::pressed:
        return states.active;
    case InteractionState::hovered:
        return states.hover;
    case InteractionState::rest:
        return states.rest;
    }
    // Reached only by a value outside the enum, which then looks like rest.
    return states.rest;
}

} // namespace

ButtonColors buttonColors(const Theme &theme, ButtonVariant variant, InteractionState state)
{
    const ButtonTokens &button = theme.components.button;
    const bool disabled = state == InteractionState::disabled;
    const bool pressed = state == InteractionState::pressed;
    ButtonColors colors;
    switch (variant) {
    case ButtonVariant::default_:
        // The text colour stays at rest in each state, disabled included; only background, border
        // and shadow react.
        colors.foreground = button.default_.fgColor.rest;
        colors.background = byState(button.default_.bgColor, state);
        colors.border = byState(button.default_.borderColor, state);
        colors.shadow = disabled ? ShadowToken::none() : button.default_.shadow.resting;
        break;
    case ButtonVariant::primary:
        // Hover and press keep the rest colour; only disabled changes the text.
        colors.foreground
            = disabled ? button.primary.fgColor.disabled : button.primary.fgColor.rest;
        colors.background = byState(button.primary.bgColor, state);
        colors.border = byState(button.primary.borderColor, state);
        colors.shadow = ShadowToken::none();
        break;
    case ButtonVariant::invisible: {
        colors.foreground = byState(button.invisible.fgColor, state);
        colors.background = byState(button.invisible.bgColor, state);
        // No pressed outline in the group: a pressed invisible button keeps its hover outline.
        const auto &border = button.invisible.borderColor;
        // Chosen by hand because byState would read the missing active field. Hovered and pressed
        // both end at border.hover.
        colors.border = disabled ? border.disabled
                                 : (state == InteractionState::rest ? border.rest : border.hover);
        colors.shadow = ShadowToken::none();
        break;
    }
    case ButtonVariant::danger: {
        colors.foreground = byState(button.danger.fgColor, state);
        colors.background = byState(button.danger.bgColor, state);
        // No disabled outline in the group: the default group's stands in.
        const auto &border = button.danger.borderColor;
        // Spelled out for the same reason: byState would need a disabled field in this group.
        switch (state) {
        case InteractionState::disabled:
            colors.border = button.default_.borderColor.disabled;
            break;
        case InteractionState::pressed:
            colors.border = border.active;
            break;
        case InteractionState::hovered:
            colors.border = border.hover;
            break;
        case InteractionState::rest:
            colors.border = border.rest;
            break;
        }
        // Rest and hover borrow the default group's resting shadow, a press switches to danger's
        // own selected shadow, and disabled has none.
        colors.shadow = disabled
            ? ShadowToken::none()
            : (pressed ? button.danger.shadow.selected : button.default_.shadow.resting);
        break;
    }
    }
    return colors;
}

// The values are positional and must follow the field order of ButtonMetrics: height, padding,
// gap. The padding step changes with the size, from condensed through normal to spacious.
ButtonMetrics buttonMetrics(const Theme &theme, ButtonSize size)
{
    const Control &control = theme.size().control;
    switch (size) {
    case ButtonSize::small:
        return {control.small.size, control.small.paddingInline.condensed, control.small.gap};
    case ButtonSize::medium:
        return {control.medium.size, control.medium.paddingInline.normal, control.medium.gap};
    case ButtonSize::large:
        return {control.large.size, control.large.paddingInline.spacious, control.large.gap};
    }
    // A value outside the enum is treated as medium, as in buttonTypography, so metrics and font
    // still match.
    return {control.medium.size, control.medium.paddingInline.normal, control.medium.gap};
}

TypographyToken buttonTypography(const Theme &theme, ButtonSize size)
{
    switch (size) {
    case ButtonSize::small:
        return theme.typography().bodySmall();
    case ButtonSize::medium:
        return theme.typography().bodyMedium();
    case ButtonSize::large:
        return theme.typography().bodyLarge();
    }
    return theme.typography().bodyMedium();
}

} // namespace HUI
