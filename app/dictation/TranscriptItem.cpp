#include "app/dictation/TranscriptItem.h"

#include "platform/core/Clock.h"
#include "platform/core/Text.h"

#include <QFileInfo>
#include <QJsonValue>
#include <QTimeZone>

#include <cmath>

namespace {

const QDateTime &referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}

bool isWordSeparator(char32_t c)
{
    // Unicode space separators, tab, line feed, vertical tab, form feed, carriage return, U+0085
    // and the line/paragraph separators.
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return QChar::category(c) == QChar::Separator_Space;
    }
}

// A JSON value of an optional key: absent and null are none.
bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

std::optional<TranscriptItem> fail(QString *error, const QString &reason)
{
    if (error) {
        *error = reason;
    }
    return std::nullopt;
}

} // namespace

namespace ReferenceDate {

double secondsSince2001(const QDateTime &date)
{
    return double(referenceDate().msecsTo(date)) / 1000.0;
}

std::optional<QDateTime> fromSecondsSince2001(double seconds)
{
    constexpr double limit = 10000.0 * 366 * 86400;
    if (!std::isfinite(seconds) || std::fabs(seconds) > limit) {
        return std::nullopt;
    }
    return referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
}

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace ReferenceDate

TranscriptItem TranscriptItem::make(const QString &text, std::optional<QUrl> audioFileURL,
    std::optional<QString> focusedApp, std::optional<double> audioDuration)
{
    TranscriptItem item;
    item.id = QUuid::createUuid();
    item.transcriptionText = text;
    item.audioFileURL = std::move(audioFileURL);
    item.date = Clock::shared().now();
    item.focusedApp = std::move(focusedApp);
    item.audioDuration = audioDuration;
    item.wordCount = countWords(text);
    return item;
}

std::optional<QString> TranscriptItem::formattedDuration() const
{
    if (!audioDuration) {
        return std::nullopt;
    }
    const qint64 seconds = Text::saturatingInteger(*audioDuration);
    if (seconds > 59) {
        return QStringLiteral("%1m %2s").arg(seconds / 60).arg(seconds % 60);
    }
    return QStringLiteral("%1s").arg(seconds);
}

bool TranscriptItem::audioFileExists() const
{
    return audioFileURL && QFileInfo::exists(audioFileURL->toLocalFile());
}

int TranscriptItem::countWords(const QString &text)
{
    int words = 0;
    bool inWord = false;
    for (char32_t c : text.toUcs4()) {
        if (isWordSeparator(c)) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

QJsonObject TranscriptItem::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), ReferenceDate::uuidText(id));
    object.insert(QStringLiteral("transcriptionText"), transcriptionText);
    if (audioFileURL) {
        object.insert(QStringLiteral("audioFileURL"), audioFileURL->toString(QUrl::FullyEncoded));
    }
    object.insert(QStringLiteral("date"), ReferenceDate::secondsSince2001(date));
    if (focusedApp) {
        object.insert(QStringLiteral("focusedApp"), *focusedApp);
    }
    if (audioDuration) {
        object.insert(QStringLiteral("audioDuration"), *audioDuration);
    }
    if (wordCount) {
        object.insert(QStringLiteral("wordCount"), *wordCount);
    }
    return object;
}

std::optional<TranscriptItem> TranscriptItem::fromJson(const QJsonValue &value, QString *error)
{
    if (!value.isObject()) {
        return fail(error, QStringLiteral("an item is not an object"));
    }
    const QJsonObject object = value.toObject();
    TranscriptItem item;

    const QJsonValue id = object.value(QStringLiteral("id"));
    const QString idText = id.toString();
    item.id = QUuid::fromString(idText);
    if (!id.isString() || idText.size() != 36 || item.id.isNull()) {
        return fail(error, QStringLiteral("\"id\" is missing or not a UUID"));
    }

    const QJsonValue text = object.value(QStringLiteral("transcriptionText"));
    if (!text.isString()) {
        return fail(error, QStringLiteral("\"transcriptionText\" is missing or not a string"));
    }
    item.transcriptionText = text.toString();

    const QJsonValue url = object.value(QStringLiteral("audioFileURL"));
    if (!isAbsent(url)) {
        const QUrl parsed(url.toString(), QUrl::StrictMode);
        if (!url.isString() || url.toString().isEmpty() || !parsed.isValid()) {
            return fail(error, QStringLiteral("\"audioFileURL\" is not a URL"));
        }
        item.audioFileURL = parsed;
    }

    const QJsonValue date = object.value(QStringLiteral("date"));
    const auto parsedDate
        = date.isDouble() ? ReferenceDate::fromSecondsSince2001(date.toDouble()) : std::nullopt;
    if (!parsedDate) {
        return fail(error, QStringLiteral("\"date\" is missing or out of range"));
    }
    item.date = *parsedDate;

    const QJsonValue app = object.value(QStringLiteral("focusedApp"));
    if (!isAbsent(app)) {
        if (!app.isString()) {
            return fail(error, QStringLiteral("\"focusedApp\" is not a string"));
        }
        item.focusedApp = app.toString();
    }

    const QJsonValue duration = object.value(QStringLiteral("audioDuration"));
    if (!isAbsent(duration)) {
        if (!duration.isDouble() || !std::isfinite(duration.toDouble())) {
            return fail(error, QStringLiteral("\"audioDuration\" is not a number"));
        }
        item.audioDuration = duration.toDouble();
    }

    const QJsonValue words = object.value(QStringLiteral("wordCount"));
    if (!isAbsent(words)) {
        item.wordCount = Text::exactInteger(words);
        if (!item.wordCount) {
            return fail(error, QStringLiteral("\"wordCount\" is not an integer"));
        }
    }
    return item;
}
