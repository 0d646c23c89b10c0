/*
 * Drives the offscreen notes window by typing, pasting, dropping, switching notes and changing
 * themes, then compares what the view shows with what the model holds and what the file on disk
 * contains. Saves come due on the fake clock, so a test can stop just before or just after one,
 * while settle() lets real background work finish. One test body runs over a table of clipboard
 * and drop contents. Where a state would be slow or impossible to reach through the window, the
 * test writes it straight into storage and loads it from there.
 */
#include "tests/app/notes/NotesViewFixture.h"

#include "HaldenKit/Components/NavListItemDelegate.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTimeZone>

namespace {

using namespace notes_view;
using namespace NotesTestSupport;

TEST_F(NotesViewTest, EmptyWorkspaceShowsBothEmptyStates)
{
    EXPECT_TRUE(view.noteList()->emptyState()->isVisible());
    EXPECT_TRUE(view.emptyState()->isVisible());
    EXPECT_EQ(view.windowTitleText(), QStringLiteral("Notes"));
    shoot(QStringLiteral("empty-workspace"));
}

TEST_F(NotesViewTest, TypedTextStaysInTheEditorUntilTheSaveSyncsItAndTheCaretStays)
{
    open(QStringLiteral("Plan"));
    typeText(QStringLiteral("hello world"));
    EXPECT_TRUE(note().richDocument().text.isEmpty()) << "no copy per keystroke";
    // Kept to compare after the save: the same id then shows that the text was synced into the
    // document already open.
    const QUuid instance = note().richDocument().instanceId;
    // One second of fake time makes the save due. Half of that is not enough, as the next test
    // shows.
    time.clock.advance(1000);
    settle();
    EXPECT_EQ(note().richDocument().text.text, QStringLiteral("hello world"));
    EXPECT_EQ(note().richDocument().instanceId, instance);
    EXPECT_EQ(text().textCursor().position(), 11) << "a sync is no reload";
    // Reads through a second store opened on the note's file, so this proves that the text reached
    // the disk and not just the model.
    EXPECT_EQ(NoteStore::openExisting(index.filePathFor(note().documentId()))
                  ->loadDocument()
                  .blocks.first()
                  .content.textValue(),
        QStringLiteral("hello world"));
    EXPECT_EQ(view.windowTitleText(), QStringLiteral("Plan"));
    // Setting the field's text goes through no save, so the window title has to follow the field
    // itself.
    view.editorView()->titleField()->editor()->setText(QStringLiteral("Plan B"));
    EXPECT_EQ(view.windowTitleText(), QStringLiteral("Plan B")) << "the title follows live";
}

TEST_F(NotesViewTest, UnsavedShowsWhileDirty)
{
    open(QStringLiteral("Untitled"));
    typeText(QStringLiteral("draft"));
    // Halfway to the save: the note is dirty and both labels must show. The next 500 ms complete
    // the second after which it is saved.
    time.clock.advance(500);
    EXPECT_TRUE(view.editorView()->unsavedLabel()->isVisible());
    EXPECT_TRUE(view.editorView()->footerUnsaved()->isVisible());
    shoot(QStringLiteral("unsaved"));
    time.clock.advance(500);
    settle();
    EXPECT_FALSE(view.editorView()->unsavedLabel()->isVisible());
}

TEST_F(NotesViewTest, SwitchingBackRestoresTheScrollPlaceAndUndoNeverCrossesNotes)
{
    open(QStringLiteral("Long"));
    QString lines;
    // Three hundred lines are far taller than the 700 px window, so half of the scroll range is a
    // place well away from both ends.
    for (int i = 0; i < 300; ++i)
        lines += QStringLiteral("line %1\n").arg(i);
    text().setFocus();
    text().insertPlainText(lines);
    const QUuid longNote = note().documentId();
    text().verticalScrollBar()->setValue(text().verticalScrollBar()->maximum() / 2);
    // Read back from the bar, so the later comparison uses the place that was really reached.
    const int place = text().verticalScrollBar()->value();
    ASSERT_GT(place, 0);

    open(QStringLiteral("Short"));
    EXPECT_EQ(text().verticalScrollBar()->value(), 0);
    EXPECT_FALSE(text().document()->isUndoAvailable()) << "undo in B never brings back A";
    typeText(QStringLiteral("b"));
    // Going back must restore the place but not the undo steps of the earlier visit: one editor
    // shows both notes, and an old step could otherwise change the wrong text.
    model.setSelectedDocumentId(longNote);
    QApplication::processEvents();
    EXPECT_NEAR(text().verticalScrollBar()->value(), place, 2);
    EXPECT_FALSE(text().document()->isUndoAvailable());
}

TEST_F(NotesViewTest, PreeditIsNotSavedAndASyncMidCompositionDoesNotReload)
{
    open(QStringLiteral("Untitled"));
    typeText(QStringLiteral("ab"));
    // Text being composed is shown at the caret but belongs to the document only once it is
    // committed. A save at this moment must therefore store "ab" without "ka".
    QInputMethodEvent preedit(QStringLiteral("ka"), {});
    QApplication::sendEvent(&text(), &preedit);
    EXPECT_TRUE(note().forceSave());
    EXPECT_EQ(note().richDocument().text.text, QStringLiteral("ab"));
    // The commit ends the composition and inserts its one character. Finding it right after "ab"
    // shows that the save in between left the caret where it was.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("か"));
    QApplication::sendEvent(&text(), &commit);
    EXPECT_TRUE(note().forceSave());
    EXPECT_EQ(note().richDocument().text.text, QStringLiteral("abか"));
}

struct InputCase
{
    const char *name;
    // True sends the data through dropMimeData, false through the clipboard. The same data can
    // give different attachments on the two ways in.
    bool drop;
    // Called inside the test, because the files it makes must lie in a folder that lives until the
    // test ends.
    std::function<QMimeData *(const QString &folder)> data;
    // Both lists of names are sorted before they are compared, so the order here does not matter.
    QStringList expectedNames;
    // Either 0 or 1: the note holds one message at a time, however many files failed.
    int expectedErrors;
    // The first record's bytes start with the PNG signature.
    bool png;
};

class NotesInput
    : public NotesViewTest
    , public ::testing::WithParamInterface<InputCase>
{
};

TEST_P(NotesInput, MakesTheRightAttachments)
{
    const InputCase &row = GetParam();
    open(QStringLiteral("Untitled"));
    QTemporaryDir folder;
    QMimeData *data = row.data(folder.path());
    // The two ways differ in ownership. A drop leaves the data with the test, which deletes it
    // once the imports have settled, whereas paste() hands it to the clipboard.
    if (row.drop) {
        text().dropMimeData(data, QPoint(20, 20));
        settle();
        delete data;
    } else {
        paste(data);
    }
    QStringList names;
    for (const AttachmentInfo &info : records())
        names << info.filename;
    names.sort();
    QStringList expected = row.expectedNames;
    expected.sort();
    EXPECT_EQ(names, expected);
    const int errors = note().errorMessage() ? 1 : 0;
    EXPECT_EQ(errors, row.expectedErrors)
        << note().errorMessage().value_or(QString()).toStdString();
    if (row.png) {
        ASSERT_FALSE(records().isEmpty());
        EXPECT_TRUE(records().first().data.startsWith("\x89PNG"));
        EXPECT_EQ(records().first().mimeType, QStringLiteral("image/png"));
    }
    // Each attachment stands on its own line, as one undo step.
    if (!records().isEmpty()) {
        // A single undo must take away all that the input added. With two of three files readable,
        // both attachments go in this one step.
        text().undo();
        EXPECT_EQ(DocumentText::read(*text().document()).attachmentIds.size(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NotesInput,
    ::testing::Values(InputCase {"PastedPngKept", false,
                          [](const QString &) {
                              auto *data = new QMimeData;
                              data->setData(QStringLiteral("image/png"), imageBytes(40, 20, "PNG"));
                              return data;
                          },
                          {QStringLiteral("pasted-image.png")}, 0, true},
        InputCase {"PastedTiffBecomesPng", false,
            [](const QString &) {
                // The image arrives as TIFF, yet the record must hold PNG bytes, carry the PNG
                // type and have a .png name.
                auto *data = new QMimeData;
                data->setData(QStringLiteral("image/tiff"), imageBytes(40, 20, "TIFF"));
                return data;
            },
            {QStringLiteral("pasted-image.png")}, 0, true},
        InputCase {"PastePrefersImageData", false,
            [](const QString &folder) {
                // The data offers a file and an image at once. Pasting takes the image; the next
                // case drops the same mixture and gets the file.
                QMimeData *data = withUrls({writeFile(folder, QStringLiteral("a.txt"), "a")});
                data->setData(QStringLiteral("image/png"), imageBytes(10, 10, "PNG"));
                return data;
            },
            {QStringLiteral("pasted-image.png")}, 0, true},
        InputCase {"DropPrefersFiles", true,
            [](const QString &folder) {
                QMimeData *data = withUrls({writeFile(folder, QStringLiteral("a.txt"), "a")});
                data->setData(QStringLiteral("image/png"), imageBytes(10, 10, "PNG"));
                return data;
            },
            {QStringLiteral("a.txt")}, 0, false},
        InputCase {"OneUnreadableFileOfThree", true,
            [](const QString &folder) {
                // The missing file stands in the middle, so this also shows that a failure does
                // not stop the files after it.
                return withUrls({writeFile(folder, QStringLiteral("one.md"), "1"),
                    folder + QStringLiteral("/missing.pdf"),
                    writeFile(folder, QStringLiteral("three.json"), "{}")});
            },
            {QStringLiteral("one.md"), QStringLiteral("three.json")}, 1, false},
        InputCase {"DroppedPdfData", true,
            [](const QString &) {
                // Raw data brings no file name, so the attachment gets "document.pdf". The next
                // case pastes the same bytes and gets no attachment and no error.
                auto *data = new QMimeData;
                data->setData(QStringLiteral("application/pdf"), "%PDF-1.4");
                return data;
            },
            {QStringLiteral("document.pdf")}, 0, false},
        InputCase {"PastedPdfDataIsNoAttachment", false,
            [](const QString &) {
                auto *data = new QMimeData;
                data->setData(QStringLiteral("application/pdf"), "%PDF-1.4");
                return data;
            },
            {}, 0, false},
        InputCase {"TooLargeFileRefused", true,
            [](const QString &folder) {
                QFile big(folder + QStringLiteral("/big.bin"));
                big.open(QIODevice::WriteOnly);
                // Sets the length to 60,000,000 bytes without writing any content, which keeps the
                // case quick.
                big.resize(60 * 1000 * 1000);
                return withUrls({big.fileName()});
            },
            {}, 1, false},
        InputCase {"FifoRefusedWithoutHanging", true,
            [](const QString &folder) {
                const QString path = folder + QStringLiteral("/pipe");
                // Opening a pipe for reading normally blocks until a writer appears, and here none
                // does. The import must refuse it without waiting, or the test would hang.
                mkfifo(path.toLocal8Bit().constData(), 0600);
                return withUrls({path});
            },
            {}, 1, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(NotesViewTest, PastedHtmlKeepsTextAndReadsNoResource)
{
    open(QStringLiteral("Untitled"));
    // Listens on a free port picked by the system, so a fetch of the first image in the HTML would
    // show up as a connection.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTemporaryDir folder;
    const QString local
        = writeFile(folder.path(), QStringLiteral("secret.png"), imageBytes(5, 5, "PNG"));
    const QString inlineImage = QStringLiteral("data:image/png;base64,")
        + QString::fromLatin1(imageBytes(8, 8, "PNG").toBase64());
    auto *data = new QMimeData;
    // The port is filled in first, then path and inline image in one call, so that a percent sign
    // in the path is not taken for another place marker.
    data->setHtml(QStringLiteral("<p>first</p><p>second<br>line</p>"
                                 "<img src=\"http://127.0.0.1:%1/x.png\"><img src=\"file://%2\">"
                                 "<img src=\"%3\"><script>alert(1)</script>")
                      .arg(server.serverPort())
                      .arg(local, inlineImage));
    paste(data);
    const AttributedText typed = DocumentText::read(*text().document());
    QString plain = typed.text;
    // An attachment is one special character in the text. Taking it out leaves the words alone to
    // compare.
    plain.remove(AttributedText::attachmentCharacter);
    EXPECT_TRUE(plain.startsWith(QStringLiteral("first\nsecond\nline"))) << plain.toStdString();
    EXPECT_FALSE(plain.contains(QStringLiteral("alert")));
    ASSERT_EQ(records().size(), 1) << "only the inline image";
    EXPECT_EQ(records().first().filename, QStringLiteral("pasted-image.png"));
    // The marker: our own connection must be the first the server sees.
    QTcpSocket marker;
    marker.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(marker.waitForConnected(5000));
    ASSERT_TRUE(server.waitForNewConnection(5000));
    QTcpSocket *first = server.nextPendingConnection();
    // Connections are handed out in the order they came. One made by the paste would come before
    // the marker and have another peer port.
    EXPECT_EQ(first->peerPort(), marker.localPort());
}

TEST_F(NotesViewTest, CutAndPasteKeepsAnImageUnderANewId)
{
    // The lower half is noise, 300 by 150 pixels with about 135 kB of random colour, so the image
    // is too big to be read while the note opens.
    const QByteArray storedBytes = largePng(300, 300, Qt::darkCyan);
    const struct
    {
        const char *name;
        // Makes a note holding one image; gives the image's bytes.
        std::function<QByteArray()> makeNote;
    } cases[] = {
        {"an image just pasted",
            [&] {
                open(QStringLiteral("Untitled"));
                auto *data = new QMimeData;
                data->setData(QStringLiteral("image/png"), imageBytes(30, 30, "PNG"));
                paste(data);
                return records().isEmpty() ? QByteArray() : records().first().data;
            }},
        {"an image of a note just opened, its bytes not read yet",
            [&] {
                // openStored handles no events after selecting the note, so the cut below happens
                // while the record is still pending and the paste must obtain the bytes all the
                // same.
                const QUuid blob = QUuid::createUuid();
                openStored(QStringLiteral("Stored"), {attachmentBlock(BlockType::image, blob)},
                    {Blob {
                        blob, storedBytes, QStringLiteral("image/png"), QStringLiteral("a.png")}});
                EXPECT_TRUE(note().richDocument().attachments.at(blob).pending);
                return storedBytes;
            }},
    };
    for (const auto &row : cases) {
        const QByteArray bytes = row.makeNote();
        ASSERT_EQ(records().size(), 1) << row.name;
        // The id before the cut. The pasted image must have another one, and its bytes are looked
        // up in the file under that new id.
        const QUuid original = records().first().id;
        text().selectAll();
        text().cut();
        EXPECT_TRUE(DocumentText::read(*text().document()).attachmentIds.isEmpty()) << row.name;
        text().paste();
        settle();
        const AttributedText now = DocumentText::read(*text().document());
        ASSERT_EQ(now.attachmentIds.size(), 1) << row.name;
        EXPECT_NE(now.attachmentIds.first(), original) << row.name;
        // Saves at once instead of waiting for the clock; the settle after it lets the writes
        // finish before the file is read.
        EXPECT_TRUE(note().forceSave()) << row.name;
        settle();
        const auto stored = NoteStore::openExisting(index.filePathFor(note().documentId()))
                                ->loadBlob(now.attachmentIds.first());
        ASSERT_TRUE(stored.has_value()) << row.name;
        EXPECT_TRUE(stored->data.startsWith("\x89PNG")) << row.name;
        EXPECT_EQ(stored->data, bytes) << row.name;
    }
}

TEST_F(NotesViewTest, AnOpenedNoteShowsItsTextFirstThenReadsAndDrawsItsImages)
{
    const QUuid onScreen = QUuid::createUuid();
    const QUuid below = QUuid::createUuid();
    QList<Block> blocks {
        textBlock(QStringLiteral("Top")), attachmentBlock(BlockType::image, onScreen)};
    // Sixty paragraphs push the second image well below the 700 px window, so one image is in
    // sight and one is not.
    for (int i = 0; i < 60; ++i)
        blocks.append(textBlock(QStringLiteral("Paragraph %1").arg(i)));
    blocks.append(attachmentBlock(BlockType::image, below));
    openStored(QStringLiteral("Photos"), blocks,
        {Blob {onScreen, largePng(300, 240, Qt::darkCyan), QStringLiteral("image/png"),
             QStringLiteral("a.png")},
            Blob {below, largePng(300, 240, Qt::darkMagenta), QStringLiteral("image/png"),
                QStringLiteral("b.png")}});
    EXPECT_TRUE(text().toPlainText().startsWith(QStringLiteral("Top")));
    EXPECT_TRUE(note().richDocument().attachments.at(onScreen).pending.has_value())
        << "no image bytes before the text shows";
    EXPECT_TRUE(note().richDocument().attachments.at(below).pending.has_value());

    QTextCursor before(text().document());
    // A cursor placed before the attachment character gives the rectangle of the line that holds
    // the image, whose height is at least the image's own.
    before.setPosition(int(text().toPlainText().indexOf(AttributedText::attachmentCharacter)));
    const QRect caret = text().cursorRect(before);
    EXPECT_GE(caret.height(), 240) << "the placeholder is the image's size";
    // Must be listening before settle(), since that is when the decodes finish.
    QSignalSpy redraws(editor().attachmentObjects(), &AttachmentTextObject::imageDecoded);
    // The image is 300 by 240 and stands on the line's bottom. 150 px to the right is its middle,
    // and 180 px up from the bottom is 60 px below its top, inside the plain upper half of 120
    // rows and clear of the noise.
    const QPoint top(caret.left() + 150, caret.bottom() - 180);
    // Grabs the viewport anew on each call, so the same point can be read before and after the
    // image is drawn.
    const auto pixel = [&] { return text().viewport()->grab().toImage().pixelColor(top); };
    EXPECT_EQ(pixel(), Theme::lightTavrin().bgColor.muted.toQColor());
    settle();
    EXPECT_EQ(pixel(), QColor(Qt::darkCyan));
    EXPECT_FALSE(note().richDocument().attachments.at(below).pending.has_value())
        << "read ahead of the scrolling";
    EXPECT_EQ(editor().attachmentObjects()->pendingDecodes(), 0);
    EXPECT_EQ(redraws.count(), 1) << "the image out of sight was decoded without a repaint";
    // The placeholder already took up the image's full size, so drawing the real image must leave
    // the caret's rectangle unchanged.
    EXPECT_EQ(text().cursorRect(before), caret) << "no text moved";
    EXPECT_FALSE(note().errorMessage());
}

TEST_F(NotesViewTest, AThemeChangeRecoloursTheEditorAtOnce)
{
    open(QStringLiteral("Untitled"));
    // A point near the corner of an empty note, where no text covers the background.
    const auto background = [&] { return text().viewport()->grab().toImage().pixelColor(5, 5); };
    EXPECT_EQ(background(), Theme::lightTavrin().bgColor.default_.toQColor());
    setTheme(Theme::darkTavrin());
    EXPECT_EQ(background(), Theme::darkTavrin().bgColor.default_.toQColor());
}

TEST_F(NotesViewTest, ListRowsAndTheDeleteQuestion)
{
    open(QStringLiteral("Plan"));
    const QUuid plan = note().documentId();
    // An empty title is stored as it is; the list shows "Untitled" in its place.
    open(QString());
    model.togglePin(plan);
    NoteListModel &rows = *view.noteList()->rows();
    QStringList shown;
    for (int row = 0; row < rows.rowCount(); ++row)
        shown << rows.index(row).data().toString();
    // Headings are rows of the model too, so two notes in two groups give four rows.
    EXPECT_EQ(shown,
        (QStringList {QStringLiteral("Pinned"), QStringLiteral("Plan"), QStringLiteral("Recent"),
            QStringLiteral("Untitled")}));
    EXPECT_EQ(rows.index(1).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Plan"));
    EXPECT_GE(view.noteList()->preferredWidth(), 200);
    EXPECT_LE(view.noteList()->preferredWidth(), 320);

    view.noteList()->askToDelete(plan);
    // A few rounds of events let the dialog open and take the focus before the screenshot and the
    // check below.
    for (int i = 0; i < 3; ++i)
        QTest::qWait(0);
    shoot(QStringLiteral("delete-dialog"));
    // The focus must start on Cancel, so that a key pressed too soon does not delete the note.
    auto *focused = qobject_cast<HUI::Button *>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->label(), QStringLiteral("Cancel"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(model.documents().size(), 2) << "Escape cancels";
}

TEST_F(NotesViewTest, ThePaneFitsTheWidestTitleAndASwitchMovesOnlyTheSelection)
{
    NoteListView &list = *view.noteList();
    open(QStringLiteral("Plan"));
    const QUuid plan = note().documentId();
    // The pane stays between 200 and 320 px. The short title here and the very long one below
    // reach the two limits.
    EXPECT_EQ(list.preferredWidth(), 200) << "a short title keeps the narrowest pane";
    open(QStringLiteral("A title long enough to ask for more room than the sidebar ever gives"));
    EXPECT_EQ(list.preferredWidth(), 320);
    const QUuid longer = note().documentId();
    // The widest title shrinks while its note is selected, so the width must go back from 320 to
    // 200 and not stay at the largest value once measured.
    note().setTitle(QStringLiteral("Short"));
    model.setSelectedDocumentId(plan);
    EXPECT_EQ(list.preferredWidth(), 200) << "a renamed title is measured again";

    NoteListModel &rows = *list.rows();
    // Created after the notes were added and renamed, so it counts resets from the two switches
    // below alone.
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    model.setSelectedDocumentId(longer);
    model.setSelectedDocumentId(plan);
    EXPECT_EQ(resets.count(), 0) << "the same notes keep their rows";
    // Counts over all rows, headings included, so a mark left behind on the note selected before
    // would make it 2.
    int selected = 0;
    for (int row = 0; row < rows.rowCount(); ++row)
        selected += rows.index(row).data(HUI::NavListItemDelegate::SelectedRole).toBool();
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(rows.index(rows.rowOf(plan)).data(HUI::NavListItemDelegate::SelectedRole).toBool());
}

// Kerned pairs shape narrower than their advances add up to, so two hundred "AVAV…" titles
// outrank by estimate a plain title that is wider once shaped: the first frame's width comes
// from them, and the pane must still end as wide as that title.
TEST_F(NotesViewTest, ThePaneEndsAsWideAsTheWidestShapedTitle)
{
    NoteListView &list = *view.noteList();
    QStandardItemModel probe;
    const HUI::NavListItemDelegate::RowMeter meter(list.listView());
    // Puts one title into the probe model and gives its index. The next call clears the model, so
    // an index must be measured before another title is tried.
    const auto row = [&](const QString &title) {
        probe.clear();
        probe.appendRow(new QStandardItem(title));
        return probe.index(0, 0);
    };
    QString kerned;
    // An estimate of at least 215 lies above the pane's lower limit of 200, which would otherwise
    // hide a difference between the titles.
    while (meter.estimate(row(kerned)) < 215)
        kerned += QStringLiteral("AV");
    const int kernedWidth = meter.width(row(kerned));
    const double kernedEstimate = meter.estimate(row(kerned));
    QString plain;
    // Looks one letter ahead, so plain ends as the longest run of "H" whose estimate is still
    // below that of the kerned title. By estimate it therefore ranks behind all the others.
    while (meter.estimate(row(plain + QLatin1Char('H'))) < kernedEstimate)
        plain += QLatin1Char('H');
    const int plainWidth = meter.width(row(plain));
    // These two checks depend on the font and guard the setup. Without a plain title that is
    // really wider, or with one too near the 320 px limit, the result below would prove nothing.
    ASSERT_GT(plainWidth, kernedWidth)
        << "the UI font kerns \"AV\" too little to rank the rows wrong";
    ASSERT_LT(plainWidth, 280) << "the scroll bar must fit too";

    {
        // Writes the rows straight into the index database, in one transaction, instead of
        // creating 251 notes through the window.
        SQLiteDatabase db(index.databasePath());
        const QDateTime at(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc());
        db.transaction([&] {
            // The loop makes 251 notes. Number 0 has the plain title and the earliest time, and
            // the 250 kerned ones are each a second newer than the one before.
            for (int i = 0; i <= 250; ++i) {
                const QUuid id = QUuid::createUuid();
                // The plain title is the oldest, last in the list.
                db.run(
                    "INSERT INTO documents (id, title, pinned, created_at, updated_at, file_path) "
                    "VALUES (?, ?, 0, ?, ?, ?)",
                    {id, i == 0 ? plain : kerned, at.addSecs(i), at.addSecs(i),
                        index.filePathFor(id)});
            }
        });
    }
    // The rows were written behind the model's back, so it has to load them again.
    model.loadDocuments();
    // The 251 notes plus one heading, as none of them is pinned.
    ASSERT_EQ(list.rows()->rowCount(), 252);
    EXPECT_FALSE(list.widthSettled())
        << "titles past the widest estimates wait for the first frame";
    const int firstFrame = list.preferredWidth();
    // Paints at once. The titles left unmeasured wait for this first frame, and the width settles
    // some time after it.
    list.listView()->viewport()->repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.widthSettled(); }));
    // Comparing the growth and not the widths themselves cancels the margins and the scroll bar,
    // which are part of both pane widths.
    EXPECT_EQ(list.preferredWidth() - firstFrame, plainWidth - kernedWidth);
    EXPECT_EQ(list.sizeHint().width(), list.preferredWidth());
}

TEST_F(NotesViewTest, ScreenshotsOfTheMainStates)
{
    open(QStringLiteral("Trip"));
    typeText(QStringLiteral("Pack the tent and the maps."));
    pasteImage(600, 200);
    QTemporaryDir folder;
    // A drop does not take ownership of the data, so the test holds it until the end. The image
    // above went through the clipboard, which keeps its own.
    std::unique_ptr<QMimeData> files(withUrls(
        {writeFile(folder.path(), QStringLiteral("itinerary.pdf"), QByteArray(2048, 'x'))}));
    text().dropMimeData(files.get(), QPoint(20, 400));
    settle();
    // Enough fake time for the save to come due, so the first picture shows a saved note with no
    // unsaved labels.
    time.clock.advance(2000);
    settle();
    shoot(QStringLiteral("note-text-image-card"));

    view.editorView()->setActionsMenuOpen(true);
    QApplication::processEvents();
    shoot(QStringLiteral("actions-menu"));
    view.editorView()->setActionsMenuOpen(false);

    // Sets the message by hand, so the strip can be pictured without making a save fail. It is
    // cleared again before the dark picture.
    note().setErrorMessage(QStringLiteral("Failed to save: disk I/O error"));
    QApplication::processEvents();
    EXPECT_TRUE(view.editorView()->errorStrip()->isVisible());
    shoot(QStringLiteral("error-strip"));
    note().setErrorMessage(std::nullopt);

    setTheme(Theme::darkTavrin());
    shoot(QStringLiteral("dark-theme"));
}

TEST(NoteExport, FileNameAndText)
{
    EXPECT_EQ(NoteEditorView::exportFileName(QStringLiteral("Plan")), QStringLiteral("Plan.md"));
    EXPECT_EQ(NoteEditorView::exportFileName(QString()), QStringLiteral("Untitled.md"));
    // The slash and the tab each become one underscore, so "a/b", a tab and "c" give "a_b_c"
    // before the ending is added.
    EXPECT_EQ(NoteEditorView::exportFileName(QStringLiteral("a/b\tc")), QStringLiteral("a_b_c.md"));
}

} // namespace
