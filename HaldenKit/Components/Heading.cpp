#include "HaldenKit/Components/Heading.h"

namespace HUI {

Heading::Heading(const QString &content, QWidget *parent) : Text(content, parent)
{
    Text::variant(TextVariant::default_);
    Text::size(textSize(variantCase));
}

Heading &Heading::variant(HeadingVariant variant)
{
    variantCase = variant;
    Text::size(textSize(variant));
    return *this;
}

TextSize Heading::textSize(HeadingVariant variant)
{
    switch (variant) {
    case HeadingVariant::display:
        return TextSize::display;
    case HeadingVariant::large:
        return TextSize::titleLarge;
    case HeadingVariant::medium:
        return TextSize::titleMedium;
    case HeadingVariant::small:
        return TextSize::titleSmall;
    }
    return TextSize::titleMedium;
}

} // namespace HUI
