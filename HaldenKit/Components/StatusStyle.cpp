/*
 * Colour arithmetic for status components: a translucent tint is flattened to an opaque ground
 * first, because contrast is measured between opaque colours, and the text colour is then chosen
 * by its ratio against that ground.
 */
#include "HaldenKit/Components/StatusStyle.h"

#include <cmath>

namespace HUI {

namespace {

constexpr double minimumTextContrast = 3.0;

double channel(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &colour)
{
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
        + 0.0722 * channel(colour.blueF());
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor composite(const Color &top, const Color &bottom)
{
    // A clear top gets weight 0, which leaves bottom's colour; bottom's own alpha is not used.
    const double a = top.isClear() ? 0 : top.alpha();
    auto mix = [a](double over, double under) { return over * a + under * (1 - a); };
    return QColor::fromRgbF(float(mix(top.red(), bottom.red())),
        float(mix(top.green(), bottom.green())), float(mix(top.blue(), bottom.blue())));
}

Color readableTextOnTint(const Theme &theme, const Color &tint)
{
    const QColor ground = composite(tint, theme.bgColor.default_);
    // The text colour is flattened too, so a translucent one is measured as it will look.
    const QColor text = composite(theme.fgColor.default_, Color::fromQColor(ground));
    if (contrastRatio(text, ground) >= minimumTextContrast) {
        return theme.fgColor.default_;
    }
    return theme.fgColor.onEmphasis;
}

double statusSymbolBox(double fontSize)
{
    // Rounded up to whole pixels: size 14 gives 16.1, so a box of 17.
    return std::ceil(fontSize * 1.15);
}

} // namespace HUI
