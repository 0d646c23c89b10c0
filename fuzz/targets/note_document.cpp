// A note as its file holds it: the latest snapshot's blocks and the operation log replayed on
// them, the way opening a note rebuilds its working state.
#include "FuzzSupport.h"

#include "app/notes/storage/DocumentState.h"
#include "app/notes/storage/NotesError.h"
#include "app/notes/storage/OperationError.h"
#include "app/notes/storage/Snapshot.h"

namespace {
// Few ids, so operations meet the blocks they name.
QUuid blockId(quint8 choice)
{
    return QUuid(0x1000 + (choice % 4), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}
} // namespace

TAVRIN_FUZZ_TARGET(note_document)
{
    // Chunks (separated by 0xFF): the snapshot's blocks JSON, then per operation a chunk whose
    // first byte picks type, block and time, and whose rest is the operation's data JSON.
    fuzz::Reader reader(input);
    const Snapshot snapshot {1, QStringLiteral("Note"), QString::fromUtf8(reader.chunk()), {}};
    QList<Operation> operations;
    while (!reader.empty() && operations.size() < 64) {
        const QByteArray chunk = reader.chunk();
        const quint8 head = chunk.isEmpty() ? 0 : quint8(chunk.at(0));
        operations.append(Operation {QUuid::createUuid(), OperationType(head & 3),
            blockId(head >> 2), QString::fromUtf8(chunk.mid(1)),
            QDateTime::fromMSecsSinceEpoch(qint64(head >> 4) * 1000, Qt::UTC)});
    }
    DocumentState state {snapshot.title, {}};
    try {
        state.blocks = snapshot.decodeBlocks();
        state.replay(operations);
    } catch (const NoteDecodingError &) {
        return;
    } catch (const OperationError &) {
        return;
    }
    // The working state is saved as a snapshot and read again at the next open.
    const QByteArray stored = Block::encodeList(state.blocks);
    try {
        if (Block::encodeList(Block::decodeList(stored)) != stored) {
            qFatal("a saved note reads back differently");
        }
    } catch (const NoteDecodingError &error) {
        qFatal("a saved note cannot be read back: %s", error.what());
    }
}
