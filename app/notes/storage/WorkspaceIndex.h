#pragma once

#include "app/notes/storage/DocumentMeta.h"
#include "app/notes/storage/NoteStore.h"
#include "app/notes/storage/SQLiteDatabase.h"
#include "app/notes/storage/WorkspaceIndexQueue.h"
#include "app/notes/storage/WorkspaceSearchCache.h"

#include <QFuture>

#include <memory>
#include <optional>

// The catalogue of notes: "workspace.sqlite" (one row per note, a full-text table of titles)
// and the "documents" folder of note files. All database work runs on the index's own worker,
// one operation at a time; the plain calls wait for it, the …Async calls return a QFuture
// whose .then(context, …) or co_await continues on the caller's (main) thread.
class WorkspaceIndex
{
public:
    // Rows of the search cache read per turn of the queue: small enough that a search queued
    // behind a turn barely waits. 0 keeps no cache, so every search asks SQLite.
    static constexpr int defaultCacheSliceRows = 1000;

    // Creates the folders, opens the database and its tables, and starts loading the search
    // cache. An index file that cannot be opened or read (damaged, a folder, another schema)
    // is renamed "workspace.sqlite.damaged" and made again from the note files. Throws when
    // the folders or a new index cannot be made.
    explicit WorkspaceIndex(const QString &baseFolder, int cacheSliceRows = defaultCacheSliceRows);
    ~WorkspaceIndex();
    WorkspaceIndex(const WorkspaceIndex &) = delete;
    WorkspaceIndex &operator=(const WorkspaceIndex &) = delete;

    // The process-wide index on defaultBaseFolder(), built on first use; nullptr when it cannot
    // be built (logged), in which case a later call tries again.
    static WorkspaceIndex *shared();
    // $XDG_DATA_HOME/Zundra/Notes
    static QString defaultBaseFolder();

    const QString &baseFolder() const { return baseDir; }
    const QString &documentsDirectory() const { return documentsDir; }
    QString databasePath() const;
    QString filePathFor(const QUuid &id) const;

    // Pinned first, then newest created first.
    QList<DocumentMeta> listDocuments();
    // Title words: every whitespace-separated word of the query must occur, the last as a
    // prefix. An empty query lists everything; white space alone finds nothing. Until the search
    // cache has loaded, SQLite answers, with the same results in the same order.
    QList<DocumentMeta> searchDocuments(const QString &query);
    // Waits until the search cache has loaded (for measuring, and tests of its answers).
    void finishLoadingSearchCache();
    DocumentMeta createDocument(const QString &title);
    // nullptr when the id has no row; throws when the note file cannot be opened.
    std::shared_ptr<NoteStore> openDocument(const QUuid &id);
    void touchDocument(const QUuid &id);
    void updateDocument(
        const QUuid &id, const std::optional<QString> &title, const std::optional<bool> &pinned);
    void deleteDocument(const QUuid &id);

    QFuture<QList<DocumentMeta>> listDocumentsAsync();
    QFuture<QList<DocumentMeta>> searchDocumentsAsync(const QString &query);
    QFuture<DocumentMeta> createDocumentAsync(const QString &title);
    QFuture<std::shared_ptr<NoteStore>> openDocumentAsync(const QUuid &id);
    QFuture<void> touchDocumentAsync(const QUuid &id);
    QFuture<void> updateDocumentAsync(
        const QUuid &id, const std::optional<QString> &title, const std::optional<bool> &pinned);
    QFuture<void> deleteDocumentAsync(const QUuid &id);

    // The words of a query, as the search reads them: split at white space (and NUL).
    static QStringList queryWords(const QString &query);
    // The FTS5 expression for a query: each word quoted as a string, the last one a prefix,
    // restricted to the title column. Empty for a query of white space only.
    static QString matchExpression(const QString &query);
    // The index database's schema, in creation order.
    static QStringList schemaStatements();

private:
    static QString matchExpression(const QStringList &words);
    void createTables();
    // Opens the index; one that cannot be opened or read is set aside and rebuilt.
    void openDatabase();
    void checkUsable();
    // The new name of the damaged index file (its journals follow), empty when it cannot move.
    QString setAsideDamaged();
    void rebuildFromNoteFiles();
    void updateFTSUnsafe(const QUuid &id, const QString &title);
    void rebuildFTS();
    QList<DocumentMeta> readDocuments(const QString &sql, const SQLParams &params);
    void removeNoteFile(const QString &path);
    // Runs a change in one transaction; the search cache follows only once it has committed.
    void change(const std::function<void()> &body);

    QList<DocumentMeta> listUnsafe();
    QList<DocumentMeta> searchUnsafe(const QString &query);
    QList<DocumentMeta> searchInDatabase(const QString &expression);
    void scheduleCacheSlice();
    void loadCacheSlice();
    void scheduleRanking();
    DocumentMeta createUnsafe(const QString &title);
    std::shared_ptr<NoteStore> openUnsafe(const QUuid &id);
    void touchUnsafe(const QUuid &id);
    void updateUnsafe(
        const QUuid &id, const std::optional<QString> &title, const std::optional<bool> &pinned);
    void deleteUnsafe(const QUuid &id);

    QString baseDir;
    QString documentsDir;
    std::unique_ptr<SQLiteDatabase> db;
    WorkspaceSearchCache searchCache;
    int cacheSliceRows;
    int nextSliceRows = 0;
    bool cacheSliceQueued = false;
    bool rankingQueued = false;
    std::vector<std::function<void()>> cacheChanges;
    // Last, so the worker stops before the connection closes.
    std::unique_ptr<WorkspaceIndexQueue> queue;
};
