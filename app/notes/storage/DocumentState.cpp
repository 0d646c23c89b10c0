/*
 * Applies logged operations to a note's blocks in memory. replay orders the log by time and passes
 * each operation to apply, which checks the fields that its kind needs before it touches the list.
 * An unknown block id changes nothing, but a missing field throws, and the operations applied
 * before it stay applied.
 */
#include "app/notes/storage/DocumentState.h"

#include "app/notes/storage/OperationError.h"
#include "platform/core/Clock.h"

#include <algorithm>

namespace {
qsizetype clampedIndex(qint64 position, qsizetype count)
{
    // With 3 blocks, position -2 becomes 0 and 9 becomes 3, which appends.
    return qsizetype(std::clamp<qint64>(position, 0, qint64(count)));
}

qsizetype indexOf(const QList<Block> &blocks, const QUuid &id)
{
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (blocks[i].id == id) {
            return i;
        }
    }
    return -1;
}
} // namespace

void DocumentState::updateBlockContent(const QUuid &blockId, const BlockContent &content)
{
    const qsizetype index = indexOf(blocks, blockId);
    if (index < 0) {
        return;
    }
    blocks[index].content = content;
    blocks[index].updatedAt = Clock::shared().now();
}

void DocumentState::moveBlock(const QUuid &blockId, qint64 position)
{
    const qsizetype index = indexOf(blocks, blockId);
    if (index < 0) {
        return;
    }
    Block block = blocks.takeAt(index);
    // The block is already out of the list, so position counts the remaining ones: moving A to 1
    // in A, B, C gives B, A, C.
    blocks.insert(clampedIndex(position, blocks.size()), std::move(block));
}

void DocumentState::apply(const Operation &operation)
{
    const OperationData data = operation.decodeData();
    switch (operation.opType) {
    case OperationType::insert:
        if (!data.block || !data.position) {
            throw OperationError(OperationError::Kind::missingData,
                QStringLiteral("insert requires block and position"));
        }
        blocks.insert(clampedIndex(*data.position, blocks.size()), *data.block);
        break;
    case OperationType::update:
        if (!data.content) {
            throw OperationError(
                OperationError::Kind::missingData, QStringLiteral("update requires content"));
        }
        updateBlockContent(operation.blockId, *data.content);
        break;
    case OperationType::delete_:
        // Removes all blocks with the id, whereas update and move act on the first match.
        blocks.removeIf([&](const Block &block) { return block.id == operation.blockId; });
        break;
    case OperationType::move:
        if (!data.position) {
            throw OperationError(
                OperationError::Kind::missingData, QStringLiteral("move requires position"));
        }
        moveBlock(operation.blockId, *data.position);
        break;
    }
}

void DocumentState::replay(const QList<Operation> &operations)
{
    QList<Operation> ordered = operations;
    // Order matters because a position refers to the list as the earlier operations left it. The
    // sort works on a copy, so the caller's list keeps its order.
    std::stable_sort(ordered.begin(), ordered.end(),
        [](const Operation &a, const Operation &b) { return a.timestamp < b.timestamp; });
    for (const Operation &operation : ordered) {
        apply(operation);
    }
}
