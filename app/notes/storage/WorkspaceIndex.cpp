/*
 * Keeps a SQLite catalogue of note files in step with those files and with an in-memory search
 * cache. Public calls, waiting or returning a future, hand their work to one queue, where the
 * Unsafe methods share the connection, the cache and the scheduling flags without locks. A write
 * goes through change(), which collects cache updates while the transaction runs and applies them
 * after the commit. Searches use the cache once it is current and the SQL join until then. Opening
 * must come before anything else on the queue; it replaces an unusable database with one rebuilt
 * from the note files.
 */
#include "app/notes/storage/WorkspaceIndex.h"

#include "app/notes/storage/NotesText.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimeZone>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#include <sqlite3.h>

namespace {
const QString tag = QStringLiteral("📕 WorkspaceIndex");

// SQLite column types are only affinities: a blob can sit in a TEXT column, and non-numeric text
// in pinned. The NOT NULL clauses therefore don't guarantee the kinds of value that
// readDocuments() needs, which is why it checks each column.
const QString documentsTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS documents (id TEXT PRIMARY KEY, title TEXT NOT NULL, "
    "pinned INTEGER DEFAULT 0, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, "
    "file_path TEXT NOT NULL)");
const QString updatedIndex = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS idx_documents_updated ON documents(updated_at DESC)");
const QString pinnedIndex = QStringLiteral("CREATE INDEX IF NOT EXISTS idx_documents_pinned ON "
                                           "documents(pinned DESC, updated_at DESC)");
// doc_id is an ordinary indexed column here, with no uniqueness. Replacing a note's entry thus
// takes a DELETE and an INSERT, and a MATCH has to name the title column to leave ids out.
const QString ftsTable
    = QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS documents_fts USING fts5(doc_id, title)");

// The column order is a contract with readDocuments(), which reads by position: 0 id, 1 title, 2
// pinned, 3 created_at, 4 updated_at, 5 file_path. Any SELECT passed to it must keep this order.
const QString listSql
    = QStringLiteral("SELECT id, title, pinned, created_at, updated_at, file_path FROM documents "
                     "ORDER BY pinned DESC, created_at DESC");
// Fetches row numbers alone, with no join and no sort; the search cache turns them into notes in
// searchUnsafe().
const QString matchSql
    = QStringLiteral("SELECT rowid FROM documents_fts WHERE documents_fts MATCH ?");
// The order the search cache gives: pinned as it reads it (NULL lowest, any other kind 0), then
// created_at text, then the full-text rows' own order.
const QString searchSql = QStringLiteral(
    "SELECT documents.id, documents.title, documents.pinned, documents.created_at, "
    "documents.updated_at, documents.file_path FROM documents_fts JOIN documents ON documents.id "
    "= documents_fts.doc_id WHERE documents_fts MATCH ? ORDER BY CASE typeof(documents.pinned) "
    "WHEN 'integer' THEN documents.pinned WHEN 'null' THEN -9223372036854775808 ELSE 0 END DESC, "
    "CASE typeof(documents.created_at) WHEN 'text' THEN documents.created_at ELSE '' END DESC, "
    "documents_fts.rowid");

// Guards sharedInstance and is held for the whole construction, so a second thread waits for the
// finished index instead of building another.
std::mutex sharedMutex;
// The thread now building the shared index, or a default id when none is. Atomic because shared()
// reads it before taking the mutex.
std::atomic<std::thread::id> sharedBuilder;
// Set once on success and never deleted here, so the pointer handed out stays valid until the
// process ends.
WorkspaceIndex *sharedInstance = nullptr;

// Drops the fraction of a second: 12:00:05.900 becomes 12:00:05 UTC. Callers take the value once
// and use it for the row and the cached copy alike, so the two agree.
QDateTime wholeSecondsNow()
{
    return QDateTime::fromSecsSinceEpoch(
        Clock::shared().now().toSecsSinceEpoch(), QTimeZone::utc());
}

QString threadDescription()
{
    // Without an application object there is no main thread to compare with, so the answer is then
    // false.
    const bool main = QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread();
    return QStringLiteral("thread 0x%1%2")
        .arg(quintptr(QThread::currentThreadId()), 0, 16)
        .arg(main ? QStringLiteral(" (main)") : QString());
}

// Logs get the length of a title instead of its text. The count is in UTF-16 units, so a single
// emoji outside the basic plane counts as 2.
QString lengthOf(const QString &title)
{
    return QStringLiteral("title length=") + QString::number(title.size());
}

bool isText(sqlite3_stmt *statement, int column)
{
    return sqlite3_column_type(statement, column) == SQLITE_TEXT;
}

// A date that is not text, or that does not parse, becomes the given time instead of costing the
// note its place in the list.
QDateTime dateColumn(sqlite3_stmt *statement, int column, const QDateTime &now)
{
    if (isText(statement, column)) {
        if (auto date = NotesText::parseDate(SQLiteDatabase::columnText(statement, column))) {
            return *date;
        }
    }
    return now;
}
} // namespace

