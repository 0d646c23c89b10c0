#include "app/dictation/TranscriptStatistics.h"

#include "platform/core/Clock.h"
#include "platform/core/Text.h"

#include <cmath>

namespace {

std::optional<double> numberOf(const QJsonValue &value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble())) {
        return std::nullopt;
    }
    return value.toDouble();
}

std::optional<TranscriptStatistics> fail(QString *error, const QString &key)
{
    if (error) {
        *error = QStringLiteral("\"%1\" is missing or has the wrong type").arg(key);
    }
    return std::nullopt;
}

} // namespace

TranscriptStatistics TranscriptStatistics::empty()
{
    TranscriptStatistics statistics;
    statistics.lastUpdated = Clock::shared().now();
    return statistics;
}

TranscriptStatistics TranscriptStatistics::compute(
    const QList<TranscriptItem> &items, const QDateTime &now)
{
    TranscriptStatistics statistics;
    statistics.totalTranscriptions = items.size();
    for (const TranscriptItem &item : items) {
        const qint64 words
            = item.wordCount.value_or(TranscriptItem::countWords(item.transcriptionText));
        statistics.totalWords += words;
        if (item.audioDuration) {
            statistics.totalAudioDuration += *item.audioDuration;
            if (words > 0) {
                statistics.trackedWords += words;
                statistics.trackedDuration += *item.audioDuration;
            }
        }
        if (!statistics.firstTranscriptionDate || item.date < *statistics.firstTranscriptionDate) {
            statistics.firstTranscriptionDate = item.date;
        }
    }
    statistics.lastUpdated = now;
    return statistics;
}

int TranscriptStatistics::weeksActive() const
{
    if (!firstTranscriptionDate) {
        return 0;
    }
    const QDate first = firstTranscriptionDate->toLocalTime().date();
    const QDate today = Clock::shared().now().toLocalTime().date();
    if (!first.isValid() || !today.isValid()) {
        return 1;
    }
    const qint64 days = first.daysTo(today);
    return int(std::max<qint64>(0, days / 7) + 1);
}

QString TranscriptStatistics::formattedRecordedDuration() const
{
    const qint64 minutes = qint64(trackedDuration / 60.0);
    if (minutes > 59) {
        return QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60);
    }
    return QStringLiteral("%1m").arg(minutes);
}

QString TranscriptStatistics::formattedTimeSaved(double wordsPerMinute) const
{
    double seconds = 0;
    if (wordsPerMinute > 0 && trackedWords >= 1) {
        seconds = double(trackedWords) / wordsPerMinute * 60.0;
    }
    const qint64 minutes = qint64(seconds / 60.0);
    if (minutes > 59) {
        const qint64 hours = minutes / 60;
        const qint64 rest = minutes % 60;
        return rest == 0 ? QStringLiteral("%1h").arg(hours)
                         : QStringLiteral("%1h %2m").arg(hours).arg(rest);
    }
    return QStringLiteral("%1m").arg(minutes);
}

QJsonObject TranscriptStatistics::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("totalTranscriptions"), totalTranscriptions);
    object.insert(QStringLiteral("totalWords"), totalWords);
    object.insert(QStringLiteral("totalAudioDuration"), totalAudioDuration);
    if (firstTranscriptionDate) {
        object.insert(QStringLiteral("firstTranscriptionDate"),
            ReferenceDate::secondsSince2001(*firstTranscriptionDate));
    }
    object.insert(QStringLiteral("lastUpdated"), ReferenceDate::secondsSince2001(lastUpdated));
    object.insert(QStringLiteral("trackedWords"), trackedWords);
    object.insert(QStringLiteral("trackedDuration"), trackedDuration);
    return object;
}

std::optional<TranscriptStatistics> TranscriptStatistics::fromJson(
    const QJsonValue &value, QString *error)
{
    if (!value.isObject()) {
        if (error) {
            *error = QStringLiteral("the stored value is not an object");
        }
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    TranscriptStatistics statistics;
    auto integer = [&](const char *key, qint64 &out) {
        const auto parsed = Text::exactInteger(object.value(QLatin1String(key)));
        if (parsed) {
            out = *parsed;
        }
        return parsed.has_value();
    };
    auto number = [&](const char *key, double &out) {
        const auto parsed = numberOf(object.value(QLatin1String(key)));
        if (parsed) {
            out = *parsed;
        }
        return parsed.has_value();
    };
    if (!integer("totalTranscriptions", statistics.totalTranscriptions)) {
        return fail(error, QStringLiteral("totalTranscriptions"));
    }
    if (!integer("totalWords", statistics.totalWords)) {
        return fail(error, QStringLiteral("totalWords"));
    }
    if (!number("totalAudioDuration", statistics.totalAudioDuration)) {
        return fail(error, QStringLiteral("totalAudioDuration"));
    }
    const QJsonValue first = object.value(QStringLiteral("firstTranscriptionDate"));
    if (!first.isUndefined() && !first.isNull()) {
        statistics.firstTranscriptionDate = first.isDouble()
            ? ReferenceDate::fromSecondsSince2001(first.toDouble())
            : std::nullopt;
        if (!statistics.firstTranscriptionDate) {
            return fail(error, QStringLiteral("firstTranscriptionDate"));
        }
    }
    double updated = 0;
    const auto updatedDate = number("lastUpdated", updated)
        ? ReferenceDate::fromSecondsSince2001(updated)
        : std::nullopt;
    if (!updatedDate) {
        return fail(error, QStringLiteral("lastUpdated"));
    }
    statistics.lastUpdated = *updatedDate;
    if (!integer("trackedWords", statistics.trackedWords)) {
        return fail(error, QStringLiteral("trackedWords"));
    }
    if (!number("trackedDuration", statistics.trackedDuration)) {
        return fail(error, QStringLiteral("trackedDuration"));
    }
    return statistics;
}
