#include "app/notes/storage/NoteStore.h"
#include "tests/e2e/TavrinProcess.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/TextFieldProcess.h"
#include "tests/support/lib/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

bool press(const char *keys)
{
    return DesktopTools::xdotool({QStringLiteral("key"), QString::fromLatin1(keys)});
}

bool type(const QString &text)
{
    return DesktopTools::xdotool(
        {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

// Ctrl+N, once the app has the new note open for typing. The window manager marks the window
// active a moment before Qt has taken the activation, and a shortcut pressed in between goes
// nowhere: pressed again then, as a user would who saw no new note.
bool newNote(TavrinProcess &app)
{
    const int before = app.count("🟣 NoteEditorViewModel.init: Loaded");
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!press("ctrl+n"))
            return false;
        if (app.waitFor("🟣 NoteEditorViewModel.init: Loaded", 3000, before + 1))
            return true;
    }
    return false;
}

QString activeWindowName()
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
        {QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")});
    xdotool.waitForFinished(5000);
    return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}

void shoot(const QString &name)
{
    const QString folder = QStringLiteral(TAVRIN_E2E_SCREENSHOTS) + QStringLiteral("/notes");
    QDir().mkpath(folder);
    const quint32 window = DesktopTools::activeWindow();
    QGuiApplication::primaryScreen()->grabWindow(window).save(
        folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The one note file in the app's notes folder; empty without exactly one.
QString noteFile(const QString &root)
{
    const QDir documents(root + QStringLiteral("/data/Zundra/Notes/documents"));
    const QStringList files = documents.entryList({QStringLiteral("*.notes")}, QDir::Files);
    return files.size() == 1 ? documents.filePath(files.first()) : QString();
}

// The text of that note, as its file holds it now.
QString storedText(const QString &root)
{
    const QString file = noteFile(root);
    if (file.isEmpty())
        return {};
    QString text;
    try {
        for (const Block &block : NoteStore::openExisting(file)->loadDocument().blocks)
            text += block.content.textValue();
    } catch (const std::exception &) {
        return {}; // the app holds the file in the middle of a write; polled again
    }
    return text;
}

class NotesEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!DesktopTools::hasX11Desktop())
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs an X11 desktop with xdotool";
    }
    void openNoteWhoseSaveFails(TavrinProcess &app);

    QTemporaryDir root;
};

TEST_F(NotesEndToEnd, TypedTextIsInTheNoteFileAfterACloseAndAfterSigterm)
{
    TavrinProcess app;
    ASSERT_TRUE(app.start(root.path(), QStringLiteral("http://127.0.0.1:9")))
        << app.output.toStdString();
    ASSERT_TRUE(press("ctrl+alt+h"));
    ASSERT_TRUE(app.waitFor("📝 Notes window created", 10000)) << app.output.toStdString();
    ASSERT_TRUE(waitUntil([] { return activeWindowName() == QStringLiteral("Notes"); }, 10000))
        << "the notes window is focused after the hot key; active: "
        << activeWindowName().toStdString();
    shoot(QStringLiteral("empty-workspace"));

    ASSERT_TRUE(newNote(app)) << app.output.toStdString();
    ASSERT_TRUE(type(QStringLiteral("Plan")));
    ASSERT_TRUE(waitUntil([] { return activeWindowName() == QStringLiteral("Plan"); }, 10000))
        << "the title follows the note's";
    // Tab in the title goes on to the text.
    ASSERT_TRUE(press("Tab"));
    ASSERT_TRUE(type(QStringLiteral("hello from the session")));
    shoot(QStringLiteral("note-with-text"));

    // Ctrl+W closes; the close writes what was typed.
    ASSERT_TRUE(press("ctrl+w"));
    ASSERT_TRUE(app.waitFor("💾 forceSave: Forced save on focus lost", 10000));
    EXPECT_TRUE(waitUntil(
        [&] { return storedText(root.path()) == QStringLiteral("hello from the session"); }, 10000))
        << storedText(root.path()).toStdString();

    ASSERT_TRUE(press("ctrl+alt+h"));
    ASSERT_TRUE(waitUntil([] { return activeWindowName() == QStringLiteral("Plan"); }, 10000))
        << "the same note is open again";
    ASSERT_TRUE(press("End"));
    ASSERT_TRUE(type(QStringLiteral(" and more")));
    // The last key typed has arrived once the marker key's effect shows.
    ASSERT_TRUE(press("ctrl+f"));
    ASSERT_TRUE(app.waitFor("🔎 Find bar opened", 10000));
    ASSERT_TRUE(app.quit());
    EXPECT_EQ(storedText(root.path()), QStringLiteral("hello from the session and more"));
}

