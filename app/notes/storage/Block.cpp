/*
 * Converts note blocks to and from the JSON array kept in a note file, and block kinds to and from
 * their stored names. Encoding runs from encodeList through Block::toJson to BlockContent::toJson.
 * Decoding takes the same path back and throws NoteDecodingError at the first value that does not
 * fit, so a list is decoded whole or not at all.
 */
#include "app/notes/storage/Block.h"

#include "app/notes/storage/JsonRead.h"
#include "app/notes/storage/NotesText.h"

#include <QJsonDocument>

QString blockTypeRawValue(BlockType type)
{
    switch (type) {
    case BlockType::text:
        return QStringLiteral("text");
    case BlockType::image:
        return QStringLiteral("image");
    case BlockType::file:
        return QStringLiteral("file");
    }
    return {};
}

std::optional<BlockType> blockTypeFromRawValue(const QString &text)
{
    // Searches the forward mapping, so each name is spelled in one place. A new kind must go into
    // both the switch and allBlockTypes, or its name is not recognised here. The match is exact:
    // "Text" finds nothing.
    for (BlockType type : allBlockTypes()) {
        if (blockTypeRawValue(type) == text) {
            return type;
        }
    }
    return std::nullopt;
}

QList<BlockType> allBlockTypes()
{
    return {BlockType::text, BlockType::image, BlockType::file};
}

QJsonObject Block::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), NotesText::formatUUID(id));
    object.insert(QStringLiteral("type"), blockTypeRawValue(type));
    object.insert(QStringLiteral("content"), content.toJson());
    object.insert(QStringLiteral("createdAt"), NotesText::formatDate(createdAt));
    object.insert(QStringLiteral("updatedAt"), NotesText::formatDate(updatedAt));
    return object;
}

Block Block::fromJson(const QJsonValue &value)
{
    const QJsonObject object = JsonRead::object(value, QStringLiteral("block"));
    Block block;
    block.id = JsonRead::uuid(object, QStringLiteral("id"));
    const QString typeText = JsonRead::string(object, QStringLiteral("type"));
    const auto type = blockTypeFromRawValue(typeText);
    if (!type) {
        throw NoteDecodingError(NoteDecodingError::Kind::dataCorrupted,
            QStringLiteral("Cannot initialize BlockType from invalid String value ") + typeText);
    }
    block.type = *type;
    // Only a missing key is caught here. A null "content" passes this test and fails in
    // BlockContent::fromJson as a type mismatch.
    const auto content = object.constFind(QStringLiteral("content"));
    if (content == object.constEnd()) {
        throw NoteDecodingError(NoteDecodingError::Kind::keyNotFound,
            QStringLiteral("No value associated with key \"content\"."));
    }
    block.content = BlockContent::fromJson(*content);
    block.createdAt = JsonRead::date(object, QStringLiteral("createdAt"));
    block.updatedAt = JsonRead::date(object, QStringLiteral("updatedAt"));
    return block;
}

QByteArray Block::encodeList(const QList<Block> &blocks)
{
    QJsonArray array;
    for (const Block &block : blocks) {
        array.append(block.toJson());
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QList<Block> Block::decodeList(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Empty input is a parse error too; a list without blocks has to be "[]".
    if (error.error != QJsonParseError::NoError) {
        throw NoteDecodingError(NoteDecodingError::Kind::dataCorrupted,
            QStringLiteral("The given data was not valid JSON: ") + error.errorString());
    }
    // Valid JSON with another top level, such as {}, ends here.
    if (!document.isArray()) {
        throw NoteDecodingError(NoteDecodingError::Kind::typeMismatch,
            QStringLiteral("Expected to decode an array of blocks."));
    }
    QList<Block> blocks;
    const QJsonArray array = document.array();
    blocks.reserve(array.size());
    for (const QJsonValue &value : array) {
        blocks.append(Block::fromJson(value));
    }
    return blocks;
}
