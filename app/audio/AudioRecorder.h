#pragma once

#include "app/audio/AudioFormat.h"
#include "app/audio/StartSoundSettings.h"
#include "platform/audio/AudioStreamFormat.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>

#include <QCoro/QCoroTask>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class AudioInputEngine;
class AudioManager;
class RecordingStreamWriter;
class SampleRateConverter;
class SoundPlayer;

// Records the microphone for one dictation at a time: 16-bit mono samples at the lower of the
// input's rate and 16000 Hz, a level for the recorder bar, the start sound once per recording,
// and at the stop the recording's files (the WAV file and its compressed copy, which is
// encoded while recording). Each owner makes its own recorder.
class AudioRecorder : public QObject
{
    Q_OBJECT
public:
    explicit AudioRecorder(QObject *parent = nullptr);
    ~AudioRecorder() override;

    // Where the recorder gets its input, settings and start sound; the defaults are the
    // microphone, AudioManager::shared(), SoundPlayer::shared() and the voice-to-text
    // settings. None of these is owned.
    void setInputEngine(AudioInputEngine *engine);
    void setAudioManager(AudioManager *manager);
    void setSoundPlayer(SoundPlayer *player);
    void setStartSoundSettings(std::function<StartSoundSettings()> provider);

    // Begins a recording and returns at once; the input starts on a background task. False,
    // with recordingFailed(), when there is no input device at all. A start that fails later
    // also ends in recordingFailed() and leaves the recorder idle.
    bool startRecording();
    // Stops and saves on the calling thread; the file to hand on, or none.
    std::optional<QString> stopRecording();
    // Stops, saves on a worker thread and resumes the caller when the file is ready. During a
    // start it waits, without blocking, until the input has started.
    QCoro::Task<std::optional<QString>> stopRecordingAsync();
    // Stops and saves in the background, dropping the result (the cancel paths). During a start
    // it is queued until the input has started; a start meanwhile takes the recording back.
    void cancelRecording();
    // The quit path: stops and saves on the calling thread within limit. Past it the files
    // stay under their partial names, completed where they can be, for the next start to
    // recover. The file to hand on, or none.
    std::optional<QString> stopRecordingWithin(std::chrono::milliseconds limit);

    float currentLevel() const { return level.load(); }
    bool isRecording() const { return recording.load(); }
    bool isEngineReady() const { return engineReady.load(); }
    // Why the last recording failed, empty when it did not.
    QString lastError() const;

    // A stop that could not save as asked: the system's words, the WAV file handed on in place
    // of the compressed copy that failed, or, with keptWav empty, nothing written at all, and
    // the recording held in memory for saveHeldRecordingsAsync().
    struct SaveFailure
    {
        QString error;
        QString keptWav;
        QString folder;
    };
    // Of the last stopRecordingAsync() or saveHeldRecordingsAsync(); none when it saved.
    const std::optional<SaveFailure> &lastSaveFailure() const { return saveFailure; }
    bool holdsUnsavedRecording() const { return !held.isEmpty(); }
    qsizetype unsavedRecordingCount() const { return held.size(); }
    // Saves the recordings held in memory, oldest first, as a stop would, up to the first that
    // still cannot be written; each stays held until it is. The files written, oldest first.
    // Held recordings are the only copy of what was said: starts and cancels keep them.
    QCoro::Task<QStringList> saveHeldRecordingsAsync();
    // The quit path for them: written one after the other within limit, on a thread of their
    // own. The files written, oldest first; what is not written by then is lost with the
    // process.
    QStringList saveHeldRecordingsWithin(std::chrono::milliseconds limit);
    double recordingSampleRate() const;
    QByteArray wavHeader() const;
    // Samples waiting for the compressed-file encoder (benchmarks).
    qint64 pendingEncodeSamples() const;
    // Blocks until every background save of this recorder has finished (tests, shutdown).
    void waitForBackgroundSaves();

    // First the WAV header, then every converted chunk, on the capture thread. Set it before
    // a start.
    std::function<void(const QByteArray &)> onChunkRecorded;

signals:
    void currentLevelChanged(float level);
    void isRecordingChanged(bool recording);
    void isEngineReadyChanged(bool ready);
    // The recording could not start (no input device, or the device failed to open).
    void recordingFailed(const QString &message);
    // The input went away while recording; what was captured so far is kept for the stop.
    void inputInterrupted(const QString &reason);
    // The input did not come back after an interruption; the recording goes on holding what
    // was captured, for the caller to stop and save.
    void inputLost(const QString &reason);
    // A save of cancelRecording() finished (path empty when nothing was saved).
    void backgroundSaveFinished(const QString &path);
    // A saveHeldRecordingsAsync() ended; the next one waits for it.
    void heldSaveEnded();

private:
    struct Capture;
    AudioInputEngine &engine();
    AudioManager &manager();
    void runSetup(int generation, bool afterInterruption);
    bool waitForSetup(std::chrono::milliseconds limit);
    void setupEngine(int generation, bool afterInterruption);
    QByteArray selectInputDevice();
    bool configureAndStartEngine(const QByteArray &deviceId, int generation, QString *error);
    void processTapBuffer(const void *frames, qint64 frameCount, const AudioStreamFormat &format);
    void playMicReadyBeep();
    void handleStartFailure(int generation, const QString &error);
    void handleInterruption(const QString &reason);
    std::unique_ptr<Capture> teardown(bool takeSamples);
    // Aborts the stream and logs when there is nothing to save.
    static bool discardIfEmpty(Capture &capture, const QString &logLine);
    static std::optional<QString> save(
        Capture &capture, std::optional<SaveFailure> *failure = nullptr);
    QCoro::Task<std::optional<QString>> saveReporting(std::shared_ptr<Capture> capture);

    AudioInputEngine *inputEngine = nullptr;
    std::unique_ptr<AudioInputEngine> ownEngine;
    AudioManager *audioManager = nullptr;
    SoundPlayer *soundPlayer = nullptr;
    bool useSharedSoundPlayer = true;
    std::function<StartSoundSettings()> startSound;

    std::atomic<float> level {0.0f};
    std::atomic<bool> recording {false};
    std::atomic<bool> engineReady {false};
    std::atomic<int> generation {0};
    QFuture<void> setupTask;
    // The set-up task's end, for a wait with a deadline (QFuture has none).
    std::mutex setupMutex;
    std::condition_variable setupEnded;
    int setupsRunning = 0;
    bool cancelQueued = false;
    bool keepPartials = false;
    QList<QFuture<void>> backgroundSaves;
    // GUI thread only.
    std::optional<SaveFailure> saveFailure;
    QList<std::shared_ptr<Capture>> held;
    bool savingHeld = false;
    // Starts tried again since the input was last lost.
    int restartAttempts = 0;

    // Shared with the set-up task and the capture thread.
    mutable std::mutex mutex;
    QByteArray allAudioData;
    QByteArray header;
    double targetRate = 16000.0;
    AudioFormat streamFormat = AudioFormat::wav;
    std::unique_ptr<SampleRateConverter> converter;
    std::unique_ptr<RecordingStreamWriter> stream;
    bool hasStreamedHeader = false;
    bool hasPlayedMicReadyBeep = false;
    bool engineInitialized = false;
    bool isStartingEngine = false;
    QString failure;
};
