/*
 * Drives an AudioRecorder from in-memory frames instead of a sound device and checks the files,
 * signals and log lines that come out. In most tests feed() puts an engine in place, recordAll()
 * starts and waits until the frames have passed the tap, and a stop or cancel then yields a path
 * whose contents are read back with AudioFileChecks. The tests share one recordings folder, which
 * SetUp empties so that leftovers can't disturb a later listing. The rest covers starts that fail,
 * an input lost midway and a stop that arrives while the start is still held up.
 */
#include "AudioFileChecks.h"

#include "app/audio/AudioManager.h"
#include "app/audio/AudioRecorder.h"
#include "app/audio/RecordingFiles.h"
#include "platform/audio/MemoryAudioInputEngine.h"
#include "platform/core/FakeClock.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/lib/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

namespace {
// Differs from the 16 kHz mono 16-bit result in rate, channel count and sample type, so a
// recording fed with it goes through all three conversions.
const AudioStreamFormat float48k {48000, 2, AudioStreamFormat::SampleType::Float32};

// A sound server slow to answer: the set-up task's device query waits until released (or, so
// a blocked GUI thread fails the test instead of hanging it, until a long watchdog lets go).
// Once started it hands every frame to the tap before the start returns.
class SlowQueryEngine : public MemoryAudioInputEngine
{
public:
    using MemoryAudioInputEngine::MemoryAudioInputEngine;
    ~SlowQueryEngine() override { release(); }

    // Waits only when called off the application's thread. A call from the GUI thread is answered
    // at once, since holding it would block the thread that has to call release().
    AudioStreamFormat hardwareFormat(const QByteArray &deviceId) override
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            std::unique_lock lock(gate);
            queried = true;
            // The predicate makes this return at once if release() came first, and ignores stray
            // wake-ups. The wait gives up the gate, so isQueried() and release() can take it
            // meanwhile.
            opened.wait_for(lock, std::chrono::seconds(20), [this] { return released; });
            // Still false here only when the 20 seconds ran out, which lets the test tell a real
            // release from the watchdog.
            releasedInTime = released;
        }
        return MemoryAudioInputEngine::hardwareFormat(deviceId);
    }
    bool start(const QByteArray &deviceId, const AudioStreamFormat &format, qint64 framesPerBuffer,
        Tap tap, QString *error) override
    {
        const bool started
            = MemoryAudioInputEngine::start(deviceId, format, framesPerBuffer, tap, error);
        if (started) {
            waitUntilDelivered();
        }
        return started;
    }
    void release()
    {
        // Setting the flag under the lock keeps the waiter from testing it, missing the
        // notification and then sleeping on.
        std::lock_guard lock(gate);
        released = true;
        opened.notify_all();
    }
    bool isQueried()
    {
        std::lock_guard lock(gate);
        return queried;
    }

    // Atomic because the test reads it without taking the gate.
    std::atomic<bool> releasedInTime {true};

private:
    // Guards queried and released, which the set-up task and the GUI thread both use.
    std::mutex gate;
    std::condition_variable opened;
    bool queried = false;
    bool released = false;
};

// A recorder fed from memory, on its own settings, with the start sound counted, not played.
class RecorderTest : public ::testing::Test
{
protected:
    // The recordings folder outlives a single test, so it is emptied before the recorder is set
    // up.
    void SetUp() override
    {
        QDir(Paths::recordingsDir()).removeRecursively();
        manager = std::make_unique<AudioManager>(defaults);
        recorder.setAudioManager(manager.get());
        recorder.setSoundPlayer(nullptr);
        // Runs when the recorder asks, not here, so a test may change startSoundOn after SetUp and
        // the next recording sees the new value.
        recorder.setStartSoundSettings([this] {
            ++startSoundReads;
            return StartSoundSettings {startSoundOn, "Frog", 0.5};
        });
    }

    // The fixture owns the engine and the recorder gets a plain pointer. The returned reference is
    // good until the next feed(), which destroys this engine.
    MemoryAudioInputEngine &feed(const AudioStreamFormat &format, const QByteArray &frames)
    {
        engine = std::make_unique<MemoryAudioInputEngine>(format, frames);
        recorder.setInputEngine(engine.get());
        return *engine;
    }

