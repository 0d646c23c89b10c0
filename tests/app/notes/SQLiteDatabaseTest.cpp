/*
 * Exercises the SQLite wrapper against real database files in temporary folders. Values go in as
 * QVariant parameters and come back as rows keyed by column name, in which a NULL column has no
 * entry. Failures arrive as SQLiteError and are told apart by kind: opening, binding, preparing,
 * executing or querying. The scalar calls are checked beside the row query, because they must keep
 * a missing or mistyped value (nullopt) apart from a failed step (an exception).
 */
#include "NotesTestSupport.h"

#include "app/notes/storage/SQLiteDatabase.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPoint>
#include <QSize>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {
class SQLiteDatabaseTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so no database is carried over from
    // one to the next.
    QTemporaryDir dir;
    // Only names the file; opening a SQLiteDatabase on the path is what creates it.
    QString path() const { return dir.filePath(QStringLiteral("test.sqlite")); }
};

// Returns a copy of the error that fn threw, so a test can check several of its parts. Exceptions
// of other types pass through. If nothing is thrown the test is marked as failed but runs on with
// a queryFailed error.
template<class F>
SQLiteError raised(F &&fn)
{
    try {
        fn();
    } catch (const SQLiteError &error) {
        return error;
    }
    ADD_FAILURE() << "no SQLiteError";
    return SQLiteError(SQLiteError::Kind::queryFailed, QStringLiteral("none"));
}
} // namespace

