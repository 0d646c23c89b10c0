/*
 * Provides the JSON building blocks that the list types share, plus the rescue copy for values
 * that cannot be decoded. The readers return none on a fault and, if the caller passed an error
 * pointer, describe it with the element's zero-based index. The writers append to a byte array the
 * caller has already opened with a brace, and the caller adds the closing one.
 */
#include "app/shortcuts/StoredList.h"

#include "platform/core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace StoredList {

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromText(const QString &text)
{
    // The pattern is checked first because QUuid::fromString also takes other spellings, such as
    // the form in braces, and reports failure only as a null id.
    static const QRegularExpression form(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!form.match(text).hasMatch()) {
        return std::nullopt;
    }
    return QUuid::fromString(text);
}

bool appendMember(QByteArray &out, const char *key, const QString &value, QString *error)
{
    // Checked before anything is appended, so a failed call leaves out as it was.
    if (!value.isValidUtf16()) {
        if (error) {
            *error = QStringLiteral("the value of \"%1\" is not valid Unicode text")
                         .arg(QLatin1String(key));
        }
        return false;
    }
    // A finished member ends in a quote or in the last letter of true or false, so a trailing
    // brace can only mean that the object is still empty. Text ending in a brace is no exception,
    // as its closing quote follows.
    if (!out.endsWith('{')) {
        out += ',';
    }
    out += '"';
    out += key;
    out += "\":";
    // QJsonDocument does the string escaping; strip the array brackets around it.
    const QByteArray quoted = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    // For the value hi the array text is ["hi"], six bytes, and the middle four are kept.
    out += quoted.mid(1, quoted.size() - 2);
    return true;
}

void appendMember(QByteArray &out, const char *key, bool value)
{
    if (!out.endsWith('{')) {
        out += ',';
    }
    out += '"';
    out += key;
    out += "\":";
    out += value ? "true" : "false";
}

std::optional<QString> requiredString(
    const QJsonObject &object, const char *key, int index, QString *error)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isString()) {
        return value.toString();
    }
    if (error) {
        *error = value.isUndefined()
            ? QStringLiteral("element %1: key \"%2\" not found").arg(index).arg(QLatin1String(key))
            : QStringLiteral("element %1: \"%2\" is not a string")
                  .arg(index)
                  .arg(QLatin1String(key));
    }
    return std::nullopt;
}

std::optional<QJsonArray> parseArray(const QByteArray &data, QString *error)
{
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray()) {
        if (error) {
            *error = parseError.error != QJsonParseError::NoError
                ? QStringLiteral("not valid JSON (%1 at offset %2)")
                      .arg(parseError.errorString())
                      .arg(parseError.offset)
                : QStringLiteral("not a JSON array");
        }
        return std::nullopt;
    }
    const QJsonArray array = document.array();
    // Checking every element here lets the decoders call toObject() without testing the type
    // again.
    for (int i = 0; i < array.size(); ++i) {
        if (!array.at(i).isObject()) {
            if (error) {
                *error = QStringLiteral("element %1: not an object").arg(i);
            }
            return std::nullopt;
        }
    }
    return array;
}

std::optional<QUuid> requiredId(const QJsonObject &object, int index, QString *error)
{
    const auto text = requiredString(object, "id", index, error);
    if (!text) {
        return std::nullopt;
    }
    const auto id = uuidFromText(*text);
    // A missing or mistyped id has already been reported by requiredString; this covers text of
    // the wrong form.
    if (!id && error) {
        *error = QStringLiteral("element %1: \"id\" is not a UUID").arg(index);
    }
    return id;
}

QString keepAside(UserDefaults &defaults, const QString &key)
{
    const QVariant value = defaults.object(key);
    const QString base = key + QStringLiteral(".unreadable");
    QString side = base;
    // Stops at a free name or at one already holding this same value, so loading the same
    // unreadable value again makes no further copy. With key a, a different value under
    // a.unreadable leads to a.unreadable.2, then a.unreadable.3.
    for (int n = 2; defaults.contains(side) && defaults.object(side) != value; ++n) {
        side = base + QLatin1Char('.') + QString::number(n);
    }
    if (!defaults.contains(side)) {
        defaults.set(side, value);
    }
    return side;
}

} // namespace StoredList
