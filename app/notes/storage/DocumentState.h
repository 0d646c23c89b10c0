#pragma once

#include "app/notes/storage/Block.h"
#include "app/notes/storage/Operation.h"

// A note's working value: loading builds it from the latest snapshot and replays the log on it.
struct DocumentState
{
    QString title;
    QList<Block> blocks;

    // The first block with the id gets the content and a new updatedAt; no such block, no change.
    void updateBlockContent(const QUuid &blockId, const BlockContent &content);
    // The first block with the id moves to position, clamped to the blocks that remain.
    void moveBlock(const QUuid &blockId, qint64 position);

    // Throws OperationError or NoteDecodingError; the title never changes.
    void apply(const Operation &operation);
    // Applies in timestamp order (stable for equal timestamps); the first failure is raised.
    void replay(const QList<Operation> &operations);
};