TEST_F(SQLiteDatabaseTest, OpeningAMissingPathCreatesAnEmptyDatabase)
{
    ASSERT_FALSE(QFileInfo::exists(path()));
    SQLiteDatabase db(path());
    EXPECT_TRUE(QFileInfo::exists(path()));
    // SQLite lists its tables and indexes in sqlite_master, so zero rows means that opening adds
    // none of its own.
    EXPECT_EQ(db.queryScalarInteger(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")), 0);
}

TEST_F(SQLiteDatabaseTest, OpenFailureCarriesSQLiteMessage)
{
    // SQLite creates a missing file but not the folders above it, so this open has to fail.
    const auto error = raised([&] { SQLiteDatabase db(dir.filePath("missing/dir/x.sqlite")); });
    EXPECT_EQ(error.kind(), SQLiteError::Kind::openFailed);
    EXPECT_TRUE(error.description().startsWith("Failed to open database: "));
    EXPECT_GT(error.message().size(), 0);
}

TEST_F(SQLiteDatabaseTest, EachKindBindsAsItsSQLiteType)
{
    SQLiteDatabase db(path());
    // The 750 milliseconds test the precision of stored dates: the text expected below ends in
    // 12:00:00Z, without a fraction.
    const QDateTime date(QDate(2024, 5, 1), QTime(12, 0, 0, 750), QTimeZone::utc());
    const QUuid uuid = QUuid::fromString(QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"));
    struct Case
    {
        const char *name;
        QVariant value;
        const char *sqlType;
        QVariant stored;
    };
    // Only an invalid QVariant becomes NULL. A null QString or QByteArray is stored as an empty
    // value of its own type. Integers and booleans come back as 64-bit integers, and a UUID
    // becomes upper-case text without braces.
    const Case cases[] = {
        {"absent", QVariant(), "null", QVariant()},
        {"int64", QVariant(qint64(1) << 40), "integer", QVariant(qint64(1) << 40)},
        {"int", QVariant(7), "integer", QVariant(qint64(7))},
        {"double", QVariant(2.5), "real", QVariant(2.5)},
        {"text", QVariant(QStringLiteral("héllo")), "text", QVariant(QStringLiteral("héllo"))},
        {"empty text", QVariant(QString()), "text", QVariant(QString(""))},
        {"bytes", QVariant(QByteArray("\x01\x02", 2)), "blob", QVariant(QByteArray("\x01\x02", 2))},
        {"empty bytes", QVariant(QByteArray()), "blob", QVariant(QByteArray(""))},
        {"true", QVariant(true), "integer", QVariant(qint64(1))},
        {"false", QVariant(false), "integer", QVariant(qint64(0))},
        {"date", QVariant(date), "text", QVariant(QStringLiteral("2024-05-01T12:00:00Z"))},
        {"uuid", QVariant(uuid), "text",
            QVariant(QStringLiteral("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Using ?1 twice lets one bound value report both its SQLite type and what was stored.
        const auto rows = db.query(QStringLiteral("SELECT typeof(?1) AS t, ?1 AS v"), {c.value});
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].value("t").toString(), QLatin1String(c.sqlType));
        EXPECT_EQ(rows[0].contains("v"), c.stored.isValid());
        if (c.stored.isValid()) {
            // QVariant's comparison converts between number types, so an int 7 would equal a
            // 64-bit 7; the type is checked on its own.
            EXPECT_EQ(rows[0].value("v").typeId(), c.stored.typeId());
            EXPECT_EQ(rows[0].value("v"), c.stored);
        }
    }
}

TEST_F(SQLiteDatabaseTest, UnsupportedParameterNamesItsPosition)
{
    SQLiteDatabase db(path());
    const auto first = raised([&] { db.query("SELECT ?", {QVariant(QPoint(1, 2))}); });
    EXPECT_EQ(first.kind(), SQLiteError::Kind::bindFailed);
    EXPECT_EQ(first.description(), "Failed to bind parameter: Unsupported type for parameter 0");
    // Positions in the message count from 0, while SQLite numbers its parameters from 1: the third
    // value is parameter 2.
    const auto third = raised([&] { db.query("SELECT ?, ?, ?", {1, 2, QVariant(QSize())}); });
    EXPECT_EQ(third.message(), "Unsupported type for parameter 2");
}

TEST_F(SQLiteDatabaseTest, TextAndBlobsKeepEveryByte)
{
    SQLiteDatabase db(path());
    db.execute("CREATE TABLE t (k INTEGER, s TEXT, b BLOB)");
    const QString withNul = QStringLiteral("before") + QChar(0) + QStringLiteral("after 🎉");
    db.run("INSERT INTO t VALUES (1, ?, ?)", {withNul, QByteArray()});
    // SQLite's length() of a text stops at the first NUL, so the cast to a blob is needed to count
    // it all: 6 bytes, the NUL, then 10 more, 17 in total.
    EXPECT_EQ(
        db.queryScalarInteger("SELECT length(CAST(s AS BLOB)) FROM t"), withNul.toUtf8().size());
    const auto rows = db.query("SELECT s, b FROM t");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("s").toString(), withNul);
    // An empty blob is a value and keeps its entry in the row, where a NULL would have none.
    ASSERT_TRUE(rows[0].contains("b"));
    EXPECT_EQ(rows[0].value("b").toByteArray(), QByteArray());
    EXPECT_EQ(db.queryScalarText("SELECT s FROM t"), withNul);
}

TEST_F(SQLiteDatabaseTest, NullColumnsAreAbsentAndLaterDuplicatesWin)
{
    SQLiteDatabase db(path());
    db.execute("CREATE TABLE t (v INTEGER)");
    // An aggregate over an empty table still gives one row, with NULL in it, so the missing value
    // shows up as a missing key and not as a missing row.
    const auto max = db.query("SELECT MAX(v) AS m FROM t");
    ASSERT_EQ(max.size(), 1);
    EXPECT_FALSE(max[0].contains("m"));
    EXPECT_EQ(db.queryScalarInteger("SELECT MAX(v) FROM t"), std::nullopt);
    // Scalars do not convert between types: the number 5 is no text, and 'five' gives nullopt
    // instead of the 0 that SQLite's own conversion would make of it.
    EXPECT_EQ(db.queryScalarText("SELECT 5"), std::nullopt);
    EXPECT_EQ(db.queryScalarInteger("SELECT 'five'"), std::nullopt);

    const auto dup = db.query("SELECT 1 AS a, 2 AS a");
    EXPECT_EQ(dup[0].value("a"), QVariant(qint64(2)));
    // A later NULL wins as well: the row ends up without the key instead of keeping the earlier 1.
    const auto dupNull = db.query("SELECT 1 AS a, NULL AS a");
    EXPECT_FALSE(dupNull[0].contains("a"));
}

TEST_F(SQLiteDatabaseTest, PrepareAndExecuteFailures)
{
    SQLiteDatabase db(path());
    // SQLite reports success for text that holds no statement but hands back none to run; the
    // wrapper must turn that into an error.
    const auto comment = raised([&] { db.query("-- only a comment"); });
    EXPECT_EQ(comment.kind(), SQLiteError::Kind::prepareFailed);
    const auto syntax = raised([&] { db.query("SELEC 1"); });
    EXPECT_EQ(syntax.kind(), SQLiteError::Kind::prepareFailed);
    EXPECT_TRUE(syntax.description().startsWith("Failed to prepare statement: "));
    const auto exec = raised([&] { db.execute("CREATE TABLE"); });
    EXPECT_EQ(exec.kind(), SQLiteError::Kind::executeFailed);
    db.execute("CREATE TABLE u (k INTEGER PRIMARY KEY)");
    db.run("INSERT INTO u VALUES (1)");
    // The statement prepares well and breaks the primary key when it runs. Through run() that is
    // executeFailed, while a failing step in query() is queryFailed.
    const auto write = raised([&] { db.run("INSERT INTO u VALUES (?)", {1}); });
    EXPECT_EQ(write.kind(), SQLiteError::Kind::executeFailed);
    EXPECT_TRUE(write.message().contains("UNIQUE"));
}

// A step that fails (a locked database, a rejected expression) is an error, never "no rows".
TEST_F(SQLiteDatabaseTest, StepFailuresRaiseQueryFailed)
{
    SQLiteDatabase db(path());
    db.execute("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1);");
    db.execute("CREATE VIRTUAL TABLE f USING fts5(x)");
    // A lone AND is an operator without operands. FTS5 parses the match expression when the
    // statement runs, so preparing succeeds and the step fails.
    const auto fts = raised([&] { db.query("SELECT * FROM f WHERE f MATCH ?", {"AND"}); });
    EXPECT_EQ(fts.kind(), SQLiteError::Kind::queryFailed);
    EXPECT_TRUE(fts.description().startsWith("Query failed: "));

    SQLiteDatabase other(path());
    // The exclusive lock keeps the first connection from reading, even though its statement is
    // valid.
    other.execute("BEGIN EXCLUSIVE");
    const auto busy = raised([&] { db.query("SELECT v FROM t"); });
    EXPECT_EQ(busy.kind(), SQLiteError::Kind::queryFailed);
    EXPECT_TRUE(busy.message().contains("locked")) << busy.message().toStdString();
    // The scalar calls must throw here too: nullopt would look the same as an empty table.
    EXPECT_EQ(raised([&] { db.queryScalarInteger("SELECT COUNT(*) FROM t"); }).kind(),
        SQLiteError::Kind::queryFailed);
    EXPECT_EQ(raised([&] { db.queryScalarText("SELECT 'x' FROM t"); }).kind(),
        SQLiteError::Kind::queryFailed);
    // Once the lock is gone the same connection reads its row again, so the failed statements have
    // not spoiled it.
    other.execute("ROLLBACK");
    EXPECT_EQ(db.queryScalarInteger("SELECT COUNT(*) FROM t"), 1);
}

TEST_F(SQLiteDatabaseTest, TransactionRollsBackOnFailure)
{
    SQLiteDatabase db(path());
    db.execute("CREATE TABLE t (v INTEGER PRIMARY KEY)");
    // The first insert succeeds and the second repeats its key. A count of 0 afterwards shows that
    // the first was undone with it.
    EXPECT_THROW(db.transaction([&] {
        db.run("INSERT INTO t VALUES (1)");
        db.run("INSERT INTO t VALUES (1)");
    }),
        SQLiteError);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(db.queryScalarInteger("SELECT COUNT(*) FROM t"), 0);
    // A failed transaction must not block the next one, which commits its single row.
    db.transaction([&] { db.run("INSERT INTO t VALUES (2)"); });
    EXPECT_EQ(db.queryScalarInteger("SELECT COUNT(*) FROM t"), 1);
}
