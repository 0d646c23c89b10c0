/*
 * Turns a hexadecimal colour text into a QColor in three steps: trim both ends, gather the leading
 * hex digits into one number, then split that number according to the trimmed text's length.
 */
#include "app/services/HexColor.h"

namespace {

bool isLetterOrDigit(QChar c)
{
    return c.isLetterOrNumber();
}

} // namespace

QColor colorFromHexString(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && !isLetterOrDigit(text.at(begin))) {
        ++begin;
    }
    while (end > begin && !isLetterOrDigit(text.at(end - 1))) {
        --end;
    }
    const QString hex = text.mid(begin, end - begin);
    quint64 value = 0;
    for (QChar c : hex) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0 || c.unicode() > 0x7f) {
            break;
        }
        value = (value << 4) | quint64(digit);
    }
    int alpha = 255;
    int red = 0;
    int green = 0;
    int blue = 0;
    // The length counts characters, not digits read: "12x" stops scanning at 0x12 but is still
    // split as three digits, giving red 0, green 17 and blue 34.
    switch (hex.size()) {
    case 8:
        alpha = int((value >> 24) & 0xff);
        [[fallthrough]];
    case 6:
        red = int((value >> 16) & 0xff);
        green = int((value >> 8) & 0xff);
        blue = int(value & 0xff);
        break;
    case 3:
        // Times 17 repeats the digit: 0xA becomes 0xAA, 170.
        red = int((value >> 8) & 0xf) * 17;
        green = int((value >> 4) & 0xf) * 17;
        blue = int(value & 0xf) * 17;
        break;
    default:
        break;
    }
    return QColor::fromRgb(red, green, blue, alpha);
}