// In the initializer list the inner cacheSliceRows is the parameter, which also hides the member
// throughout the body.
WorkspaceIndex::WorkspaceIndex(const QString &baseFolder, int cacheSliceRows)
    : baseDir(QDir::cleanPath(baseFolder)), cacheSliceRows(cacheSliceRows)
{
    // Needed before the first sync() below, as even opening the database happens on the worker.
    queue = std::make_unique<WorkspaceIndexQueue>();
    Log::line(tag + QStringLiteral(".init: Creating directories..."));
    // Must be set before openDatabase(), since a rebuild lists this folder. Creating it also
    // creates the base folder in which the database file goes.
    documentsDir = baseDir + QStringLiteral("/documents");
    if (!QDir().mkpath(documentsDir)) {
        throw SQLiteError(SQLiteError::Kind::openFailed,
            QStringLiteral("Could not create the folder ") + documentsDir);
    }
    Log::line(tag + QStringLiteral(".init: Documents directory: ") + documentsDir);
    Log::line(tag + QStringLiteral(".init: Opening database at: ") + databasePath());
    // Waits for the opening, so the object is usable when the constructor returns; the cache slice
    // is only queued here and loads later.
    queue->sync([&] {
        openDatabase();
        scheduleCacheSlice();
    });
    Log::line(tag + QStringLiteral(".init: Tables created successfully"));
}

WorkspaceIndex::~WorkspaceIndex()
{
    // The connection belongs to the worker: close it there, then stop the worker.
    if (queue) {
        // An idle task that still runs after this finds db empty and returns, as loadCacheSlice()
        // and scheduleRanking() check for that.
        queue->sync([&] {
            searchCache.close();
            db.reset();
        });
    }
}

QString WorkspaceIndex::defaultBaseFolder()
{
    return Paths::dataDir() + QStringLiteral("/Notes");
}

WorkspaceIndex *WorkspaceIndex::shared()
{
    // Checked before locking: a thread that re-entered during construction already holds the
    // non-recursive mutex and would hang on it instead of reporting the recursion.
    if (sharedBuilder.load() == std::this_thread::get_id()) {
        Log::line(tag + QStringLiteral(": WARNING - Recursive initialization detected!"));
        qFatal("Recursive WorkspaceIndex initialization");
    }
    std::lock_guard lock(sharedMutex);
    if (sharedInstance) {
        return sharedInstance;
    }
    sharedBuilder = std::this_thread::get_id();
    Log::line(tag + QStringLiteral(": Starting initialization..."));
    const QString base = defaultBaseFolder();
    Log::line(tag + QStringLiteral(": Base directory: ") + base);
    try {
        sharedInstance = new WorkspaceIndex(base);
        Log::line(tag + QStringLiteral(": Initialization complete"));
    } catch (const NotesError &error) {
        Log::line(tag + QStringLiteral(": FATAL - Failed to initialize: ") + error.description());
    }
    // Cleared after failure as well; otherwise a retry on this thread would be taken for
    // recursion.
    sharedBuilder = std::thread::id();
    return sharedInstance;
}

QString WorkspaceIndex::databasePath() const
{
    return baseDir + QStringLiteral("/workspace.sqlite");
}

// The file name carries the id, and rebuildFromNoteFiles() recovers the id from it. Changing this
// pattern means changing the filter and the parsing there.
QString WorkspaceIndex::filePathFor(const QUuid &id) const
{
    return documentsDir + QLatin1Char('/') + NotesText::formatUUID(id) + QStringLiteral(".notes");
}

// The same strings that createTables() executes, in the same order: the documents table has to
// exist before its two indexes. A new statement belongs in both places.
QStringList WorkspaceIndex::schemaStatements()
{
    return {documentsTable, updatedIndex, pinnedIndex, ftsTable};
}

