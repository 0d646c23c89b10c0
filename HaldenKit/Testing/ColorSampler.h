#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

class QWidget;

// The measuring instrument of the colour diagnostics: renders a widget off screen, reads one
// pixel, and compares colours by the Euclidean distance of their red, green and blue (0 to 1
// each, alpha ignored). Stateless; renderView runs on the GUI thread.
class ColorSampler
{
public:
    // The outcome of one rendered-pixel comparison, stored as given.
    struct ColorTestResult
    {
        QString testName;
        QString elementType;
        QColor expectedColor;
        std::optional<QColor> actualColor;
        QPointF samplingPoint;
        bool matches = false;
        double colorDistance = 0;

        // "✅ PASS <name> [<type>] - Expected: #RRGGBB, Actual: #RRGGBB, Distance: 0.00".
        QString description() const;

    private:
        // "#" and the channels × 255 truncated, as two upper-case hex digits each.
        static QString rgbString(const QColor &color);
    };

    // view laid out at size and drawn into an image of one pixel per logical pixel, so a point
    // of the view is the pixel of the same coordinates at any screen scale. The view is shown
    // without reaching the screen and without turning the event loop (it may run inside a
    // button's action); a null image when nothing can be drawn.
    static QImage renderView(QWidget &view, QSizeF size);
    // The pixel at point truncated toward zero; none outside the image or for a coordinate that
    // is not a finite number in int range.
    static std::optional<QColor> sampleColor(const QImage &image, QPointF point);
    // 0 to √3; 1.0 when either colour is invalid.
    static double colorDistance(const QColor &a, const QColor &b);
    // A distance equal to the tolerance matches; one that is not a number never does.
    static bool colorsMatch(const QColor &a, const QColor &b, double tolerance = 0.1);
};
