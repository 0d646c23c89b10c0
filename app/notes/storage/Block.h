#pragma once

#include "app/notes/storage/BlockContent.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>

#include <optional>

enum class BlockType { text, image, file };

QString blockTypeRawValue(BlockType type);
std::optional<BlockType> blockTypeFromRawValue(const QString &text);
QList<BlockType> allBlockTypes();

// One unit of a note's content. Nothing checks that type and content name the same kind.
struct Block
{
    QUuid id;
    BlockType type = BlockType::text;
    BlockContent content = BlockContent::text({});
    QDateTime createdAt;
    QDateTime updatedAt;

    bool operator==(const Block &other) const = default;

    QJsonObject toJson() const;
    // Throws NoteDecodingError.
    static Block fromJson(const QJsonValue &value);

    // The compact JSON array of the note file format ("[]" for no blocks).
    static QByteArray encodeList(const QList<Block> &blocks);
    static QList<Block> decodeList(const QByteArray &json);
};
