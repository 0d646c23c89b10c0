#pragma once

#include <QColor>
#include <QStringView>

// A theme colour: sRGB red, green, blue and opacity (0...1), or the clear colour.
//
// Clear is kept apart from a colour that merely has opacity 0 ("#ffffff" at 0): both draw
// nothing, but tokens tell them apart and blending towards them differs. Convert with
// toQColor() (or the implicit QColor conversion) to paint; where Qt takes only a QBrush
// (QPainter::fillPath, setBrush) pass toQColor() or QBrush(color).
class Color
{
public:
    // Opaque black.
    Color() = default;

    // Colour from hexadecimal text: characters that are not letters, marks or digits are
    // trimmed from both ends, then the leading hex digits (an optional "0x"/"0X" first) are
    // read as one number, laid out by the length of the trimmed text in user-perceived
    // characters: 3 is RGB (each digit × 17), 6 is RRGGBB, 8 is AARRGGBB (alpha first); any
    // other length is opaque black. Never fails: unreadable digits read as 0.
    static Color fromHex(QStringView text);
    // The same parse; other platforms build these in another colour space, here they agree.
    static Color fromHexFixed(QStringView text) { return fromHex(text); }
    static Color fromHexStatic(QStringView text) { return fromHex(text); }

    static Color rgba(double red, double green, double blue, double alpha = 1.0);
    static Color fromQColor(const QColor &color);
    // The fully transparent clear colour.
    static Color clear();

    // This colour with its opacity multiplied by factor; clear stays clear.
    Color opacity(double factor) const;

    bool isClear() const { return clear_; }
    double red() const { return value.redF(); }
    double green() const { return value.greenF(); }
    double blue() const { return value.blueF(); }
    double alpha() const { return value.alphaF(); }

    const QColor &toQColor() const { return value; }
    operator QColor() const { return value; }

    // Same channels (at 16-bit precision) and the same clear flag.
    bool operator==(const Color &other) const
    {
        return clear_ == other.clear_ && value.rgba64() == other.value.rgba64();
    }
    bool operator!=(const Color &other) const { return !(*this == other); }

private:
    QColor value {0, 0, 0, 255};
    bool clear_ = false;
};