// Tries the existing file first, and any NotesError from opening, creating tables or checking
// leads to the rebuild. The second attempt has no handler, so its failure reaches the constructor.
void WorkspaceIndex::openDatabase()
{
    QString damage;
    try {
        db = std::make_unique<SQLiteDatabase>(databasePath());
        Log::line(tag + QStringLiteral(".init: Database opened, creating tables..."));
        createTables();
        checkUsable();
        return;
    } catch (const NotesError &error) {
        damage = error.description();
    }
    // Closes a connection that did open before its files are renamed.
    db.reset();
    // The index holds nothing the note files do not (but the pinned flags): a damaged one is
    // kept for a look and made again, instead of hiding every note.
    Log::line(tag + QStringLiteral(".init: The index cannot be used (") + damage
        + QStringLiteral("), rebuilding it from the note files"));
    QString path = databasePath();
    const QString aside = setAsideDamaged();
    if (aside.isEmpty()) {
        Log::line(tag + QStringLiteral(".init: The damaged index cannot be moved aside; this run ")
            + QStringLiteral("keeps its index in memory"));
        // The unusable file stays under its name, so the next start goes through the same steps
        // again. Notes created meanwhile still have their files in the documents folder and can be
        // indexed from there.
        path = QStringLiteral(":memory:");
    } else {
        Log::line(tag + QStringLiteral(".init: Damaged index kept as ") + aside);
    }
    db = std::make_unique<SQLiteDatabase>(path);
    createTables();
    rebuildFromNoteFiles();
}

// Runs after createTables(), whose IF NOT EXISTS accepts an existing table whatever its columns
// are.
void WorkspaceIndex::checkUsable()
{
    // quick_check answers with the single text "ok" when it finds nothing; otherwise the first row
    // describes a problem and becomes part of the error.
    const std::optional<QString> check = db->queryScalarText(QStringLiteral("PRAGMA quick_check"));
    if (check != QStringLiteral("ok")) {
        throw SQLiteError(SQLiteError::Kind::queryFailed,
            QStringLiteral("integrity check: ") + check.value_or(QStringLiteral("no answer")));
    }
    // Tables of the same names but other columns fail here, not at the first list.
    db->query(QStringLiteral("SELECT id, title, pinned, created_at, updated_at, file_path FROM "
                             "documents LIMIT 0"));
    // LIMIT 0 reads no rows, but SQLite must still resolve each column name when it prepares the
    // statement.
    db->query(QStringLiteral("SELECT doc_id, title FROM documents_fts LIMIT 0"));
}

QString WorkspaceIndex::setAsideDamaged()
{
    const QString path = databasePath();
    const auto present = [](const QString &file) {
        const QFileInfo info(file);
        // exists() follows a link and is false for one whose target is gone; isSymLink() catches
        // that case, as the link still occupies the name.
        return info.exists() || info.isSymLink();
    };
    QString aside;
    // Looks for a free name, since rename() replaces an existing file and would destroy an earlier
    // copy. The first is "workspace.sqlite.damaged", the next "workspace.sqlite.damaged-2".
    // Leftover journals of a name also make it count as taken.
    for (int n = 1;; ++n) {
        aside = path + QStringLiteral(".damaged")
            + (n == 1 ? QString() : QLatin1Char('-') + QString::number(n));
        if (!present(aside) && !present(aside + QStringLiteral("-journal"))
            && !present(aside + QStringLiteral("-wal")))
            break;
    }
    // rename(2) moves folders and symbolic links (not their targets) as well as files.
    const auto move = [](const QString &from, const QString &to) {
        return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData())
            == 0;
    };
    if (present(path) && !move(path, aside)) {
        return {};
    }
    // A journal of the damaged file must never be replayed into the new one.
    for (const QString &suffix :
        {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        // SQLite pairs a journal with its database by name, so each suffix is kept on the new name
        // and the set stays together. A failure here returns empty, and the caller then works in
        // memory.
        if (present(path + suffix) && !move(path + suffix, aside + suffix)) {
            return {};
        }
    }
    return aside;
}