// kill -9 at random moments while a note is typed steadily, about 25 keys a second: the note
// file holds all but the last second of keys in every round. A kill during a write loses that
// write too, so the bound is a second's 25 keys and the write in flight: in this sanitizer
// build a write takes most of another second (41 to 43 keys were lost in loaded runs), so 50
// are allowed. Keeping a note unsaved until a pause in the typing lost every key of a round.
TEST_F(NotesEndToEnd, AKillWhileTypingLosesAtMostTheLastSecond)
{
    QRandomGenerator random(41);
    int worst = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir roundRoot;
        TavrinProcess app;
        ASSERT_TRUE(app.start(roundRoot.path(), QStringLiteral("http://127.0.0.1:9")))
            << app.output.toStdString();
        ASSERT_TRUE(press("ctrl+alt+h"));
        ASSERT_TRUE(app.waitFor("📝 Notes window created", 10000)) << app.output.toStdString();
        ASSERT_TRUE(waitUntil([] { return activeWindowName() == QStringLiteral("Notes"); }, 10000));
        ASSERT_TRUE(newNote(app)) << app.output.toStdString();
        ASSERT_TRUE(type(QStringLiteral("Steady")));
        ASSERT_TRUE(
            waitUntil([] { return activeWindowName() == QStringLiteral("Steady"); }, 10000));
        ASSERT_TRUE(press("Tab"));
        ASSERT_TRUE(press("Tab"));
        // 1 to 5 s of typing, so the kill falls anywhere between two saves.
        const int length = 25 + int(random.bounded(100));
        QString text;
        for (int i = 0; i < length; ++i)
            text += QChar(u'a' + int(random.bounded(26)));
        ASSERT_TRUE(DesktopTools::xdotool(
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text}));
        // Keys still queued in the X server when the app dies never reached it: the kill
        // comes once the app has handled the last one, as the marker key's effect shows.
        ASSERT_TRUE(press("ctrl+f"));
        ASSERT_TRUE(app.waitFor("🔎 Find bar opened", 10000));
        ASSERT_TRUE(app.kill());
        const QString stored = storedText(roundRoot.path());
        EXPECT_TRUE(text.startsWith(stored)) << stored.toStdString();
        const int lost = length - int(stored.size());
        EXPECT_LE(lost, 50) << lost << " of " << length << " keys lost";
        worst = std::max(worst, lost);
    }
    std::printf("most keys lost in a round: %d\n", worst);
}

// The index zeroed between two runs: the notes are listed again and a new one can be made.
TEST_F(NotesEndToEnd, AZeroedIndexIsRebuiltAndTheNotesShow)
{
    {
        TavrinProcess app;
        ASSERT_TRUE(app.start(root.path(), QStringLiteral("http://127.0.0.1:9")))
            << app.output.toStdString();
        ASSERT_TRUE(press("ctrl+alt+h"));
        ASSERT_TRUE(app.waitFor("📝 Notes window created", 10000)) << app.output.toStdString();
        ASSERT_TRUE(waitUntil([] { return activeWindowName() == QStringLiteral("Notes"); }, 10000));
        ASSERT_TRUE(newNote(app)) << app.output.toStdString();
        ASSERT_TRUE(type(QStringLiteral("Survivor")));
        ASSERT_TRUE(
            waitUntil([] { return activeWindowName() == QStringLiteral("Survivor"); }, 10000));
        ASSERT_TRUE(press("Tab"));
        ASSERT_TRUE(press("Tab"));
        ASSERT_TRUE(type(QStringLiteral("still here")));
        ASSERT_TRUE(app.quit());
    }
    const QString index = root.path() + QStringLiteral("/data/Zundra/Notes/workspace.sqlite");
    QFile file(index);
    const qint64 size = file.size();
    ASSERT_GT(size, 0);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(size, '\0'));
    file.close();

    TavrinProcess app;
    ASSERT_TRUE(app.start(root.path(), QStringLiteral("http://127.0.0.1:9")))
        << app.output.toStdString();
    ASSERT_TRUE(press("ctrl+alt+h"));
    ASSERT_TRUE(app.waitFor("📕 WorkspaceIndex.rebuild: Indexed 1 notes", 10000))
        << app.output.toStdString();
    ASSERT_TRUE(app.waitFor("📝 Notes window created", 10000));
    ASSERT_TRUE(waitUntil(
        [] {
            const QString name = activeWindowName();
            return name == QStringLiteral("Notes") || name == QStringLiteral("Survivor");
        },
        10000));
    waitUntil([] { return false; }, 500);
    shoot(QStringLiteral("rebuilt-index"));
    EXPECT_TRUE(QFileInfo::exists(index + QStringLiteral(".damaged")));
    EXPECT_EQ(storedText(root.path()), QStringLiteral("still here"));
    ASSERT_TRUE(press("ctrl+n"));
    ASSERT_TRUE(app.waitFor("📕 WorkspaceIndex.createDocument: FTS updated, returning meta", 10000))
        << app.output.toStdString();
    const QDir documents(root.path() + QStringLiteral("/data/Zundra/Notes/documents"));
    EXPECT_EQ(documents.entryList({QStringLiteral("*.notes")}, QDir::Files).size(), 2);
    ASSERT_TRUE(app.quit());
}

