// The private desktop session (scripts/desktop-session) that the other tests rely on.
#include "tests/support/lib/SessionFacility.h"
#include <QAudioDevice>
#include <QAudioSource>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDataStream>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMediaDevices>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Runs a tool while this thread's event loop keeps serving (the clipboard is served from here).
QString output(const QString &program, const QStringList &arguments)
{
    // Gives back trimmed standard output and no exit code: a tool that cannot start yields an
    // empty string, and one killed after 20 s yields what it had written so far.
    QProcess process;
    process.start(program, arguments);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    // If the tool is already done, its finished signal has passed and the loop would run until the
    // timer.
    if (process.waitForStarted() && process.state() != QProcess::NotRunning) {
        loop.exec();
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A 1 s, 48 kHz mono square wave at half scale, as a WAV file.
QString writeTone(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    const qint32 rate = 48000;
    QDataStream out(&file);
    // WAV numbers are little-endian, while QDataStream writes big-endian by default. The tags go
    // out as raw data, because streaming a string would put its length in front.
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 36 bytes of remaining header plus
    // 48000 samples of 2 bytes make 96036.
    out << qint32(36 + rate * 2);
    out.writeRawData("WAVEfmt ", 8);
    // The format block is 16 bytes long: PCM, one channel, 48000 frames a second, 96000 bytes a
    // second, 2 bytes a frame, 16 bits a sample.
    out << qint32(16) << qint16(1) << qint16(1) << rate << qint32(rate * 2) << qint16(2)
        << qint16(16);
    out.writeRawData("data", 4);
    out << qint32(rate * 2);
    for (int i = 0; i < rate; ++i) {
        // The sign flips every 55 samples, so a period is 110 samples, about 436 Hz. The level of
        // 16000 out of 32768 is near 0.49, well above the 0.1 that counts as loud.
        out << qint16((i / 55) % 2 ? 16000 : -16000);
    }
    return path;
}

// Seconds of loud sound that the default microphone hears while paplay plays the file into SINK.
double heardWhilePlaying(const QString &wav, const QString &sink)
{
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    QAudioSource source(QMediaDevices::defaultAudioInput(), format);
    QIODevice *input = source.start();
    if (!input) {
        // A negative result fails both uses: it is not above 0.9, and it is not 0.0 either, so a
        // microphone that did not open cannot pass for silence.
        return -1;
    }
    qint64 loud = 0;
    // Runs while output() below spins the event loop; blocking there instead would leave the
    // recording unread during playback.
    QObject::connect(input, &QIODevice::readyRead, [&] {
        const QByteArray block = input->readAll();
        const float *samples = reinterpret_cast<const float *>(block.constData());
        for (qsizetype i = 0; i < block.size() / qsizetype(sizeof(float)); ++i) {
            loud += std::fabs(samples[i]) > 0.1f ? 1 : 0;
        }
    });
    output(QStringLiteral("paplay"), {QStringLiteral("-d"), sink, wav});
    QEventLoop loop;
    // Sound still on its way when paplay exits needs a moment to reach the recording, so listening
    // goes on for another 300 ms.
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    source.stop();
    return double(loud) / 48000;
}

class DesktopSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("TAVRIN_SESSION")) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "run inside scripts/desktop-session";
        }
    }
};

TEST_F(DesktopSessionTest, IsAPrivateX11Desktop)
{
    EXPECT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    EXPECT_EQ(qEnvironmentVariable("XDG_SESSION_TYPE"), QStringLiteral("x11"));
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    EXPECT_TRUE(
        qEnvironmentVariable("HOME").startsWith(qEnvironmentVariable("TAVRIN_SESSION_DIR")));
    EXPECT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
}

TEST_F(DesktopSessionTest, ClipboardRoundTripsThroughTheXServer)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // An X11 selection is handed over by its owner on request. xclip therefore gets its answer
    // from this process, which needs the running event loop of output().
    clipboard->setText(QStringLiteral("from the app ✓"));
    EXPECT_EQ(
        output(QStringLiteral("xclip"),
            {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")}),
        QStringLiteral("from the app ✓"));

    QProcess writer;
    writer.start(QStringLiteral("xclip"),
        {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    ASSERT_TRUE(writer.waitForStarted());
    writer.write("from another client");
    writer.closeWriteChannel();
    // xclip goes on serving the selection from a background process, so the one started here ends
    // soon after reading its input.
    ASSERT_TRUE(writer.waitForFinished());
    QEventLoop loop;
    // The change of owner reaches Qt as an event, so the text is polled with the loop running: up
    // to 200 rounds of 10 ms, about 2 s.
    for (int i = 0; i < 200 && clipboard->text() != QStringLiteral("from another client"); ++i) {
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_EQ(clipboard->text(), QStringLiteral("from another client"));
}

TEST_F(DesktopSessionTest, DefaultMicrophoneIsTheFedSourceAndNotAMonitor)
{
    EXPECT_EQ(output(QStringLiteral("pactl"), {QStringLiteral("get-default-source")}),
        qEnvironmentVariable("TAVRIN_MIC_SOURCE"));
    EXPECT_EQ(output(QStringLiteral("pactl"), {QStringLiteral("get-default-sink")}),
        qEnvironmentVariable("TAVRIN_SPEAKER_SINK"));
    // Qt lists no monitor sources, so it only picks ours as the default input if it is none.
    EXPECT_EQ(QMediaDevices::defaultAudioInput().id(),
        qEnvironmentVariable("TAVRIN_MIC_SOURCE").toUtf8());
}

TEST_F(DesktopSessionTest, TheMicrophoneHearsTheFeedButNotTheSpeaker)
{
    QTemporaryDir dir;
    const QString tone = writeTone(dir);
    ASSERT_FALSE(tone.isEmpty());
    // The tone lasts 1 s, so 0.9 leaves room for a little loss at its edges. For the speaker the
    // exact comparison works, as a count of zero samples divides to exactly 0.0.
    EXPECT_GT(heardWhilePlaying(tone, qEnvironmentVariable("TAVRIN_MIC_FEED_SINK")), 0.9);
    EXPECT_EQ(heardWhilePlaying(tone, qEnvironmentVariable("TAVRIN_SPEAKER_SINK")), 0.0);
}

TEST_F(DesktopSessionTest, KeyringAndAccessibilityAreOnTheSessionBus)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    EXPECT_TRUE(
        bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value());
    QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
        QStringLiteral("/org/a11y/bus"), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    const QDBusReply<QDBusVariant> enabled = bus.call(get);
    // The reply is invalid if the call failed or if it holds something other than a variant, so
    // this comes before the value is unpacked.
    ASSERT_TRUE(enabled.isValid()) << qPrintable(enabled.error().message());
    EXPECT_TRUE(enabled.value().variant().toBool());
}

} // namespace
