/*
 * Derives the diagnostics' fonts from uiFont() and a faded colour from a widget's default text
 * colour.
 */
#include "HaldenKit/Testing/DiagnosticStyle.h"

#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

namespace HUI {

Color DiagnosticStyle::secondary(const QWidget *widget)
{
    const Color label = defaultTextColor(widget);
    // Scales the existing alpha: 0.8 becomes 0.4.
    return Color::rgba(label.red(), label.green(), label.blue(), label.alpha() * 0.5);
}

QFont DiagnosticStyle::headline()
{
    return uiFont(15, FontWeight::semibold);
}

QFont DiagnosticStyle::subheadline()
{
    return uiFont(13);
}

QFont DiagnosticStyle::caption()
{
    return uiFont(12);
}

QFont DiagnosticStyle::caption2()
{
    return uiFont(11);
}

QFont DiagnosticStyle::system(double pixelSize)
{
    return uiFont(pixelSize);
}

QFont DiagnosticStyle::monospaced(const QFont &font)
{
    // The font must be sized in pixels, because pixelSize() is -1 for one set in points.
    QFont mono = uiFont(font.pixelSize(), FontWeight::regular, FontDesign::monospaced);
    mono.setWeight(font.weight());
    return mono;
}

} // namespace HUI
