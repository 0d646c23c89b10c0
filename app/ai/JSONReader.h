#pragma once

#include "app/ai/DecodingError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <optional>

// Strict typed reads of one JSON object, the way the service's records are decoded: a required
// key that is missing, null or of another type fails the whole record; an optional key reads as
// absent when missing or null, and still fails on another type.
class JSONReader
{
public:
    JSONReader(const QJsonObject &object, QString path);

    // The object parsed from bytes; fails when the bytes are not a JSON object.
    static QJsonObject parseObject(const QByteArray &bytes);
    static QJsonArray parseArray(const QByteArray &bytes);

    QString requiredString(const QString &key) const;
    std::optional<QString> optionalString(const QString &key) const;
    std::optional<qint64> optionalInteger(const QString &key) const;
    QStringList requiredStringList(const QString &key) const;
    std::optional<QStringList> optionalStringList(const QString &key) const;
    QJsonObject requiredObject(const QString &key) const;
    std::optional<QJsonObject> optionalObject(const QString &key) const;
    QJsonArray requiredArray(const QString &key) const;

    QString pathOf(const QString &key) const;

private:
    [[noreturn]] void fail(const QString &key, const QString &problem) const;
    QJsonValue present(const QString &key) const;

    QJsonObject object;
    QString path;
};
