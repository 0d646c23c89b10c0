/*
 * Exercises the index of notes: a SQLite file with a row and a full-text row for a note, beside a
 * folder of note files. Tests act through WorkspaceIndex and often open the same file on a second
 * connection, to inspect rows or to change them as another program would. A search can be answered
 * by SQLite or by rows loaded into memory on a background queue, and several tests demand the same
 * answer from both. The last part spoils the index file and expects it to be rebuilt from the
 * notes.
 */
#include "NotesTestSupport.h"

#include "app/notes/storage/NotesText.h"
#include "app/notes/storage/WorkspaceIndex.h"
#include "app/notes/storage/WorkspaceSearchCache.h"
#include "platform/core/FakeClock.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <functional>

using namespace NotesTestSupport;

namespace {
// A connection of the test's own, as another program would open one. The index's worker reads
// the search cache's rows in the background at any moment, and a writer that meets its read
// lock must wait for it, as SQLite's busy handler does, instead of failing at once.
class OtherConnection : public SQLiteDatabase
{
public:
    explicit OtherConnection(const QString &path) : SQLiteDatabase(path)
    {
        // The base constructor has opened the file by now, so the handle exists; the timeout is 60
        // seconds.
        sqlite3_busy_timeout(handle(), 60'000);
    }
};

class WorkspaceIndexTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // The temporary folder exists but these two levels below it do not, so opening the index has
    // to create them.
    QString base() const { return dir.filePath(QStringLiteral("Zundra/Notes")); }
    // Declared after dir, which base() needs, and therefore destroyed before it: the index closes
    // its files before the folder is removed. Being a pointer, it lets a test close the index and
    // open it again.
    std::unique_ptr<WorkspaceIndex> index = std::make_unique<WorkspaceIndex>(base());

    QStringList titles(const QList<DocumentMeta> &documents)
    {
        QStringList out;
        for (const DocumentMeta &d : documents) {
            out.append(d.title);
        }
        return out;
    }
    QStringList search(const QString &query) { return titles(index->searchDocuments(query)); }
};
} // namespace

TEST_F(WorkspaceIndexTest, FirstUseCreatesFoldersAndExactSchema)
{
    EXPECT_TRUE(QFileInfo(base() + "/documents").isDir());
    EXPECT_TRUE(QFileInfo::exists(base() + "/workspace.sqlite"));
    OtherConnection db(index->databasePath());
    // The names are listed because FTS5 adds tables of its own to sqlite_master. Ordering by rowid
    // gives the order of creation, which must match the order of schemaStatements().
    const auto rows = db.query(
        "SELECT name, sql FROM sqlite_master WHERE name IN ('documents', "
        "'idx_documents_updated', 'idx_documents_pinned', 'documents_fts') ORDER BY rowid");
    QStringList created;
    for (const SQLRow &row : rows) {
        created.append(row.value("sql").toString());
    }
    QStringList expected;
    // SQLite keeps the text of a CREATE statement without its IF NOT EXISTS, so the phrase is
    // taken out before the comparison.
    for (QString statement : WorkspaceIndex::schemaStatements()) {
        expected.append(statement.replace(" IF NOT EXISTS", ""));
    }
    EXPECT_EQ(created, expected);

    // Opening again keeps rows.
    index->createDocument("kept");
    // Closes the first index before the second opens; a plain assignment would build the new one
    // while the old one still had the file open.
    index.reset();
    index = std::make_unique<WorkspaceIndex>(base());
    EXPECT_EQ(titles(index->listDocuments()), QStringList {"kept"});
}

TEST_F(WorkspaceIndexTest, SharedInstanceLivesUnderTheDataFolder)
{
    // Capturing has to begin before the first call to shared(), which logs while it builds the
    // instance; the later call must add no second message.
    Log::Capture log;
    WorkspaceIndex *shared = WorkspaceIndex::shared();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared, WorkspaceIndex::shared());
    EXPECT_EQ(shared->databasePath(), Paths::dataDir() + "/Notes/workspace.sqlite");
    EXPECT_TRUE(QFileInfo::exists(shared->databasePath()));
    EXPECT_EQ(log.count("📕 WorkspaceIndex: Initialization complete"), 1);
}

