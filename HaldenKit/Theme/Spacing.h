#pragma once

#include "HaldenKit/Theme/BaseSize.h"

// Fixed spacing steps. They match Theme::spacing() up to `large`; at the top they differ
// (xlarge 24 and xxlarge 32 here, 28 and 36 in the table).
struct Spacing
{
    static constexpr double none = 0;
    static constexpr double xxsmall = BaseSize::s4;
    static constexpr double xsmall = BaseSize::s8;
    static constexpr double small = BaseSize::s12;
    static constexpr double medium = BaseSize::s16;
    static constexpr double large = BaseSize::s20;
    static constexpr double xlarge = BaseSize::s24;
    static constexpr double xxlarge = BaseSize::s32;
};