    // Starts, waits for the engine and for every frame to pass the tap.
    void recordAll()
    {
        // True only means that the start is under way: the engine is set up later, and can still
        // fail then, so readiness needs its own wait.
        ASSERT_TRUE(recorder.startRecording());
        ASSERT_TRUE(waitUntil([this] { return recorder.isEngineReady(); }));
        engine->waitUntilDelivered();
    }

    // Hidden files are listed too, because partial files have names that start with a dot and
    // would otherwise go unseen.
    QStringList files() const
    {
        return QDir(Paths::recordingsDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Declaration order matters. The settings path is built from dir, and the manager and engine
    // stand before the recorder so that they are destroyed after it, as it holds plain pointers to
    // both.
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath("settings.json")};
    std::unique_ptr<AudioManager> manager;
    std::unique_ptr<MemoryAudioInputEngine> engine;
    AudioRecorder recorder;
    int startSoundReads = 0;
    bool startSoundOn = true;
};
} // namespace

// Records the same 1.5 s tone once per format. The returned path must carry the format's
// extension, while the sound itself is checked in the WAV, which is kept beside a compressed copy.
TEST_F(RecorderTest, FloatInputBecomesSixteenKilohertzMonoAndEachFormatReturnsItsFile)
{
    struct Case
    {
        AudioFormat format;
        QString extension;
        // The conversion lines, written once although the copy was encoded while recording.
        QStringList lines;
    };
    for (const Case &c :
        {Case {AudioFormat::opus, ".opus",
             {"🔄 Converting WAV to Ogg Opus...", "🐛 DEBUG: Encoder processing format: 16000.0 Hz"}},
            Case {AudioFormat::wav, ".wav", {"📦 Using WAV format (no conversion)"}},
            Case {AudioFormat::aac, ".m4a", {"🔄 Converting WAV to AAC using FFmpeg..."}}}) {
        SCOPED_TRACE(c.extension.toStdString());
        QDir(Paths::recordingsDir()).removeRecursively();
        manager->setPreferredAudioFormat(c.format);
        feed(float48k, AudioFileChecks::sineFrames(1.5));
        QSignalSpy levels(&recorder, &AudioRecorder::currentLevelChanged);
        recordAll();
        // Capturing starts after the recording, so the counts below cover just what the stop
        // writes.
        Log::Capture log;
        const auto result = recorder.stopRecording();
        ASSERT_TRUE(result);
        for (const QString &line : c.lines) {
            EXPECT_EQ(log.count(line), 1) << line.toStdString();
        }
        EXPECT_TRUE(result->endsWith(c.extension));
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_EQ(recorder.currentLevel(), 0.0f);
        // Level changes still queued for this thread reach the spy once events are handled.
        QCoreApplication::processEvents();
        ASSERT_GE(levels.size(), 2);
        EXPECT_FLOAT_EQ(levels.at(levels.size() / 2).at(0).toFloat(), 1.0f); // 10 × 0.25 capped

        // Swaps the extension to reach the WAV of the same recording; for the WAV format this
        // gives the returned path again.
        const QString wavPath = result->left(result->lastIndexOf('.')) + ".wav";
        const auto wav = AudioFileChecks::readWav(wavPath);
        ASSERT_TRUE(wav);
        // Compares bytes 8 to 35, which describe the format. The size fields at 4 and 40 are left
        // out, since a fresh header can't know the final length.
        EXPECT_EQ(wav->header.mid(8, 28), RecordingFiles::createWAVHeader(1, 16, 16000).mid(8, 28));
        // 1.5 s × 16000 Hz = 24000 samples, with two samples of slack for the resampler.
        EXPECT_NEAR(static_cast<double>(wav->samples.size()), 24000.0, 2.0);
        // The data size at byte 40 counts bytes, two for each 16-bit mono sample.
        EXPECT_EQ(
            qFromLittleEndian<quint32>(wav->header.constData() + 40), wav->samples.size() * 2);
        // 0.4 / √2 ≈ 0.283 is the RMS of a sine with peak 0.4, so a change of level in the downmix
        // or the resampling would show here.
        EXPECT_NEAR(AudioFileChecks::rms(wav->samples), 0.4 / std::sqrt(2.0), 0.01);
        // No partial file stays behind; only the recording's own files.
        for (const QString &name : files()) {
            EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
        }
    }
}

