/*
 * Decodes the emoji JSON into typed structures and tests a single emoji against a search query.
 * EmojiData::decode() walks the document from the root, and the small helpers each check one
 * value's type and carry the path that leads to it. The first fault throws out of whatever depth
 * the walk has reached, and decode() turns it into an empty result with a message such as
 * "categories[2].id: not a string". No partly filled data gets out.
 */
#include "app/emoji/EmojiData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// Thrown to unwind out of a decode at the first fault; never leaves this file.
struct DecodeFault
{
    QString message;
};

// Marked as not returning, so the helpers can use the checked value right after the call without
// an else branch.
[[noreturn]] void fail(const QString &path, const QString &what)
{
    throw DecodeFault {path + QStringLiteral(": ") + what};
}

// Here path names the object that should hold the key, so the message reads like: emojis.smile:
// missing key "name". A key that is present but null passes and is then refused by the type check
// around the call.
QJsonValue required(const QJsonObject &object, const QString &key, const QString &path)
{
    const auto found = object.constFind(key);
    if (found == object.constEnd()) {
        fail(path, QStringLiteral("missing key \"%1\"").arg(key));
    }
    return *found;
}

// Absent for a missing key or null, as an optional field decodes.
std::optional<QJsonValue> optional(const QJsonObject &object, const QString &key)
{
    const auto found = object.constFind(key);
    if (found == object.constEnd() || found->isNull()) {
        return std::nullopt;
    }
    return *found;
}

QString string(const QJsonValue &value, const QString &path)
{
    // Checked first because toString() would quietly give an empty string for any other type.
    if (!value.isString()) {
        fail(path, QStringLiteral("not a string"));
    }
    return value.toString();
}

QJsonObject object(const QJsonValue &value, const QString &path)
{
    if (!value.isObject()) {
        fail(path, QStringLiteral("not an object"));
    }
    return value.toObject();
}

QJsonArray array(const QJsonValue &value, const QString &path)
{
    if (!value.isArray()) {
        fail(path, QStringLiteral("not an array"));
    }
    return value.toArray();
}

QStringList strings(const QJsonValue &value, const QString &path)
{
    QStringList list;
    const QJsonArray items = array(value, path);
    list.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The index counts from zero and joins the path, so a bad second keyword is reported at
        // "keywords[1]".
        list << string(items.at(i), path + QStringLiteral("[%1]").arg(i));
    }
    return list;
}

double number(const QJsonValue &value, const QString &path)
{
    if (!value.isDouble()) {
        fail(path, QStringLiteral("not a number"));
    }
    return value.toDouble();
}

int integer(const QJsonValue &value, const QString &path)
{
    const double n = number(value, path);
    // JSON numbers arrive as doubles, so 3.0 is accepted as 3 while 3.5 is refused. The range
    // check comes before the cast because converting a double that int can't hold is undefined.
    // The bound is symmetric, so -2147483648 is refused too.
    if (std::floor(n) != n || std::abs(n) > 2147483647.0) {
        fail(path, QStringLiteral("not an integer"));
    }
    return int(n);
}

EmojiData::Emoji::Skin decodeSkin(const QJsonValue &value, const QString &path)
{
    const QJsonObject o = object(value, path);
    EmojiData::Emoji::Skin skin;
    skin.unified
        = string(required(o, QStringLiteral("unified"), path), path + QStringLiteral(".unified"));
    skin.native
        = string(required(o, QStringLiteral("native"), path), path + QStringLiteral(".native"));
    // A missing or null coordinate leaves the field unset, but one of the wrong type still fails
    // the whole decode.
    if (auto x = optional(o, QStringLiteral("x"))) {
        skin.x = integer(*x, path + QStringLiteral(".x"));
    }
    if (auto y = optional(o, QStringLiteral("y"))) {
        skin.y = integer(*y, path + QStringLiteral(".y"));
    }
    return skin;
}

