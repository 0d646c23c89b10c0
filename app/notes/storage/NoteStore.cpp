/*
 * Keeps one note in an SQLite file: numbered snapshots of title and blocks, a log of operations to
 * replay on the newest one, attachments, and key-value metadata. createNew and openExisting check
 * the path and see to the tables before they hand out a store. Loading takes the highest snapshot
 * and replays the log on it. Saving writes the full state and empties the log in one transaction,
 * so that no operation is applied twice. Each save also records its time, which
 * shouldCreateCheckpoint reads.
 */
#include "app/notes/storage/NoteStore.h"

#include "app/notes/storage/NotesText.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>

namespace {
// Two hours. The comparison is strict, so exactly 7200 seconds is not yet enough.
constexpr double checkpointAgeSeconds = 7200.0;

// Tests the type instead of converting, since toString would also turn a number into text. A null
// or non-text value gives the fallback; an empty text is returned as it is.
QString textOr(const SQLRow &row, const QString &column, const QString &fallback)
{
    const QVariant value = row.value(column);
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}

// The same test for callers that must tell a missing value from an empty text.
std::optional<QString> textIn(const SQLRow &row, const QString &column)
{
    const QVariant value = row.value(column);
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString();
}

// A missing or unreadable date becomes the current time, so two loads of the same row can give
// different results.
QDateTime dateOrNow(const std::optional<QString> &text)
{
    if (text) {
        if (auto date = NotesText::parseDate(*text)) {
            return *date;
        }
    }
    return Clock::shared().now();
}

// Checked before SQLite sees the file: its open flags would create a missing file, and it would
// take an empty file for a new database.
void checkExistingFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        throw SQLiteError(SQLiteError::Kind::openFailed, QStringLiteral("Document not found"));
    }
    if (!info.isFile()) {
        throw SQLiteError(
            SQLiteError::Kind::openFailed, QStringLiteral("Document is not a regular file"));
    }
    if (info.size() == 0) {
        throw SQLiteError(SQLiteError::Kind::openFailed, QStringLiteral("Document file is empty"));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw SQLiteError(SQLiteError::Kind::openFailed, file.errorString());
    }
    // The length is passed because the sixteenth byte of the SQLite header is a NUL, at which the
    // constructor would otherwise stop. A file shorter than 16 bytes fails the comparison too.
    static const QByteArray magic("SQLite format 3\0", 16);
    if (file.read(16) != magic) {
        throw SQLiteError(SQLiteError::Kind::openFailed, QStringLiteral("file is not a database"));
    }
}
} // namespace

// The meta key that writeSnapshot writes and shouldCreateCheckpoint reads. With another name, the
// times already stored in note files would no longer be found.
const QString NoteStore::lastActivityKey = QStringLiteral("last_activity");

// IF NOT EXISTS lets the same list set up a new file and complete an old one. A table that is
// already there is not altered, so a column added here does not reach existing files. In blobs,
// data stands before the two names, and the table keeps its implicit rowid; loadBlobHeader relies
// on the rowid to open the bytes.
QStringList NoteStore::schemaStatements()
{
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS snapshots (version INTEGER PRIMARY KEY, "
                       "title TEXT NOT NULL, blocks_json TEXT NOT NULL, created_at TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS blobs (id TEXT PRIMARY KEY, data BLOB NOT NULL, "
                       "mime_type TEXT NOT NULL, filename TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS operations (id TEXT PRIMARY KEY, "
                       "op_type TEXT NOT NULL, block_id TEXT NOT NULL, data_json TEXT NOT NULL, "
                       "timestamp TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT)"),
    };
}

// Does not look at the path itself; createNew and openExisting do that first.
NoteStore::NoteStore(const QString &filePath) : db(std::make_unique<SQLiteDatabase>(filePath))
{
}

std::shared_ptr<NoteStore> NoteStore::createNew(const QString &filePath)
{
    if (QFileInfo::exists(filePath)) {
        throw SQLiteError(SQLiteError::Kind::openFailed, QStringLiteral("Document already exists"));
    }
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<NoteStore> store(new NoteStore(filePath));
    store->createTables();
    return store;
}

