#pragma once

#include "HaldenKit/Theme/Theme.h"

#include <array>
#include <optional>

namespace HUI {

// The ten avatar side lengths, shared by the avatar, its skeleton, the skeleton patterns and
// the avatar stack. Cases convert implicitly: `HUI::AvatarSize size = HUI::AvatarSize::s32;`.
class AvatarSize
{
public:
    enum Case : int {
        s16 = 16,
        s20 = 20,
        s24 = 24,
        s28 = 28,
        s32 = 32,
        s40 = 40,
        s48 = 48,
        s64 = 64,
        s80 = 80,
        s96 = 96
    };

    constexpr AvatarSize(Case value) : sizeCase(value) { }

    // The case of exactly that length; none for any other (36, 16.5).
    static std::optional<AvatarSize> fromRawValue(double points);
    static constexpr std::array<Case, 10> allCases {
        s16, s20, s24, s28, s32, s40, s48, s64, s80, s96};

    constexpr double rawValue() const { return double(sizeCase); }
    constexpr Case value() const { return sizeCase; }

    // Inset of an icon or the error glyph: xxsmall, xsmall, small, medium or large by pairs.
    double iconPadding(const Theme &theme) const;
    TypographyToken initialsFont(const Theme &theme) const;
    // The avatar's square corners: max(4, min(s − 24, borderRadius.medium)).
    double squareCornerRadius(const Theme &theme) const;
    // The loading indicator's scale: s ÷ control.large.size.
    double loadingScale(const Theme &theme) const;

    constexpr bool operator==(const AvatarSize &other) const = default;

private:
    Case sizeCase;
};

} // namespace HUI