EmojiData::Emoji decodeEmoji(const QJsonValue &value, const QString &path)
{
    const QJsonObject o = object(value, path);
    EmojiData::Emoji emoji;
    emoji.id = string(required(o, QStringLiteral("id"), path), path + QStringLiteral(".id"));
    emoji.name = string(required(o, QStringLiteral("name"), path), path + QStringLiteral(".name"));
    emoji.keywords = strings(
        required(o, QStringLiteral("keywords"), path), path + QStringLiteral(".keywords"));
    // The key must be there but the array may be empty; native() then gives an empty string.
    const QJsonArray skins
        = array(required(o, QStringLiteral("skins"), path), path + QStringLiteral(".skins"));
    for (qsizetype i = 0; i < skins.size(); ++i) {
        emoji.skins << decodeSkin(skins.at(i), path + QStringLiteral(".skins[%1]").arg(i));
    }
    // Read as a plain number rather than an integer, so a fractional version passes.
    if (auto version = optional(o, QStringLiteral("version"))) {
        emoji.version = number(*version, path + QStringLiteral(".version"));
    }
    if (auto emoticons = optional(o, QStringLiteral("emoticons"))) {
        emoji.emoticons = strings(*emoticons, path + QStringLiteral(".emoticons"));
    }
    return emoji;
}

} // namespace

bool EmojiData::Emoji::matches(const QString &query) const
{
    // An empty query is contained in every name and so matches any emoji; callers that want no
    // hits for it must check first, as EmojiDataManager::search() does.
    const QString lowered = query.toLower();
    if (name.toLower().contains(lowered)) {
        return true;
    }
    for (const QString &keyword : keywords) {
        if (keyword.toLower().contains(lowered)) {
            return true;
        }
    }
    if (emoticons) {
        for (const QString &emoticon : *emoticons) {
            // Compared with the original query, not the lowered one: ":d" doesn't find the
            // emoticon ":D".
            if (emoticon.contains(query)) {
                return true;
            }
        }
    }
    return false;
}

std::optional<EmojiData> EmojiData::decode(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    try {
        // Raised inside the try so that a syntax error takes the same way out as a decoding fault.
        if (parseError.error != QJsonParseError::NoError) {
            fail(QStringLiteral("$"), parseError.errorString());
        }
        if (!document.isObject()) {
            fail(QStringLiteral("$"), QStringLiteral("not an object"));
        }
        const QJsonObject root = document.object();
        EmojiData data;
        const QJsonArray categories
            = array(required(root, QStringLiteral("categories"), QStringLiteral("$")),
                QStringLiteral("categories"));
        for (qsizetype i = 0; i < categories.size(); ++i) {
            const QString path = QStringLiteral("categories[%1]").arg(i);
            const QJsonObject o = object(categories.at(i), path);
            // Braced initialisers are evaluated left to right, so a category lacking both keys is
            // reported for its id. The emoji ids listed here aren't checked against the map;
            // emojisInCategory() skips unknown ones.
            data.categories << EmojiCategory {
                string(required(o, QStringLiteral("id"), path), path + QStringLiteral(".id")),
                strings(
                    required(o, QStringLiteral("emojis"), path), path + QStringLiteral(".emojis"))};
        }
        const QJsonObject emojis
            = object(required(root, QStringLiteral("emojis"), QStringLiteral("$")),
                QStringLiteral("emojis"));
        data.emojis.reserve(emojis.size());
        // Entries are stored under their JSON key, which isn't compared with the id inside the
        // emoji. The hash keeps no order, so display order has to come from the categories or from
        // sorting.
        for (auto it = emojis.constBegin(); it != emojis.constEnd(); ++it) {
            data.emojis.insert(
                it.key(), decodeEmoji(it.value(), QStringLiteral("emojis.") + it.key()));
        }
        // A missing or null table leaves aliases unset, while an empty object gives an empty map.
        // Alias targets aren't checked against the emojis.
        if (auto aliases = optional(root, QStringLiteral("aliases"))) {
            const QJsonObject o = object(*aliases, QStringLiteral("aliases"));
            QHash<QString, QString> map;
            for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
                map.insert(it.key(), string(it.value(), QStringLiteral("aliases.") + it.key()));
            }
            data.aliases = std::move(map);
        }
        return data;
    } catch (const DecodeFault &fault) {
        // Written only on failure; after a success the caller's string is unchanged.
        if (error) {
            *error = fault.message;
        }
        return std::nullopt;
    }
}