// Feeds one second of 8 kHz mono. The WAV must keep 8000 Hz and all 8000 samples, while the Opus
// copy states 16000 Hz as its input rate. A second stop then has no recording to return.
TEST_F(RecorderTest, AsyncStopReturnsTheFileOnceAndTheLowRateKeepsItsRate)
{
    const AudioStreamFormat int16at8k {8000, 1, AudioStreamFormat::SampleType::Int16};
    QByteArray frames(8000 * 2, '\0');
    for (int i = 0; i < 8000; ++i) {
        qToLittleEndian<qint16>(static_cast<qint16>(6000 * std::sin(2 * M_PI * 200 * i / 8000.0)),
            frames.data() + 2 * i);
    }
    feed(int16at8k, frames);
    recordAll();
    const auto first = QCoro::waitFor(recorder.stopRecordingAsync());
    ASSERT_TRUE(first);
    const auto opus = AudioFileChecks::readOpus(*first);
    ASSERT_TRUE(opus);
    EXPECT_EQ(opus->inputSampleRate, 16000u);
    EXPECT_NEAR(opus->seconds, 1.0, 0.05);
    const auto wav = AudioFileChecks::readWav(first->left(first->lastIndexOf('.')) + ".wav");
    ASSERT_TRUE(wav);
    // Byte 24 of a WAV header holds the sample rate.
    EXPECT_EQ(qFromLittleEndian<quint32>(wav->header.constData() + 24), 8000u);
    EXPECT_EQ(wav->samples.size(), 8000u); // the target format passes unchanged

    Log::Capture log;
    EXPECT_FALSE(QCoro::waitFor(recorder.stopRecordingAsync()));
    EXPECT_TRUE(log.contains(QStringLiteral("⏹️ Stopped recording (no data)")));
}

// Covers two ways to fail. Without a device startRecording() itself returns false; with an engine
// that refuses to start it returns true, and the failure follows through recordingFailed.
TEST_F(RecorderTest, StartFailuresEndTheRecordingAndSaveNothing)
{
    {
        feed(AudioStreamFormat {}, {}); // no input device at all
        QSignalSpy failed(&recorder, &AudioRecorder::recordingFailed);
        EXPECT_FALSE(recorder.startRecording());
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_EQ(failed.size(), 1);
        EXPECT_EQ(recorder.lastError(), "No audio input device");
    }
    {
        feed(float48k, AudioFileChecks::sineFrames(0.2)).setFailStart(true);
        QSignalSpy failed(&recorder, &AudioRecorder::recordingFailed);
        EXPECT_TRUE(recorder.startRecording());
        ASSERT_TRUE(waitUntil([&] { return !failed.isEmpty(); }));
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_FALSE(recorder.isEngineReady());
        EXPECT_FALSE(recorder.lastError().isEmpty());
        // The failure has already ended the recording, so a stop after it has no file to give.
        EXPECT_FALSE(recorder.stopRecording());
    }
    // Speaks for both failures, since nothing empties the folder between the two blocks.
    EXPECT_TRUE(files().isEmpty()) << files().join(' ').toStdString();
}

TEST_F(RecorderTest, ZeroLengthRecordingSavesNothing)
{
    // The engine gets ready but holds its frames back from the first one on, so the stop finds a
    // running recording without samples.
    feed(float48k, AudioFileChecks::sineFrames(1.0)).holdAfter(0);
    ASSERT_TRUE(recorder.startRecording());
    ASSERT_TRUE(waitUntil([this] { return recorder.isEngineReady(); }));
    Log::Capture log;
    EXPECT_FALSE(recorder.stopRecording());
    EXPECT_TRUE(log.contains(QStringLiteral("⏹️ Stopped recording")));
    EXPECT_TRUE(files().isEmpty()) << files().join(' ').toStdString();
}

TEST_F(RecorderTest, StartSoundIsAskedForOncePerRecording)
{
    for (bool on : {true, false}) {
        startSoundOn = on;
        startSoundReads = 0;
        feed(float48k, AudioFileChecks::sineFrames(0.3));
        recordAll();
        recorder.stopRecording();
        // Also one with the sound off: the on/off switch is part of these settings, so they have
        // to be read to learn it.
        EXPECT_EQ(startSoundReads, 1);
    }
}

