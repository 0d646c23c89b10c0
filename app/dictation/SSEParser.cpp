#include "app/dictation/SSEParser.h"

#include "platform/core/Text.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

std::optional<QJsonObject> jsonObject(const QString &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

} // namespace

QList<SSEParser::Event> SSEParser::parse()
{
    const QStringList pieces = buffer.split(QStringLiteral("\n\n"));
    if (pieces.size() < 2) {
        return {};
    }
    buffer = pieces.last();
    QList<Event> events;
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        if (auto event = parseEvent(pieces[i])) {
            events.append(*event);
        }
    }
    return events;
}

std::optional<SSEParser::Event> SSEParser::parseEvent(const QString &block)
{
    std::optional<QString> type;
    std::optional<QString> data;
    for (QStringView line : QStringView(block).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("event:"))) {
            type = Text::trimSpacesAndTabs(line.mid(6));
        } else if (line.startsWith(QLatin1String("data:"))) {
            data = Text::trimSpacesAndTabs(line.mid(5));
        }
    }
    if (!type || !data) {
        return std::nullopt;
    }
    if (*type == QLatin1String("ping")) {
        return Ping {};
    }
    if (*type == QLatin1String("result")) {
        const auto object = jsonObject(*data);
        if (!object) {
            return std::nullopt;
        }
        const QJsonValue text = object->value(QStringLiteral("transcription"));
        const QJsonValue size = object->value(QStringLiteral("audioSize"));
        const std::optional<qint64> bytes = Text::exactInteger(size);
        if (!text.isString() || !bytes) {
            return std::nullopt;
        }
        return Result {text.toString(), *bytes};
    }
    if (*type == QLatin1String("error")) {
        const auto object = jsonObject(*data);
        if (!object) {
            return std::nullopt;
        }
        const QJsonValue code = object->value(QStringLiteral("code"));
        const QJsonValue message = object->value(QStringLiteral("message"));
        if (!code.isString() || !message.isString()) {
            return std::nullopt;
        }
        return Error {code.toString(), message.toString()};
    }
    if (*type == QLatin1String("done")) {
        return Done {};
    }
    return Unknown {*type, *data};
}
