#pragma once

#include "app/dictation/TranscriptItem.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>

#include <optional>

// Totals over the transcript history.
struct TranscriptStatistics
{
    qint64 totalTranscriptions = 0;
    qint64 totalWords = 0;
    double totalAudioDuration = 0;
    std::optional<QDateTime> firstTranscriptionDate;
    QDateTime lastUpdated;
    // Words and seconds of the items that have both a length and at least one word.
    qint64 trackedWords = 0;
    double trackedDuration = 0;

    // All zero, lastUpdated = now.
    static TranscriptStatistics empty();
    // Pure: safe on any thread. lastUpdated = now.
    static TranscriptStatistics compute(const QList<TranscriptItem> &items, const QDateTime &now);

    // Weeks since the first dictation by the local calendar, the first seven days being week 1.
    int weeksActive() const;
    // "0m", "59m", "1h 0m", "1h 30m".
    QString formattedRecordedDuration() const;
    // Typing time of trackedWords at the speed: "0m", "2m", "1h", "1h 1m".
    QString formattedTimeSaved(double wordsPerMinute) const;

    QJsonObject toJson() const;
    static std::optional<TranscriptStatistics> fromJson(
        const QJsonValue &value, QString *error = nullptr);

    bool operator==(const TranscriptStatistics &other) const = default;
};
