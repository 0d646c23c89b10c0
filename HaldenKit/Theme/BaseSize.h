#pragma once

// Fixed lengths in points for sizes that must not follow the size variant (icon boxes, badge
// paddings, small gaps); every other length comes from Theme::size() and Theme::spacing().
struct BaseSize
{
    static constexpr double s2 = 2;
    static constexpr double s4 = 4;
    static constexpr double s6 = 6;
    static constexpr double s8 = 8;
    static constexpr double s12 = 12;
    static constexpr double s16 = 16;
    static constexpr double s20 = 20;
    static constexpr double s24 = 24;
    static constexpr double s28 = 28;
    static constexpr double s32 = 32;
    static constexpr double s36 = 36;
    static constexpr double s40 = 40;
    static constexpr double s44 = 44;
    static constexpr double s48 = 48;
    static constexpr double s64 = 64;
    static constexpr double s80 = 80;
    static constexpr double s96 = 96;
    static constexpr double s112 = 112;
    static constexpr double s128 = 128;
};
