#include "NotesTestSupport.h"

#include "app/notes/storage/NoteStore.h"
#include "app/notes/storage/NotesText.h"
#include "app/notes/storage/OperationError.h"
#include "platform/core/FakeClock.h"
#include "platform/core/Log.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace NotesTestSupport;

namespace {
// Set in the copy of a test that runs in a user and mount namespace of its own.
constexpr const char *ownNamespaceVariable = "TAVRIN_TEST_OWN_NAMESPACE";

class NoteStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const QString &name = QStringLiteral("note.notes")) const
    {
        return dir.filePath(name);
    }

    std::shared_ptr<NoteStore> newStore(const QString &name = QStringLiteral("note.notes"))
    {
        return NoteStore::createNew(path(name));
    }

    static void insertOperation(NoteStore &store, const QString &id, const QString &type,
        const QString &json = QStringLiteral("{}"))
    {
        store.database().run(
            "INSERT INTO operations (id, op_type, block_id, data_json, timestamp) VALUES "
            "(?, ?, ?, ?, ?)",
            {id, type, NotesText::formatUUID(QUuid::createUuid()), json,
                QStringLiteral("2024-05-01T12:00:00Z")});
    }
};

SQLiteError openError(const QString &path)
{
    try {
        NoteStore::openExisting(path)->loadDocument();
    } catch (const SQLiteError &error) {
        return error;
    }
    ADD_FAILURE() << "opened " << path.toStdString();
    return SQLiteError(SQLiteError::Kind::queryFailed, {});
}
} // namespace

