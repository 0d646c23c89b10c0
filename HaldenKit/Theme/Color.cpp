/*
 * Turns hexadecimal text into colours and builds the other Color values. fromHex() trims the text,
 * reads its leading digits as one number and lets the count of user-perceived characters decide
 * how that number splits into channels. Text of a length it does not know, including empty text,
 * gives opaque black rather than an error.
 */
#include "HaldenKit/Theme/Color.h"

#include <QTextBoundaryFinder>

namespace {

bool isAlphanumeric(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

// Trims from both ends every code point that is not a letter, mark or number.
QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end) {
        char32_t c = text[begin].unicode();
        qsizetype width = 1;
        // A surrogate pair is judged as one code point and dropped as a whole, so that the trim
        // does not cut a character in half; a lone surrogate is dropped by itself.
        if (text[begin].isHighSurrogate() && begin + 1 < end && text[begin + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[begin], text[begin + 1]);
            width = 2;
        }
        if (isAlphanumeric(c)) {
            break;
        }
        begin += width;
    }
    while (end > begin) {
        char32_t c = text[end - 1].unicode();
        qsizetype width = 1;
        if (text[end - 1].isLowSurrogate() && end - 2 >= begin && text[end - 2].isHighSurrogate()) {
            c = QChar::surrogateToUcs4(text[end - 2], text[end - 1]);
            width = 2;
        }
        if (isAlphanumeric(c)) {
            break;
        }
        end -= width;
    }
    return text.mid(begin, end - begin);
}

int graphemeCount(QStringView text)
{
    if (text.isEmpty()) {
        return 0;
    }
    QString copy = text.toString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, copy);
    int count = 0;
    // Each boundary after the start closes one cluster, so a letter followed by its combining
    // accent counts as one.
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') {
        return u - '0';
    }
    if (u >= 'a' && u <= 'f') {
        return u - 'a' + 10;
    }
    if (u >= 'A' && u <= 'F') {
        return u - 'A' + 10;
    }
    return -1;
}

// Reads leading hex digits, with an optional 0x prefix; stops at the first other character.
quint64 scanHex(QStringView text)
{
    qsizetype i = 0;
    if (text.size() >= 3 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')
        && hexDigit(text[2]) >= 0) {
        i = 2;
    }
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0) {
            break;
        }
        // With any of the top four bits set, the next shift would lose them, which happens at the
        // 17th significant digit.
        if (value > (~quint64(0) >> 4)) {
            return ~quint64(0); // saturates on overflow
        }
        value = (value << 4) | quint64(digit);
    }
    return value;
}

} // namespace

Color Color::fromHex(QStringView text)
{
    const QStringView digits = trimmed(text);
    const quint64 v = scanHex(digits);
    quint64 a = 255, r = 0, g = 0, b = 0;
    // "#1af" is trimmed to three characters: v is 0x1AF, and 1, 10 and 15 times 17 give 17, 170
    // and 255. "80ff0000" has eight, giving alpha 128 and pure red.
    switch (graphemeCount(digits)) {
    case 3:
        r = ((v >> 8) & 0xF) * 17;
        g = ((v >> 4) & 0xF) * 17;
        b = (v & 0xF) * 17;
        break;
    case 6:
        r = (v >> 16) & 0xFF;
        g = (v >> 8) & 0xFF;
        b = v & 0xFF;
        break;
    case 8:
        a = (v >> 24) & 0xFF;
        r = (v >> 16) & 0xFF;
        g = (v >> 8) & 0xFF;
        b = v & 0xFF;
        break;
    default:
        break;
    }
    return rgba(r / 255.0, g / 255.0, b / 255.0, a / 255.0);
}

Color Color::rgba(double red, double green, double blue, double alpha)
{
    Color color;
    color.value = QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
    return color;
}

Color Color::fromQColor(const QColor &qcolor)
{
    Color color;
    color.value = qcolor.toRgb();
    return color;
}

Color Color::clear()
{
    Color color;
    color.value = QColor(0, 0, 0, 0);
    // The flag keeps clear() unequal to rgba(0, 0, 0, 0), whose channels are the same.
    color.clear_ = true;
    return color;
}

Color Color::opacity(double factor) const
{
    // The copy carries the clear flag over; an alpha of 0.5 with factor 0.5 becomes 0.25.
    Color color = *this;
    color.value.setAlphaF(float(value.alphaF() * factor));
    return color;
}
