#include "app/ai/JSONReader.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

JSONReader::JSONReader(const QJsonObject &object, QString path)
    : object(object), path(std::move(path))
{
}

QJsonObject JSONReader::parseObject(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        throw DecodingError(QString(), QStringLiteral("not valid JSON: ") + error.errorString());
    }
    if (!document.isObject()) {
        throw DecodingError(QString(), QStringLiteral("expected an object"));
    }
    return document.object();
}

QJsonArray JSONReader::parseArray(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        throw DecodingError(QString(), QStringLiteral("not valid JSON: ") + error.errorString());
    }
    if (!document.isArray()) {
        throw DecodingError(QString(), QStringLiteral("expected an array"));
    }
    return document.array();
}

QString JSONReader::pathOf(const QString &key) const
{
    return path.isEmpty() ? key : path + QLatin1Char('.') + key;
}

void JSONReader::fail(const QString &key, const QString &problem) const
{
    throw DecodingError(pathOf(key), problem);
}

QJsonValue JSONReader::present(const QString &key) const
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        fail(key, QStringLiteral("missing"));
    }
    return value;
}

QString JSONReader::requiredString(const QString &key) const
{
    const QJsonValue value = present(key);
    if (!value.isString()) {
        fail(key, QStringLiteral("expected a string"));
    }
    return value.toString();
}

std::optional<QString> JSONReader::optionalString(const QString &key) const
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isString()) {
        fail(key, QStringLiteral("expected a string"));
    }
    return value.toString();
}

std::optional<qint64> JSONReader::optionalInteger(const QString &key) const
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    if (!value.isDouble() || !std::isfinite(number) || std::trunc(number) != number
        || std::abs(number) > 9007199254740992.0) {
        fail(key, QStringLiteral("expected an integer"));
    }
    return qint64(number);
}

QStringList JSONReader::requiredStringList(const QString &key) const
{
    const QJsonValue value = present(key);
    if (!value.isArray()) {
        fail(key, QStringLiteral("expected an array"));
    }
    QStringList list;
    const QJsonArray array = value.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array.at(i).isString()) {
            fail(QStringLiteral("%1[%2]").arg(key).arg(i), QStringLiteral("expected a string"));
        }
        list.append(array.at(i).toString());
    }
    return list;
}

std::optional<QStringList> JSONReader::optionalStringList(const QString &key) const
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    return requiredStringList(key);
}

QJsonObject JSONReader::requiredObject(const QString &key) const
{
    const QJsonValue value = present(key);
    if (!value.isObject()) {
        fail(key, QStringLiteral("expected an object"));
    }
    return value.toObject();
}

std::optional<QJsonObject> JSONReader::optionalObject(const QString &key) const
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    return requiredObject(key);
}

QJsonArray JSONReader::requiredArray(const QString &key) const
{
    const QJsonValue value = present(key);
    if (!value.isArray()) {
        fail(key, QStringLiteral("expected an array"));
    }
    return value.toArray();
}
