#pragma once

#include "HaldenKit/Theme/Color.h"

#include <QFont>

namespace HUI {

// The desktop's standard colours and text styles that the colour diagnostics use wherever they
// name no theme token, in one table.
struct DiagnosticStyle
{
    static Color white() { return Color::rgba(1, 1, 1); }
    static Color blue() { return Color::fromQColor(QColor(0, 122, 255)); }
    static Color red() { return Color::fromQColor(QColor(255, 59, 48)); }
    static Color green() { return Color::fromQColor(QColor(52, 199, 89)); }
    static Color gray() { return Color::fromQColor(QColor(142, 142, 147)); }
    // The default text colour of the scheme at half its opacity.
    static Color secondary(const QWidget *widget);

    static QFont headline();
    static QFont subheadline();
    static QFont caption();
    static QFont caption2();
    // The system font at a given size, regular weight.
    static QFont system(double pixelSize);
    // font with the monospaced design at its size and weight.
    static QFont monospaced(const QFont &font);

    static constexpr int padding = 16;
    static constexpr int spacing = 8;
};

} // namespace HUI