TEST_F(RecorderTest, StreamingHookGetsTheHeaderFirstThenChunks)
{
    QList<QByteArray> chunks;
    recorder.onChunkRecorded = [&](const QByteArray &chunk) { chunks.append(chunk); };
    feed(float48k, AudioFileChecks::sineFrames(0.5));
    recordAll();
    recorder.stopRecording();
    // The header and at least two pieces of sound.
    ASSERT_GE(chunks.size(), 3);
    EXPECT_EQ(chunks.first(), RecordingFiles::createWAVHeader(1, 16, 16000));
    for (int i = 1; i < chunks.size(); ++i) {
        // An odd size would mean that a two-byte sample was split between chunks.
        EXPECT_EQ(chunks[i].size() % 2, 0);
    }
}

TEST_F(RecorderTest, CancelSavesInTheBackgroundAndALostInputKeepsWhatWasCaptured)
{
    MemoryAudioInputEngine &input = feed(float48k, AudioFileChecks::sineFrames(0.5));
    recordAll();
    QSignalSpy interrupted(&recorder, &AudioRecorder::inputInterrupted);
    // Emitted by hand to play the part of a device that goes away during the recording.
    emit input.interrupted(QStringLiteral("device removed"));
    ASSERT_TRUE(waitUntil([&] { return !interrupted.isEmpty(); }));
    EXPECT_TRUE(recorder.isRecording());
    // The recorder starts again on the default input, which delivers the fixture once more.
    ASSERT_TRUE(waitUntil([this] { return recorder.isEngineReady(); }));
    engine->waitUntilDelivered();

    QSignalSpy saved(&recorder, &AudioRecorder::backgroundSaveFinished);
    recorder.cancelRecording();
    // The recording is over as soon as the cancel returns; the save goes on, and its path arrives
    // with backgroundSaveFinished.
    EXPECT_FALSE(recorder.isRecording());
    ASSERT_TRUE(waitUntil([&] { return !saved.isEmpty(); }));
    const QString path = saved.first().first().toString();
    ASSERT_TRUE(path.endsWith(".opus"));
    const auto opus = AudioFileChecks::readOpus(path);
    ASSERT_TRUE(opus);
    // 0.5 s from before the interruption plus 0.5 s from the restarted input.
    EXPECT_NEAR(opus->seconds, 1.0, 0.05);
}

TEST_F(RecorderTest, ALostInputIsTriedAgainForAWhileThenGivenUpKeepingWhatWasCaptured)
{
    struct Case
    {
        const char *name;
        // Failed starts before the input answers again; none when it never does.
        std::optional<int> failuresBeforeBack;
    };
    for (const Case &c :
        {Case {"server back after three seconds", 3}, Case {"server never back", std::nullopt}}) {
        SCOPED_TRACE(c.name);
        // The tries are scheduled on this clock, so the test moves through the seconds without
        // really waiting for them.
        FakeClockScope scope;
        startSoundOn = false;
        MemoryAudioInputEngine &input = feed(float48k, AudioFileChecks::sineFrames(0.5));
        recordAll();
        QSignalSpy lost(&recorder, &AudioRecorder::inputLost);
        QSignalSpy ready(&recorder, &AudioRecorder::isEngineReadyChanged);
        // Set before the interruption, so that the very first restart already fails.
        input.setFailStart(true);
        emit input.interrupted(QStringLiteral("sound server gone"));
        int failures = 0;
        // The bound of 20 just keeps the loop finite; giving up is expected after 10 failures at
        // most.
        for (int second = 0; second < 20 && lost.isEmpty(); ++second) {
            // Each failed start schedules the next try on the clock.
            ASSERT_TRUE(waitUntil([&] {
                return scope.clock.pendingCount() > 0 || !lost.isEmpty();
            })) << "no further try after "
                << second << " s";
            // The wait above ends for either reason. Once the input is given up there is no
            // further try to count.
            if (!lost.isEmpty()) {
                break;
            }
            ++failures;
            // Must come before the clock moves, as moving it sets off the next try. With 3, the
            // first two rounds advance into another failure; the third lifts the failure first, so
            // its try succeeds.
            if (c.failuresBeforeBack && failures == *c.failuresBeforeBack) {
                input.setFailStart(false);
            }
            scope.clock.advance(1000);
            if (c.failuresBeforeBack && failures == *c.failuresBeforeBack) {
                ASSERT_TRUE(waitUntil([this] { return recorder.isEngineReady(); }));
                break;
            }
        }
        // Neither outcome ends the recording by itself. Even with the input given up it stays open
        // until the stop below saves it.
        EXPECT_TRUE(recorder.isRecording());
        if (c.failuresBeforeBack) {
            EXPECT_TRUE(lost.isEmpty());
            engine->waitUntilDelivered();
        } else {
            EXPECT_EQ(lost.count(), 1);
            // Tried for some seconds, not for ever.
            EXPECT_GE(failures, 3);
            EXPECT_LE(failures, 10);
        }
        const std::optional<QString> file = recorder.stopRecording();
        ASSERT_TRUE(file);
        const auto opus = AudioFileChecks::readOpus(*file);
        ASSERT_TRUE(opus);
        // What came before the loss, and once more what the input gave after it came back.
        EXPECT_NEAR(opus->seconds, c.failuresBeforeBack ? 1.0 : 0.5, 0.05);
    }
}

