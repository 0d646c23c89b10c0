#pragma once

#include "HaldenKit/Components/Text.h"

namespace HUI {

enum class HeadingVariant { display, large, medium, small };

// A title in one of four heading steps (display, titleLarge, titleMedium, titleSmall) in the
// default foreground colour, on one line cut off at the end.
class Heading : public Text
{
    Q_OBJECT
public:
    explicit Heading(const QString &content = {}, QWidget *parent = nullptr);

    Heading &variant(HeadingVariant variant);
    HeadingVariant headingVariant() const { return variantCase; }

    static TextSize textSize(HeadingVariant variant);

private:
    HeadingVariant variantCase = HeadingVariant::medium;
};

} // namespace HUI
