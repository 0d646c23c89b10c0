// Runs in the private desktop session: speech is played into the virtual microphone while the
// recorder records it, and the start sound goes to the session's speaker sink.
#include "AudioFileChecks.h"

#include "app/audio/AudioManager.h"
#include "app/audio/AudioRecorder.h"
#include "app/audio/RecordingFiles.h"
#include "app/audio/RecordingRecovery.h"
#include "platform/audio/AudioFileReader.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>

#include <gtest/gtest.h>

namespace {

void processEventsFor(int ms)
{
    waitUntil([] { return false; }, ms);
}

class RecorderSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("TAVRIN_MIC_FEED_SINK")) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session";
        }
        QDir(Paths::recordingsDir()).removeRecursively();
        manager = std::make_unique<AudioManager>(defaults);
        recorder.setAudioManager(manager.get());
        phrase = dir.filePath("phrase.wav");
        ASSERT_EQ(
            QProcess::execute("espeak-ng", {"-w", phrase, "Tavrin writes down what you say."}), 0);
    }

    // Records the phrase played into the virtual microphone; returns the stop's file.
    std::optional<QString> recordPhrase()
    {
        if (!recorder.startRecording() || !waitUntil([this] { return recorder.isEngineReady(); })) {
            return std::nullopt;
        }
        QProcess play;
        play.start("paplay", {"-d", qEnvironmentVariable("TAVRIN_MIC_FEED_SINK"), phrase});
        waitUntil([&] { return play.state() == QProcess::NotRunning; }, 15000);
        processEventsFor(300);
        return recorder.stopRecording();
    }

    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath("settings.json")};
    std::unique_ptr<AudioManager> manager;
    AudioRecorder recorder;
    QString phrase;
};
} // namespace

TEST_F(RecorderSessionTest, SpeechFromTheMicrophoneBecomesEveryFormatsFiles)
{
    recorder.setStartSoundSettings([] { return StartSoundSettings {false, "Frog", 0.5}; });
    struct Case
    {
        AudioFormat format;
        QString extension;
    };
    for (const Case &c : {Case {AudioFormat::opus, ".opus"}, Case {AudioFormat::wav, ".wav"},
             Case {AudioFormat::aac, ".m4a"}}) {
        SCOPED_TRACE(c.extension.toStdString());
        manager->setPreferredAudioFormat(c.format);
        const auto result = recordPhrase();
        ASSERT_TRUE(result);
        ASSERT_TRUE(result->endsWith(c.extension));
        const QString wavPath = result->left(result->lastIndexOf('.')) + ".wav";
        const auto wav = AudioFileChecks::readWav(wavPath);
        ASSERT_TRUE(wav);
        const QByteArray expected = RecordingFiles::withSizes(
            RecordingFiles::createWAVHeader(1, 16, 16000), qint64(wav->samples.size() * 2));
        EXPECT_EQ(wav->header.toHex(), expected.toHex());
        EXPECT_GT(AudioFileChecks::rms(wav->samples), 0.01);
        const double seconds = wav->samples.size() / 16000.0;
        EXPECT_GT(seconds, 1.0);
        if (c.format == AudioFormat::opus) {
            const auto opus = AudioFileChecks::readOpus(*result);
            ASSERT_TRUE(opus);
            EXPECT_EQ(opus->inputSampleRate, 16000u);
            EXPECT_NEAR(opus->seconds, seconds, 0.05);
            const auto probed = AudioFileChecks::probe(*result);
            ASSERT_TRUE(probed);
            EXPECT_EQ(probed->codecName, "opus");
        } else if (c.format == AudioFormat::aac) {
            const auto probed = AudioFileChecks::probe(*result);
            ASSERT_TRUE(probed);
            EXPECT_EQ(probed->codecName, "aac");
            EXPECT_TRUE(probed->formatName.contains("mp4")) << probed->formatName.toStdString();
            EXPECT_NEAR(probed->seconds, seconds, 0.1);
        }
    }
}

