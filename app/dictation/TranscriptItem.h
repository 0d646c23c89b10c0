#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// One completed dictation in the transcript history. Never changed in place: an edit makes a new
// item with the same id.
struct TranscriptItem
{
    QUuid id;
    QString transcriptionText;
    std::optional<QUrl> audioFileURL;
    QDateTime date;
    std::optional<QString> focusedApp;
    // Seconds.
    std::optional<double> audioDuration;
    std::optional<qint64> wordCount;

    // A new random id, the current date and the text's word count.
    static TranscriptItem make(const QString &text, std::optional<QUrl> audioFileURL,
        std::optional<QString> focusedApp, std::optional<double> audioDuration);

    // "42s", "1m 0s", "62m 5s"; none without a duration.
    std::optional<QString> formattedDuration() const;
    bool audioFileExists() const;

    // Non-empty pieces between white space and line breaks.
    static int countWords(const QString &text);

    // Keys are the field names; absent optionals are left out; dates are seconds since
    // 2001-01-01 00:00:00 UTC; the id is upper-case.
    QJsonObject toJson() const;
    // None, with the reason, when a required key is missing or a value has the wrong shape.
    static std::optional<TranscriptItem> fromJson(
        const QJsonValue &value, QString *error = nullptr);

    bool operator==(const TranscriptItem &other) const = default;
};

// The stored date form shared by the history and the statistics.
namespace ReferenceDate {
double secondsSince2001(const QDateTime &date);
// None for a value no date can hold (not finite, or beyond ±10 000 years).
std::optional<QDateTime> fromSecondsSince2001(double seconds);
// The identifier as the history stores it: 36 upper-case characters.
QString uuidText(const QUuid &id);
} // namespace ReferenceDate
