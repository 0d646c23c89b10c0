#pragma once

#include "HaldenKit/Theme/Generated/PrimerSizeTokens.h"

#include <concepts>

// What the five control sizes (ControlXsmall … ControlXlarge) have in common; each has an
// inline-padding record of its own. lineBoxHeight is not part of it.
template<typename T>
concept ControlSizeToken = requires(const T &t)
{
    {
        t.size
        } -> std::convertible_to<double>;
    {
        t.paddingBlock
        } -> std::convertible_to<double>;
    t.paddingInline;
    {
        t.gap
        } -> std::convertible_to<double>;
};

static_assert(
    ControlSizeToken<
        ControlXsmall> && ControlSizeToken<ControlSmall> && ControlSizeToken<ControlMedium> && ControlSizeToken<ControlLarge> && ControlSizeToken<ControlXlarge>);
