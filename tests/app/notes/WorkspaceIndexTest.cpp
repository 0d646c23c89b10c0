#include "NotesTestSupport.h"

#include "app/notes/storage/NotesText.h"
#include "app/notes/storage/WorkspaceIndex.h"
#include "platform/core/FakeClock.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/Paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace NotesTestSupport;

namespace {
class WorkspaceIndexTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString base() const { return dir.filePath(QStringLiteral("Zundra/Notes")); }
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
    SQLiteDatabase db(index->databasePath());
    const auto rows = db.query(
        "SELECT name, sql FROM sqlite_master WHERE name IN ('documents', "
        "'idx_documents_updated', 'idx_documents_pinned', 'documents_fts') ORDER BY rowid");
    QStringList created;
    for (const SQLRow &row : rows) {
        created.append(row.value("sql").toString());
    }
    QStringList expected;
    for (QString statement : WorkspaceIndex::schemaStatements()) {
        expected.append(statement.replace(" IF NOT EXISTS", ""));
    }
    EXPECT_EQ(created, expected);

    // Opening again keeps rows.
    index->createDocument("kept");
    index.reset();
    index = std::make_unique<WorkspaceIndex>(base());
    EXPECT_EQ(titles(index->listDocuments()), QStringList {"kept"});
}

TEST_F(WorkspaceIndexTest, SharedInstanceLivesUnderTheDataFolder)
{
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
    EXPECT_EQ(index->listDocuments(), QList<DocumentMeta> {meta});
    auto store = index->openDocument(meta.id);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->maxVersion(), 1);
    EXPECT_EQ(store->loadDocument().title, "Secret plans");
    EXPECT_TRUE(store->loadDocument().blocks.isEmpty());
    // Titles are the user's writing: only their length is logged.
    EXPECT_FALSE(log.contains("Secret"));
    EXPECT_TRUE(log.contains("📕 WorkspaceIndex.createDocument: Starting, title length=12"));
    EXPECT_EQ(index->openDocument(QUuid::createUuid()), nullptr);
}

TEST_F(WorkspaceIndexTest, ListOrdersPinnedThenNewestCreated)
{
    FakeClockScope clock;
    const DocumentMeta a = index->createDocument("a");
    clock.clock.advance(2000);
    const DocumentMeta b = index->createDocument("b");
    clock.clock.advance(2000);
    const DocumentMeta c = index->createDocument("c");
    EXPECT_EQ(titles(index->listDocuments()), (QStringList {"c", "b", "a"}));
    index->updateDocument(a.id, std::nullopt, true);
    clock.clock.advance(2000);
    index->touchDocument(b.id);
    index->updateDocument(c.id, "c renamed", std::nullopt);
    EXPECT_EQ(titles(index->listDocuments()), (QStringList {"a", "c renamed", "b"}));
    const DocumentMeta touched = index->listDocuments()[2];
    EXPECT_EQ(touched.updatedAt, clock.clock.now());
    EXPECT_EQ(touched.createdAt, b.createdAt);

    SQLiteDatabase db(index->databasePath());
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
        clock.clock.advance(1000);
    }
    index->createDocument(QStringLiteral("Cafe") + QChar(0x301) + QStringLiteral(" noir"));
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
    EXPECT_TRUE(search(idText.left(1)).isEmpty());
    EXPECT_TRUE(search(idText.left(8)).isEmpty());
    EXPECT_EQ(search("z"), QStringList {"zzz"});
}

TEST_F(WorkspaceIndexTest, BlankAndEmptyQueries)
{
    index->createDocument("one");
    index->createDocument("two");
    EXPECT_EQ(search("").size(), 2);
    for (const QString &blank : {QString(" "), QString("\t\n "), QString(QChar(0x3000))}) {
        EXPECT_TRUE(search(blank).isEmpty());
    }
    EXPECT_EQ(WorkspaceIndex::matchExpression(" to-do  c\"x "), "title : (\"to-do\" \"c\"\"x\"*)");
    EXPECT_TRUE(WorkspaceIndex::matchExpression("  ").isEmpty());
    const QString withNul = QStringLiteral("o") + QChar(0) + QStringLiteral("n");
    EXPECT_NO_THROW(search(withNul));
    index->createDocument(withNul);
    EXPECT_EQ(search(withNul), QStringList {withNul});
}

TEST_F(WorkspaceIndexTest, UpdatesKeepTheFullTextTableInStep)
{
    index->createDocument("first");
    const DocumentMeta note = index->createDocument("alpha");
    SQLiteDatabase db(index->databasePath());
    const auto ftsTitle = [&] {
        return db.queryScalarText(
            "SELECT title FROM documents_fts WHERE doc_id = ?", {NotesText::formatUUID(note.id)});
    };
    // A marker that only a rewrite of the full-text row replaces.
    db.run("UPDATE documents_fts SET title = 'marker' WHERE doc_id = ?",
        {NotesText::formatUUID(note.id)});
    index->updateDocument(note.id, std::nullopt, true);
    EXPECT_EQ(ftsTitle(), "marker");
    index->updateDocument(note.id, "beta", std::nullopt);
    EXPECT_EQ(ftsTitle(), "beta");
    EXPECT_TRUE(search("alpha").isEmpty());
    EXPECT_EQ(search("bet"), QStringList {"beta"});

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
    SQLiteDatabase db(index->databasePath());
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
    EXPECT_FALSE(QFileInfo::exists(note.filePath));

    // A row pointing outside the documents folder neither opens nor deletes that file.
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath("precious.txt");
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("precious");
    file.close();
    {
        SQLiteDatabase db(index->databasePath());
        db.run("UPDATE documents SET file_path = ? WHERE id = ?", {outside, note.id});
    }
    EXPECT_THROW(index->openDocument(note.id), SQLiteError);
    index->deleteDocument(note.id);
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(index->listDocuments().isEmpty());
}

TEST_F(WorkspaceIndexTest, AsyncResultsArriveOnTheMainThread)
{
    bool done = false;
    bool onMain = false;
    QObject context;
    index->createDocumentAsync("async note").then(&context, [&](DocumentMeta) {
        index->searchDocumentsAsync("async").then(&context, [&](QList<DocumentMeta> found) {
            onMain = MainThread::isCurrent() && found.size() == 1;
            done = true;
        });
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_TRUE(onMain);

    bool failed = false;
    QFile::remove(index->listDocuments().first().filePath);
    index->openDocumentAsync(index->listDocuments().first().id)
        .then(&context, [](std::shared_ptr<NoteStore>) {})
        .onFailed(&context, [&](const SQLiteError &error) {
            failed = MainThread::isCurrent() && error.message() == "Document not found";
        });
    EXPECT_TRUE(QTest::qWaitFor([&] { return failed; }, 5000));
}
