/*
 * Maps an avatar's side length to the theme's padding, font, corner radius and spinner scale, so
 * that avatars of one size look alike wherever they appear; nothing is stored besides the size
 * case.
 */
#include "HaldenKit/Components/AvatarSize.h"

#include "HaldenKit/Theme/BaseSize.h"

#include <algorithm>

namespace HUI {

std::optional<AvatarSize> AvatarSize::fromRawValue(double points)
{
    for (Case value : allCases) {
        if (double(value) == points) {
            return AvatarSize(value);
        }
    }
    return std::nullopt;
}

double AvatarSize::iconPadding(const Theme &theme) const
{
    const SpacingTokens &spacing = theme.spacing();
    switch (sizeCase) {
    case s16:
    case s20:
        return spacing.xxsmall;
    case s24:
    case s28:
        return spacing.xsmall;
    case s32:
    case s40:
        return spacing.small;
    case s48:
    case s64:
        return spacing.medium;
    case s80:
    case s96:
        return spacing.large;
    }
    // Reached only by a value cast to Case that is none of the listed ones; it is treated like the
    // smallest sizes.
    return spacing.xxsmall;
}

TypographyToken AvatarSize::initialsFont(const Theme &theme) const
{
    const TypographyTokens &type = theme.typography();
    switch (sizeCase) {
    case s16:
    case s20:
        return type.caption();
    case s24:
    case s28:
        return type.bodySmall();
    case s32:
    case s40:
        return type.bodyMedium();
    case s48:
    case s64:
        return type.bodyLarge();
    case s80:
    case s96:
        return type.titleSmall();
    }
    return type.caption();
}

// The lower bound wins over both others: s20 gives -4 and so 4, s28 gives exactly 4, and s32 gives
// 8 unless the theme's medium radius is smaller.
double AvatarSize::squareCornerRadius(const Theme &theme) const
{
    return std::max(
        BaseSize::s4, std::min(rawValue() - BaseSize::s24, theme.size().borderRadius.medium));
}

double AvatarSize::loadingScale(const Theme &theme) const
{
    return rawValue() / theme.size().control.large.size;
}

} // namespace HUI
