#pragma once

#include "platform/core/UserDefaults.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>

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

// The list of one such store (AI shortcuts, text snippets) and its load-and-keep-aside flow.
// The list may be read from any thread; load, save and changes come from the store's.
template<typename Item>
class StoredListValue
{
public:
    using Decoder = std::optional<QList<Item>> (*)(const QByteArray &, QString *);
    using Encoder = std::optional<QByteArray> (*)(const QList<Item> &, QString *);

    struct Loaded
    {
        enum class Outcome {
            // Nothing stored under the key; the list is unchanged.
            Absent,
            Read,
            // Stored but unreadable: kept under sideKey, the list is unchanged.
            KeptAside,
        };
        Outcome outcome = Outcome::Absent;
        QString error;
        QString sideKey;
    };

    StoredListValue(UserDefaults &defaults, QString key, Decoder decode, Encoder encode)
        : defaults(defaults), key(std::move(key)), decode(decode), encode(encode)
    {
    }

    QList<Item> items() const
    {
        QMutexLocker lock(&mutex);
        return list;
    }
    void set(QList<Item> items)
    {
        QMutexLocker lock(&mutex);
        list = std::move(items);
    }
    // Runs change(list) under the lock and returns what it returns.
    template<typename Change>
    auto modify(Change &&change)
    {
        QMutexLocker lock(&mutex);
        return change(list);
    }

    Loaded load()
    {
        if (!defaults.contains(key)) {
            return {};
        }
        QString error = QStringLiteral("the stored value is not data");
        if (const std::optional<QByteArray> data = defaults.dataValue(key)) {
            if (std::optional<QList<Item>> decoded = decode(*data, &error)) {
                set(std::move(*decoded));
                return {Loaded::Outcome::Read, {}, {}};
            }
        }
        // Whatever the store shows instead, what the user had must survive its next save.
        return {Loaded::Outcome::KeptAside, error, StoredList::keepAside(defaults, key)};
    }
    // Writes the list; false (with error) when it cannot be encoded, and nothing is written.
    bool save(QString *error = nullptr)
    {
        const std::optional<QByteArray> data = encode(items(), error);
        if (data) {
            defaults.set(key, *data);
        }
        return data.has_value();
    }

private:
    UserDefaults &defaults;
    const QString key;
    const Decoder decode;
    const Encoder encode;
    mutable QMutex mutex;
    QList<Item> list;
};