// Reads all note files before the transaction starts, then writes the rows and the full-text table
// in one go, so a failure cannot leave a half-filled index. Each note comes back unpinned, because
// the files don't hold that flag.
void WorkspaceIndex::rebuildFromNoteFiles()
{
    const QDir documents(documentsDir);
    const QStringList names
        = documents.entryList({QStringLiteral("*.notes")}, QDir::Files, QDir::Name);
    QList<DocumentMeta> found;
    for (const QString &name : names) {
        // Files whose name is not an id are passed over, as a row could not refer to them.
        const auto id = NotesText::parseUUID(QFileInfo(name).completeBaseName());
        if (!id) {
            continue;
        }
        const QString path = documents.filePath(name);
        const QDateTime modified = QFileInfo(path).lastModified().toUTC();
        // Fallback values, overwritten as the file gives better ones. If reading fails halfway,
        // what was already read stays: a title found before the error is kept, with the file's
        // time as creation date.
        DocumentMeta meta {*id, QStringLiteral("Untitled"), false, modified, modified, path};
        try {
            auto store = NoteStore::openExisting(path);
            if (const auto latest = store->latestSnapshot()) {
                meta.title = latest->title;
                // The later of the two times wins: a snapshot from 10:00 in a file modified at
                // 10:05 gives 10:05.
                meta.updatedAt = std::max(latest->createdAt, modified);
            }
            // The lowest version is the first snapshot, so its date stands for the note's
            // creation.
            if (const auto first = store->database().queryScalarText(
                    QStringLiteral("SELECT created_at FROM snapshots ORDER BY version LIMIT 1"))) {
                if (const auto date = NotesText::parseDate(*first)) {
                    meta.createdAt = *date;
                }
            }
        } catch (const NotesError &error) {
            // Listed all the same: opening it says what is wrong with it.
            Log::line(tag + QStringLiteral(".rebuild: Note file not readable: ") + name
                + QStringLiteral(": ") + error.description());
        }
        found.append(meta);
    }
    db->transaction([&] {
        for (const DocumentMeta &meta : found) {
            db->run(QStringLiteral("INSERT INTO documents (id, title, pinned, created_at, "
                                   "updated_at, file_path) VALUES (?, ?, ?, ?, ?, ?)"),
                {meta.id, meta.title, 0, meta.createdAt, meta.updatedAt, meta.filePath});
        }
        // Copies ids and titles out of documents, so it has to follow the inserts.
        rebuildFTS();
    });
    Log::line(tag + QStringLiteral(".rebuild: Indexed %1 notes").arg(found.size()));
}

void WorkspaceIndex::createTables()
{
    Log::line(tag + QStringLiteral(".createTables: Creating documents table..."));
    db->execute(documentsTable);
    Log::line(tag + QStringLiteral(".createTables: Creating indexes..."));
    db->execute(updatedIndex);
    db->execute(pinnedIndex);
    Log::line(tag + QStringLiteral(".createTables: Creating FTS table..."));
    db->execute(ftsTable);
    Log::line(tag + QStringLiteral(".createTables: All tables created"));
}

// Runs of separators give no empty words, because flush ignores an empty one: two words with three
// spaces between them give two entries, and white space alone gives an empty list.
QStringList WorkspaceIndex::queryWords(const QString &query)
{
    QStringList words;
    QString word;
    const auto flush = [&] {
        if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    };
    for (const QChar c : query) {
        // FTS5 reads its expression only up to a NUL, which the tokenizer separates on anyway.
        if (c.isSpace() || c.isNull()) {
            flush();
        } else {
            word.append(c);
        }
    }
    // The last word usually has no separator after it and would be lost without this.
    flush();
    return words;
}

QString WorkspaceIndex::matchExpression(const QString &query)
{
    return matchExpression(queryWords(query));
}

