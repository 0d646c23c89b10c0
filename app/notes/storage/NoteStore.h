#pragma once

#include "app/notes/storage/Blob.h"
#include "app/notes/storage/DocumentState.h"
#include "app/notes/storage/Operation.h"
#include "app/notes/storage/SQLiteDatabase.h"
#include "app/notes/storage/Snapshot.h"

#include <memory>
#include <optional>

// One open note file: its snapshots, attachments, operation log and meta values. Used by one
// caller at a time; every failure is raised (SQLiteError, OperationError, NoteDecodingError).
class NoteStore
{
public:
    // A new note file and its tables; fails when something already exists at the path.
    static std::shared_ptr<NoteStore> createNew(const QString &filePath);
    // An existing note file. A missing, empty or non-SQLite file fails with openFailed and is
    // left as it is; missing tables are added.
    static std::shared_ptr<NoteStore> openExisting(const QString &filePath);

    const QString &filePath() const { return db->path(); }
    SQLiteDatabase &database() { return *db; }

    // The latest snapshot with the operation log replayed on it ("Untitled" without one).
    DocumentState loadDocument();
    // Rewrites the latest version in place (version 1 when there is none).
    void saveWorkingState(const QString &title, const QList<Block> &blocks);
    // Adds a new highest version.
    void createCheckpoint(const QString &title, const QList<Block> &blocks);
    bool shouldCreateCheckpoint();

    void saveBlob(
        const QUuid &id, const QByteArray &data, const QString &mimeType, const QString &filename);
    std::optional<Blob> loadBlob(const QUuid &id);
    // The byte count and at most prefixLength of the first bytes; the rest stays unread, and so
    // do the names, which the file keeps after the bytes. None when there is no such blob or
    // its row is not one loadBlob reads.
    std::optional<BlobHeader> loadBlobHeader(const QUuid &id, qint64 prefixLength);
    void deleteBlob(const QUuid &id);

    void setMeta(const QString &key, const std::optional<QString> &value);
    std::optional<Snapshot> latestSnapshot();
    std::optional<qint64> maxVersion();
    QList<Operation> loadOperations();

    // The note file's schema, in creation order.
    static QStringList schemaStatements();
    static const QString lastActivityKey;

private:
    explicit NoteStore(const QString &filePath);
    void createTables();
    void writeSnapshot(const QString &title, const QList<Block> &blocks, bool newVersion);

    std::unique_ptr<SQLiteDatabase> db;
};