std::shared_ptr<NoteStore> NoteStore::openExisting(const QString &filePath)
{
    checkExistingFile(filePath);
    std::shared_ptr<NoteStore> store(new NoteStore(filePath));
    // Counts which of the four known tables exist. A new table has to be added to
    // schemaStatements, to the names in this query and to the limit of 4 below, or existing files
    // would not receive it.
    qint64 tables = 0;
    try {
        // Reads the schema, so a damaged file fails here rather than at the first save.
        tables = store->db
                     ->queryScalarInteger(QStringLiteral(
                         "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                         "('snapshots', 'blobs', 'operations', 'meta')"))
                     .value_or(0);
    } catch (const SQLiteError &error) {
        // Raised again as openFailed with the same message, so a file with a valid header but an
        // unreadable schema is reported like the other files that cannot be opened.
        throw SQLiteError(SQLiteError::Kind::openFailed, error.message());
    }
    // A complete file is only read: opening a note takes no write lock.
    if (tables < 4) {
        store->createTables();
    }
    return store;
}

void NoteStore::createTables()
{
    // One transaction for all statements, so the tables are added together.
    db->transaction([&] {
        for (const QString &statement : schemaStatements()) {
            db->execute(statement);
        }
    });
}

DocumentState NoteStore::loadDocument()
{
    const std::optional<Snapshot> snapshot = latestSnapshot();
    if (!snapshot) {
        // The log is not read in this case, because there is no state to replay it on.
        return DocumentState {QStringLiteral("Untitled"), {}};
    }
    DocumentState state {snapshot->title, snapshot->decodeBlocks()};
    state.replay(loadOperations());
    return state;
}

QList<Operation> NoteStore::loadOperations()
{
    QList<Operation> operations;
    // This orders by the stored text; DocumentState::replay sorts again by the parsed dates, and
    // rows with equal dates keep the order they get here.
    const QList<SQLRow> rows
        = db->query(QStringLiteral("SELECT id, op_type, block_id, data_json, timestamp FROM "
                                   "operations ORDER BY timestamp ASC"));
    for (const SQLRow &row : rows) {
        const auto id = textIn(row, QStringLiteral("id"));
        const auto type = textIn(row, QStringLiteral("op_type"));
        const auto blockId = textIn(row, QStringLiteral("block_id"));
        const auto data = textIn(row, QStringLiteral("data_json"));
        const auto timestamp = textIn(row, QStringLiteral("timestamp"));
        // A row with a missing or non-text column, or below with an unreadable id or an unknown
        // kind, is skipped so that the rest of the log still loads. The payload is passed on
        // undecoded; an error in it surfaces when the operation is applied.
        if (!id || !type || !blockId || !data || !timestamp) {
            continue;
        }
        const auto uuid = NotesText::parseUUID(*id);
        const auto blockUuid = NotesText::parseUUID(*blockId);
        const auto opType = operationTypeFromRawValue(*type);
        if (!uuid || !blockUuid || !opType) {
            continue;
        }
        // The timestamp is text by now but may still not parse. Such an operation gets the current
        // time and so replays after those with past dates.
        operations.append(Operation {*uuid, *opType, *blockUuid, *data, dateOrNow(timestamp)});
    }
    return operations;
}

std::optional<Snapshot> NoteStore::latestSnapshot()
{
    const QList<SQLRow> rows = db->query(QStringLiteral(
        "SELECT version, title, blocks_json, created_at FROM snapshots ORDER BY version DESC "
        "LIMIT 1"));
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    const SQLRow &row = rows.first();
    const QVariant version = row.value(QStringLiteral("version"));
    // Each column falls back on its own, so a row with an unusable title still delivers its
    // blocks. The JSON is only known to be text here and is not parsed.
    return Snapshot {version.typeId() == QMetaType::LongLong ? version.toLongLong() : 0,
        textOr(row, QStringLiteral("title"), QStringLiteral("Untitled")),
        textOr(row, QStringLiteral("blocks_json"), QStringLiteral("[]")),
        dateOrNow(textIn(row, QStringLiteral("created_at")))};
}

std::optional<qint64> NoteStore::maxVersion()
{
    const QList<SQLRow> rows
        = db->query(QStringLiteral("SELECT MAX(version) as max_version FROM snapshots"));
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    // MAX on an empty table still returns one row, holding NULL. This type test, not the check for
    // rows, is therefore what reports that there is no snapshot.
    const QVariant value = rows.first().value(QStringLiteral("max_version"));
    if (value.typeId() != QMetaType::LongLong) {
        return std::nullopt;
    }
    return value.toLongLong();
}

// Shared by both kinds of save. The blocks passed in must already contain the effect of the logged
// operations, because the log is deleted here.
void NoteStore::writeSnapshot(const QString &title, const QList<Block> &blocks, bool newVersion)
{
    // Encoded before the transaction, so a failure here writes nothing.
    const QString blocksJson = QString::fromUtf8(Block::encodeList(blocks));
    db->transaction([&] {
        // Read inside the transaction, so the version is chosen from the same state that the write
        // changes.
        const std::optional<qint64> latest = maxVersion();
        const QDateTime now = Clock::shared().now();
        if (newVersion || !latest) {
            // With 4 as the highest version a checkpoint becomes 5, while a working save rewrites
            // 4. In a file without snapshots both write version 0 + 1 = 1.
            const qint64 version = latest.value_or(0) + 1;
            db->run(QStringLiteral("INSERT INTO snapshots (version, title, blocks_json, "
                                   "created_at) VALUES (?, ?, ?, ?)"),
                {version, title, blocksJson, now});
        } else {
            // created_at is left alone, so a version keeps the time at which it was first written.
            db->run(
                QStringLiteral("UPDATE snapshots SET title = ?, blocks_json = ? WHERE version = ?"),
                {title, blocksJson, *latest});
        }
        // Must stay in the transaction with the snapshot. If the log survived, loadDocument would
        // replay it on blocks that already include it, and an inserted block would appear twice.
        db->execute(QStringLiteral("DELETE FROM operations"));
        setMeta(lastActivityKey, NotesText::formatDate(Clock::shared().now()));
    });
}

void NoteStore::saveWorkingState(const QString &title, const QList<Block> &blocks)
{
    writeSnapshot(title, blocks, false);
}

void NoteStore::createCheckpoint(const QString &title, const QList<Block> &blocks)
{
    writeSnapshot(title, blocks, true);
}

// True only if the last recorded activity is over two hours old and the log holds at least one
// operation. Activity 3 hours ago gives 10800 seconds, so one logged operation is enough; after 1
// hour the answer is no, however long the log is.
bool NoteStore::shouldCreateCheckpoint()
{
    try {
        const auto lastActivity = db->queryScalarText(
            QStringLiteral("SELECT value FROM meta WHERE key = ?"), {lastActivityKey});
        // Without a recorded or readable time there is no age to judge, so the answer is no.
        if (!lastActivity) {
            return false;
        }
        const auto since = NotesText::parseDate(*lastActivity);
        if (!since) {
            return false;
        }
        const double elapsed = double(since->msecsTo(Clock::shared().now())) / 1000.0;
        const auto count
            = db->queryScalarInteger(QStringLiteral("SELECT COUNT(*) FROM operations"));
        return elapsed > checkpointAgeSeconds && count && *count > 0;
    } catch (const SQLiteError &error) {
        // Only a failed query is logged and answered with no; errors of other kinds go on to the
        // caller.
        if (error.kind() != SQLiteError::Kind::queryFailed) {
            throw;
        }
        Log::line(QStringLiteral("📕 NoteStore.shouldCreateCheckpoint: ") + error.description());
        return false;
    }
}

void NoteStore::saveBlob(
    const QUuid &id, const QByteArray &data, const QString &mimeType, const QString &filename)
{
    // Saving under an existing id replaces the whole row, names included.
    db->run(QStringLiteral("INSERT OR REPLACE INTO blobs (id, data, mime_type, filename) VALUES "
                           "(?, ?, ?, ?)"),
        {id, data, mimeType, filename});
}

std::optional<Blob> NoteStore::loadBlob(const QUuid &id)
{
    const QList<SQLRow> rows = db->query(
        QStringLiteral("SELECT id, data, mime_type, filename FROM blobs WHERE id = ?"), {id});
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    const SQLRow &row = rows.first();
    const QVariant data = row.value(QStringLiteral("data"));
    const auto mimeType = textIn(row, QStringLiteral("mime_type"));
    const auto filename = textIn(row, QStringLiteral("filename"));
    // A row with a column of the wrong type is treated like a missing blob.
    if (data.typeId() != QMetaType::QByteArray || !mimeType || !filename) {
        return std::nullopt;
    }
    return Blob {id, data.toByteArray(), *mimeType, *filename};
}

std::optional<BlobHeader> NoteStore::loadBlobHeader(const QUuid &id, qint64 prefixLength)
{
    // typeof() and length() read only the row's header. A column after the bytes would make
    // SQLite walk every overflow page they fill.
    const QList<SQLRow> rows
        = db->query(QStringLiteral("SELECT rowid, typeof(data) AS kind, length(data) AS size, "
                                   "typeof(mime_type) AS mime_kind, typeof(filename) AS name_kind "
                                   "FROM blobs WHERE id = ?"),
            {id});
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    const SQLRow &row = rows.first();
    const auto kind = [&row](const QString &column) { return row.value(column).toString(); };
    // The same conditions as in loadBlob, so both accept the same rows. They also give size its
    // meaning: length() counts bytes for a blob but characters for text.
    if (kind(QStringLiteral("kind")) != QLatin1String("blob")
        || kind(QStringLiteral("mime_kind")) != QLatin1String("text")
        || kind(QStringLiteral("name_kind")) != QLatin1String("text")) {
        return std::nullopt;
    }
    BlobHeader header {id, row.value(QStringLiteral("size")).toLongLong(), {}};
    // For a blob of 5000 bytes and a prefixLength of 16 this is 16; for one of 10 bytes it is 10.
    // An empty blob or a prefixLength of 0 or less returns the size with no prefix.
    const qint64 wanted = std::min(header.size, prefixLength);
    if (wanted <= 0) {
        return header;
    }
    // Incremental blob I/O reads only the pages that hold the first bytes.
    sqlite3_blob *blob = nullptr;
    // The 0 opens the blob for reading only.
    int result = sqlite3_blob_open(db->handle(), "main", "blobs", "data",
        row.value(QStringLiteral("rowid")).toLongLong(), 0, &blob);
    if (result == SQLITE_OK) {
        // The buffer must have its full length before SQLite writes into it. The cast to int keeps
        // the value, as SQLite limits a blob to less than 2^31 bytes.
        header.prefix.resize(wanted);
        result = sqlite3_blob_read(blob, header.prefix.data(), int(wanted), 0);
    }
    // Taken before the handle is closed, since a later call on the connection can replace its
    // error text.
    const QString message = result == SQLITE_OK ? QString() : db->errorMessage();
    // Runs on failure as well, so the handle is released before the throw. After a failed open the
    // pointer is null, which sqlite3_blob_close accepts.
    sqlite3_blob_close(blob);
    if (result != SQLITE_OK) {
        throw SQLiteError(SQLiteError::Kind::queryFailed, message);
    }
    return header;
}

void NoteStore::deleteBlob(const QUuid &id)
{
    // An unknown id deletes nothing and is not reported. Blocks that refer to the blob are left
    // unchanged.
    db->run(QStringLiteral("DELETE FROM blobs WHERE id = ?"), {id});
}

// No value removes the key, while an empty text is still a value to store. The key is the table's
// primary key, so writing it again replaces the earlier row.
void NoteStore::setMeta(const QString &key, const std::optional<QString> &value)
{
    if (value) {
        db->run(QStringLiteral("INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)"),
            {key, *value});
    } else {
        db->run(QStringLiteral("DELETE FROM meta WHERE key = ?"), {key});
    }
}
