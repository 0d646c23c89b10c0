#include "tests/e2e/TavrinProcess.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/WaitUntil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The sound server dying under the running app while it records, as a user's PulseAudio or
// PipeWire restart, an update or a resume does. The test runs a sound server of its own (its own
// socket and runtime folder), so killing it touches nothing else of the session.

namespace {

class OwnSoundServer
{
public:
    OwnSoundServer()
    {
        QFile script(dir.filePath(QStringLiteral("server.pa")));
        script.open(QIODevice::WriteOnly);
        script.write(QStringLiteral(
            "load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n"
            "load-module module-null-sink sink_name=own_speaker rate=48000\n"
            "load-module module-null-sink sink_name=own_feed rate=48000\n"
            "load-module module-remap-source source_name=own_mic master=own_feed.monitor\n"
            "set-default-sink own_speaker\n"
            "set-default-source own_mic\n")
                         .arg(socket())
                         .toUtf8());
    }
    ~OwnSoundServer() { stop(); }

    QString socket() const { return dir.filePath(QStringLiteral("native")); }
    QString address() const { return QStringLiteral("unix:") + socket(); }

    // Starts the server and a stream of noise into its microphone; true once both run.
    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Not the session's bus or display: those names belong to the session's own server.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("DISPLAY"));
        for (const char *name : {"XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"}) {
            env.insert(QString::fromLatin1(name), dir.path());
        }
        server.setProcessEnvironment(env);
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(QStringLiteral("pulseaudio"),
            {QStringLiteral("-n"), QStringLiteral("-F"), dir.filePath(QStringLiteral("server.pa")),
                QStringLiteral("--system=no"), QStringLiteral("--daemonize=no"),
                QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
                QStringLiteral("--use-pid-file=no"), QStringLiteral("--realtime=no"),
                QStringLiteral("--high-priority=no"), QStringLiteral("--log-level=error")});
        if (!server.waitForStarted(10000) || !waitUntil([this] { return answers(); }, 10000)) {
            return false;
        }
        // A low latency, or the null sink hands its monitor 2 s blocks.
        feeder.setStandardInputFile(QStringLiteral("/dev/urandom"));
        feeder.start(QStringLiteral("pacat"),
            {QStringLiteral("--server=") + address(), QStringLiteral("--playback"),
                QStringLiteral("--device=own_feed"), QStringLiteral("--raw"),
                QStringLiteral("--format=s16le"), QStringLiteral("--rate=48000"),
                QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=20")});
        return feeder.waitForStarted(10000);
    }

    // SIGKILL, as a crash or a restart of the user's server ends it.
    void kill()
    {
        server.kill();
        server.waitForFinished(10000);
        feeder.kill();
        feeder.waitForFinished(10000);
    }

    void stop()
    {
        for (QProcess *process : {&feeder, &server}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000)) {
                    process->kill();
                    process->waitForFinished(5000);
                }
            }
        }
    }

private:
    bool answers() const
    {
        QProcess info;
        info.start(QStringLiteral("pactl"),
            {QStringLiteral("--server=") + address(), QStringLiteral("info")});
        return info.waitForFinished(5000) && info.exitCode() == 0;
    }

    QTemporaryDir dir;
    QProcess server;
    QProcess feeder;
};

// The largest recording file under root, in bytes: the one being written grows as sound comes.
qint64 recordedBytes(const QString &root)
{
    qint64 largest = 0;
    QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo info(files.next());
        if (info.filePath().contains(QStringLiteral("Recordings"))) {
            largest = std::max(largest, info.size());
        }
    }
    return largest;
}

void screenshot(const QString &name)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    QDir().mkpath(QStringLiteral(TAVRIN_E2E_SCREENSHOTS));
    const QString path = QDir(QStringLiteral(TAVRIN_E2E_SCREENSHOTS)).filePath(name + ".png");
    EXPECT_TRUE(screen->grabWindow(0).save(path)) << path.toStdString();
}

QStringList savedWavs(const QString &root)
{
    return QDir(QDir(root).filePath(QStringLiteral("Documents/Recordings")))
        .entryList({QStringLiteral("*.wav")}, QDir::Files);
}

class SoundServerRestart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!DesktopTools::hasX11Desktop()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session";
        }
        ASSERT_TRUE(sound.start()) << "the test's own sound server did not start";
        app.extraEnvironment.insert(QStringLiteral("PULSE_SERVER"), sound.address());
        ASSERT_TRUE(app.start(root.path(), QStringLiteral("http://127.0.0.1:9"),
            {QStringLiteral("--toggle-recording")}))
            << app.output.toStdString();
        ASSERT_TRUE(app.waitFor("Engine started successfully", 20000)) << app.output.toStdString();
        // Half a second of sound (16 kHz, 16 bit) is in the recording before the server dies.
        ASSERT_TRUE(waitUntil([this] { return recordedBytes(root.path()) > 16000; }, 20000))
            << app.output.toStdString();
        sound.kill();
        ASSERT_TRUE(app.waitFor("Audio input lost", 20000)) << app.output.toStdString();
    }

    QTemporaryDir root;
    OwnSoundServer sound;
    TavrinProcess app;
};

TEST_F(SoundServerRestart, ARecordingGoesOnOnceTheServerIsBackAndKeepsWhatCameBefore)
{
    ASSERT_TRUE(sound.start());
    ASSERT_TRUE(app.waitFor("Engine started successfully", 30000, 2))
        << "the recording never took the microphone again\n"
        << app.output.toStdString();
    ASSERT_TRUE(app.launchAgain({QStringLiteral("--toggle-recording")}));
    ASSERT_TRUE(app.waitFor("Saved recordings to", 20000)) << app.output.toStdString();
    const QStringList wavs = savedWavs(root.path());
    ASSERT_EQ(wavs.size(), 1) << wavs.join(' ').toStdString();
    EXPECT_GT(
        QFileInfo(
            QDir(root.filePath(QStringLiteral("Documents/Recordings"))).filePath(wavs.first()))
            .size(),
        16000 + 44);
    EXPECT_TRUE(app.running()) << app.output.toStdString();
    EXPECT_TRUE(app.quit()) << app.output.toStdString();
}

TEST_F(SoundServerRestart, ARecordingWhoseServerStaysAwayIsSavedAndTranscribed)
{
    // The second failed start: the bar has had a second to show what happened.
    ASSERT_TRUE(app.waitFor("Engine start failed", 20000, 2)) << app.output.toStdString();
    screenshot(QStringLiteral("sound-server-lost-while-recording"));
    ASSERT_TRUE(app.waitFor("Saved recordings to", 40000))
        << "what was captured before the server died was not saved\n"
        << app.output.toStdString();
    EXPECT_TRUE(app.waitFor("transcribeAudio() CALLED", 20000)) << app.output.toStdString();
    screenshot(QStringLiteral("sound-server-gone-recording-transcribed"));
    const QStringList wavs = savedWavs(root.path());
    ASSERT_EQ(wavs.size(), 1) << wavs.join(' ').toStdString();
    EXPECT_TRUE(app.running()) << app.output.toStdString();
    EXPECT_TRUE(app.quit()) << app.output.toStdString();
}

} // namespace
