#include "NotesTestSupport.h"

#include "app/notes/model/NoteEditorViewModel.h"
#include "app/notes/model/NotesViewModel.h"
#include "app/notes/storage/WorkspaceIndex.h"
#include "platform/core/FakeClock.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <utility>

#include <gtest/gtest.h>

using namespace NotesTestSupport;

namespace {

// Lets the worker's completions reach the model.
void settle(NoteEditorViewModel &model)
{
    model.waitForWrites();
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

class NoteFileTest : public ::testing::Test
{
protected:
    FakeClockScope time;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("note.notes"));

    std::shared_ptr<NoteStore> store(
        const QString &title = QStringLiteral("Untitled"), const QList<Block> &blocks = {})
    {
        if (!QFile::exists(path)) {
            auto made = NoteStore::createNew(path);
            made->saveWorkingState(title, blocks);
        }
        return NoteStore::openExisting(path);
    }

    DocumentState stored() { return NoteStore::openExisting(path)->loadDocument(); }

    void advance(NoteEditorViewModel &model, qint64 ms)
    {
        time.clock.advance(ms);
        settle(model);
    }

    // Makes the next writes of the note fail, and fixes it again.
    void breakSnapshots() { NoteStore::openExisting(path)->database().run("DROP TABLE snapshots"); }
    void breakBlobs() { NoteStore::openExisting(path)->database().run("DROP TABLE blobs"); }
    void repair() { NoteStore::openExisting(path); }
};

TEST_F(NoteFileTest, AnOpenedNoteIsWrittenOnceAfterTheDebounceAndTick)
{
    NoteEditorViewModel model(QUuid::createUuid(),
        store(QStringLiteral("Untitled"),
            {textBlock(QStringLiteral("A")), textBlock(QStringLiteral("B"))}));
    EXPECT_FALSE(model.isDirty());
    EXPECT_EQ(model.richDocument().text.text, QStringLiteral("A\n\nB"));
    advance(model, 499);
    EXPECT_FALSE(model.isDirty());
    advance(model, 1);
    EXPECT_TRUE(model.isDirty());
    advance(model, 500);
    EXPECT_FALSE(model.isDirty());
    const DocumentState state = stored();
    ASSERT_EQ(state.blocks.size(), 1);
    EXPECT_EQ(state.blocks.first().content.textValue(), QStringLiteral("A\n\nB"));
}

TEST_F(NoteFileTest, DirtyRules)
{
    NoteEditorViewModel model(QUuid::createUuid(), store(QStringLiteral("Plan")));
    EXPECT_TRUE(model.isDirty()) << "a loaded title other than Untitled";
    advance(model, 1000);
    advance(model, 1000);
    ASSERT_FALSE(model.isDirty());

    model.setTitle(QStringLiteral("Plan"));
    EXPECT_FALSE(model.isDirty()) << "the same title";
    model.setTitle(QStringLiteral("Plan 2"));
    EXPECT_TRUE(model.isDirty()) << "a new title at once";
    advance(model, 1000);
    ASSERT_FALSE(model.isDirty());

    // Three changes 0.2 s apart: dirty once, 0.5 s after the last.
    for (int i = 0; i < 3; ++i) {
        model.markDirty();
        time.clock.advance(200);
        EXPECT_FALSE(model.isDirty());
    }
    time.clock.advance(299);
    EXPECT_FALSE(model.isDirty());
    time.clock.advance(1);
    EXPECT_TRUE(model.isDirty());
    EXPECT_EQ(stored().title, QStringLiteral("Plan 2"));
}

TEST_F(NoteFileTest, SyncedTextIsWrittenAndAChangeDuringTheWriteKeepsTheNoteDirty)
{
    NoteEditorViewModel model(QUuid::createUuid(), store());
    QString typed = QStringLiteral("typed");
    model.setSyncContentFunction([&] {
        if (typed.isEmpty())
            return;
        RichTextDocument next = model.richDocument();
        next.text.text = typed;
        typed.clear();
        model.setRichDocument(next);
    });
    model.markDirty();
    time.clock.advance(1000);
    // The title changes while the write is on the worker.
    model.setTitle(QStringLiteral("Renamed"));
    settle(model);
    EXPECT_TRUE(model.isDirty());
    EXPECT_EQ(stored().blocks.first().content.textValue(), QStringLiteral("typed"));
    advance(model, 1000);
    EXPECT_EQ(stored().title, QStringLiteral("Renamed"));
}

// A key every 40 ms (25 a second) for ten seconds, as the editor reports it: a change mark per
// key, the text reaching the document only through the sync hook. At every whole second the
// note file must hold all but the last second's keys.
TEST_F(NoteFileTest, SteadyTypingIsWrittenEverySecond)
{
    NoteEditorViewModel model(QUuid::createUuid(), store());
    QString screen;
    bool unsynced = false;
    model.setSyncContentFunction([&] {
        if (!unsynced)
            return;
        unsynced = false;
        RichTextDocument next = model.richDocument();
        next.text.text = screen;
        model.setRichDocument(next);
    });
    int writes = 0;
    qsizetype lastStored = 0;
    for (int key = 1; key <= 250; ++key) {
        time.clock.advance(40);
        screen += QChar(u'a' + key % 26);
        unsynced = true;
        model.markDirty();
        settle(model);
        if (key % 25 != 0)
            continue;
        const QList<Block> blocks = stored().blocks;
        const qsizetype length = blocks.isEmpty() ? 0 : blocks.first().content.textValue().size();
        if (length > lastStored)
            ++writes;
        lastStored = length;
        EXPECT_GE(length, key - 25) << "after " << key << " keys, " << length << " stored";
        EXPECT_EQ(QStringView(screen).left(length),
            blocks.isEmpty() ? QString() : blocks.first().content.textValue());
    }
    EXPECT_GE(writes, 9) << "one write of new text per second";
}

// A write slower than the tick (a loaded disk): the tick that finds it in flight writes
// nothing, so its completion writes what was typed meanwhile at once, not a tick later.
TEST_F(NoteFileTest, AWriteSlowerThanTheTickIsFollowedAtOnceByTheNext)
{
    NoteEditorViewModel model(QUuid::createUuid(), store());
    QString screen = QStringLiteral("first");
    bool unsynced = true;
    model.setSyncContentFunction([&] {
        if (!std::exchange(unsynced, false))
            return;
        RichTextDocument next = model.richDocument();
        next.text.text = screen;
        model.setRichDocument(next);
    });
    model.markDirty();
    // The first write starts; its completion is not handled before the next tick.
    time.clock.advance(1000);
    screen = QStringLiteral("first second");
    unsynced = true;
    model.markDirty();
    time.clock.advance(1000);
    settle(model);
    settle(model);
    const QList<Block> blocks = stored().blocks;
    ASSERT_FALSE(blocks.isEmpty());
    EXPECT_EQ(blocks.first().content.textValue(), QStringLiteral("first second"));
    EXPECT_FALSE(model.isDirty());
}

TEST_F(NoteFileTest, AFailedWriteIsRetriedEverySecondUntilItSucceeds)
{
    NoteEditorViewModel model(QUuid::createUuid(), store());
    model.setTitle(QStringLiteral("Kept"));
    breakSnapshots();
    advance(model, 1000);
    ASSERT_TRUE(model.errorMessage().has_value());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Failed to save: ")));
    EXPECT_TRUE(model.isDirty());
    advance(model, 1000);
    EXPECT_TRUE(model.errorMessage().has_value());
    repair();
    advance(model, 1000);
    EXPECT_FALSE(model.errorMessage().has_value());
    EXPECT_FALSE(model.isDirty());
    EXPECT_EQ(stored().title, QStringLiteral("Kept"));
}

TEST_F(NoteFileTest, ForceSaveWaitsForItsWriteAndNothingAfterInvalidate)
{
    NoteEditorViewModel model(QUuid::createUuid(), store());
    model.setTitle(QStringLiteral("Now"));
    EXPECT_TRUE(model.forceSave());
    EXPECT_EQ(stored().title, QStringLiteral("Now"));
    model.invalidate();
    model.setTitle(QStringLiteral("Later"));
    EXPECT_FALSE(model.forceSave());
    advance(model, 5000);
    EXPECT_EQ(stored().title, QStringLiteral("Now"));
}

TEST_F(NoteFileTest, AFailedLoadLeavesTheFileByteForByte)
{
    store(QStringLiteral("Precious"), {textBlock(QStringLiteral("keep me"))});
    NoteStore::openExisting(path)->database().run(
        "UPDATE snapshots SET blocks_json = '[{\"broken\": 1}]'");
    const QByteArray before = fileHash(path);
    {
        NoteEditorViewModel model(QUuid::createUuid(), NoteStore::openExisting(path));
        EXPECT_TRUE(model.isReadOnly());
        ASSERT_TRUE(model.errorMessage().has_value());
        EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Failed to load document: ")));
        EXPECT_EQ(model.title(), QStringLiteral("Untitled"));
        EXPECT_TRUE(model.richDocument().text.isEmpty());
        model.setTitle(QStringLiteral("Overwrite"));
        model.forceSave();
        model.createCheckpoint();
        model.addAttachment(
            AttachmentInfo::make("x", QStringLiteral("x.txt"), QStringLiteral("text/plain")));
        advance(model, 3000);
    }
    EXPECT_EQ(fileHash(path), before);
}

TEST_F(NoteFileTest, AnUnreadableBlobKeepsItsBlockThroughASave)
{
    const struct
    {
        const char *name;
        // Breaks the row before the open, or after it, before its bytes are read.
        bool beforeTheOpen;
    } cases[] = {{"found unreadable by the open", true},
        {"found unreadable when its bytes are read", false}};
    for (const auto &row : cases) {
        QFile::remove(path);
        const QUuid blob = QUuid::createUuid();
        store(QStringLiteral("Untitled"),
            {textBlock(QStringLiteral("A")), attachmentBlock(BlockType::image, blob)});
        NoteStore::openExisting(path)->saveBlob(
            blob, largePng(300, 300), QStringLiteral("image/png"), QStringLiteral("a.png"));
        // A row the store cannot read as a blob: its bytes are text.
        const auto breakRow = [&] {
            NoteStore::openExisting(path)->database().run(
                "UPDATE blobs SET data = 'not a blob' WHERE id = ?", {blob});
        };
        if (row.beforeTheOpen)
            breakRow();
        NoteEditorViewModel model(QUuid::createUuid(), NoteStore::openExisting(path));
        ASSERT_EQ(model.richDocument().attachments.count(blob), 1u) << row.name;
        EXPECT_EQ(model.richDocument().attachments.at(blob).unreadable, row.beforeTheOpen)
            << row.name;
        if (!row.beforeTheOpen) {
            ASSERT_TRUE(model.richDocument().attachments.at(blob).pending) << row.name;
            breakRow();
            model.loadAttachmentBytesAndWait({blob});
        }
        EXPECT_TRUE(model.richDocument().attachments.at(blob).unreadable) << row.name;
        EXPECT_FALSE(model.richDocument().attachments.at(blob).pending) << row.name;
        EXPECT_TRUE(model.forceSave()) << row.name;
        const DocumentState state = stored();
        ASSERT_EQ(state.blocks.size(), 2) << row.name;
        EXPECT_EQ(state.blocks.at(1).content.blobId(), blob) << row.name;
    }
}

TEST_F(NoteFileTest, AnImageOpensWithoutItsBytesWhichAreReadWhenAskedAndWriteNothing)
{
    const QUuid large = QUuid::createUuid();
    const QUuid small = QUuid::createUuid();
    const QUuid pdf = QUuid::createUuid();
    const QByteArray largeBytes = largePng(300, 200);
    const QByteArray smallBytes = largePng(8, 8);
    const QByteArray pdfBytes = "%PDF-1.4" + QByteArray(200'000, 'x');
    store(QStringLiteral("Untitled"),
        {textBlock(QStringLiteral("A")), attachmentBlock(BlockType::image, large),
            attachmentBlock(BlockType::image, small), attachmentBlock(BlockType::file, pdf)});
    {
        auto blobs = NoteStore::openExisting(path);
        blobs->saveBlob(
            large, largeBytes, QStringLiteral("image/png"), QStringLiteral("large.png"));
        blobs->saveBlob(
            small, smallBytes, QStringLiteral("image/png"), QStringLiteral("small.png"));
        blobs->saveBlob(
            pdf, pdfBytes, QStringLiteral("application/pdf"), QStringLiteral("plan.pdf"));
    }
    NoteEditorViewModel model(QUuid::createUuid(), NoteStore::openExisting(path));
    const auto record = [&](const QUuid &id) { return model.richDocument().attachments.at(id); };
    ASSERT_TRUE(record(large).pending.has_value());
    EXPECT_EQ(
        *record(large).pending, (AttachmentInfo::Pending {largeBytes.size(), QSize(300, 200)}));
    EXPECT_TRUE(record(large).data.isEmpty());
    EXPECT_EQ(record(large).byteCount(), largeBytes.size());
    // Read whole at once: a small image, and a file, whose card shows its name.
    EXPECT_FALSE(record(small).pending.has_value());
    EXPECT_EQ(record(small).data, smallBytes);
    EXPECT_FALSE(record(pdf).pending.has_value());
    EXPECT_EQ(record(pdf).filename, QStringLiteral("plan.pdf"));
    EXPECT_EQ(record(pdf).type, AttachmentType::pdf);

    advance(model, 500);
    advance(model, 500);
    ASSERT_FALSE(model.isDirty()) << "the open's one write is done";
    const QByteArray written = fileHash(path);
    QList<QUuid> loaded;
    QObject::connect(&model, &NoteEditorViewModel::attachmentBytesLoaded,
        [&](const QUuid &id) { loaded.append(id); });
    model.loadAttachmentBytes({small, large, pdf}, NoteEditorViewModel::BytesWanted::ahead);
    for (int i = 0; i < 50 && loaded.isEmpty(); ++i)
        settle(model);
    EXPECT_EQ(loaded, QList<QUuid> {large}) << "only what was still in the file";
    EXPECT_EQ(record(large).data, largeBytes);
    EXPECT_EQ(record(large).filename, QStringLiteral("large.png"));
    EXPECT_EQ(record(large).mimeType, QStringLiteral("image/png"));
    EXPECT_FALSE(record(large).pending.has_value());
    EXPECT_FALSE(model.isDirty());
    advance(model, 2000);
    EXPECT_EQ(fileHash(path), written) << "the same note: nothing to write";
}

TEST_F(NoteFileTest, BytesOnScreenAreReadBeforeThoseReadAhead)
{
    QList<QUuid> ids;
    QList<Block> blocks;
    for (int i = 0; i < 3; ++i) {
        ids.append(QUuid::createUuid());
        blocks.append(attachmentBlock(BlockType::image, ids.last()));
    }
    store(QStringLiteral("Untitled"), blocks);
    for (const QUuid &id : ids)
        NoteStore::openExisting(path)->saveBlob(
            id, largePng(300, 300), QStringLiteral("image/png"), QStringLiteral("a.png"));
    NoteEditorViewModel model(QUuid::createUuid(), NoteStore::openExisting(path));
    for (const QUuid &id : ids)
        ASSERT_TRUE(model.richDocument().attachments.at(id).pending);
    QList<QUuid> loaded;
    QObject::connect(&model, &NoteEditorViewModel::attachmentBytesLoaded,
        [&](const QUuid &id) { loaded.append(id); });
    model.loadAttachmentBytes(ids, NoteEditorViewModel::BytesWanted::ahead);
    model.loadAttachmentBytes({ids.at(2)}, NoteEditorViewModel::BytesWanted::onScreen);
    for (int i = 0; i < 100 && loaded.size() < 3; ++i)
        settle(model);
    // The first was already being read.
    EXPECT_EQ(loaded, (QList<QUuid> {ids.at(0), ids.at(2), ids.at(1)}));
}

TEST_F(NoteFileTest, AFailedBlobWriteIsRetriedBeforeTheNextSave)
{
    NoteEditorViewModel model(QUuid::createUuid(), store());
    breakBlobs();
    const AttachmentInfo info
        = AttachmentInfo::make("PNGDATA", QStringLiteral("image.png"), QStringLiteral("image/png"));
    model.addAttachment(info);
    settle(model);
    ASSERT_TRUE(model.errorMessage().has_value());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Failed to save attachment: ")));
    repair();
    EXPECT_TRUE(model.forceSave());
    EXPECT_FALSE(model.errorMessage().has_value());
    const std::optional<Blob> blob = NoteStore::openExisting(path)->loadBlob(info.id);
    ASSERT_TRUE(blob.has_value());
    EXPECT_EQ(blob->data, QByteArray("PNGDATA"));
}

TEST_F(NoteFileTest, SaveVersionWritesTheDocumentAsItIsAsANewVersion)
{
    NoteEditorViewModel model(QUuid::createUuid(), store());
    bool synced = false;
    model.setSyncContentFunction([&] { synced = true; });
    model.createCheckpoint();
    settle(model);
    EXPECT_FALSE(synced);
    EXPECT_EQ(NoteStore::openExisting(path)->maxVersion(), 2);
}

class NotesViewModelTest : public ::testing::Test
{
protected:
    FakeClockScope time;
    QTemporaryDir dir;
    WorkspaceIndex index {dir.path(), 0};
    NotesViewModel model {[this] { return &index; }};

    void settleEditor()
    {
        if (model.currentEditor())
            settle(*model.currentEditor());
    }
};

TEST_F(NotesViewModelTest, CreateSelectsAndASwitchSavesTheOpenNoteAndItsTitle)
{
    model.createDocument(QStringLiteral("Untitled"));
    ASSERT_NE(model.currentEditor(), nullptr);
    const QUuid first = model.currentEditor()->documentId();
    EXPECT_EQ(model.selectedDocumentId(), first);
    model.currentEditor()->setTitle(QStringLiteral("Plan"));

    model.createDocument(QStringLiteral("Untitled"));
    EXPECT_NE(model.currentEditor()->documentId(), first);
    ASSERT_EQ(model.documents().size(), 2);
    for (const DocumentMeta &meta : index.listDocuments()) {
        if (meta.id == first) {
            EXPECT_EQ(meta.title, QStringLiteral("Plan"));
        }
    }
    EXPECT_EQ(NoteStore::openExisting(index.filePathFor(first))->loadDocument().title,
        QStringLiteral("Plan"));
}

TEST_F(NotesViewModelTest, ReselectingTheOpenNoteOpensItAgain)
{
    model.createDocument(QStringLiteral("A"));
    NoteEditorViewModel *before = model.currentEditor();
    model.setSelectedDocumentId(model.selectedDocumentId());
    EXPECT_NE(model.currentEditor(), before);
    EXPECT_TRUE(before->isInvalidated());
}

TEST_F(NotesViewModelTest, PinningSplitsTheLists)
{
    model.createDocument(QStringLiteral("A"));
    const QUuid a = *model.selectedDocumentId();
    model.createDocument(QStringLiteral("B"));
    model.togglePin(a);
    ASSERT_EQ(model.pinnedDocuments().size(), 1);
    EXPECT_EQ(model.pinnedDocuments().first().id, a);
    ASSERT_EQ(model.recentDocuments().size(), 1);
    model.setErrorMessage(QStringLiteral("kept"));
    model.togglePin(QUuid::createUuid());
    EXPECT_EQ(model.errorMessage(), QStringLiteral("kept"));
}

TEST_F(NotesViewModelTest, DeletingTheOpenNoteClearsSelectionAndEditor)
{
    model.createDocument(QStringLiteral("Keep"));
    const QUuid keep = *model.selectedDocumentId();
    model.createDocument(QStringLiteral("Gone"));
    const QUuid gone = *model.selectedDocumentId();
    model.deleteDocument(gone);
    EXPECT_FALSE(model.selectedDocumentId().has_value());
    EXPECT_EQ(model.currentEditor(), nullptr);
    ASSERT_EQ(model.documents().size(), 1);
    EXPECT_EQ(model.documents().first().id, keep);
}

TEST_F(NotesViewModelTest, AFailedOpenClearsEditorAndSelection)
{
    model.createDocument(QStringLiteral("A"));
    model.setSelectedDocumentId(QUuid::createUuid());
    EXPECT_EQ(model.errorMessage(), QStringLiteral("Document not found"));
    EXPECT_EQ(model.currentEditor(), nullptr);
    EXPECT_FALSE(model.selectedDocumentId().has_value());
}

TEST_F(NotesViewModelTest, AnIndexRowThatCannotBeTouchedLeavesTheNoteOpenAndSaysSo)
{
    model.createDocument(QStringLiteral("A"));
    const QUuid id = *model.selectedDocumentId();
    // The open's own touch first: it is queued on the index's one thread.
    index.listDocuments();
    SQLiteDatabase(index.databasePath())
        .execute("CREATE TRIGGER refuse BEFORE UPDATE ON documents BEGIN SELECT RAISE(ABORT, "
                 "'refused'); END");
    model.setSelectedDocumentId(id);
    // Queued after the touch on the index's one thread: the touch is over once this returns.
    index.listDocuments();
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
    ASSERT_NE(model.currentEditor(), nullptr);
    EXPECT_EQ(model.selectedDocumentId(), id);
    ASSERT_TRUE(model.errorMessage().has_value());
    EXPECT_TRUE(model.errorMessage()->startsWith(QStringLiteral("Failed to open document: ")))
        << model.errorMessage()->toStdString();
}

TEST_F(NotesViewModelTest, SearchIsDebouncedToTheLastQuery)
{
    model.createDocument(QStringLiteral("Alpha"));
    model.createDocument(QStringLiteral("Beta"));
    int changes = 0;
    QObject::connect(&model, &NotesViewModel::documentsChanged, [&] { ++changes; });
    model.setSearchQuery(QStringLiteral("al"));
    time.clock.advance(100);
    model.setSearchQuery(QStringLiteral("be"));
    time.clock.advance(299);
    EXPECT_EQ(changes, 0);
    time.clock.advance(1);
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(model.documents().size(), 1);
    EXPECT_EQ(model.documents().first().title, QStringLiteral("Beta"));
}

TEST_F(NotesViewModelTest, ANewModelReadsTheListOnce)
{
    index.createDocument(QStringLiteral("Alpha"));
    NotesViewModel fresh([this] { return &index; });
    ASSERT_EQ(fresh.documents().size(), 1);
    int changes = 0;
    QObject::connect(&fresh, &NotesViewModel::documentsChanged, [&] { ++changes; });
    time.clock.advance(NotesViewModel::defaultSearchDebounceMs * 2);
    EXPECT_EQ(changes, 0);
}

TEST_F(NotesViewModelTest, AnIndexThatCannotBeBuiltIsReportedAndRetried)
{
    WorkspaceIndex *available = nullptr;
    NotesViewModel late([&] { return available; });
    ASSERT_TRUE(late.errorMessage().has_value());
    EXPECT_TRUE(late.errorMessage()->startsWith(QStringLiteral("Failed to load documents: ")));
    available = &index;
    late.loadDocuments();
    EXPECT_FALSE(late.errorMessage().has_value());
}

} // namespace
