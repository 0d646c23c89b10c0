#pragma once

#include "app/dictation/TranscriptItem.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

#include <vector>

// One day of the history: "Today", "Yesterday" or the long date, newest item first.
struct TranscriptSection
{
    QString title;
    QList<TranscriptItem> items;
};

// The locale's long date without the weekday: "March 5, 2025", "5. März 2025".
QString longDateWithoutWeekday(const QDate &date, const QLocale &locale);
// The section an item dated date falls in, judged by the local calendar at now.
QString transcriptSectionTitle(const QDateTime &date, const QDateTime &now, const QLocale &locale);
// Groups items (newest first) by day: Today, Yesterday, then older days newest first.
std::vector<TranscriptSection> groupTranscripts(
    const QList<TranscriptItem> &items, const QDateTime &now, const QLocale &locale);
// The next local midnight after now, when Today becomes Yesterday.
QDateTime nextLocalMidnight(const QDateTime &now);
