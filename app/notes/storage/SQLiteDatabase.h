#pragma once

#include "app/notes/storage/SQLiteError.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// Parameters bind by position: element n to SQL parameter n + 1. An invalid QVariant binds NULL;
// the other kinds are qint64 (and smaller integers), double, QString, QByteArray, bool,
// QDateTime (as date text) and QUuid (as upper-case text).
using SQLParams = QVariantList;
// Column name → qint64, double, QString or QByteArray; NULL columns are absent.
using SQLRow = QHash<QString, QVariant>;

// One SQLite connection. Every call prepares afresh and finalizes before it returns.
class SQLiteDatabase
{
public:
    // Opens read-write, creating a missing file, in serialized (full-mutex) mode.
    explicit SQLiteDatabase(QString path);
    ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase &) = delete;
    SQLiteDatabase &operator=(const SQLiteDatabase &) = delete;

    const QString &path() const { return filePath; }
    sqlite3 *handle() const { return db; }

    // Plain SQL text without parameters (schema statements, BEGIN/COMMIT).
    void execute(const QString &sql);
    sqlite3_stmt *prepare(const QString &sql);
    void bind(sqlite3_stmt *statement, const SQLParams &params);

    QList<SQLRow> query(const QString &sql, const SQLParams &params = {});
    // Calls onRow for each row with the statement positioned on it; the statement is finalized
    // on every path. A failing step raises queryFailed.
    void forEachRow(const QString &sql, const SQLParams &params,
        const std::function<void(sqlite3_stmt *)> &onRow);
    std::optional<qint64> queryScalarInteger(const QString &sql, const SQLParams &params = {});
    std::optional<QString> queryScalarText(const QString &sql, const SQLParams &params = {});

    // A write: prepare, bind, one step that must end in SQLITE_DONE.
    void run(const QString &sql, const SQLParams &params = {});
    // Rows changed by the last write.
    qint64 changes() const;

    SQLRow readRow(sqlite3_stmt *statement) const;
    static QVariant columnValue(sqlite3_stmt *statement, int index);
    static QString columnText(sqlite3_stmt *statement, int index);

    // Runs body inside BEGIN IMMEDIATE … COMMIT; any failure rolls back and is raised.
    void transaction(const std::function<void()> &body);
    bool inTransaction() const;

    QString errorMessage() const;

private:
    void open();
    void stepAll(sqlite3_stmt *statement, const std::function<void(sqlite3_stmt *)> &onRow);

    sqlite3 *db = nullptr;
    QString filePath;
};
