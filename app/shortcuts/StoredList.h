#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

class UserDefaults;

// Coding shared by the stores that keep a list as one JSON document in the user defaults.
namespace StoredList {

// Identifiers are stored as upper-case 36-character texts.
QString uuidText(const QUuid &id);
// Accepts the 36-character form in either letter case; none for anything else.
std::optional<QUuid> uuidFromText(const QString &text);

// Appends "key":value to an object being written by hand, so keys keep the declared order
// (QJsonObject sorts them). Fails on text that is not valid UTF-16.
bool appendMember(QByteArray &out, const char *key, const QString &value, QString *error);
void appendMember(QByteArray &out, const char *key, bool value);

// The document as an array of objects; none (with error set) for bad JSON or another shape.
std::optional<QJsonArray> parseArray(const QByteArray &data, QString *error);

// Reads a required string member; sets error and returns none when missing or not a string.
std::optional<QString> requiredString(
    const QJsonObject &object, const char *key, int index, QString *error);
// Reads the required "id" member as a UUID.
std::optional<QUuid> requiredId(const QJsonObject &object, int index, QString *error);

// Copies the value under key, which could not be read, to "<key>.unreadable" (or the first free
// "<key>.unreadable.N" when that already holds something else) so a later save cannot lose it.
// Returns the side key used.
QString keepAside(UserDefaults &defaults, const QString &key);

} // namespace StoredList