TEST_F(WorkspaceIndexTest, CreatedNoteHasItsFileAndFirstVersion)
{
    FakeClockScope clock;
    Log::Capture log;
    const DocumentMeta meta = index->createDocument("Secret plans");
    EXPECT_FALSE(meta.pinned);
    EXPECT_EQ(meta.createdAt, clock.clock.now());
    EXPECT_EQ(meta.filePath,
        index->documentsDirectory() + "/" + NotesText::formatUUID(meta.id) + ".notes");
    // What createDocument() returned must equal what the listing reads back from the file.
    EXPECT_EQ(index->listDocuments(), QList<DocumentMeta> {meta});
    auto store = index->openDocument(meta.id);
    ASSERT_TRUE(store);
    // The note's file is written at creation: it already holds version 1, with the title and no
    // blocks.
    EXPECT_EQ(store->maxVersion(), 1);
    EXPECT_EQ(store->loadDocument().title, "Secret plans");
    EXPECT_TRUE(store->loadDocument().blocks.isEmpty());
    // Titles are the user's writing: only their length is logged.
    EXPECT_FALSE(log.contains("Secret"));
    EXPECT_TRUE(log.contains("📕 WorkspaceIndex.createDocument: Starting, title length=12"));
    // An id that the index does not know gives a null pointer, whereas a known note whose file is
    // gone throws.
    EXPECT_EQ(index->openDocument(QUuid::createUuid()), nullptr);
}

TEST_F(WorkspaceIndexTest, ListOrdersPinnedThenNewestCreated)
{
    FakeClockScope clock;
    const DocumentMeta a = index->createDocument("a");
    // Dates are stored in whole seconds, so the clock moves by more than one to keep the creation
    // times apart.
    clock.clock.advance(2000);
    const DocumentMeta b = index->createDocument("b");
    clock.clock.advance(2000);
    const DocumentMeta c = index->createDocument("c");
    EXPECT_EQ(titles(index->listDocuments()), (QStringList {"c", "b", "a"}));
    // A nullopt argument leaves that field alone: here only the pin changes, and in the rename of
    // c only the title.
    index->updateDocument(a.id, std::nullopt, true);
    clock.clock.advance(2000);
    index->touchDocument(b.id);
    index->updateDocument(c.id, "c renamed", std::nullopt);
    // b was touched and c renamed after all three were made, yet c stays ahead of b: the order
    // follows creation, not the last change.
    EXPECT_EQ(titles(index->listDocuments()), (QStringList {"a", "c renamed", "b"}));
    const DocumentMeta touched = index->listDocuments()[2];
    EXPECT_EQ(touched.updatedAt, clock.clock.now());
    EXPECT_EQ(touched.createdAt, b.createdAt);

    OtherConnection db(index->databasePath());
    // Values the index does not write itself: a pin of 2, and then a row whose id is no UUID and
    // whose dates are no dates. That row must be left out of the list without failing it.
    db.run("UPDATE documents SET pinned = 2 WHERE id = ?", {a.id});
    db.run("INSERT INTO documents (id, title, created_at, updated_at, file_path) VALUES "
           "('not-a-uuid', 'bad', 'x', 'x', '/x')");
    const QList<DocumentMeta> listed = index->listDocuments();
    // The order still sorts on the stored value; only 1 reads as pinned.
    EXPECT_EQ(titles(listed), (QStringList {"a", "c renamed", "b"}));
    EXPECT_FALSE(listed[0].pinned);
}