// Strings side by side in FTS5 mean AND. For the words red and app the result is title : ("red"
// "app"*), which finds a title with the word red and a word starting with app. Quoting keeps a
// word such as OR from being read as an operator.
QString WorkspaceIndex::matchExpression(const QStringList &words)
{
    if (words.isEmpty()) {
        return {};
    }
    QStringList terms;
    // Taken by value on purpose, as replace() changes the string in place.
    for (QString word : words) {
        // Inside an FTS5 string only '"' is special, and doubling it escapes it.
        terms.append(QLatin1Char('"') + word.replace(QLatin1Char('"'), QStringLiteral("\"\""))
            + QLatin1Char('"'));
    }
    // The star goes after the closing quote; inside the quotes it would be part of the text and
    // not a prefix mark.
    terms.last().append(QLatin1Char('*'));
    // Only titles: the id column's hex would match one-letter queries.
    return QStringLiteral("title : (") + terms.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// Turns rows of any SELECT with the agreed six columns into notes. A row whose id, title or path
// is not text, or whose id does not parse, is skipped, so one bad row does not fail the whole
// read.
QList<DocumentMeta> WorkspaceIndex::readDocuments(const QString &sql, const SQLParams &params)
{
    QList<DocumentMeta> documents;
    // Taken once, so all unreadable dates of one read get the same value.
    const QDateTime now = Clock::shared().now();
    db->forEachRow(sql, params, [&](sqlite3_stmt *row) {
        if (!isText(row, 0) || !isText(row, 1) || !isText(row, 5)) {
            return;
        }
        const auto id = NotesText::parseUUID(SQLiteDatabase::columnText(row, 0));
        if (!id) {
            return;
        }
        // Only the integer 1 counts as pinned. A stored 2 sorts ahead of 1 in the SQL yet is shown
        // as not pinned.
        const bool pinned
            = sqlite3_column_type(row, 2) == SQLITE_INTEGER && sqlite3_column_int64(row, 2) == 1;
        documents.append(DocumentMeta {*id, SQLiteDatabase::columnText(row, 1), pinned,
            dateColumn(row, 3, now), dateColumn(row, 4, now), SQLiteDatabase::columnText(row, 5)});
    });
    return documents;
}

QList<DocumentMeta> WorkspaceIndex::listUnsafe()
{
    return readDocuments(listSql, {});
}

// Picks the cheapest source that can answer: the plain list for an empty query, the join while the
// cache is not current, the cache alone, or a full-text lookup whose row numbers the cache
// resolves.
QList<DocumentMeta> WorkspaceIndex::searchUnsafe(const QString &query)
{
    if (query.isEmpty()) {
        return listUnsafe();
    }
    const QStringList words = queryWords(query);
    if (words.isEmpty()) {
        return {};
    }
    // Asking for a slice here is also what restarts loading after an invalidation or a failed
    // load, since neither schedules one itself.
    if (!searchCache.isCurrent(*db)) {
        scheduleCacheSlice();
        return searchInDatabase(matchExpression(words));
    }
    // An empty optional means that the cache cannot answer these words by itself, which differs
    // from an empty list, meaning no matches.
    if (auto found = searchCache.search(words)) {
        return *std::move(found);
    }
    const QString expression = matchExpression(words);
    // The same rows and order as the join, with the join and the sort done on the cached rows.
    QList<qint64> rowids;
    db->forEachRow(matchSql, {expression},
        [&](sqlite3_stmt *row) { rowids.append(sqlite3_column_int64(row, 0)); });
    if (searchCache.needsRanking()) {
        scheduleRanking();
    }
    return searchCache.documentsFor(rowids);
}

// The flag keeps at most one ranking queued however many searches ask for it.
void WorkspaceIndex::scheduleRanking()
{
    if (rankingQueued) {
        return;
    }
    rankingQueued = true;
    queue->whenIdle([this] {
        rankingQueued = false;
        // Checked again because the index may have closed, or finishLoadingSearchCache() may have
        // ranked already, while this waited.
        if (db && searchCache.needsRanking()) {
            searchCache.rank();
        }
    });
}

QList<DocumentMeta> WorkspaceIndex::searchInDatabase(const QString &expression)
{
    return readDocuments(searchSql, {expression});
}

void WorkspaceIndex::scheduleCacheSlice()
{
    // A row count of 0 or less turns the cache off, and also ensures that the clamp in
    // loadCacheSlice() gets an upper bound of at least 1.
    if (cacheSliceRows <= 0 || cacheSliceQueued) {
        return;
    }
    cacheSliceQueued = true;
    // Behind every other call, also those made while the load goes on: the list read of a first
    // show must not wait for ten thousand rows of cache.
    queue->whenIdle([this] { loadCacheSlice(); });
}

void WorkspaceIndex::loadCacheSlice()
{
    // Cleared first, otherwise scheduleCacheSlice() below would see a slice as still queued and
    // the load would stop after one turn.
    cacheSliceQueued = false;
    if (!db) {
        return; // closing
    }
    // With the default 1000 rows the lower bound is 1000 / 16 = 62, so the slices run 62, 124,
    // 248, 496, 992 and then 1000. With 8 rows the division gives 0 and max() raises it to 1: 1,
    // 2, 4, 8.
    try {
        // Small slices first: right after opening is when a search is likeliest to arrive and
        // wait for the slice in front of it; they grow to the full size as the load goes on.
        nextSliceRows
            = std::clamp(nextSliceRows * 2, std::max(1, cacheSliceRows / 16), cacheSliceRows);
        // False means that more remains. Queueing the next slice instead of looping lets waiting
        // calls run in between.
        if (!searchCache.loadSome(*db, nextSliceRows)) {
            scheduleCacheSlice();
        } else if (searchCache.needsRanking()) {
            scheduleRanking();
        }
    } catch (const SQLiteError &error) {
        // Searches go on asking SQLite; the next one tries the load again.
        searchCache.invalidate();
        Log::line(tag + QStringLiteral(": Search cache not loaded: ") + error.description());
    }
}

void WorkspaceIndex::finishLoadingSearchCache()
{
    if (cacheSliceRows <= 0) {
        return;
    }
    // Loads in a single turn of the worker with full-size slices, so other calls wait until it is
    // done, unlike the sliced load.
    queue->sync([&] {
        while (db && !searchCache.loadSome(*db, cacheSliceRows)) { }
        if (db && searchCache.needsRanking()) {
            searchCache.rank();
        }
    });
}

// The body queues its cache updates in cacheChanges instead of applying them, as the transaction
// may still roll back. Calls must not be nested: an inner one would clear what the outer one has
// queued.
void WorkspaceIndex::change(const std::function<void()> &body)
{
    cacheChanges.clear();
    try {
        db->transaction(body);
    } catch (...) {
        cacheChanges.clear();
        // Drops the cached state after a failed write; searches then go to SQLite while it
        // reloads.
        searchCache.invalidate();
        throw;
    }
    // Applied in the order queued, so a new note is in the cache before its full-text row is
    // attached.
    for (const auto &apply : cacheChanges) {
        apply();
    }
    cacheChanges.clear();
}

// Must run inside change() and after the documents row is written: the fallback rebuild copies
// titles from that table and would otherwise bring back the old one.
void WorkspaceIndex::updateFTSUnsafe(const QUuid &id, const QString &title)
{
    Log::line(tag + QStringLiteral(".updateFTSUnsafe: Starting for id=") + NotesText::formatUUID(id)
        + QStringLiteral(", ") + lengthOf(title));
    try {
        Log::line(tag + QStringLiteral(".updateFTSUnsafe: Deleting from FTS..."));
        db->run(QStringLiteral("DELETE FROM documents_fts WHERE doc_id = ?"),
            {NotesText::formatUUID(id)});
        Log::line(tag + QStringLiteral(".updateFTSUnsafe: Inserting into FTS..."));
        db->run(QStringLiteral("INSERT INTO documents_fts (doc_id, title) VALUES (?, ?)"),
            {NotesText::formatUUID(id), title});
        // Read directly after the INSERT, before another insert on this connection replaces the
        // value. The cache needs this number to match the rows that matchSql returns.
        const qint64 rowid = sqlite3_last_insert_rowid(db->handle());
        cacheChanges.push_back(
            [this, id, rowid, title] { searchCache.replaceFtsRows(id, rowid, title); });
        Log::line(tag + QStringLiteral(".updateFTSUnsafe: FTS update complete"));
    } catch (const SQLiteError &error) {
        Log::line(
            tag + QStringLiteral(".updateFTSUnsafe: FTS update failed: ") + error.description());
        if (!db->inTransaction()) {
            // SQLite gave up the whole change (full disk, I/O error): nothing to repair in.
            throw;
        }
        Log::line(tag + QStringLiteral(".updateFTSUnsafe: Attempting to rebuild FTS table..."));
        // A failed rebuild fails the whole change, which then rolls back.
        rebuildFTS();
        // A rebuilt table numbers its rows afresh, so the row numbers held in the cache no longer
        // fit.
        cacheChanges.push_back([this] { searchCache.invalidate(); });
    }
}

// Drops the table and refills it from documents, the authority for titles. Both callers run it
// inside a transaction, so an error midway restores the old table.
void WorkspaceIndex::rebuildFTS()
{
    Log::line(tag + QStringLiteral(".rebuildFTS: Starting..."));
    db->execute(QStringLiteral("DROP TABLE IF EXISTS documents_fts"));
    db->execute(QStringLiteral("CREATE VIRTUAL TABLE documents_fts USING fts5(doc_id, title)"));
    db->execute(QStringLiteral(
        "INSERT INTO documents_fts (doc_id, title) SELECT id, title FROM documents"));
    Log::line(tag + QStringLiteral(".rebuildFTS: Done"));
}

void WorkspaceIndex::removeNoteFile(const QString &path)
{
    // The path can come from a database row, so it is checked before anything is deleted.
    if (!Paths::isInside(path, documentsDir)) {
        Log::line(
            tag + QStringLiteral(": Note file outside the documents folder left alone: ") + path);
        return;
    }
    QFile::remove(path + QStringLiteral("-journal"));
    // A file that is already gone is fine, and one that cannot be removed is only logged: callers
    // have finished or given up the index change by then.
    if (QFile::exists(path) && !QFile::remove(path)) {
        Log::line(tag + QStringLiteral(": Could not remove note file ") + path);
    }
}

DocumentMeta WorkspaceIndex::createUnsafe(const QString &title)
{
    Log::line(tag + QStringLiteral(".createDocument: Inside queue.sync"));
    const QUuid id = QUuid::createUuid();
    const QDateTime now = wholeSecondsNow();
    const QString path = filePathFor(id);
    Log::line(tag + QStringLiteral(".createDocument: File path: ") + path);

    // The note file first, the index row last: a crash in between leaves a file that is never
    // listed, never a row without its file.
    if (QFileInfo::exists(path)) {
        // Never clean up after a file that this call did not make.
        throw SQLiteError(SQLiteError::Kind::openFailed, QStringLiteral("Document already exists"));
    }
    try {
        Log::line(tag + QStringLiteral(".createDocument: Creating NoteStore..."));
        auto store = NoteStore::createNew(path);
        Log::line(tag + QStringLiteral(".createDocument: NoteStore created, saving snapshot..."));
        store->createCheckpoint(title, {});
        Log::line(tag + QStringLiteral(".createDocument: Snapshot saved"));
    } catch (...) {
        // The local store was released while the exception unwound, before this handler runs, so
        // the file is removed after this call has let go of it.
        removeNoteFile(path);
        throw;
    }

    const DocumentMeta meta {id, title, false, now, now, path};
    try {
        change([&] {
            Log::line(tag + QStringLiteral(".createDocument: Inserting into index DB..."));
            db->run(QStringLiteral("INSERT INTO documents (id, title, pinned, created_at, "
                                   "updated_at, file_path) VALUES (?, ?, ?, ?, ?, ?)"),
                {id, title, 0, now, now, path});
            Log::line(tag + QStringLiteral(".createDocument: Insert complete"));
            // Captures meta by value, as the update runs after this lambda has returned.
            cacheChanges.push_back([this, meta] { searchCache.insertDocument(meta); });
            Log::line(tag + QStringLiteral(".createDocument: Updating FTS..."));
            updateFTSUnsafe(id, title);
        });
    } catch (...) {
        // The new note holds nothing but its title, which the caller still has.
        removeNoteFile(path);
        throw;
    }
    Log::line(tag + QStringLiteral(".createDocument: FTS updated, returning meta"));
    return meta;
}

std::shared_ptr<NoteStore> WorkspaceIndex::openUnsafe(const QUuid &id)
{
    const QList<DocumentMeta> rows = readDocuments(
        QStringLiteral("SELECT id, title, pinned, created_at, updated_at, file_path FROM "
                       "documents WHERE id = ?"),
        {id});
    // Also reached when the row exists but readDocuments() skipped it, for instance because its
    // title is not text.
    if (rows.isEmpty()) {
        return nullptr;
    }
    const QString path = rows.first().filePath;
    // The stored path is outside input: only files of the documents folder are opened.
    if (!Paths::isInside(path, documentsDir)) {
        throw SQLiteError(SQLiteError::Kind::openFailed,
            QStringLiteral("Document path is outside the notes folder"));
    }
    return NoteStore::openExisting(path);
}

// An id without a row changes nothing in the database and raises no error.
void WorkspaceIndex::touchUnsafe(const QUuid &id)
{
    const QDateTime now = wholeSecondsNow();
    change([&] {
        db->run(QStringLiteral("UPDATE documents SET updated_at = ? WHERE id = ?"), {now, id});
        cacheChanges.push_back(
            [this, id, now] { searchCache.updateDocument(id, std::nullopt, std::nullopt, now); });
    });
}

// Builds the SET list from the values given; assignments and params must grow in the same order,
// since the placeholders are positional. A title alone gives "title = ?, updated_at = ?" with
// title, now and id as parameters. With neither value only the time changes, as in touchUnsafe().
void WorkspaceIndex::updateUnsafe(
    const QUuid &id, const std::optional<QString> &title, const std::optional<bool> &pinned)
{
    QStringList assignments;
    SQLParams params;
    if (title) {
        assignments.append(QStringLiteral("title = ?"));
        params.append(*title);
    }
    if (pinned) {
        assignments.append(QStringLiteral("pinned = ?"));
        params.append(*pinned ? 1 : 0);
    }
    assignments.append(QStringLiteral("updated_at = ?"));
    const QDateTime now = wholeSecondsNow();
    params.append(now);
    params.append(id);
    change([&] {
        db->run(QStringLiteral("UPDATE documents SET ") + assignments.join(QStringLiteral(", "))
                + QStringLiteral(" WHERE id = ?"),
            params);
        cacheChanges.push_back(
            [this, id, title, pinned, now] { searchCache.updateDocument(id, title, pinned, now); });
        // The full-text table holds no pinned flag, so it is left alone unless the title changes.
        if (title) {
            updateFTSUnsafe(id, *title);
        }
    });
}

void WorkspaceIndex::deleteUnsafe(const QUuid &id)
{
    // Read before the row is deleted, since afterwards nothing in the index tells where the file
    // is.
    const auto path
        = db->queryScalarText(QStringLiteral("SELECT file_path FROM documents WHERE id = ?"), {id});
    if (!path) {
        return;
    }
    // The index row goes first and the file last: a crash in between leaves an unlisted file,
    // never a listed note without its file.
    change([&] {
        try {
            db->run(QStringLiteral("DELETE FROM documents_fts WHERE doc_id = ?"),
                {NotesText::formatUUID(id)});
            cacheChanges.push_back([this, id] { searchCache.replaceFtsRows(id, std::nullopt); });
        } catch (const SQLiteError &error) {
            // While the transaction is still open the failure is tolerated and the note is deleted
            // anyway. A full-text row left behind does not show up in the SQL search, because its
            // join finds no documents row.
            if (!db->inTransaction()) {
                throw;
            }
            Log::line(
                tag + QStringLiteral(".deleteDocument: FTS delete failed: ") + error.description());
        }
        db->run(QStringLiteral("DELETE FROM documents WHERE id = ?"), {id});
        cacheChanges.push_back([this, id] { searchCache.removeDocument(id); });
    });
    // Reached only after the commit; if change() throws, the note keeps both its row and its file.
    removeNoteFile(*path);
}

QList<DocumentMeta> WorkspaceIndex::listDocuments()
{
    // Capturing by reference works in the waiting calls because the caller's arguments outlive the
    // wait.
    return queue->sync([&] { return listUnsafe(); });
}

QList<DocumentMeta> WorkspaceIndex::searchDocuments(const QString &query)
{
    return queue->sync([&] { return searchUnsafe(query); });
}

DocumentMeta WorkspaceIndex::createDocument(const QString &title)
{
    Log::line(tag + QStringLiteral(".createDocument: Starting, ") + lengthOf(title));
    // Logged before queueing, so it names the calling thread and not the worker.
    Log::line(tag + QStringLiteral(".createDocument: Current thread: ") + threadDescription());
    return queue->sync([&] { return createUnsafe(title); });
}

std::shared_ptr<NoteStore> WorkspaceIndex::openDocument(const QUuid &id)
{
    return queue->sync([&] { return openUnsafe(id); });
}

void WorkspaceIndex::touchDocument(const QUuid &id)
{
    queue->sync([&] { touchUnsafe(id); });
}

void WorkspaceIndex::updateDocument(
    const QUuid &id, const std::optional<QString> &title, const std::optional<bool> &pinned)
{
    queue->sync([&] { updateUnsafe(id, title, pinned); });
}

void WorkspaceIndex::deleteDocument(const QUuid &id)
{
    queue->sync([&] { deleteUnsafe(id); });
}

QFuture<QList<DocumentMeta>> WorkspaceIndex::listDocumentsAsync()
{
    return queue->async([this] { return listUnsafe(); });
}

QFuture<QList<DocumentMeta>> WorkspaceIndex::searchDocumentsAsync(const QString &query)
{
    // The query is copied into the task: the caller's string may be gone by the time the worker
    // gets to it. The other Async calls copy their arguments for the same reason.
    return queue->async([this, query] { return searchUnsafe(query); });
}

QFuture<DocumentMeta> WorkspaceIndex::createDocumentAsync(const QString &title)
{
    Log::line(tag + QStringLiteral(".createDocument: Starting, ") + lengthOf(title));
    Log::line(tag + QStringLiteral(".createDocument: Current thread: ") + threadDescription());
    return queue->async([this, title] { return createUnsafe(title); });
}

QFuture<std::shared_ptr<NoteStore>> WorkspaceIndex::openDocumentAsync(const QUuid &id)
{
    return queue->async([this, id] { return openUnsafe(id); });
}

QFuture<void> WorkspaceIndex::touchDocumentAsync(const QUuid &id)
{
    return queue->async([this, id] { touchUnsafe(id); });
}

QFuture<void> WorkspaceIndex::updateDocumentAsync(
    const QUuid &id, const std::optional<QString> &title, const std::optional<bool> &pinned)
{
    // Both optionals are copied with their empty state, so a value not given still means leaving
    // that column as it is.
    return queue->async([this, id, title, pinned] { updateUnsafe(id, title, pinned); });
}

QFuture<void> WorkspaceIndex::deleteDocumentAsync(const QUuid &id)
{
    return queue->async([this, id] { deleteUnsafe(id); });
}
