/*
 * Packs a note's blocks into JSON text and unpacks them again, leaving the format and its errors
 * to Block.
 */
#include "app/notes/storage/Snapshot.h"

Snapshot Snapshot::make(
    qint64 version, QString title, const QList<Block> &blocks, QDateTime createdAt)
{
    return Snapshot {version, std::move(title), QString::fromUtf8(Block::encodeList(blocks)),
        std::move(createdAt)};
}

QList<Block> Snapshot::decodeBlocks() const
{
    return Block::decodeList(blocksJson.toUtf8());
}