TEST_F(WorkspaceIndexTest, SearchMatchesTitleWordsSafely)
{
    FakeClockScope clock;
    for (const char *title :
        {"to-do list", "C++ tricks", "AND gate notes", "ADR-016 decision", "Quote \" inside",
            "Weekly planning", "Plan B", "Café au lait", "東京タワー 観光", "Crème brûlée"}) {
        index->createDocument(QString::fromUtf8(title));
        // Gives each title its own creation second, which the newest-first check at the end relies
        // on.
        clock.clock.advance(1000);
    }
    // Spells é as an e followed by a combining accent. Either spelling, and the plain e, must find
    // both notes.
    index->createDocument(QStringLiteral("Cafe") + QChar(0x301) + QStringLiteral(" noir"));
    // Query words are all required, and only the last one matches as a prefix: "weekly plan" finds
    // "Weekly planning", but "plan weekly" needs plan as a whole word and finds nothing. Operators
    // are plain words, so "NOT" finds "notes". Punctuation is dropped, so "c++" finds each word
    // that begins with c. Text without spaces is one word: "東京" begins "東京タワー", but "タワー" stands
    // inside it and is not found.
    const struct
    {
        const char *query;
        QStringList expected;
    } cases[] = {
        {"to-do", {"to-do list"}},
        {"c++", {"C++ tricks", "Café au lait", "Cafe\u0301 noir", "Crème brûlée"}},
        {"AND", {"AND gate notes"}},
        {"\"", {}},
        {"ADR-016", {"ADR-016 decision"}},
        {"plan", {"Plan B", "Weekly planning"}},
        {"weekly plan", {"Weekly planning"}},
        {"plan weekly", {}},
        {"  PLAN   b ", {"Plan B"}},
        {"NOT", {"AND gate notes"}},
        {"a OR b", {}},
        {"title:x", {}},
        {"(", {}},
        {"*", {}},
        {"cafe", {"Cafe\u0301 noir", "Café au lait"}},
        {"café", {"Cafe\u0301 noir", "Café au lait"}},
        {"cafe\u0301", {"Cafe\u0301 noir", "Café au lait"}},
        {"creme brulee", {"Crème brûlée"}},
        {"東京", {"東京タワー 観光"}},
        {"タワー", {}},
        {"観光", {"東京タワー 観光"}},
        {"quote \"", {"Quote \" inside"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        QStringList found = search(QString::fromUtf8(c.query));
        QStringList expected = c.expected;
        // Both lists are sorted because the table is about which notes match, not their order.
        found.sort();
        expected.sort();
        EXPECT_EQ(found, expected);
    }
    // Newest first within the matches.
    EXPECT_EQ(search("plan").first(), "Plan B");
}

TEST_F(WorkspaceIndexTest, ShortQueriesDoNotMatchTheIdText)
{
    const DocumentMeta note = index->createDocument("zzz");
    const QString idText = NotesText::formatUUID(note.id);
    // UUID text has only hexadecimal digits and hyphens, so it shares nothing with "zzz". A hit
    // here would come from the full-text table's id column, which the search must leave out.
    EXPECT_TRUE(search(idText.left(1)).isEmpty());
    EXPECT_TRUE(search(idText.left(8)).isEmpty());
    EXPECT_EQ(search("z"), QStringList {"zzz"});
}

TEST_F(WorkspaceIndexTest, BlankAndEmptyQueries)
{
    index->createDocument("one");
    index->createDocument("two");
    // The empty query lists all notes, while one made of white space finds none, even the wide
    // space U+3000.
    EXPECT_EQ(search("").size(), 2);
    for (const QString &blank : {QString(" "), QString("\t\n "), QString(QChar(0x3000))}) {
        EXPECT_TRUE(search(blank).isEmpty());
    }
    // Words are quoted so that FTS5 reads no operators in them, and a quote inside a word is
    // doubled: c"x becomes "c""x". The star outside the last quotes makes that word a prefix.
    EXPECT_EQ(WorkspaceIndex::matchExpression(" to-do  c\"x "), "title : (\"to-do\" \"c\"\"x\"*)");
    EXPECT_TRUE(WorkspaceIndex::matchExpression("  ").isEmpty());
    const QString withNul = QStringLiteral("o") + QChar(0) + QStringLiteral("n");
    // A NUL inside the text must neither break the expression nor cut it short. No note has it
    // yet, so the first search need only not throw; the second must return the title whole.
    EXPECT_NO_THROW(search(withNul));
    index->createDocument(withNul);
    EXPECT_EQ(search(withNul), QStringList {withNul});
}

TEST_F(WorkspaceIndexTest, UpdatesKeepTheFullTextTableInStep)
{
    index->createDocument("first");
    const DocumentMeta note = index->createDocument("alpha");
    OtherConnection db(index->databasePath());
    // Reads the row through the second connection, so it sees what the index has committed to the
    // file.
    const auto ftsTitle = [&] {
        return db.queryScalarText(
            "SELECT title FROM documents_fts WHERE doc_id = ?", {NotesText::formatUUID(note.id)});
    };
    // A marker that only a rewrite of the full-text row replaces.
    db.run("UPDATE documents_fts SET title = 'marker' WHERE doc_id = ?",
        {NotesText::formatUUID(note.id)});
    // Pinning must leave the marker in place, which shows that the full-text row is rewritten only
    // for a new title.
    index->updateDocument(note.id, std::nullopt, true);
    EXPECT_EQ(ftsTitle(), "marker");
    index->updateDocument(note.id, "beta", std::nullopt);
    EXPECT_EQ(ftsTitle(), "beta");
    EXPECT_TRUE(search("alpha").isEmpty());
    EXPECT_EQ(search("bet"), QStringList {"beta"});

    // For an unknown id the update must not add a full-text row that belongs to no note, and
    // neither call may throw.
    const QUuid ghost = QUuid::createUuid();
    EXPECT_NO_THROW(index->updateDocument(ghost, "ghost", true));
    EXPECT_TRUE(search("ghost").isEmpty());
    EXPECT_NO_THROW(index->deleteDocument(ghost));
    EXPECT_EQ(index->listDocuments().size(), 2);
}

TEST_F(WorkspaceIndexTest, DeleteRemovesRowsThenTheFile)
{
    const DocumentMeta note = index->createDocument("gone");
    const DocumentMeta other = index->createDocument("stays");
    ASSERT_TRUE(QFileInfo::exists(note.filePath));
    index->deleteDocument(note.id);
    EXPECT_FALSE(QFileInfo::exists(note.filePath));
    EXPECT_EQ(titles(index->listDocuments()), QStringList {"stays"});
    OtherConnection db(index->databasePath());
    // Rows are counted, not searched: a full-text row left behind would join no note and so never
    // appear in a search.
    EXPECT_EQ(db.queryScalarInteger("SELECT COUNT(*) FROM documents_fts"), 1);
    EXPECT_TRUE(QFileInfo::exists(other.filePath));
}

TEST_F(WorkspaceIndexTest, StoredPathsAreCheckedBeforeUse)
{
    const DocumentMeta note = index->createDocument("note");
    QFile::remove(note.filePath);
    try {
        index->openDocument(note.id);
        ADD_FAILURE() << "opened a missing note";
    } catch (const SQLiteError &error) {
        EXPECT_EQ(error.description(), "Failed to open database: Document not found");
    }
    // Opening a SQLiteDatabase on a missing path creates the file, so the check must come first
    // and leave nothing behind.
    EXPECT_FALSE(QFileInfo::exists(note.filePath));

    // A row pointing outside the documents folder neither opens nor deletes that file.
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath("precious.txt");
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("precious");
    file.close();
    {
        // The block closes this connection before the index works on the changed row.
        OtherConnection db(index->databasePath());
        db.run("UPDATE documents SET file_path = ? WHERE id = ?", {outside, note.id});
    }
    EXPECT_THROW(index->openDocument(note.id), SQLiteError);
    // The row goes even though its path is refused; only the file outside the folder is spared.
    index->deleteDocument(note.id);
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(index->listDocuments().isEmpty());
}

TEST_F(WorkspaceIndexTest, AsyncResultsArriveOnTheMainThread)
{
    bool done = false;
    bool onMain = false;
    // Continuations given this object run in its thread, which is the one running the test.
    QObject context;
    // The search is started inside the continuation, so the note is certain to be there by then.
    index->createDocumentAsync("async note").then(&context, [&](DocumentMeta) {
        index->searchDocumentsAsync("async").then(&context, [&](QList<DocumentMeta> found) {
            onMain = MainThread::isCurrent() && found.size() == 1;
            done = true;
        });
    });
    // qWaitFor() runs the event loop while it waits. Blocking the thread instead would keep the
    // continuations from being delivered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_TRUE(onMain);

    bool failed = false;
    QFile::remove(index->listDocuments().first().filePath);
    // The exception travels in the future, passes over then() and reaches onFailed() with its type
    // intact, so the message can be checked there.
    index->openDocumentAsync(index->listDocuments().first().id)
        .then(&context, [](std::shared_ptr<NoteStore>) {})
        .onFailed(&context, [&](const SQLiteError &error) {
            failed = MainThread::isCurrent() && error.message() == "Document not found";
        });
    EXPECT_TRUE(QTest::qWaitFor([&] { return failed; }, 5000));
}

// Searches answer from rows kept in memory once they have loaded, and from SQLite before: after
// every kind of change, by the index or by another connection, both must give what the join on
// the file gives. Slices of one row keep a load going through the changes.
class SearchPathTest
    : public WorkspaceIndexTest
    , public ::testing::WithParamInterface<int>
{
};

// 0 turns the cache off, 1 loads a single row per turn, and the last value is the index's default.
INSTANTIATE_TEST_SUITE_P(CacheSlices, SearchPathTest,
    ::testing::Values(0, 1, WorkspaceIndex::defaultCacheSliceRows),
    [](const auto &info) { return "slice" + std::to_string(info.param); });

TEST_P(SearchPathTest, SearchAgreesWithTheJoinAfterEveryChange)
{
    // The fixture has already opened an index with the default slice size on this folder; it is
    // closed before the one under test opens.
    index.reset();
    index = std::make_unique<WorkspaceIndex>(base(), GetParam());
    FakeClockScope clock;
    // The fixed seed gives the same sequence of changes in each run, so a failing step can be
    // repeated.
    QRandomGenerator random(7);
    // The words share beginnings so that prefixes overlap: "al" fits alpha and alpine, and "bet"
    // fits both bet and beta.
    const QStringList words {"alpha", "alpine", "beta", "bet", "gamma", "game", "delta"};
    const auto title = [&] {
        return words[random.bounded(words.size())] + " " + words[random.bounded(words.size())];
    };
    SQLiteDatabase other(index->databasePath());
    // The index reads slices of its cache in the background: another writer waits for them.
    sqlite3_busy_timeout(other.handle(), 10'000);
    // The reference answer, read straight from the file with the index's own match expression. Ids
    // are returned because random titles repeat and would hide a mix-up.
    const auto joined = [&](const QString &query) {
        QStringList ids;
        for (const SQLRow &row : other.query(
                 "SELECT documents.id AS id FROM documents JOIN documents_fts ON documents.id = "
                 "documents_fts.doc_id WHERE documents_fts MATCH ? ORDER BY documents.pinned "
                 "DESC, documents.created_at DESC",
                 {WorkspaceIndex::matchExpression(query)})) {
            ids.append(row.value("id").toString());
        }
        return ids;
    };
    const auto searched = [&](const QString &query) {
        QStringList ids;
        for (const DocumentMeta &meta : index->searchDocuments(query)) {
            ids.append(NotesText::formatUUID(meta.id));
        }
        return ids;
    };
    const QStringList queries {"al", "alp", "bet", "game", "g", "delta alpha"};
    QList<QUuid> ids;
    for (int step = 0; step < 120; ++step) {
        clock.clock.advance(1000);
        const int roll = int(random.bounded(10));
        // Notes are added until there are three, so the other changes have something to work on.
        // After that 3 steps in 10 add a note, and each value from 3 to 9 picks one other kind of
        // change.
        if (ids.size() < 3 || roll < 3) {
            ids.append(index->createDocument(title()).id);
        } else {
            const QUuid id = ids[random.bounded(ids.size())];
            if (roll == 3) {
                index->deleteDocument(id);
                ids.removeOne(id);
            } else if (roll == 4) {
                index->updateDocument(id, title(), std::nullopt);
            } else if (roll == 5) {
                index->updateDocument(id, std::nullopt, random.bounded(2) == 0);
            } else if (roll == 6) {
                index->touchDocument(id);
            } else if (roll == 7) {
                const QString renamed = title();
                // One transaction keeps the two tables in step: a reader never finds the new title
                // in just one of them.
                other.transaction([&] {
                    other.run("UPDATE documents SET title = ? WHERE id = ?", {renamed, id});
                    other.run("UPDATE documents_fts SET title = ? WHERE doc_id = ?",
                        {renamed, NotesText::formatUUID(id)});
                });
            } else if (roll == 8) {
                // The pin may become 0, 1 or 2. A 2 sorts above a 1, so the cache has to rank by
                // the stored number and not by a yes or no.
                other.run(
                    "UPDATE documents SET pinned = ? WHERE id = ?", {int(random.bounded(3)), id});
            } else {
                // A change to a note that does not exist must leave all answers as they were.
                index->updateDocument(QUuid::createUuid(), title(), true);
            }
        }
        // Asked right after the change, while a load may still be under way or its rows out of
        // date.
        for (const QString &query : queries) {
            ASSERT_EQ(searched(query), joined(query))
                << "step " << step << " query " << query.toStdString();
        }
        // And once the rows are loaded and ranked, when the cache finds the matches itself.
        index->finishLoadingSearchCache();
        for (const QString &query : queries) {
            ASSERT_EQ(searched(query), joined(query))
                << "step " << step << " ranked query " << query.toStdString();
        }
    }
    // The loop compared only ids; here whole records found by a search must equal those in the
    // listing.
    const QList<DocumentMeta> found = index->searchDocuments("a");
    const QList<DocumentMeta> listed = index->listDocuments();
    EXPECT_FALSE(found.isEmpty());
    for (const DocumentMeta &meta : found) {
        EXPECT_TRUE(listed.contains(meta)) << meta.title.toStdString();
    }
}

// A note list opened in a new session is searched before its cache has loaded: SQLite's answer
// must be the cache's, down to ties, odd stored kinds and rows that join nothing.
TEST_F(WorkspaceIndexTest, FirstSearchAfterOpeningAnswersLikeTheCache)
{
    FakeClockScope clock;
    QList<QUuid> ids;
    for (int i = 0; i < 30; ++i) {
        // Three notes per second: ties on created_at fall back to the full-text order.
        if (i % 3 == 0) {
            clock.clock.advance(1000);
        }
        ids.append(index->createDocument(i % 2 ? "plan alpha" : "plan beta").id);
    }
    index->updateDocument(ids[4], std::nullopt, true);
    index->updateDocument(ids[9], "plan renamed", std::nullopt);
    {
        OtherConnection db(index->databasePath());
        // Pins and dates of kinds the index does not write: NULL, text, a large number and a date
        // that cannot be read. Both paths must treat them alike.
        db.run("UPDATE documents SET pinned = NULL WHERE id = ?", {ids[1]});
        db.run("UPDATE documents SET pinned = 'yes' WHERE id = ?", {ids[2]});
        db.run("UPDATE documents SET pinned = 3 WHERE id = ?", {ids[3]});
        db.run("UPDATE documents SET created_at = 5 WHERE id = ?", {ids[5]});
        db.run("UPDATE documents SET created_at = 'garbage' WHERE id = ?", {ids[6]});
        // This row joins no note and must never be found; the next gives ids[7] a second row, so
        // the note appears twice for "plan".
        db.run("INSERT INTO documents_fts (doc_id, title) VALUES ('nobody', 'plan ghost')");
        db.run("INSERT INTO documents_fts (doc_id, title) VALUES (?, 'plan twice')",
            {NotesText::formatUUID(ids[7])});
    }
    const auto answers = [&](WorkspaceIndex &opened) {
        QList<QList<DocumentMeta>> out;
        for (const char *query : {"plan", "p", "alpha", "plan be", "twice", "ghost"}) {
            out.append(opened.searchDocuments(QString::fromUtf8(query)));
        }
        return out;
    };
    index.reset();
    // One row per slice: the first searches come long before the load ends.
    WorkspaceIndex opened(base(), 1);
    const auto fromDatabase = answers(opened);
    opened.finishLoadingSearchCache();
    const auto fromCache = answers(opened);
    ASSERT_EQ(fromDatabase.size(), fromCache.size());
    for (int i = 0; i < fromCache.size(); ++i) {
        // Lists of whole records are compared, so fields, order and repeats all count.
        EXPECT_EQ(fromDatabase[i], fromCache[i]) << "query " << i;
    }
    EXPECT_EQ(fromCache[0].size(), 31); // 30 notes, one of them with two full-text rows
    // The stored 3 puts this note ahead of ids[4], which was pinned through the index.
    EXPECT_EQ(fromCache[0].first().id, ids[3]);
    // Entry 5 is "ghost", whose only row belongs to no note.
    EXPECT_TRUE(fromCache[5].isEmpty());
}

// The cache finds a query's matches from the titles' terms, cut by FTS5's own tokenizer, for
// every query whose words each make one term; those answers must be SQLite's, down to the order,
// and the others are left to SQLite.
TEST_F(WorkspaceIndexTest, TermsFoundInMemoryAnswerLikeFullTextSearch)
{
    FakeClockScope clock;
    QList<QUuid> ids;
    // Chosen to strain the splitting and folding of words: two spellings of é, full-width and
    // mathematical letters, a ligature, ß, the dotted İ, emoji, digits, an inner NUL and several
    // separators.
    for (const QString &title : {QString("Weekly PLANNING"), QString("plan B"),
             QString("Planet express"), QString("to-do list"), QString("C++ tricks"),
             QString("ADR-016 decision"), QString("Café au lait"), QString("Cafe\u0301 noir"),
             QString("Crème brûlée"), QString("東京タワー 観光"), QString("Σίσυφος myth"),
             QString("ＦＵＬＬ width"), QString("\uFB01le cabinet"), QString("🎉 party"),
             QString("𝐁𝐨𝐥𝐝 math"), QString("plan plan plan"), QString("Straße"),
             QString("2024 budget v2"), QString("o") + QChar(0) + QString("n"),
             QString("İstanbul trip"), QString("a.b.c"), QString("x_y z")}) {
        clock.clock.advance(1000);
        ids.append(index->createDocument(title).id);
    }
    index->updateDocument(ids[2], std::nullopt, true);
    {
        // Full-text rows the index did not write: a second title for a note, a row that joins
        // no note, and titles stored as other kinds of value.
        OtherConnection db(index->databasePath());
        db.run("INSERT INTO documents_fts (doc_id, title) VALUES (?, 'plan twice')",
            {NotesText::formatUUID(ids[0])});
        db.run("INSERT INTO documents_fts (doc_id, title) VALUES ('nobody', 'plan ghost')");
        db.run("INSERT INTO documents_fts (doc_id, title) VALUES (?, 2024)",
            {NotesText::formatUUID(ids[1])});
        db.run("INSERT INTO documents_fts (doc_id, title) VALUES (?, NULL)",
            {NotesText::formatUUID(ids[3])});
        db.run("INSERT INTO documents_fts (doc_id, title) VALUES (?, ?)",
            {NotesText::formatUUID(ids[4]), QByteArray("blob plan")});
    }
    index.reset();
    // No cache: every search asks SQLite.
    WorkspaceIndex fromSQLite(base(), 0);
    OtherConnection db(fromSQLite.databasePath());
    // Used directly, not through an index, because only the cache itself tells whether it answered
    // or left the query to SQLite.
    WorkspaceSearchCache cache;
    // loadSome() returns false while rows remain. Ranking comes after the last slice, when all the
    // rows are known.
    while (!cache.loadSome(db, 1000)) { }
    cache.rank();
    const struct
    {
        const char *query;
        // False where a word makes several terms, as "to-do" does, or none, as a lone quote does.
        // One such word is enough: "plan to-do" is passed on although "plan" alone is not.
        bool inMemory;
    } cases[] = {
        {"plan", true},
        {"PLAN", true},
        {"pla", true},
        {"p", true},
        {"planning", true},
        {"weekly plan", true},
        {"plan weekly", true},
        {"plan b", true},
        {"b plan", true},
        {"plan plan", true},
        {"plan*", true},
        {"twice", true},
        {"ghost", true},
        {"2024", true},
        {"20", true},
        {"v2", true},
        {"blob", true},
        {"c++", true},
        {"cafe", true},
        {"CAFÉ", true},
        {"cafe\u0301", true},
        {"creme brul", true},
        {"東京", true},
        {"タワー", true},
        {"σίσυφος", true},
        {"ΣΊΣ", true},
        {"ｆｕｌｌ", true},
        {"full", true},
        {"file", true},
        {"\uFB01", true},
        {"𝐁", true},
        {"strasse", true},
        {"straß", true},
        {"istanbul", true},
        {"İst", true},
        {"n", true},
        {"nothing", true},
        {"to-do", false},
        {"adr-016", false},
        {"a.b", false},
        {"x_y", false},
        {"\"", false},
        {"*", false},
        {"🎉", false},
        {"plan to-do", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        const QString query = QString::fromUtf8(c.query);
        const auto found = cache.search(WorkspaceIndex::queryWords(query));
        // An empty list is an answer, as for "nothing"; no value means that SQLite has to be
        // asked.
        EXPECT_EQ(found.has_value(), c.inMemory);
        if (found) {
            EXPECT_EQ(*found, fromSQLite.searchDocuments(query));
        }
    }
    // Five notes, the first twice.
    EXPECT_EQ(cache.search({"plan"})->size(), 6);
}

// A full-text table that some other program made with another tokenizer stems or folds its own
// way: its searches stay with SQLite.
TEST_F(WorkspaceIndexTest, AnotherTokenizersTableIsSearchedBySQLite)
{
    const QString other = dir.filePath("Other/Notes");
    ASSERT_TRUE(QDir().mkpath(other));
    {
        SQLiteDatabase db(other + "/workspace.sqlite");
        // Made before the index opens the folder: its own statement says IF NOT EXISTS, so this
        // table stays as it is.
        db.execute(
            "CREATE VIRTUAL TABLE documents_fts USING fts5(doc_id, title, tokenize = porter)");
    }
    index = std::make_unique<WorkspaceIndex>(other);
    FakeClockScope clock;
    for (const char *title : {"Weekly planning", "plans", "plan"}) {
        clock.clock.advance(1000);
        index->createDocument(title);
    }
    // The load is finished first, so an answer taken wrongly from memory would show in the search
    // below.
    index->finishLoadingSearchCache();
    // Stemmed, "plans" is "plan", and so is each title's last word.
    EXPECT_EQ(search("plans"), (QStringList {"plan", "plans", "Weekly planning"}));
    OtherConnection db(index->databasePath());
    WorkspaceSearchCache cache;
    while (!cache.loadSome(db, 1000)) { }
    cache.rank();
    // The cache declines even after loading and ranking, since its own terms would not be stemmed.
    EXPECT_FALSE(cache.search({"plans"}));
}

// The search cache loads in idle turns: a call made while turns wait runs before all of them,
// and a turn that queues the next one still lets waiting calls go first.
TEST(WorkspaceIndexQueueTest, IdleWorkYieldsToEveryWaitingCall)
{
    // Written only by tasks on the queue and read by the test once finished is set, so it needs no
    // lock.
    std::vector<std::string> order;
    std::promise<void> gate;
    std::promise<void> finished;
    // Declared last, so it is destroyed first, before the list and the promises that its tasks
    // refer to.
    WorkspaceIndexQueue queue;
    // Held shut so everything below is queued before the worker takes any of it.
    queue.async([opened = gate.get_future().share()] { opened.wait(); });
    // Queued before "list" and "search", yet both must run ahead of it.
    queue.whenIdle([&] {
        order.push_back("slice 1");
        // Queued before "change" and must still run after it: idle work goes back behind waiting
        // calls after each turn.
        queue.whenIdle([&] {
            order.push_back("slice 2");
            finished.set_value();
        });
        queue.async([&] { order.push_back("change"); });
    });
    queue.async([&] { order.push_back("list"); });
    queue.async([&] { order.push_back("search"); });
    gate.set_value();
    finished.get_future().wait();
    EXPECT_EQ(order, (std::vector<std::string> {"list", "search", "slice 1", "change", "slice 2"}));
}

namespace {
struct IndexDamage
{
    const char *name;
    // Spoils the index file at path; the note files stay as they are.
    std::function<void(const QString &path)> apply;
};

// Test names say which damage; the bytes of the row say nothing.
void PrintTo(const IndexDamage &damage, std::ostream *out)
{
    *out << damage.name;
}

// Truncating first lets the new content be shorter than the old. The ASSERT macros need a void
// function, and they end only this helper, not the test that called it.
void overwrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Gives an empty array when the file cannot be opened, which looks the same as an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The kinds range from files that are no longer a database to one that is valid but has other
// columns, and to paths that are not files at all. A SQLite header is 100 bytes long, so keeping
// 60 cuts through it.
const IndexDamage indexDamages[] = {
    {"TruncatedToItsFirstPage",
        [](const QString &path) { overwrite(path, readAll(path).left(4096)); }},
    {"TruncatedMidHeader", [](const QString &path) { overwrite(path, readAll(path).left(60)); }},
    {"Zeroed",
        [](const QString &path) { overwrite(path, QByteArray(readAll(path).size(), '\0')); }},
    {"Garbage",
        [](const QString &path) {
            QByteArray bytes = readAll(path);
            QRandomGenerator random(41);
            // Starting at 100 leaves the header whole: the file still looks like a database, and
            // the damage shows only when its pages are read.
            for (qsizetype i = 100; i < bytes.size(); ++i)
                bytes[i] = char(random.generate());
            overwrite(path, bytes);
        }},
    {"AFolder",
        [](const QString &path) {
            ASSERT_TRUE(QFile::remove(path));
            // The inner folder keeps this one from being empty, so it cannot be cleared away with
            // a plain removal of an empty folder.
            ASSERT_TRUE(QDir().mkpath(path + "/inside"));
        }},
    {"AnotherSchema",
        [](const QString &path) {
            ASSERT_TRUE(QFile::remove(path));
            SQLiteDatabase other(path);
            // The file opens without complaint, and a CREATE TABLE IF NOT EXISTS would leave this
            // table alone; only its columns give it away.
            other.execute("CREATE TABLE documents (id TEXT PRIMARY KEY, name TEXT)");
            other.run("INSERT INTO documents VALUES ('x', 'y')");
        }},
    {"ASymbolicLinkLoop",
        [](const QString &path) {
            ASSERT_TRUE(QFile::remove(path));
            // The link points to its own name, so the path can never be resolved to a file.
            ASSERT_TRUE(QFile::link(QFileInfo(path).fileName(), path));
        }},
};

// Holds no index of its own, because the damage has to fall between one index closing and the next
// opening.
class DamagedIndexTest : public ::testing::TestWithParam<IndexDamage>
{
protected:
    QTemporaryDir dir;
    QString base() const { return dir.filePath(QStringLiteral("Zundra/Notes")); }
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedIndexTest, ::testing::ValuesIn(indexDamages),
    [](const auto &info) { return std::string(info.param.name); });

// Every note file is intact, so every note is listed again and new ones can be made; the
// damaged file is kept aside, never removed.
TEST_P(DamagedIndexTest, IsSetAsideAndRebuiltFromTheNoteFiles)
{
    FakeClockScope clock;
    QList<DocumentMeta> made;
    {
        // The block closes the index before its file is spoiled.
        WorkspaceIndex index(base());
        for (const char *title : {"Groceries", "Trip to the coast", "Ideas"}) {
            clock.clock.advance(2000);
            made.append(index.createDocument(title));
        }
        // Gives one note some content, to show later that rebuilding leaves the text in the note
        // files alone.
        index.openDocument(made[1].id)->saveWorkingState("Trip to the coast", {textBlock("Tide")});
    }
    const QString path = base() + "/workspace.sqlite";
    GetParam().apply(path);
    // Taken before the index opens again and moves the file. A folder or a looping link has no
    // bytes to compare, so the array stays empty and the comparison below is skipped.
    const QByteArray damagedBytes = QFileInfo(path).isFile() ? readAll(path) : QByteArray();

    Log::Capture log;
    auto index = std::make_unique<WorkspaceIndex>(base());
    EXPECT_TRUE(log.contains("📕 WorkspaceIndex.init: The index cannot be used ("));
    EXPECT_TRUE(log.contains("📕 WorkspaceIndex.rebuild: Indexed 3 notes"));
    const QList<DocumentMeta> listed = index->listDocuments();
    QStringList titles;
    for (const DocumentMeta &meta : listed)
        titles.append(meta.title);
    // Newest first, as before the damage, which requires the creation times to be recovered and
    // not set anew.
    EXPECT_EQ(titles, (QStringList {"Ideas", "Trip to the coast", "Groceries"}));
    for (const DocumentMeta &meta : listed) {
        // Notes are matched by id, so ids, paths and creation times must all come back without any
        // help from the spoiled index.
        const auto original = std::find_if(
            made.begin(), made.end(), [&](const DocumentMeta &m) { return m.id == meta.id; });
        ASSERT_NE(original, made.end());
        EXPECT_EQ(meta.filePath, original->filePath);
        EXPECT_EQ(meta.createdAt, original->createdAt) << meta.title.toStdString();
    }
    // The full-text rows have to be rebuilt too, not just the list.
    const QList<DocumentMeta> found = index->searchDocuments("coast");
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().title, "Trip to the coast");
    EXPECT_EQ(
        index->openDocument(made[1].id)->loadDocument().blocks.first().content.textValue(), "Tide");

    const QFileInfo aside(path + ".damaged");
    // exists() follows links and is false for a looping one, so the link itself is accepted as
    // well.
    EXPECT_TRUE(aside.exists() || aside.isSymLink());
    if (!damagedBytes.isEmpty()) {
        EXPECT_EQ(readAll(aside.filePath()), damagedBytes);
    }

    index->createDocument("Made after");
    index.reset();
    // Without this the earlier message about the damage would still be in the log and fail the
    // next check.
    log.clear();
    index = std::make_unique<WorkspaceIndex>(base());
    EXPECT_FALSE(log.contains("cannot be used")) << "the rebuilt index is sound";
    // The three recovered notes and the new one: what is written after a rebuild must survive
    // opening again.
    EXPECT_EQ(index->listDocuments().size(), 4);
}
