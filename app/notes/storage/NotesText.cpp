/*
 * Converts dates and UUIDs to and from one fixed text form each. The formatters normalise first,
 * to UTC or upper case; the parsers check the length before they index into the text and return
 * nullopt on a mismatch.
 */
#include "app/notes/storage/NotesText.h"

#include <QTimeZone>

#include <cctype>

namespace {
// Does no bounds check, so the caller must have verified the length. Signs and spaces fail too.
// For "05" the value goes 0, then 0 * 10 + 5 = 5.
bool digits(QStringView text, qsizetype from, qsizetype count, int &value)
{
    value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            return false;
        }
        value = value * 10 + int(c - u'0');
    }
    return true;
}

QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}
} // namespace

QString NotesText::formatDate(const QDateTime &date)
{
    const QDateTime utc = date.toUTC();
    const QDate day = utc.date();
    const QTime time = utc.time();
    return QString::number(day.year()).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-')
        + twoDigits(day.month()) + QLatin1Char('-') + twoDigits(day.day()) + QLatin1Char('T')
        + twoDigits(time.hour()) + QLatin1Char(':') + twoDigits(time.minute()) + QLatin1Char(':')
        + twoDigits(time.second()) + QLatin1Char('Z');
}

std::optional<QDateTime> NotesText::parseDate(QStringView text)
{
    // yyyy-MM-ddTHH:mm:ssZ
    if (text.size() != 20 || text[4] != u'-' || text[7] != u'-' || text[10] != u'T'
        || text[13] != u':' || text[16] != u':' || text[19] != u'Z') {
        return std::nullopt;
    }
    int year, month, day, hour, minute, second;
    // The offsets step over the separators checked above: in 2024-05-01T12:00:00Z the month starts
    // at 5 and the hour at 11.
    if (!digits(text, 0, 4, year) || !digits(text, 5, 2, month) || !digits(text, 8, 2, day)
        || !digits(text, 11, 2, hour) || !digits(text, 14, 2, minute)
        || !digits(text, 17, 2, second)) {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // Digits alone would let through month 13, 30 February or second 60; Qt's range checks reject
    // them.
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    // Qt::UTC keeps the value inline; a QTimeZone would allocate for every date read.
    return QDateTime(date, time, Qt::UTC);
}

QString NotesText::formatUUID(const QUuid &id)
{
    // QUuid writes lower-case hex, hence the conversion.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> NotesText::parseUUID(QStringView text)
{
    if (text.size() != 36) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < 36; ++i) {
        const QChar c = text[i];
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPlace ? c != u'-' : !isxdigit(c.toLatin1()) || c.unicode() > 0x7f) {
            return std::nullopt;
        }
    }
    return QUuid::fromString(text);
}
