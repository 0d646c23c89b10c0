/*
 * Wraps one SQLite connection and turns its result codes into SQLiteError exceptions. Reads go
 * through forEachRow(), which prepares, binds and steps to the end; query() and the scalar readers
 * only supply the callback. Writes go through run(), which takes a single step, and parameterless
 * SQL through execute(). All of them share the one handle, so error messages and the change count
 * describe its latest call and must be read before another one.
 */
#include "app/notes/storage/SQLiteDatabase.h"

#include "app/notes/storage/NotesText.h"
#include "platform/core/PrivateFiles.h"

#include <QDateTime>
#include <QUuid>

#include <sqlite3.h>

namespace {
constexpr int openFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
// SQLite's values are 0x2 for read-write, 0x4 for create and 0x10000 for the full mutex, together
// 0x10006.
static_assert(openFlags == 0x10006);

// Finalizes on every path once prepared.
struct StatementGuard
{
    sqlite3_stmt *statement;
    ~StatementGuard() { sqlite3_finalize(statement); }
};

int bindText(sqlite3_stmt *statement, int index, const QByteArray &utf8)
{
    // A null pointer would bind NULL; an empty text must stay an empty text.
    const char *bytes = utf8.isNull() ? "" : utf8.constData();
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. Callers pass temporaries that
    // are gone before the statement is stepped.
    return sqlite3_bind_text64(
        statement, index, bytes, sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}
} // namespace

SQLiteDatabase::SQLiteDatabase(QString path) : filePath(std::move(path))
{
    open();
}

SQLiteDatabase::~SQLiteDatabase()
{
    // Statements obtained from prepare() must be finalized before this, since sqlite3_close
    // refuses to close a connection that still has some.
    if (db) {
        sqlite3_close(db);
        db = nullptr;
    }
}

void SQLiteDatabase::open()
{
    const QByteArray nativePath = filePath.toUtf8();
    const int result = sqlite3_open_v2(nativePath.constData(), &db, openFlags, nullptr);
    if (result != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails. Its message must be copied
        // before the close, and the close must happen here, because the destructor does not run
        // when the constructor throws.
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
        if (db) {
            sqlite3_close(db);
            db = nullptr;
        }
        throw SQLiteError(SQLiteError::Kind::openFailed, message);
    }
    // The journal and WAL files SQLite makes later take the database file's mode.
    if ((openFlags & SQLITE_OPEN_CREATE) && !filePath.startsWith(QLatin1Char(':'))) {
        // Skipped for names that begin with a colon, such as :memory:, which has no file.
        PrivateFiles::restrict(filePath);
    }
}

QString SQLiteDatabase::errorMessage() const
{
    const char *message = db ? sqlite3_errmsg(db) : nullptr;
    return message ? QString::fromUtf8(message) : QString();
}

void SQLiteDatabase::execute(const QString &sql)
{
    char *error = nullptr;
    const int result = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (result != SQLITE_OK) {
        // The text belongs to SQLite, so it is copied before sqlite3_free releases it. Freeing a
        // null pointer does nothing.
        QString message = error ? QString::fromUtf8(error) : errorMessage();
        sqlite3_free(error);
        throw SQLiteError(SQLiteError::Kind::executeFailed, message);
    }
    sqlite3_free(error);
}

// The caller owns the returned statement and must finalize it.
sqlite3_stmt *SQLiteDatabase::prepare(const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    // Only the first statement in the text is compiled; with no tail pointer requested, whatever
    // follows it is ignored.
    const int result = sqlite3_prepare_v2(db, text.constData(), -1, &statement, nullptr);
    // Blank or comment-only SQL succeeds with a null statement, so the result code alone is not
    // enough.
    if (result != SQLITE_OK || !statement) {
        const QString message = errorMessage();
        sqlite3_finalize(statement);
        throw SQLiteError(SQLiteError::Kind::prepareFailed,
            result == SQLITE_OK ? QStringLiteral("no statement in the text") : message);
    }
    return statement;
}

void SQLiteDatabase::bind(sqlite3_stmt *statement, const SQLParams &params)
{
    // Parameters beyond the end of the list keep their earlier binding, NULL on a fresh statement.
    // A list longer than the SQL's parameters fails with SQLite's range error.
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &value = params[i];
        const int index = i + 1;
        int result = SQLITE_OK;
        if (!value.isValid()) {
            result = sqlite3_bind_null(statement, index);
        } else {
            // Chosen by the stored type, not by what the variant could convert to. An unsigned
            // 64-bit value is not listed and so raises bindFailed.
            switch (value.typeId()) {
            case QMetaType::LongLong:
            case QMetaType::Int:
            case QMetaType::Long:
            case QMetaType::Short:
            case QMetaType::UInt:
            case QMetaType::UShort:
                result = sqlite3_bind_int64(statement, index, value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                result = sqlite3_bind_double(statement, index, value.toDouble());
                break;
            case QMetaType::QString:
                result = bindText(statement, index, value.toString().toUtf8());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                // An empty blob stays a zero-length blob, never NULL.
                result = bytes.isEmpty() ? sqlite3_bind_zeroblob(statement, index, 0)
                                         : sqlite3_bind_blob64(statement, index, bytes.constData(),
                                             sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::Bool:
                result = sqlite3_bind_int(statement, index, value.toBool() ? 1 : 0);
                break;
            case QMetaType::QDateTime:
                // The fixed-width UTC text compares in time order for four-digit years; fractions
                // of a second are dropped.
                result = bindText(
                    statement, index, NotesText::formatDate(value.toDateTime()).toUtf8());
                break;
            case QMetaType::QUuid:
                result = bindText(statement, index, NotesText::formatUUID(value.toUuid()).toUtf8());
                break;
            default:
                // This number is the list index, counted from 0, so "parameter 0" is SQL parameter
                // 1.
                throw SQLiteError(SQLiteError::Kind::bindFailed,
                    QStringLiteral("Unsupported type for parameter ") + QString::number(i));
            }
        }
        if (result != SQLITE_OK) {
            throw SQLiteError(SQLiteError::Kind::bindFailed, errorMessage());
        }
    }
}

void SQLiteDatabase::stepAll(
    sqlite3_stmt *statement, const std::function<void(sqlite3_stmt *)> &onRow)
{
    for (;;) {
        const int result = sqlite3_step(statement);
        if (result == SQLITE_ROW) {
            // Column pointers last only until the next step, so the callback must copy what it
            // keeps. It must not finalize the statement, which the caller's guard does.
            onRow(statement);
        } else if (result == SQLITE_DONE) {
            return;
        } else {
            // BUSY, CORRUPT or a rejected full-text expression must not read as "no rows".
            throw SQLiteError(SQLiteError::Kind::queryFailed, errorMessage());
        }
    }
}

void SQLiteDatabase::forEachRow(
    const QString &sql, const SQLParams &params, const std::function<void(sqlite3_stmt *)> &onRow)
{
    // The guard takes over before binding, so an exception from bind() or from the callback still
    // finalizes the statement.
    StatementGuard guard {prepare(sql)};
    bind(guard.statement, params);
    stepAll(guard.statement, onRow);
}

QList<SQLRow> SQLiteDatabase::query(const QString &sql, const SQLParams &params)
{
    QList<SQLRow> rows;
    forEachRow(sql, params, [&](sqlite3_stmt *statement) { rows.append(readRow(statement)); });
    return rows;
}

std::optional<qint64> SQLiteDatabase::queryScalarInteger(
    const QString &sql, const SQLParams &params)
{
    std::optional<qint64> value;
    bool first = true;
    forEachRow(sql, params, [&](sqlite3_stmt *statement) {
        // Only the first row counts, but later rows are still stepped, so an error further on is
        // raised. A first value that is NULL or not an integer gives nullopt, just as no rows do.
        if (first && sqlite3_column_type(statement, 0) == SQLITE_INTEGER) {
            value = sqlite3_column_int64(statement, 0);
        }
        first = false;
    });
    return value;
}

std::optional<QString> SQLiteDatabase::queryScalarText(const QString &sql, const SQLParams &params)
{
    std::optional<QString> value;
    bool first = true;
    forEachRow(sql, params, [&](sqlite3_stmt *statement) {
        // The type is asked before the text is read, because reading a number as text can convert
        // it. Numbers therefore give nullopt here.
        if (first && sqlite3_column_type(statement, 0) == SQLITE_TEXT
            && sqlite3_column_text(statement, 0)) {
            value = columnText(statement, 0);
        }
        first = false;
    });
    return value;
}

void SQLiteDatabase::run(const QString &sql, const SQLParams &params)
{
    StatementGuard guard {prepare(sql)};
    bind(guard.statement, params);
    // A returned row counts as failure too, so SELECT and RETURNING statements that yield rows
    // belong in query().
    if (sqlite3_step(guard.statement) != SQLITE_DONE) {
        throw SQLiteError(SQLiteError::Kind::executeFailed, errorMessage());
    }
}

qint64 SQLiteDatabase::changes() const
{
    // SQLite counts INSERT, UPDATE and DELETE only; other statements leave the earlier number in
    // place.
    return sqlite3_changes64(db);
}

QString SQLiteDatabase::columnText(sqlite3_stmt *statement, int index)
{
    // Fetched before the byte count, since this call may convert the value and the count must
    // describe the converted text.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, index));
    // The byte count, not the first NUL, ends the text.
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, index)) : QString();
}

