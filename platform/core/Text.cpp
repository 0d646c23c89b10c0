/*
 * Small stateless helpers for trimming and measuring text and for turning doubles into integers
 * without leaving the range of qint64.
 */
#include "platform/core/Text.h"

#include <QTextBoundaryFinder>

#include <cmath>
#include <limits>

QString Text::trimSpacesAndTabs(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    // Blank text ends with start equal to end and gives an empty string. The second loop stops at
    // a line break, so " a\n " becomes "a\n".
    while (start < end && blank(text[start])) {
        ++start;
    }
    while (end > start && blank(text[end - 1])) {
        --end;
    }
    return text.mid(start, end - start).toString();
}

std::optional<qint64> Text::exactInteger(const QJsonValue &value)
{
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // The bound lies just below 2^53, up to which a double holds each integer exactly. 3.0 gives
    // 3; 3.5 and 1e16 give nothing.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.0e15) {
        return std::nullopt;
    }
    return qint64(number);
}

qint64 Text::saturatingInteger(double number)
{
    // 2^63 is exact as a double; every double below it converts.
    constexpr double limit = 9223372036854775808.0;
    if (std::isnan(number)) {
        return 0;
    }
    if (number >= limit) {
        return std::numeric_limits<qint64>::max();
    }
    if (number <= -limit) {
        return std::numeric_limits<qint64>::min();
    }
    return qint64(number);
}

qsizetype Text::characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Each step passes one cluster, so an "e" followed by a combining accent counts once; empty
    // text gives 0.
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}
