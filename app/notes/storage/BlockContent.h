#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// A block's payload: its text, or the blob of an image (with an optional caption) or a file.
class BlockContent
{
public:
    enum class Kind { text, image, file };

    static BlockContent text(QString text);
    static BlockContent image(QUuid blobId, std::optional<QString> caption = std::nullopt);
    static BlockContent file(QUuid blobId);

    Kind kind() const { return kindValue; }
    // The text of a text block; empty for the others.
    const QString &textValue() const { return textPayload; }
    // The blob of an image or file block; null for text.
    const QUuid &blobId() const { return blob; }
    const std::optional<QString> &caption() const { return captionText; }

    QJsonObject toJson() const;
    // Throws NoteDecodingError.
    static BlockContent fromJson(const QJsonValue &value);

    bool operator==(const BlockContent &other) const = default;

private:
    BlockContent() = default;

    Kind kindValue = Kind::text;
    QString textPayload;
    QUuid blob;
    std::optional<QString> captionText;
};
