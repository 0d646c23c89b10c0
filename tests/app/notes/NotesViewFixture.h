/*
 * Gives the notes tests a complete window over a temporary workspace, with helpers that act on it
 * as a user would. A test opens a note, types, pastes or drops, advances the fake clock when a
 * save should come due, and calls settle() before it looks at results of background work. note()
 * reaches the note that is selected in the model, so one must be open before it is used.
 */
#pragma once

#include "HaldenKit/Components/Blankslate.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/ConfirmationDialog.h"
#include "HaldenKit/Components/Label.h"
#include "HaldenKit/Components/TextInput.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"
#include "app/notes/document/AttachmentTextObject.h"
#include "app/notes/document/DocumentText.h"
#include "app/notes/model/NotesViewModel.h"
#include "app/notes/storage/WorkspaceIndex.h"
#include "app/notes/views/NoteEditorView.h"
#include "app/notes/views/NoteListModel.h"
#include "app/notes/views/NoteListView.h"
#include "app/notes/views/NotesView.h"
#include "app/notes/views/RichTextEditor.h"
#include "app/notes/views/RichTextView.h"
#include "platform/core/FakeClock.h"
#include "tests/app/notes/NotesTestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <sys/stat.h>

// An offscreen notes window over a real workspace folder, on a fake clock.
namespace notes_view {

inline const QString screenshotDir = QStringLiteral(TAVRIN_NOTES_SCREENSHOTS);

inline QByteArray imageBytes(int width, int height, const char *format, QColor color = Qt::darkCyan)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

class NotesViewTest : public ::testing::Test
{
protected:
    // The order of these members matters. Each is built after what it uses: the folder before the
    // index, the index before the model that points to it, the model before the view. Destruction
    // runs the other way, so the view goes first and the folder last.
    FakeClockScope time;
    QTemporaryDir dir;
    WorkspaceIndex index {dir.path(), 0};
    NotesViewModel model {[this] { return &index; }};
    NotesView view {model};

    void SetUp() override
    {
        setTheme(Theme::lightTavrin());
        view.resize(1000, 700);
        view.show();
        QApplication::processEvents();
    }

    void setTheme(const Theme &theme)
    {
        HUI::withTheme(&view, theme);
        HUI::withThemeColorScheme(&view);
        QApplication::processEvents();
    }

    RichTextEditor &editor() { return *view.editorView()->editor(); }
    RichTextView &text() { return *editor().textView(); }
    NoteEditorViewModel &note() { return *model.currentEditor(); }

    void open(const QString &title)
    {
        model.createDocument(title);
        QApplication::processEvents();
    }

    // A note written into its file as it was left by an earlier run, then opened; no event is
    // handled after the open.
    QUuid openStored(const QString &title, const QList<Block> &blocks, const QList<Blob> &blobs)
    {
        // The note is made through the model so that the index knows its file, then deselected
        // while a separate store writes the content. That store is gone at the end of the inner
        // block, before the note is selected again. Blobs are written before the blocks that name
        // them.
        model.createDocument(title);
        const QUuid id = note().documentId();
        model.setSelectedDocumentId(std::nullopt);
        {
            auto store = NoteStore::openExisting(index.filePathFor(id));
            for (const Blob &blob : blobs)
                store->saveBlob(blob.id, blob.data, blob.mimeType, blob.filename);
            store->saveWorkingState(title, blocks);
        }
        model.setSelectedDocumentId(id);
        return id;
    }

    // Lets the editor's file reads, image decodes and the note's writes finish.
    void settle()
    {
        // Finished work may need the event loop to hand over its result and may start more work,
        // so each round handles events on both sides of the wait. With 50 ms at most per wait, 200
        // rounds bound the waiting for the pool at about 10 seconds.
        for (int i = 0; i < 200
             && (text().pendingImports() > 0 || editor().attachmentObjects()->pendingDecodes() > 0);
             ++i) {
            QTest::qWait(0);
            QThreadPool::globalInstance()->waitForDone(50);
            QApplication::processEvents();
        }
        if (model.currentEditor())
            note().waitForWrites();
        // The second pass takes up events that handlers in the first one left queued.
        QApplication::processEvents();
        QApplication::processEvents();
    }

    // Does not settle, so a test can look at the state between the typing and the save.
    void typeText(const QString &typed)
    {
        text().setFocus();
        QTest::keyClicks(text().viewport(), typed);
    }

    void shoot(const QString &name)
    {
        QDir().mkpath(screenshotDir);
        QApplication::processEvents();
        view.grab().save(screenshotDir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // The order is that of the attachments container, not of the text, so callers with several
    // records should sort them.
    QList<AttachmentInfo> records()
    {
        QList<AttachmentInfo> out;
        for (const auto &[id, info] : note().richDocument().attachments)
            out.append(info);
        return out;
    }

    // The clipboard takes ownership of data, so the caller must not delete it. On return the
    // imports have been given time to finish.
    void paste(QMimeData *data)
    {
        QApplication::clipboard()->setMimeData(data);
        text().paste();
        settle();
    }

    void pasteImage(int width, int height)
    {
        auto *image = new QMimeData;
        image->setData(QStringLiteral("image/png"), imageBytes(width, height, "PNG"));
        paste(image);
    }
};

// The caller owns the result. The paths need not exist, which lets a test offer a missing file.
inline QMimeData *withUrls(const QStringList &paths)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

inline QString writeFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    QFile file(folder + QLatin1Char('/') + name);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
}

} // namespace notes_view