TEST_F(RecorderSessionTest, StartSoundPlaysOnceThroughTheSpeaker)
{
    recorder.setStartSoundSettings([] { return StartSoundSettings {true, "Ping", 1.0}; });
    // Listen on the speaker's monitor: raw 16-bit mono.
    QProcess listen;
    listen.start("parec",
        {"-d", qEnvironmentVariable("TAVRIN_SPEAKER_SINK") + ".monitor", "--format=s16le",
            "--channels=1", "--rate=16000", "--raw"});
    ASSERT_TRUE(listen.waitForStarted());
    processEventsFor(300);
    Log::Capture log;
    ASSERT_TRUE(recorder.startRecording());
    ASSERT_TRUE(waitUntil([this] { return recorder.isEngineReady(); }));
    processEventsFor(1200);
    recorder.stopRecording();
    listen.terminate();
    listen.waitForFinished(5000);
    const QByteArray raw = listen.readAllStandardOutput();
    std::vector<int16_t> samples(static_cast<size_t>(raw.size() / 2));
    std::memcpy(samples.data(), raw.constData(), samples.size() * 2);
    EXPECT_GT(AudioFileChecks::rms(samples), 0.005) << samples.size() << " samples heard";
    EXPECT_EQ(log.count("🔊 Playing mic ready beep (Ping) at volume 1"), 1);
    EXPECT_EQ(log.count("🔊 SoundPlayer: Started playback"), 1);
    EXPECT_TRUE(waitUntil([&] { return log.contains("🔊 SoundPlayer: Playback finished"); }, 3000));

    // A sound whose file is missing: logged, the previous sound plays, the recording goes on.
    recorder.setStartSoundSettings([] { return StartSoundSettings {true, "NoSuchSound", 1.0}; });
    log.clear();
    const auto result = recordPhrase();
    EXPECT_TRUE(result);
    EXPECT_TRUE(log.contains("🔊 SoundPlayer: Could not load NoSuchSound.wav"));
    EXPECT_TRUE(log.contains("🔊 SoundPlayer: Started playback (index: 0, samples: "));
}

