#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The shipped emoji file, decoded strictly: a missing or mistyped required key anywhere fails
// the whole file; keys the types do not declare are ignored.
struct EmojiData
{
    struct EmojiCategory
    {
        QString id;
        // Ids of the category's emojis, in display order.
        QStringList emojis;
    };

    struct Emoji
    {
        struct Skin
        {
            QString unified;
            QString native;
            std::optional<int> x;
            std::optional<int> y;
        };

        QString id;
        QString name;
        QStringList keywords;
        QList<Skin> skins;
        std::optional<double> version;
        std::optional<QStringList> emoticons;

        // Name and keywords case-insensitively, then emoticons as typed; id, skins and version
        // take no part.
        bool matches(const QString &query) const;
        // What is shown and inserted: the first skin's text, or empty without skins.
        QString native() const { return skins.isEmpty() ? QString() : skins.first().native; }
    };

    QList<EmojiCategory> categories;
    QHash<QString, Emoji> emojis;
    std::optional<QHash<QString, QString>> aliases;

    static std::optional<EmojiData> decode(const QByteArray &json, QString *error = nullptr);
};