// A note "Plan" holding "kept", its file deleted under the app, then " lost" typed into it.
void NotesEndToEnd::openNoteWhoseSaveFails(TavrinProcess &app)
{
    ASSERT_TRUE(app.start(root.path(), QStringLiteral("http://127.0.0.1:9")))
        << app.output.toStdString();
    ASSERT_TRUE(press("ctrl+alt+h"));
    ASSERT_TRUE(app.waitFor("📝 Notes window created", 10000)) << app.output.toStdString();
    ASSERT_TRUE(waitUntil([] { return activeWindowName() == QStringLiteral("Notes"); }, 10000));
    ASSERT_TRUE(newNote(app)) << app.output.toStdString();
    ASSERT_TRUE(type(QStringLiteral("Plan")));
    ASSERT_TRUE(waitUntil([] { return activeWindowName() == QStringLiteral("Plan"); }, 10000));
    ASSERT_TRUE(press("Tab"));
    ASSERT_TRUE(type(QStringLiteral("kept")));
    ASSERT_TRUE(waitUntil([&] { return storedText(root.path()) == QStringLiteral("kept"); }, 10000))
        << "the auto-save wrote the first words";

    // SQLite refuses to write to a file that was unlinked under it, as when the notes folder
    // is deleted while the app runs.
    ASSERT_TRUE(QFile::remove(noteFile(root.path())));
    ASSERT_TRUE(type(QStringLiteral(" lost")));
}

TEST_F(NotesEndToEnd, AQuitWhoseSaveFailsAsksFirstCancelKeepsTheAppQuitAnywayQuits)
{
    TavrinProcess app;
    openNoteWhoseSaveFails(app);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(press("ctrl+q"));
    ASSERT_TRUE(
        app.waitFor("📝 Notes: the open note could not be saved, asking before quitting", 10000))
        << app.output.toStdString();
    QTest::qWait(300);
    shoot(QStringLiteral("quit-question-after-a-failed-save"));
    ASSERT_TRUE(press("Escape"));
    // Asking again proves the cancelled question quit nothing.
    ASSERT_TRUE(press("ctrl+q"));
    ASSERT_TRUE(
        app.waitFor("📝 Notes: the open note could not be saved, asking before quitting", 10000, 2));
    EXPECT_TRUE(app.running()) << "Cancel keeps the app";

    // "Cancel" has the focus; the next stop is "Quit Anyway".
    ASSERT_TRUE(press("Tab"));
    ASSERT_TRUE(press("Return"));
    ASSERT_TRUE(app.waitForExit(10000)) << app.output.toStdString();
    EXPECT_TRUE(app.output.contains("📝 Notes: the open note could not be saved before quitting"));
    EXPECT_TRUE(noteFile(root.path()).isEmpty()) << "nothing wrote the deleted note again";
}

// Nobody can answer a question on SIGTERM: the app ends, the note file keeps its last saved
// state and what was typed since is in a copy beside it.
TEST_F(NotesEndToEnd, SigtermWhileTheSaveFailsEndsTheAppAndCopiesTheTextAside)
{
    TavrinProcess app;
    openNoteWhoseSaveFails(app);
    if (HasFatalFailure())
        return;
    // The last key typed has arrived once the marker key's effect shows.
    ASSERT_TRUE(press("ctrl+f"));
    ASSERT_TRUE(app.waitFor("🔎 Find bar opened", 10000));
    ASSERT_TRUE(app.quit()) << "SIGTERM ends the app\n" << app.output.toStdString();
    EXPECT_FALSE(app.output.contains("asking before quitting"));
    const QDir copies(root.path() + QStringLiteral("/data/Zundra/Recovered Notes"));
    const QStringList names = copies.entryList({QStringLiteral("* Plan.md")}, QDir::Files);
    ASSERT_EQ(names.size(), 1) << app.output.toStdString();
    QFile copy(copies.filePath(names.first()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(copy.readAll()), QStringLiteral("# Plan\n\nkept lost"));
    EXPECT_TRUE(noteFile(root.path()).isEmpty()) << "nothing wrote the deleted note again";
}

} // namespace