TEST_F(RecorderSessionTest, MissingOrRemovedDevicesFallBackAndKeepTheRecording)
{
    recorder.setStartSoundSettings([] { return StartSoundSettings {false, "Frog", 0.5}; });
    manager->setPreferredAudioFormat(AudioFormat::opus);
    {
        // A chosen microphone that is not plugged in: the default input records instead.
        manager->setPreferredDeviceUID("usb-mic-that-is-gone");
        Log::Capture log;
        const auto result = recordPhrase();
        ASSERT_TRUE(result);
        EXPECT_TRUE(
            log.contains("🎤 Preferred device not available, falling back to system default"));
    }
    // A second microphone, chosen, then unplugged halfway through.
    QProcess load;
    load.start("pactl",
        {"load-module", "module-remap-source",
            "master=" + qEnvironmentVariable("TAVRIN_MIC_FEED_SINK") + ".monitor",
            "source_name=tavrin_usb_mic"});
    ASSERT_TRUE(load.waitForFinished(10000));
    const QString module = QString::fromUtf8(load.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(module.isEmpty());
    ASSERT_TRUE(waitUntil([this] {
        for (const AudioInputDevice &device : manager->availableInputDevices()) {
            if (device.uid == "tavrin_usb_mic") {
                return true;
            }
        }
        return false;
    }));
    manager->setPreferredDeviceUID("tavrin_usb_mic");
    ASSERT_TRUE(recorder.startRecording());
    ASSERT_TRUE(waitUntil([this] { return recorder.isEngineReady(); }));
    QProcess play;
    play.start("paplay", {"-d", qEnvironmentVariable("TAVRIN_MIC_FEED_SINK"), phrase});
    processEventsFor(700);
    QProcess::execute("pactl", {"unload-module", module});
    waitUntil([&] { return play.state() == QProcess::NotRunning; }, 15000);
    processEventsFor(500);
    EXPECT_TRUE(recorder.isRecording());
    const auto result = recorder.stopRecording();
    ASSERT_TRUE(result);
    const auto wav = AudioFileChecks::readWav(result->left(result->lastIndexOf('.')) + ".wav");
    ASSERT_TRUE(wav);
    EXPECT_GT(AudioFileChecks::rms(wav->samples), 0.005);
    EXPECT_TRUE(waitUntil([this] { return manager->isUsingFallback(); }, 5000));
}

TEST_F(RecorderSessionTest, AChosenMicrophoneRecordsFromTheFirstRecording)
{
    // A fresh manager lists no device until it is read; the recording's set-up reads it off the
    // main thread, where a list made too late would take the chosen microphone for unplugged
    // and record from the default one.
    recorder.setStartSoundSettings([] { return StartSoundSettings {false, "Frog", 0.5}; });
    const auto pactl = [](const QStringList &arguments) {
        QProcess process;
        process.start("pactl", arguments);
        process.waitForFinished(10000);
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    };
    const QString module = pactl({"load-module", "module-remap-source",
        "master=" + qEnvironmentVariable("TAVRIN_MIC_FEED_SINK") + ".monitor",
        "source_name=tavrin_chosen_mic"});
    ASSERT_FALSE(module.isEmpty());
    defaults.set(AudioManager::selectedAudioInputDeviceKey, QStringLiteral("tavrin_chosen_mic"));
    manager = std::make_unique<AudioManager>(defaults);
    recorder.setAudioManager(manager.get());
    ASSERT_TRUE(recorder.startRecording());
    ASSERT_TRUE(waitUntil([this] { return recorder.isEngineReady(); }));
    // The source each capture stream reads, by the server's own index.
    QString chosenIndex;
    for (const QString &line : pactl({"list", "short", "sources"}).split('\n')) {
        if (line.section('\t', 1, 1) == QLatin1String("tavrin_chosen_mic")) {
            chosenIndex = line.section('\t', 0, 0);
        }
    }
    QStringList streamSources;
    for (const QString &line : pactl({"list", "short", "source-outputs"}).split('\n')) {
        if (line.section('\t', 3, 3) == QLatin1String("protocol-native.c")) {
            streamSources.append(line.section('\t', 1, 1));
        }
    }
    recorder.cancelRecording();
    pactl({"unload-module", module});
    EXPECT_FALSE(chosenIndex.isEmpty());
    EXPECT_EQ(streamSources, QStringList {chosenIndex});
    EXPECT_FALSE(manager->isUsingFallback());
}

TEST_F(RecorderSessionTest, DeviceNativeRecordsFromTheBuiltInMicrophone)
{
    recorder.setStartSoundSettings([] { return StartSoundSettings {false, "Frog", 0.5}; });
    manager->setPreferredAudioFormat(AudioFormat::wav);
    manager->setPreferredDeviceUID("system");
    {
        // The session's microphone is a virtual one: no built-in microphone, so the default.
        Log::Capture log;
        ASSERT_TRUE(recordPhrase());
        EXPECT_TRUE(log.contains(
            "⚠️ Failed to find physical built-in microphone, falling back to system default"));
    }
    QProcess load;
    load.start("pactl",
        {"load-module", "module-remap-source",
            "master=" + qEnvironmentVariable("TAVRIN_MIC_FEED_SINK") + ".monitor",
            "source_name=tavrin_laptop_mic",
            "source_properties=\"device.form_factor=internal device.description=Laptop\""});
    ASSERT_TRUE(load.waitForFinished(10000));
    const QString module = QString::fromUtf8(load.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(module.isEmpty());
    Log::Capture log;
    const auto result = recordPhrase();
    QProcess::execute("pactl", {"unload-module", module});
    ASSERT_TRUE(result);
    EXPECT_TRUE(log.contains("🎤 Using physical built-in microphone: Laptop"));
    const auto wav = AudioFileChecks::readWav(*result);
    ASSERT_TRUE(wav);
    EXPECT_GT(AudioFileChecks::rms(wav->samples), 0.01);
}

// The child of the kill test below: records the microphone and reports what it has captured
// (bytes, sum of squared samples) until it is killed.
TEST_F(RecorderSessionTest, DISABLED_RecordsUntilKilled)
{
    recorder.setStartSoundSettings([] { return StartSoundSettings {false, "Frog", 0.5}; });
    manager->setPreferredAudioFormat(AudioFormat::opus);
    bool headerSeen = false;
    qint64 bytes = 0;
    double squares = 0;
    recorder.onChunkRecorded = [&](const QByteArray &chunk) {
        if (!std::exchange(headerSeen, true)) {
            return;
        }
        const auto *samples = reinterpret_cast<const int16_t *>(chunk.constData());
        for (qsizetype i = 0; i < chunk.size() / 2; ++i) {
            squares += double(samples[i]) * samples[i];
        }
        bytes += chunk.size();
        std::printf("CAPTURED %lld %.17g\n", static_cast<long long>(bytes), squares);
        std::fflush(stdout);
    };
    ASSERT_TRUE(recorder.startRecording());
    ASSERT_TRUE(waitUntil([this] { return recorder.isEngineReady(); }));
    std::printf("READY\n");
    std::fflush(stdout);
    processEventsFor(120000);
}

TEST_F(RecorderSessionTest, ARecordingKilledMidwayIsRecoveredAtTheNextStart)
{
    QProcess child;
    QByteArray output;
    QObject::connect(&child, &QProcess::readyReadStandardOutput,
        [&] { output += child.readAllStandardOutput(); });
    child.start(QCoreApplication::applicationFilePath(),
        {"--gtest_also_run_disabled_tests",
            "--gtest_filter=RecorderSessionTest.DISABLED_RecordsUntilKilled"});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return output.contains("READY\n"); }, 20000)) << output.data();
    QProcess play;
    play.start("paplay", {"-d", qEnvironmentVariable("TAVRIN_MIC_FEED_SINK"), phrase});
    ASSERT_TRUE(waitUntil([&] { return play.state() == QProcess::NotRunning; }, 15000));
    processEventsFor(300);
    // The last report before the kill: what the recording held.
    const QList<QByteArray> lines = output.trimmed().split('\n');
    const QList<QByteArray> last = lines.constLast().split(' ');
    ASSERT_EQ(last.size(), 3) << lines.constLast().data();
    ASSERT_EQ(::kill(pid_t(child.processId()), SIGKILL), 0);
    ASSERT_TRUE(child.waitForFinished(5000));
    const double capturedSeconds = last.at(1).toDouble() / 2 / 16000.0;
    const double capturedRms = std::sqrt(last.at(2).toDouble() / (last.at(1).toDouble() / 2));

    const QString folder = Paths::recordingsDir();
    const QStringList partials = RecordingRecovery::findPartials(folder);
    ASSERT_EQ(partials.size(), 1);
    EXPECT_EQ(
        QDir(folder).entryList({".recording-*.opus.partial"}, QDir::Hidden | QDir::Files).size(),
        1);
    const QStringList recovered = RecordingRecovery::recoverAll(partials, AudioFormat::opus);
    ASSERT_EQ(recovered.size(), 1);
    const auto wav = AudioFileChecks::readWav(recovered.first());
    ASSERT_TRUE(wav);
    const double seconds = double(wav->samples.size()) / 16000.0;
    EXPECT_NEAR(seconds, capturedSeconds, 0.1);
    EXPECT_GT(capturedRms, 100) << "speech reached the microphone";
    EXPECT_NEAR(AudioFileChecks::rms(wav->samples) * 32768.0, capturedRms, capturedRms * 0.1);
    const QString opusPath = recovered.first().left(recovered.first().size() - 4) + ".opus";
    const auto opus = AudioFileChecks::readOpus(opusPath);
    ASSERT_TRUE(opus);
    EXPECT_NEAR(opus->seconds, seconds, 0.03);
    EXPECT_TRUE(QDir(folder).entryList({"*.partial"}, QDir::Hidden | QDir::Files).isEmpty());
}