// Ends a recording while its start is held in the device query. The GUI thread must keep turning
// meanwhile, and the file must still hold the whole fixture once the query is let go.
TEST_F(RecorderTest, AStopOrCancelDuringAHeldStartWaitsWithoutBlockingAndKeepsTheRecording)
{
    startSoundOn = false;
    struct Case
    {
        const char *name;
        // Ends the recording during the start; the file it gives once the start is done.
        std::function<std::optional<QString>(AudioRecorder &, const std::function<void()> &)> stop;
    };
    const Case cases[] = {
        {"async stop",
            [](AudioRecorder &recorder, const std::function<void()> &turnAndRelease) {
                std::optional<QString> file;
                bool done = false;
                recorder.stopRecordingAsync().then([&](std::optional<QString> result) {
                    file = std::move(result);
                    done = true;
                });
                // Comes after the request to stop, so that the request meets a start that is still
                // held.
                turnAndRelease();
                waitUntil([&] { return done; });
                return file;
            }},
        {"cancel",
            [](AudioRecorder &recorder, const std::function<void()> &turnAndRelease) {
                // Has to listen before the cancel, or an early signal could be missed.
                QSignalSpy saved(&recorder, &AudioRecorder::backgroundSaveFinished);
                recorder.cancelRecording();
                turnAndRelease();
                waitUntil([&] { return !saved.isEmpty(); });
                return saved.isEmpty() ? std::nullopt
                                       : std::optional(saved.first().first().toString());
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto slow = std::make_unique<SlowQueryEngine>(float48k, AudioFileChecks::sineFrames(0.5));
        // Keeps the derived type at hand, because engine holds the base type, which doesn't have
        // release() or isQueried().
        SlowQueryEngine &input = *slow;
        engine = std::move(slow);
        recorder.setInputEngine(&input);
        ASSERT_TRUE(recorder.startRecording());
        // Without this wait the stop could come before the set-up task reaches the query, and the
        // held start would go untested.
        ASSERT_TRUE(waitUntil([&] { return input.isQueried(); }));

        const auto file = c.stop(recorder, [&] {
            // The GUI thread turns while the query is held: a timer fires before the release.
            bool fired = false;
            QTimer::singleShot(20, [&] { fired = true; });
            EXPECT_TRUE(waitUntil([&] { return fired; }));
            input.release();
        });
        EXPECT_TRUE(input.releasedInTime) << "the query was held to the watchdog";
        EXPECT_FALSE(recorder.isRecording());
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->endsWith(".opus"));
        const auto opus = AudioFileChecks::readOpus(*file);
        ASSERT_TRUE(opus);
        // The slow engine delivers all its frames within start(), so the full 0.5 s is there
        // although the stop was asked for earlier.
        EXPECT_NEAR(opus->seconds, 0.5, 0.03);
        // Lets this case's saves end before the next case replaces the engine.
        recorder.waitForBackgroundSaves();
    }
}
