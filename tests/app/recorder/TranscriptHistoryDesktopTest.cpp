// Play Audio and Show in Files hand a recording to the desktop: the handler the user chose for
// its type (xdg-open reading mimeapps.list) and the file manager over the session bus.
#include "app/dictation/TranscriptHistoryManager.h"
#include "app/recorder/TranscriptHistoryView.h"
#include "platform/core/FakeClock.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/lib/SessionFacility.h"

#include "HaldenKit/Components/PortalContainerView.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Smallest files `file --mime-type` takes for audio/ogg and audio/x-wav.
const QByteArray oggBytes = QByteArray("OggS\0\2\0\0\0\0\0\0\0\0\1\0\0\0\0\0\0\0\0\0\0\0\1\23"
                                       "OpusHead\1\1\0\0\200\273\0\0\0\0\0",
    47);
const QByteArray wavBytes = QByteArray("RIFF\44\0\0\0WAVEfmt \20\0\0\0\1\0\1\0\200\76\0\0\0\175\0\0"
                                       "\2\0\20\0data\0\0\0\0",
    44);

// Q_CLASSINFO sets the interface name under which the slots go on the bus. Without it Qt would
// derive a name from the class, and calls addressed to org.freedesktop.FileManager1 would find no
// ShowItems.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;

public slots:
    // The second string, a startup id in the D-Bus signature, is unused here but must stay,
    // because a slot without it would not match the incoming call.
    void ShowItems(const QStringList &uris, const QString &) { shown.append(uris); }
};

class TranscriptHistoryDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!inPrivateSession()
            || QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()
            || !QDBusConnection::sessionBus().isConnected()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs xdg-open and the session bus";
        }
        // Both variables are saved before registerPlayer() points them into the temporary
        // directory; in the other order TearDown would restore the temporary paths.
        savedData = qgetenv("XDG_DATA_HOME");
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        registerPlayer();
        QDir().mkpath(Paths::recordingsDir());
    }
    void TearDown() override
    {
        // The window and its view go first, while the history and the clock they were built on
        // still exist.
        portal.reset();
        qputenv("XDG_DATA_HOME", savedData);
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }

    // A desktop entry, the user's default for audio and folders, whose program writes down each
    // path it is given.
    void registerPlayer()
    {
        const QString data = desktop.filePath(QStringLiteral("data"));
        const QString config = desktop.filePath(QStringLiteral("config"));
        QDir().mkpath(data + QStringLiteral("/applications"));
        QDir().mkpath(config);
        // The script appends one line per call, so opened.txt lists the files in the order they
        // were opened. The quotes around $1 keep a path with a space, such as "one note.ogg", on
        // one line.
        write(desktop.filePath(QStringLiteral("player")),
            "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + openedFile().toUtf8() + "'\n");
        // A file written through QFile has no execute bit, and the Exec line can't start the
        // script without one.
        QFile::setPermissions(desktop.filePath(QStringLiteral("player")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // %f in Exec asks for a local path rather than a URL, so the tests compare plain paths.
        // inode/directory makes the same program the handler for folders.
        write(data + QStringLiteral("/applications/tavrin-test-player.desktop"),
            "[Desktop Entry]\nType=Application\nName=Test Player\nExec="
                + desktop.filePath(QStringLiteral("player")).toUtf8()
                + " %f\nMimeType=audio/ogg;audio/x-wav;inode/directory;\n");
        write(config + QStringLiteral("/mimeapps.list"),
            "[Default Applications]\naudio/ogg=tavrin-test-player.desktop\n"
            "audio/x-wav=tavrin-test-player.desktop\ninode/directory=tavrin-test-player.desktop\n");
        // Set in this process's environment, from which the programs it starts, xdg-open among
        // them, inherit the two directories.
        qputenv("XDG_DATA_HOME", data.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    }

    // ASSERT_TRUE returns from the enclosing function without a value, so this has to return void.
    // The file is flushed and closed as it goes out of scope, so the bytes are there for the next
    // reader.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QString openedFile() const { return desktop.filePath(QStringLiteral("opened.txt")); }
    // No file yet means that nothing was opened, hence the empty list. Skipping empty parts drops
    // the piece after the last newline: "a\nb\n" gives two entries, not three.
    QStringList opened() const
    {
        QFile file(openedFile());
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // xdg-open finds the handler through perl and shell scripts: slow on a loaded machine.
    bool openedBecomes(const QStringList &expected)
    {
        // Waits for the number of lines, not for equality, so a wrong path fails at once on the
        // comparison instead of using up the whole minute.
        return QTest::qWaitFor([&] { return opened().size() >= expected.size(); }, 60000)
            && opened() == expected;
    }

    // Writes the bytes, creating the folder if needed, and adds the item to the history. The
    // returned item is what the tests hand to the view.
    TranscriptItem recording(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        write(path, bytes);
        TranscriptItem item = TranscriptItem::make(
            QStringLiteral("note"), QUrl::fromLocalFile(path), std::nullopt, 2.0);
        history.add(item);
        return item;
    }

    TranscriptHistoryView *view()
    {
        // Built on first use and then reused, so one test can call view() repeatedly and talk to
        // the same widget.
        if (!shown) {
            shown = new TranscriptHistoryView(history, clock, {});
            portal = std::make_unique<HUI::PortalContainerView>(shown);
            portal->resize(640, 600);
            portal->show();
        }
        return shown;
    }

    QByteArray savedData;
    QByteArray savedConfig;
    QTemporaryDir desktop;
    FakeClock clock;
    QTemporaryDir dir;
    // Members are built in the order declared: dir has to come before defaults, and defaults
    // before history.
    UserDefaults defaults {dir.filePath(QStringLiteral("settings.json"))};
    TranscriptHistoryManager history {defaults};
    TranscriptHistoryView *shown = nullptr;
    std::unique_ptr<HUI::PortalContainerView> portal;
};

TEST_F(TranscriptHistoryDesktopTest, PlayAudioOpensOwnRecordingsWithTheUsersPlayer)
{
    const QString recordings = Paths::recordingsDir();
    const TranscriptItem outside
        = recording(dir.filePath(QStringLiteral("elsewhere/keep.ogg")), oggBytes);
    const TranscriptItem ogg = recording(recordings + QStringLiteral("/one note.ogg"), oggBytes);
    const TranscriptItem wav = recording(recordings + QStringLiteral("/two.wav"), wavBytes);
    // Never handed over; the two after it are the markers that it was not.
    view()->playAudio(outside);
    view()->playAudio(ogg);
    // Had the outside file been opened first, its path would be the first line here and the
    // comparison would fail.
    ASSERT_TRUE(openedBecomes(
        {QFileInfo(recordings + QStringLiteral("/one note.ogg")).canonicalFilePath()}))
        << opened().join(QLatin1Char('|')).toStdString();
    // The log is never emptied between the steps, so the second check expects both paths, in the
    // order they were played.
    view()->playAudio(wav);
    EXPECT_TRUE(
        openedBecomes({QFileInfo(recordings + QStringLiteral("/one note.ogg")).canonicalFilePath(),
            QFileInfo(recordings + QStringLiteral("/two.wav")).canonicalFilePath()}))
        << opened().join(QLatin1Char('|')).toStdString();
}

TEST_F(TranscriptHistoryDesktopTest, ShowInFilesAsksTheFileManagerElseOpensRecordings)
{
    const QString path = Paths::recordingsDir() + QStringLiteral("/shown.ogg");
    const TranscriptItem item = recording(path, oggBytes);
    const QString canonical = QFileInfo(path).canonicalFilePath();

    QDBusConnection bus = QDBusConnection::sessionBus();
    FakeFileManager manager;
    // The object goes up before the name is claimed, so whoever finds the name also finds
    // ShowItems behind it.
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
        QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")))
        << "another program holds the file manager's name";
    view()->showInFiles(item);
    // qWaitFor keeps the event loop of this process running, and the fake manager lives in this
    // process.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager.shown.isEmpty(); }, 60000));
    EXPECT_EQ(manager.shown, QStringList {QUrl::fromLocalFile(canonical).toString()});

    // With no file manager on the bus, the folder opens with the user's handler instead.
    bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    view()->showInFiles(item);
    // The log holds the folder alone, which also shows that the first request, answered by the
    // file manager, started no player.
    EXPECT_TRUE(openedBecomes({QFileInfo(Paths::recordingsDir()).canonicalFilePath()}))
        << opened().join(QLatin1Char('|')).toStdString();
    // Still the one entry from before: the second request did not reach the fake.
    EXPECT_EQ(manager.shown.size(), 1);
}

} // namespace

#include "TranscriptHistoryDesktopTest.moc"
