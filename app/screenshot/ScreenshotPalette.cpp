/*
 * Holds the fixed colour and stroke-width lists that a session cycles through, and finds where a
 * value sits in such a list. The session steps on from the returned index; an empty result tells
 * it to restart at one end.
 */
#include "app/screenshot/ScreenshotPalette.h"

#include <cmath>

const QList<QColor> &ScreenshotPalette::availableColors()
{
    // Pink is the desktop-neutral system pink of the light appearance.
    static const QList<QColor> colors {
        QColor::fromRgbF(1, 0, 0, 1),
        QColor::fromRgbF(1, 0.5f, 0, 1),
        QColor::fromRgbF(1, 1, 0, 1),
        QColor::fromRgbF(0.2f, 0.65f, 0.33f, 1),
        QColor::fromRgbF(0, 0, 1, 1),
        QColor::fromRgbF(0.5f, 0, 0.5f, 1),
        QColor(255, 45, 85),
        QColor::fromRgbF(0, 0, 0, 1),
        QColor::fromRgbF(1, 1, 1, 1),
        QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1),
    };
    return colors;
}

const QList<qreal> &ScreenshotPalette::availableStrokeWidths()
{
    static const QList<qreal> widths {1, 2, 3, 4, 6, 8};
    return widths;
}

std::optional<int> ScreenshotPalette::paletteIndex(
    const QList<QColor> &palette, const QColor &color)
{
    for (int i = 0; i < palette.size(); ++i) {
        const QColor &entry = palette[i];
        // An invalid colour has no components worth comparing, so equality decides and a valid
        // colour never matches an invalid one.
        if (!entry.isValid() || !color.isValid()) {
            if (entry == color) {
                return i;
            }
            continue;
        }
        const QColor a = entry.toRgb();
        const QColor b = color.toRgb();
        // The tolerance absorbs rounding to 8 bits: 0.65 becomes 166/255, about 0.651, and still
        // matches.
        if (std::abs(a.redF() - b.redF()) < 0.01f && std::abs(a.greenF() - b.greenF()) < 0.01f
            && std::abs(a.blueF() - b.blueF()) < 0.01f
            && std::abs(a.alphaF() - b.alphaF()) < 0.01f) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<int> ScreenshotPalette::widthIndex(const QList<qreal> &widths, qreal width)
{
    for (int i = 0; i < widths.size(); ++i) {
        // Exact, with no tolerance: 3 gives index 2, while 2.5 gives no index.
        if (widths[i] == width) {
            return i;
        }
    }
    return std::nullopt;
}
