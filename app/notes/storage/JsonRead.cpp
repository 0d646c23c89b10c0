/*
 * Reads typed values from JSON objects and throws where Qt's own conversions would return a
 * default. string and integer fetch their value through required and then test its JSON type; uuid
 * and date start from string and parse the text. The error kind tells the cases apart: keyNotFound
 * for a missing or null key, typeMismatch for the wrong JSON type, dataCorrupted for text that
 * does not parse.
 */
#include "app/notes/storage/JsonRead.h"

#include "app/notes/storage/NotesText.h"

#include <cmath>

namespace {
QJsonValue required(const QJsonObject &object, const QString &key)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd()) {
        throw NoteDecodingError(NoteDecodingError::Kind::keyNotFound,
            QStringLiteral("No value associated with key \"%1\".").arg(key));
    }
    if (it->isNull()) {
        throw NoteDecodingError(NoteDecodingError::Kind::keyNotFound,
            QStringLiteral("Expected a value for key \"%1\" but found null.").arg(key));
    }
    return *it;
}

[[noreturn]] void mismatch(const QString &key, const char *expected)
{
    // Both arguments go into one arg call, so a "%1" inside the key is not replaced in turn.
    throw NoteDecodingError(NoteDecodingError::Kind::typeMismatch,
        QStringLiteral("Expected to decode %1 for key \"%2\".").arg(QLatin1String(expected), key));
}
} // namespace

QJsonObject JsonRead::object(const QJsonValue &value, const QString &what)
{
    // toObject would turn any other value into an empty object, and the error would then surface
    // later as a missing key.
    if (!value.isObject()) {
        throw NoteDecodingError(NoteDecodingError::Kind::typeMismatch,
            QStringLiteral("Expected to decode a dictionary for %1.").arg(what));
    }
    return value.toObject();
}

QString JsonRead::string(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = required(object, key);
    if (!value.isString()) {
        mismatch(key, "a string");
    }
    return value.toString();
}

QUuid JsonRead::uuid(const QJsonObject &object, const QString &key)
{
    const QString text = string(object, key);
    const auto id = NotesText::parseUUID(text);
    if (!id) {
        throw NoteDecodingError(NoteDecodingError::Kind::dataCorrupted,
            QStringLiteral("Attempted to decode UUID from invalid UUID string for key \"%1\".")
                .arg(key));
    }
    return *id;
}

QDateTime JsonRead::date(const QJsonObject &object, const QString &key)
{
    const QString text = string(object, key);
    const auto date = NotesText::parseDate(text);
    if (!date) {
        throw NoteDecodingError(NoteDecodingError::Kind::dataCorrupted,
            QStringLiteral("Expected date string to be ISO8601-formatted for key \"%1\".")
                .arg(key));
    }
    return *date;
}

qint64 JsonRead::integer(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = required(object, key);
    const double number = value.toDouble();
    if (!value.isDouble() || std::trunc(number) != number) {
        mismatch(key, "an integer");
    }
    // Read from the value itself, not from number, because a double cannot hold every integer
    // above 2^53.
    return value.toInteger();
}

bool JsonRead::isAbsent(const QJsonObject &object, const QString &key)
{
    const auto it = object.constFind(key);
    return it == object.constEnd() || it->isNull();
}
