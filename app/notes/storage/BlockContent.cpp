/*
 * Builds a block's payload and converts it to and from a JSON object whose "type" key names its
 * kind. The default constructor is private, so new values come from the three factories, and
 * fromJson uses them as well. Each factory sets only the fields of its kind and leaves the others
 * at their defaults, which lets equality compare all fields.
 */
#include "app/notes/storage/BlockContent.h"

#include "app/notes/storage/JsonRead.h"
#include "app/notes/storage/NotesText.h"

BlockContent BlockContent::text(QString text)
{
    BlockContent content;
    content.kindValue = Kind::text;
    content.textPayload = std::move(text);
    return content;
}

BlockContent BlockContent::image(QUuid blobId, std::optional<QString> caption)
{
    BlockContent content;
    content.kindValue = Kind::image;
    content.blob = blobId;
    content.captionText = std::move(caption);
    return content;
}

BlockContent BlockContent::file(QUuid blobId)
{
    BlockContent content;
    content.kindValue = Kind::file;
    content.blob = blobId;
    return content;
}

QJsonObject BlockContent::toJson() const
{
    QJsonObject object;
    switch (kindValue) {
    case Kind::text:
        object.insert(QStringLiteral("type"), QStringLiteral("text"));
        object.insert(QStringLiteral("text"), textPayload);
        break;
    case Kind::image:
        object.insert(QStringLiteral("type"), QStringLiteral("image"));
        object.insert(QStringLiteral("blobId"), NotesText::formatUUID(blob));
        // No caption leaves the key out, while an empty caption is written as "", so the two
        // remain different after a round trip.
        if (captionText) {
            object.insert(QStringLiteral("caption"), *captionText);
        }
        break;
    case Kind::file:
        object.insert(QStringLiteral("type"), QStringLiteral("file"));
        object.insert(QStringLiteral("blobId"), NotesText::formatUUID(blob));
        break;
    }
    return object;
}

BlockContent BlockContent::fromJson(const QJsonValue &value)
{
    const QJsonObject object = JsonRead::object(value, QStringLiteral("content"));
    const QString type = JsonRead::string(object, QStringLiteral("type"));
    // Only the keys of the named kind are read; a "caption" beside type "file" is ignored.
    if (type == QLatin1String("text")) {
        return text(JsonRead::string(object, QStringLiteral("text")));
    }
    if (type == QLatin1String("image")) {
        std::optional<QString> caption;
        // A missing key and a null both mean no caption. A value of another kind, such as 5, still
        // throws.
        if (!JsonRead::isAbsent(object, QStringLiteral("caption"))) {
            caption = JsonRead::string(object, QStringLiteral("caption"));
        }
        return image(JsonRead::uuid(object, QStringLiteral("blobId")), std::move(caption));
    }
    if (type == QLatin1String("file")) {
        return file(JsonRead::uuid(object, QStringLiteral("blobId")));
    }
    throw NoteDecodingError(NoteDecodingError::Kind::dataCorrupted,
        QStringLiteral("Unknown block content type: ") + type);
}