TEST_F(NoteStoreTest, NewFileHasExactlyTheNoteSchema)
{
    auto store = newStore();
    const auto rows = store->database().query(
        "SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    QStringList created;
    for (const SQLRow &row : rows) {
        created.append(row.value("sql").toString());
    }
    QStringList expected;
    for (QString statement : NoteStore::schemaStatements()) {
        expected.append(statement.replace(" IF NOT EXISTS", ""));
    }
    EXPECT_EQ(created, expected);
    const DocumentState loaded = store->loadDocument();
    EXPECT_EQ(loaded.title, "Untitled");
    EXPECT_TRUE(loaded.blocks.isEmpty());
    EXPECT_THROW(NoteStore::createNew(path()), SQLiteError);
}

TEST_F(NoteStoreTest, VersionsAndTheOperationLog)
{
    FakeClockScope clock;
    auto store = newStore();
    insertOperation(*store, NotesText::formatUUID(QUuid::createUuid()), "delete");
    EXPECT_EQ(store->loadDocument().title, "Untitled");

    store->saveWorkingState("first", {textBlock("one")});
    EXPECT_EQ(store->maxVersion(), 1);
    EXPECT_EQ(store->database().queryScalarInteger("SELECT COUNT(*) FROM operations"), 0);
    EXPECT_EQ(store->database().queryScalarText(
                  "SELECT value FROM meta WHERE key = ?", {"last_activity"}),
        "2025-01-01T12:00:00Z");

    store->createCheckpoint("v2", {});
    store->createCheckpoint("v3", {});
    clock.clock.advance(90'000);
    store->createCheckpoint("v4", {textBlock("four")});
    store->saveWorkingState("v4 edited", {textBlock("four!")});
    EXPECT_EQ(store->maxVersion(), 4);
    const auto titles = store->database().query("SELECT title FROM snapshots ORDER BY version");
    ASSERT_EQ(titles.size(), 4);
    EXPECT_EQ(titles[0].value("title"), "first");
    EXPECT_EQ(titles[2].value("title"), "v3");
    const Snapshot latest = *store->latestSnapshot();
    EXPECT_EQ(latest.title, "v4 edited");
    EXPECT_EQ(NotesText::formatDate(latest.createdAt), "2025-01-01T12:01:30Z");
    EXPECT_EQ(store->loadDocument().blocks.first().content.textValue(), "four!");
}

TEST_F(NoteStoreTest, LoadReplaysReadableOperationsAndSkipsOthers)
{
    auto store = newStore();
    const Block a = textBlock("a");
    store->saveWorkingState("t", {a, textBlock("b")});
    insertOperation(*store, "not-a-uuid", "delete");
    insertOperation(*store, NotesText::formatUUID(QUuid::createUuid()), "rename");
    store->database().run(
        "INSERT INTO operations (id, op_type, block_id, data_json, timestamp) VALUES "
        "(?, 'delete', ?, '{}', 'yesterday')",
        {QUuid::createUuid(), a.id});
    const DocumentState loaded = store->loadDocument();
    ASSERT_EQ(loaded.blocks.size(), 1);
    EXPECT_EQ(loaded.blocks[0].content.textValue(), "b");

    insertOperation(*store, NotesText::formatUUID(QUuid::createUuid()), "update", "{}");
    EXPECT_THROW(store->loadDocument(), OperationError);
}

TEST_F(NoteStoreTest, CheckpointAdviceAfterTwoHoursWithALog)
{
    FakeClockScope clock;
    auto store = newStore();
    EXPECT_FALSE(store->shouldCreateCheckpoint());
    store->saveWorkingState("t", {});
    insertOperation(*store, NotesText::formatUUID(QUuid::createUuid()), "delete");
    clock.clock.advance(7200'000);
    EXPECT_FALSE(store->shouldCreateCheckpoint());
    clock.clock.advance(1000);
    EXPECT_TRUE(store->shouldCreateCheckpoint());
    store->database().execute("DELETE FROM operations");
    EXPECT_FALSE(store->shouldCreateCheckpoint());
    store->setMeta("last_activity", QStringLiteral("2024-05-01T12:00:00.000Z"));
    insertOperation(*store, NotesText::formatUUID(QUuid::createUuid()), "delete");
    EXPECT_FALSE(store->shouldCreateCheckpoint());

    // A locked file answers false, and says why.
    store->setMeta("last_activity", QStringLiteral("2024-05-01T12:00:00Z"));
    SQLiteDatabase other(path());
    other.execute("BEGIN EXCLUSIVE");
    Log::Capture log;
    EXPECT_FALSE(store->shouldCreateCheckpoint());
    EXPECT_TRUE(log.contains("NoteStore.shouldCreateCheckpoint: Query failed: "));
    other.execute("ROLLBACK");
    EXPECT_TRUE(store->shouldCreateCheckpoint());
}

TEST_F(NoteStoreTest, BlobsKeepTheirBytes)
{
    auto store = newStore();
    const QUuid id = QUuid::createUuid();
    QByteArray bytes(300'000, '\0');
    for (char &c : bytes) {
        c = char(QRandomGenerator::global()->bounded(256));
    }
    store->saveBlob(id, bytes, "image/png", "shot.png");
    EXPECT_EQ(store->loadBlob(id), (Blob {id, bytes, "image/png", "shot.png"}));
    store->saveBlob(id, QByteArray(), "text/plain", "empty.txt");
    const auto empty = store->loadBlob(id);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->data.isEmpty());
    EXPECT_EQ(empty->filename, "empty.txt");
    store->deleteBlob(id);
    store->deleteBlob(id);
    EXPECT_EQ(store->loadBlob(id), std::nullopt);
}

TEST_F(NoteStoreTest, ABlobHeaderGivesTheByteCountAndFirstBytesOfWhatLoadBlobReads)
{
    auto store = newStore();
    QByteArray bytes(300'000, '\0');
    for (char &c : bytes) {
        c = char(QRandomGenerator::global()->bounded(256));
    }
    const QUuid large = QUuid::createUuid();
    const QUuid empty = QUuid::createUuid();
    const QUuid textData = QUuid::createUuid();
    const QUuid bytesName = QUuid::createUuid();
    store->saveBlob(large, bytes, "image/png", "shot.png");
    store->saveBlob(empty, QByteArray(), "text/plain", "empty.txt");
    store->database().run(
        "INSERT INTO blobs (id, data, mime_type, filename) VALUES (?, 'text', 'a/b', 'a')",
        {textData});
    store->database().run(
        "INSERT INTO blobs (id, data, mime_type, filename) VALUES (?, X'01', 'a/b', X'61')",
        {bytesName});
    const struct
    {
        const char *name;
        QUuid id;
        qint64 prefixLength;
        std::optional<BlobHeader> expected;
    } cases[] = {
        {"the first bytes of many", large, 1000,
            BlobHeader {large, bytes.size(), bytes.left(1000)}},
        {"a prefix longer than the bytes", large, 1'000'000,
            BlobHeader {large, bytes.size(), bytes}},
        {"no bytes", empty, 1000, BlobHeader {empty, 0, {}}},
        {"text where bytes belong", textData, 1000, std::nullopt},
        {"a name that is bytes", bytesName, 1000, std::nullopt},
        {"no such blob", QUuid::createUuid(), 1000, std::nullopt},
    };
    for (const auto &row : cases) {
        EXPECT_EQ(store->loadBlobHeader(row.id, row.prefixLength), row.expected) << row.name;
        EXPECT_EQ(store->loadBlob(row.id).has_value(), row.expected.has_value()) << row.name;
    }
}

TEST_F(NoteStoreTest, StrangeTitlesAndBlocksRoundTrip)
{
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {
        {"quotes", QStringLiteral("'; DROP TABLE snapshots; -- \"quoted\" `x`")},
        {"nul", nul},
        {"emoji", QStringLiteral("👩‍👩‍👧‍👦 notes 🎉 \U0001F600")},
        {"one megabyte", QString(1 << 20, QLatin1Char('m'))},
        {"json-looking", QStringLiteral("{\"type\":\"video\"}]")},
        {"empty", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name) + ".notes";
        {
            auto store = newStore(name);
            store->createCheckpoint(c.text, {textBlock(c.text), textBlock(c.text + c.text)});
        }
        auto store = NoteStore::openExisting(path(name));
        const DocumentState loaded = store->loadDocument();
        EXPECT_EQ(loaded.title, c.text);
        ASSERT_EQ(loaded.blocks.size(), 2);
        EXPECT_EQ(loaded.blocks[0].content.textValue(), c.text);
        EXPECT_EQ(loaded.blocks[1].content.textValue(), c.text + c.text);
    }
}

TEST_F(NoteStoreTest, MissingEmptyOrDamagedFilesFailAndStayAsTheyWere)
{
    EXPECT_EQ(openError(path("missing.notes")).description(),
        "Failed to open database: Document not found");
    EXPECT_FALSE(QFileInfo::exists(path("missing.notes")));

    QFile empty(path("empty.notes"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_EQ(openError(path("empty.notes")).kind(), SQLiteError::Kind::openFailed);
    EXPECT_EQ(QFileInfo(path("empty.notes")).size(), 0);

    QFile random(path("random.notes"));
    ASSERT_TRUE(random.open(QIODevice::WriteOnly));
    QByteArray noise(8192, '\0');
    for (char &c : noise) {
        c = char(QRandomGenerator::global()->bounded(256));
    }
    random.write(noise);
    random.close();

    // A real note cut short: the header is intact, the table pages are gone.
    {
        auto store = newStore("truncated.notes");
        store->saveWorkingState("keep", {textBlock(QString(20000, QLatin1Char('t')))});
        store->saveBlob(QUuid::createUuid(), QByteArray(50000, 'b'), "a/b", "b");
    }
    QFile truncated(path("truncated.notes"));
    ASSERT_TRUE(truncated.resize(4096));

    // Random bytes behind a valid header.
    {
        auto store = newStore("scrambled.notes");
        store->saveWorkingState("keep", {textBlock("x")});
    }
    QFile scrambled(path("scrambled.notes"));
    ASSERT_TRUE(scrambled.open(QIODevice::ReadWrite));
    scrambled.seek(100);
    scrambled.write(noise);
    scrambled.close();

    for (const char *name : {"random.notes", "truncated.notes", "scrambled.notes"}) {
        SCOPED_TRACE(name);
        const QByteArray before = fileHash(path(name));
        const SQLiteError error = openError(path(name));
        EXPECT_TRUE(error.kind() == SQLiteError::Kind::openFailed
            || error.kind() == SQLiteError::Kind::queryFailed)
            << error.description().toStdString();
        EXPECT_FALSE(error.message().isEmpty());
        EXPECT_EQ(fileHash(path(name)), before);
        EXPECT_FALSE(QFileInfo::exists(path(name) + "-journal"));
    }
}

// A write that the disk refuses fails the save and keeps the committed version.
TEST_F(NoteStoreTest, FullDiskFailsTheSaveAndKeepsTheLastVersion)
{
    const QList<Block> committed {textBlock("committed"), textBlock(QString(3000, 'c'))};
    const QList<Block> huge {textBlock(QString(2'000'000, 'h'))};
    const auto check = [&](const QString &file) {
        EXPECT_EQ(integrityCheck(file), "ok");
        auto reopened = NoteStore::openExisting(file);
        const DocumentState state = reopened->loadDocument();
        EXPECT_EQ(state.title, "kept");
        EXPECT_EQ(state.blocks, committed);
    };

    {
        SCOPED_TRACE("file size limit");
        auto store = newStore("limited.notes");
        store->createCheckpoint("kept", committed);
        struct sigaction ignore = {}, previous = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &previous);
        rlimit saved {};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limited = saved;
        limited.rlim_cur = rlim_t(QFileInfo(path("limited.notes")).size() + 64 * 1024);
        setrlimit(RLIMIT_FSIZE, &limited);
        EXPECT_THROW(store->saveWorkingState("lost", huge), SQLiteError);
        EXPECT_THROW(store->createCheckpoint("lost", huge), SQLiteError);
        EXPECT_THROW(
            store->saveBlob(QUuid::createUuid(), QByteArray(500'000, 'x'), "a", "b"), SQLiteError);
        setrlimit(RLIMIT_FSIZE, &saved);
        sigaction(SIGXFSZ, &previous, nullptr);
        EXPECT_FALSE(store->database().inTransaction());
        EXPECT_EQ(store->loadDocument().title, "kept");
        store.reset();
        check(path("limited.notes"));
    }
}

// A disk that fills up, then one remounted read-only: both keep the committed version.
TEST_F(NoteStoreTest, FullOrReadOnlyTmpfsKeepsTheLastVersion)
{
    const QList<Block> committed {textBlock("committed"), textBlock(QString(3000, 'c'))};
    const QList<Block> huge {textBlock(QString(2'000'000, 'h'))};
    const auto check = [&](const QString &file) {
        EXPECT_EQ(integrityCheck(file), "ok");
        auto reopened = NoteStore::openExisting(file);
        const DocumentState state = reopened->loadDocument();
        EXPECT_EQ(state.title, "kept");
        EXPECT_EQ(state.blocks, committed);
    };
    SmallTmpfs disk(1024 * 1024);
    if (!disk.isMounted()) {
        // Mounting is refused here: the same test again as root of a user and mount namespace
        // of its own, where a tmpfs may be mounted.
        ASSERT_FALSE(qEnvironmentVariableIsSet(ownNamespaceVariable))
            << "no tmpfs can be mounted even in a namespace of its own";
        QProcess inner;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(ownNamespaceVariable), QStringLiteral("1"));
        inner.setProcessEnvironment(environment);
        inner.setProcessChannelMode(QProcess::MergedChannels);
        const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
        inner.start(QStringLiteral("unshare"),
            {QStringLiteral("-rm"), QCoreApplication::applicationFilePath(),
                QStringLiteral("--gtest_filter=%1.%2")
                    .arg(QString::fromLatin1(test->test_suite_name()),
                        QString::fromLatin1(test->name()))});
        ASSERT_TRUE(inner.waitForStarted()) << "unshare (util-linux) is needed";
        ASSERT_TRUE(inner.waitForFinished(240000));
        const QByteArray output = inner.readAll();
        EXPECT_EQ(inner.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(inner.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        return;
    }
    {
        SCOPED_TRACE("full tmpfs");
        const QString file = disk.path() + "/full.notes";
        auto store = NoteStore::createNew(file);
        store->createCheckpoint("kept", committed);
        EXPECT_THROW(store->saveWorkingState("lost", huge), SQLiteError);
        EXPECT_EQ(store->loadDocument().title, "kept");
        store.reset();
        check(file);
    }
    {
        SCOPED_TRACE("read-only disk");
        const QString file = disk.path() + "/full.notes";
        ASSERT_TRUE(disk.remountReadOnly());
        auto store = NoteStore::openExisting(file);
        EXPECT_EQ(store->loadDocument().title, "kept");
        EXPECT_THROW(store->saveWorkingState("lost", {textBlock("small")}), SQLiteError);
        EXPECT_THROW(store->createCheckpoint("lost", {}), SQLiteError);
        store.reset();
        auto reopened = NoteStore::openExisting(file);
        EXPECT_EQ(reopened->loadDocument().blocks, committed);
    }
}
