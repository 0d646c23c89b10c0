#pragma once

#include <QFont>

enum class FontWeight { light, regular, medium, semibold, bold };

enum class FontDesign { default_, monospaced };

// The four weights the design system names.
struct FontWeights
{
    static constexpr FontWeight light = FontWeight::light;
    static constexpr FontWeight normal = FontWeight::regular;
    static constexpr FontWeight medium = FontWeight::medium;
    static constexpr FontWeight semibold = FontWeight::semibold;
};

// Qt's weight for a design-system weight.
QFont::Weight qtFontWeight(FontWeight weight);

// One text style: a size in points (logical pixels), a weight and a design.
struct TypographyToken
{
    double size;
    FontWeight weight = FontWeight::regular;
    FontDesign design = FontDesign::default_;

    // The UI font (Inter; DejaVu Sans Mono for the monospaced design) at exactly `size`
    // logical pixels with this weight; it does not follow any user text-size preference.
    QFont font() const;
};

namespace HUI {
// Registers the embedded UI fonts with Qt; font() calls it, so callers rarely need to.
// Needs a QGuiApplication; does nothing without one.
void registerFonts();
} // namespace HUI
