// Runs in the private desktop session: a PulseAudio server whose default source is fed by a
// sink that the test plays into.
#include "platform/audio/AudioDeviceList.h"
#include "platform/audio/PulseSourceInfo.h"
#include "platform/audio/QtAudioInputEngine.h"
#include "tests/support/lib/SessionFacility.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>

namespace {
bool inSession()
{
    return !qEnvironmentVariableIsEmpty("TAVRIN_MIC_SOURCE");
}

QString pactl(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), args);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}
} // namespace

TEST(AudioSession, SourcesListTheMicrophoneAndMarkMonitors)
{
    if (!inSession()) {
        TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session";
    }
    const auto sources = PulseSourceInfo::list();
    ASSERT_TRUE(sources);
    bool mic = false;
    for (const PulseSourceInfo &source : *sources) {
        if (source.name == qEnvironmentVariable("TAVRIN_MIC_SOURCE")) {
            mic = true;
            EXPECT_FALSE(source.isMonitor);
        }
        if (source.name.endsWith(QLatin1String(".monitor"))) {
            EXPECT_TRUE(source.isMonitor) << source.name.toStdString();
        }
    }
    EXPECT_TRUE(mic);
    AudioDeviceList devices;
    bool listed = false;
    for (const AudioDeviceInfo &input : devices.inputs()) {
        listed = listed || input.id == qEnvironmentVariable("TAVRIN_MIC_SOURCE");
    }
    EXPECT_TRUE(listed);
}

TEST(AudioSession, BuiltInMicrophoneIsFoundByItsFormFactorAndNewDevicesAreAnnounced)
{
    if (!inSession()) {
        TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session";
    }
    AudioDeviceList devices;
    QSignalSpy changed(&devices, &AudioDeviceList::inputsChanged);
    const QString module
        = pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
            QStringLiteral("master=") + qEnvironmentVariable("TAVRIN_MIC_FEED_SINK")
                + QStringLiteral(".monitor"),
            QStringLiteral("source_name=tavrin_internal_mic"),
            QStringLiteral("source_properties=\"device.form_factor=internal device.bus=pci\"")});
    ASSERT_FALSE(module.isEmpty());
    const auto builtIn = PulseSourceInfo::findBuiltInMicrophone();
    for (int i = 0; i < 50 && changed.isEmpty(); ++i) {
        spin(100);
    }
    bool listed = false;
    for (const AudioDeviceInfo &input : devices.inputs()) {
        listed = listed || input.id == QLatin1String("tavrin_internal_mic");
    }
    pactl({QStringLiteral("unload-module"), module});
    ASSERT_TRUE(builtIn);
    EXPECT_EQ(builtIn->name, QStringLiteral("tavrin_internal_mic"));
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_TRUE(listed);
}

TEST(AudioSession, CaptureDeliversWholeBuffersOfTheFedSound)
{
    if (!inSession()) {
        TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session";
    }
    QtAudioInputEngine engine;
    const AudioStreamFormat hardware = engine.hardwareFormat({});
    ASSERT_TRUE(hardware.isValid());
    std::mutex mutex;
    qint64 frames = 0;
    double sum = 0;
    int shortBuffers = 0;
    QString error;
    ASSERT_TRUE(engine.start(
        {}, {48000, 1, AudioStreamFormat::SampleType::Float32}, 1024,
        [&](const void *data, qint64 count, const AudioStreamFormat &format) {
            std::lock_guard lock(mutex);
            if (count != 1024) {
                ++shortBuffers;
            }
            if (format.sampleType == AudioStreamFormat::SampleType::Float32) {
                const float *s = static_cast<const float *>(data);
                for (qint64 i = 0; i < count * format.channels; ++i) {
                    sum += std::fabs(s[i]);
                }
            }
            frames += count;
        },
        &error))
        << error.toStdString();
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("sox"),
                  {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"), wav,
                      QStringLiteral("synth"), QStringLiteral("1.0"), QStringLiteral("sine"),
                      QStringLiteral("440")}),
        0);
    ASSERT_EQ(QProcess::execute(QStringLiteral("paplay"),
                  {QStringLiteral("-d"), qEnvironmentVariable("TAVRIN_MIC_FEED_SINK"), wav}),
        0);
    spin(300);
    engine.stop();
    std::lock_guard lock(mutex);
    EXPECT_GT(frames, 48000 * 0.8);
    EXPECT_LE(shortBuffers, 1); // only the flushed last one
    EXPECT_GT(sum, 0.0);
    EXPECT_FALSE(engine.isRunning());
}
