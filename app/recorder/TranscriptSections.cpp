/*
 * Puts transcripts into day sections by comparing calendar days in local time. groupTranscripts
 * asks transcriptSectionTitle for each item's title, gathers items with equal titles, then orders
 * the sections by rank and, for older days, by date. Nothing is kept between calls, so the titles
 * hold only for the now passed in, and nextLocalMidnight tells when they go stale.
 */
#include "app/recorder/TranscriptSections.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString today = QStringLiteral("Today");
const QString yesterday = QStringLiteral("Yesterday");

int rank(const QString &title)
{
    if (title == today) {
        return 0;
    }
    return title == yesterday ? 1 : 2;
}

} // namespace

QString longDateWithoutWeekday(const QDate &date, const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    // The weekday with the separator that follows or precedes it ("dddd, " or ", dddd").
    static const QRegularExpression weekday(QStringLiteral("dddd[,.]?\\s*|\\s*[,.]?\\s*dddd"));
    format.remove(weekday);
    return locale.toString(date, format.trimmed());
}

QString transcriptSectionTitle(const QDateTime &date, const QDateTime &now, const QLocale &locale)
{
    const QDate day = date.toLocalTime().date();
    const QDate current = now.toLocalTime().date();
    if (day == current) {
        return today;
    }
    // Calendar days count, not 24 hours: at 00:10, an item from 23:50 is already yesterday's.
    if (day == current.addDays(-1)) {
        return yesterday;
    }
    return longDateWithoutWeekday(day, locale);
}

std::vector<TranscriptSection> groupTranscripts(
    const QList<TranscriptItem> &items, const QDateTime &now, const QLocale &locale)
{
    std::vector<TranscriptSection> sections;
    QHash<QString, std::size_t> byTitle;
    for (const TranscriptItem &item : items) {
        const QString title = transcriptSectionTitle(item.date, now, locale);
        const auto found = byTitle.constFind(title);
        if (found == byTitle.constEnd()) {
            // Stores an index, since push_back may move the sections in memory. The indexes hold
            // only until the sort below.
            byTitle.insert(title, sections.size());
            sections.push_back({title, {item}});
        } else {
            sections[*found].items.append(item);
        }
    }
    std::stable_sort(sections.begin(), sections.end(),
        [](const TranscriptSection &a, const TranscriptSection &b) {
            const int ra = rank(a.title);
            const int rb = rank(b.title);
            if (ra != rb) {
                return ra < rb;
            }
            // Dated titles compare by their first item, the newest one when the input is newest
            // first.
            return ra == 2 && a.items.first().date > b.items.first().date;
        });
    return sections;
}

QDateTime nextLocalMidnight(const QDateTime &now)
{
    return QDateTime(now.toLocalTime().date().addDays(1), QTime(0, 0));
}