QVariant SQLiteDatabase::columnValue(sqlite3_stmt *statement, int index)
{
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(statement, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, index));
    case SQLITE_TEXT:
        if (!sqlite3_column_text(statement, index)) {
            return {};
        }
        return QVariant(columnText(statement, index));
    case SQLITE_BLOB: {
        const void *bytes = sqlite3_column_blob(statement, index);
        const int count = sqlite3_column_bytes(statement, index);
        // SQLite hands a null pointer for a zero-length blob; the column type says it is one.
        if (!bytes || count == 0) {
            // Empty but not null, so callers can tell it from a NULL column.
            return QVariant(QByteArray(""));
        }
        return QVariant(QByteArray(static_cast<const char *>(bytes), count));
    }
    default:
        return {};
    }
}

SQLRow SQLiteDatabase::readRow(sqlite3_stmt *statement) const
{
    SQLRow row;
    const int count = sqlite3_column_count(statement);
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(statement, i));
        QVariant value = columnValue(statement, i);
        if (value.isValid()) {
            row.insert(name, std::move(value));
        } else {
            // When columns share a name the last one decides: 1 followed by NULL leaves the key
            // out instead of keeping the 1.
            row.remove(name);
        }
    }
    return row;
}

bool SQLiteDatabase::inTransaction() const
{
    // SQLite switches autocommit off from BEGIN until COMMIT or ROLLBACK.
    return sqlite3_get_autocommit(db) == 0;
}

void SQLiteDatabase::transaction(const std::function<void()> &body)
{
    // IMMEDIATE asks for the write lock now, so a busy database fails before body has done any
    // work. It stays outside the try: a nested call fails here, and must not roll back a
    // transaction it did not start.
    execute(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        body();
        // Inside the try because a COMMIT refused as busy leaves the transaction open, and it then
        // has to be rolled back.
        execute(QStringLiteral("COMMIT"));
    } catch (...) {
        // SQLite may already have rolled back by itself (a full disk, an I/O error).
        if (inTransaction()) {
            // Called directly with its result ignored, so that a failed rollback cannot replace
            // the exception being rethrown.
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        throw;
    }
}
