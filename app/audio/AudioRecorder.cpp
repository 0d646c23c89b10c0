#include "app/audio/AudioRecorder.h"

#include "app/audio/AudioManager.h"
#include "app/audio/RecordingFiles.h"
#include "app/audio/RecordingStreamWriter.h"
#include "app/audio/SoundPlayer.h"
#include "platform/audio/AudioLevel.h"
#include "platform/audio/PulseSourceInfo.h"
#include "platform/audio/QtAudioInputEngine.h"
#include "platform/audio/SampleRateConverter.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/Paths.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QUuid>
#include <QtConcurrent>

#include <algorithm>
#include <future>
#include <thread>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

namespace {
constexpr qint64 framesPerTap = 1024;
constexpr int maxFormatRetries = 3;
// Qt's sound-server engine tries to reconnect 3 s after it lost the server: retries span that.
constexpr int maxRestartAttempts = 8;
constexpr qint64 restartDelayMs = 1000;

QString rateText(double rate)
{
    return QString::number(rate, 'f', 1);
}

// Hidden while they grow; moved to their final names when the recording is saved.
QString partialPath(const QString &id, AudioFormat format)
{
    return Paths::recordingsDir() + QStringLiteral("/.recording-") + id
        + AudioFormats::extension(format) + QStringLiteral(".partial");
}
} // namespace

struct AudioRecorder::Capture
{
    QByteArray header;
    QByteArray samples;
    AudioFormat format = AudioFormat::opus;
    double rate = 16000.0;
    std::unique_ptr<RecordingStreamWriter> stream;
};

AudioRecorder::AudioRecorder(QObject *parent)
    : QObject(parent), startSound(&StartSoundSettings::current)
{
}

AudioRecorder::~AudioRecorder()
{
    setupTask.waitForFinished();
    if (inputEngine) {
        inputEngine->stop();
    }
    waitForBackgroundSaves();
    std::lock_guard lock(mutex);
    if (stream) {
        if (keepPartials) {
            stream->finish();
        } else {
            stream->abort();
        }
    }
}

void AudioRecorder::setInputEngine(AudioInputEngine *value)
{
    inputEngine = value;
}

void AudioRecorder::setAudioManager(AudioManager *value)
{
    audioManager = value;
}

void AudioRecorder::setSoundPlayer(SoundPlayer *player)
{
    soundPlayer = player;
    useSharedSoundPlayer = false;
}

void AudioRecorder::setStartSoundSettings(std::function<StartSoundSettings()> provider)
{
    startSound = std::move(provider);
}

AudioInputEngine &AudioRecorder::engine()
{
    if (!inputEngine) {
        ownEngine = std::make_unique<QtAudioInputEngine>();
        inputEngine = ownEngine.get();
    }
    return *inputEngine;
}

AudioManager &AudioRecorder::manager()
{
    return audioManager ? *audioManager : AudioManager::shared();
}

QString AudioRecorder::lastError() const
{
    std::lock_guard lock(mutex);
    return failure;
}

double AudioRecorder::recordingSampleRate() const
{
    std::lock_guard lock(mutex);
    return targetRate;
}

QByteArray AudioRecorder::wavHeader() const
{
    std::lock_guard lock(mutex);
    return header;
}

qint64 AudioRecorder::pendingEncodeSamples() const
{
    std::lock_guard lock(mutex);
    return stream ? stream->pending() : 0;
}

bool AudioRecorder::startRecording()
{
    saveFailure.reset();
    if (recording.load()) {
        // A cancel still waiting for the input to start is taken back: this is its recording now.
        cancelQueued = false;
        return true;
    }
    setupTask.waitForFinished();
    // Made here, on the caller's thread, rather than by the first use in the set-up task.
    manager().observeDeviceChanges();
    AudioInputEngine &input = engine();
    disconnect(&input, &AudioInputEngine::interrupted, this, nullptr);
    connect(&input, &AudioInputEngine::interrupted, this, &AudioRecorder::handleInterruption,
        Qt::QueuedConnection);
    const int current = ++generation;
    restartAttempts = 0;
    {
        std::lock_guard lock(mutex);
        allAudioData.clear();
        hasPlayedMicReadyBeep = false;
        engineInitialized = false;
        isStartingEngine = false;
        failure.clear();
        converter.reset();
        if (stream) {
            stream->abort();
            stream.reset();
        }
        header.clear();
    }
    engineReady = false;
    emit isEngineReadyChanged(false);
    // The sound server has a default source whenever it has any source at all.
    if (!input.hardwareFormat({}).isValid()) {
        const QString message = QStringLiteral("No audio input device");
        Log::line(QStringLiteral("❌ ") + message);
        {
            std::lock_guard lock(mutex);
            failure = message;
        }
        emit recordingFailed(message);
        return false;
    }
    recording = true;
    emit isRecordingChanged(true);
    runSetup(current, false);
    return true;
}

void AudioRecorder::runSetup(int current, bool afterInterruption)
{
    {
        std::lock_guard lock(setupMutex);
        ++setupsRunning;
    }
    setupTask = QtConcurrent::run([this, current, afterInterruption] {
        setupEngine(current, afterInterruption);
        std::lock_guard lock(setupMutex);
        --setupsRunning;
        setupEnded.notify_all();
    });
}

bool AudioRecorder::waitForSetup(std::chrono::milliseconds limit)
{
    std::unique_lock lock(setupMutex);
    return setupEnded.wait_for(lock, limit, [this] { return setupsRunning == 0; });
}

QByteArray AudioRecorder::selectInputDevice()
{
    AudioManager &settings = manager();
    const QString uid = settings.effectiveDeviceUID();
    if (settings.isUsingFallback()) {
        Log::line(
            QStringLiteral("🎤 Preferred device not available, falling back to system default"));
    }
    if (uid == QLatin1String("default")) {
        return {};
    }
    if (uid == QLatin1String("system")) {
        const auto builtIn = PulseSourceInfo::findBuiltInMicrophone();
        if (builtIn && engine().hardwareFormat(builtIn->name.toUtf8()).isValid()) {
            Log::line(
                QStringLiteral("🎤 Using physical built-in microphone: ") + builtIn->description);
            return builtIn->name.toUtf8();
        }
        Log::line(QStringLiteral(
            "⚠️ Failed to find physical built-in microphone, falling back to system default"));
        return {};
    }
    if (engine().hardwareFormat(uid.toUtf8()).isValid()) {
        return uid.toUtf8();
    }
    Log::line(QStringLiteral("⚠️ Selected device UID ") + uid
        + QStringLiteral(" not found, using system default"));
    return {};
}

void AudioRecorder::setupEngine(int current, bool afterInterruption)
{
    const QByteArray deviceId = afterInterruption ? QByteArray() : selectInputDevice();
    QString error;
    if (!configureAndStartEngine(deviceId, current, &error) && !error.isEmpty()) {
        MainThread::post([this, current, error] { handleStartFailure(current, error); }, this);
    }
}

bool AudioRecorder::configureAndStartEngine(const QByteArray &deviceId, int current, QString *error)
{
    AudioInputEngine &input = engine();
    for (int attempt = 0;; ++attempt) {
        {
            std::lock_guard lock(mutex);
            if (engineInitialized || isStartingEngine || current != generation.load()) {
                return false;
            }
            isStartingEngine = true;
        }
        Log::line(QStringLiteral("🎤 Configuring audio engine..."));
        const AudioStreamFormat hardware = input.hardwareFormat(deviceId);
        if (!hardware.isValid()) {
            std::lock_guard lock(mutex);
            isStartingEngine = false;
            *error = QStringLiteral("No audio input device");
            Log::line(QStringLiteral("❌ Engine start failed: ") + *error);
            return false;
        }
        Log::line(QStringLiteral("🎤 Current hardware input format: ") + hardware.description());
        const double rate = std::min(hardware.sampleRate, 16000.0);
        {
            std::lock_guard lock(mutex);
            // A restart after the input went away keeps the rate the recording began with.
            if (header.isEmpty()) {
                targetRate = rate;
                Log::line(QStringLiteral("🎯 Target sample rate: ") + rateText(rate)
                    + QStringLiteral(" Hz"));
                header = RecordingFiles::createWAVHeader(1, 16, rate);
                hasStreamedHeader = false;
                streamFormat = manager().preferredAudioFormat();
                if (!stream) {
                    Paths::ensureDir(Paths::recordingsDir());
                    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
                    stream = std::make_unique<RecordingStreamWriter>(streamFormat, rate, header,
                        partialPath(id, AudioFormat::wav),
                        streamFormat == AudioFormat::wav ? QString()
                                                         : partialPath(id, streamFormat));
                }
            }
        }
        QString startError;
        const bool started = input.start(
            deviceId, hardware, framesPerTap,
            [this](const void *frames, qint64 count, const AudioStreamFormat &format) {
                processTapBuffer(frames, count, format);
            },
            &startError);
        if (started) {
            Log::line(QStringLiteral("✅ Engine started successfully at ")
                + rateText(input.format().sampleRate) + QStringLiteral(" Hz"));
            bool playBeep = false;
            {
                std::lock_guard lock(mutex);
                engineInitialized = true;
                isStartingEngine = false;
                playBeep = !hasPlayedMicReadyBeep;
                hasPlayedMicReadyBeep = true;
            }
            MainThread::post(
                [this, current] {
                    if (current == generation.load() && recording.load()) {
                        restartAttempts = 0;
                        engineReady = true;
                        emit isEngineReadyChanged(true);
                    }
                },
                this);
            if (playBeep) {
                playMicReadyBeep();
            }
            return true;
        }
        Log::line(QStringLiteral("❌ Engine start failed: ") + startError);
        const AudioStreamFormat again = input.hardwareFormat(deviceId);
        {
            std::lock_guard lock(mutex);
            isStartingEngine = false;
        }
        if (again.isValid() && again.sampleRate != hardware.sampleRate
            && attempt < maxFormatRetries) {
            Log::line(QStringLiteral("🔄 Hardware format changed during start (%1 -> %2), "
                                     "retrying immediately...")
                          .arg(rateText(hardware.sampleRate), rateText(again.sampleRate)));
            continue;
        }
        *error = startError;
        return false;
    }
}

void AudioRecorder::processTapBuffer(
    const void *frames, qint64 frameCount, const AudioStreamFormat &format)
{
    QByteArray chunk;
    QByteArray headerChunk;
    {
        std::lock_guard lock(mutex);
        if (!converter || converter->inputFormat() != format) {
            std::vector<int16_t> tail;
            if (converter) {
                converter->flush(tail);
            }
            converter = std::make_unique<SampleRateConverter>(format, targetRate);
            if (!tail.empty()) {
                allAudioData.append(reinterpret_cast<const char *>(tail.data()),
                    static_cast<qsizetype>(tail.size() * 2));
                if (stream) {
                    stream->push(tail.data(), static_cast<qint64>(tail.size()));
                }
            }
        }
        if (!converter->isValid()) {
            Log::line(QStringLiteral("❌ Failed to create converter from %1Hz to %2Hz")
                          .arg(rateText(format.sampleRate), rateText(targetRate)));
            converter.reset();
            return;
        }
        std::vector<int16_t> converted;
        converted.reserve(static_cast<size_t>(frameCount * targetRate / format.sampleRate) + 16);
        converter->process(frames, frameCount, converted);
        if (!converted.empty()) {
            chunk = QByteArray(reinterpret_cast<const char *>(converted.data()),
                static_cast<qsizetype>(converted.size() * 2));
            allAudioData.append(chunk);
            if (stream) {
                stream->push(converted.data(), static_cast<qint64>(converted.size()));
            }
        }
        if (!hasStreamedHeader && !header.isEmpty()) {
            headerChunk = header;
            hasStreamedHeader = true;
        }
    }
    const float value = audioLevel(frames, frameCount, format);
    level = value;
    emit currentLevelChanged(value);
    if (onChunkRecorded) {
        if (!headerChunk.isEmpty()) {
            onChunkRecorded(headerChunk);
        }
        if (!chunk.isEmpty()) {
            onChunkRecorded(chunk);
        }
    }
}

void AudioRecorder::playMicReadyBeep()
{
    const StartSoundSettings settings = startSound ? startSound() : StartSoundSettings {};
    if (!settings.enabled) {
        return;
    }
    Log::line(QStringLiteral("🔊 Playing mic ready beep (") + settings.name
        + QStringLiteral(") at volume ") + QString::number(settings.volume));
    SoundPlayer *player = useSharedSoundPlayer ? &SoundPlayer::shared() : soundPlayer;
    if (player) {
        player->playSound(settings.name, static_cast<float>(settings.volume));
    }
}

void AudioRecorder::handleStartFailure(int current, const QString &error)
{
    if (current != generation.load() || !recording.load()) {
        return;
    }
    bool captured = false;
    {
        std::lock_guard lock(mutex);
        captured = !allAudioData.isEmpty();
    }
    if (captured) {
        // The input went away mid-recording. A sound server that restarts (an update, a resume,
        // a user's restart of PulseAudio or PipeWire) is back within seconds, so the recording
        // waits for it a while before it gives the input up; what was captured is kept either way.
        if (restartAttempts < maxRestartAttempts) {
            ++restartAttempts;
            Clock::shared().after(restartDelayMs, this, [this, current] {
                if (current == generation.load() && recording.load()) {
                    setupTask.waitForFinished();
                    runSetup(current, true);
                }
            });
            return;
        }
        Log::line(QStringLiteral("❌ Audio input did not come back: ") + error);
        emit inputLost(error);
        return;
    }
    teardown(false);
    {
        std::lock_guard lock(mutex);
        failure = error;
        if (stream) {
            stream->abort();
            stream.reset();
        }
    }
    emit recordingFailed(error);
}

void AudioRecorder::handleInterruption(const QString &reason)
{
    if (!recording.load()) {
        return;
    }
    Log::line(QStringLiteral("⚠️ Audio input lost: ") + reason);
    {
        std::lock_guard lock(mutex);
        engineInitialized = false;
    }
    // The meter would otherwise hold the last level heard while nothing is captured.
    level = 0.0f;
    emit currentLevelChanged(0.0f);
    engineReady = false;
    emit isEngineReadyChanged(false);
    emit inputInterrupted(reason);
    const int current = generation.load();
    setupTask.waitForFinished();
    runSetup(current, true);
}

// Callers make sure no set-up task runs: it would start the input again behind the stop.
std::unique_ptr<AudioRecorder::Capture> AudioRecorder::teardown(bool takeSamples)
{
    recording = false;
    emit isRecordingChanged(false);
    level = 0.0f;
    emit currentLevelChanged(0.0f);
    engineReady = false;
    emit isEngineReadyChanged(false);
    if (inputEngine) {
        inputEngine->stop();
    }
    auto capture = std::make_unique<Capture>();
    std::lock_guard lock(mutex);
    engineInitialized = false;
    isStartingEngine = false;
    if (converter) {
        std::vector<int16_t> tail;
        converter->flush(tail);
        converter.reset();
        allAudioData.append(
            reinterpret_cast<const char *>(tail.data()), static_cast<qsizetype>(tail.size() * 2));
        if (stream) {
            stream->push(tail.data(), static_cast<qint64>(tail.size()));
        }
    }
    capture->header = header;
    capture->rate = targetRate;
    capture->stream = std::move(stream);
    if (takeSamples) {
        capture->samples = std::move(allAudioData);
        allAudioData.clear();
    } else {
        capture->samples = allAudioData;
    }
    return capture;
}

bool AudioRecorder::discardIfEmpty(Capture &capture, const QString &logLine)
{
    if (!capture.samples.isEmpty() && !capture.header.isEmpty()) {
        return false;
    }
    if (capture.stream) {
        capture.stream->abort();
    }
    Log::line(logLine);
    return true;
}

std::optional<QString> AudioRecorder::save(Capture &capture, std::optional<SaveFailure> *failure)
{
    const auto saved = RecordingFiles::saveRecording(
        capture.header, capture.samples, capture.format, capture.rate, capture.stream.get());
    // The stream is finished or aborted now; a second save writes from the samples.
    capture.stream.reset();
    if (saved.result.isEmpty()) {
        const QString error = saved.error.isEmpty() ? QStringLiteral("unknown error") : saved.error;
        if (failure) {
            *failure = SaveFailure {error, saved.wavPath, saved.folder};
        }
        if (saved.wavPath.isEmpty()) {
            return std::nullopt;
        }
        // The service reads WAV as well: the recording goes on without its compressed copy.
        Log::line(QStringLiteral("📁 Handing on the WAV file instead: ")
            + QFileInfo(saved.wavPath).fileName());
        return saved.wavPath;
    }
    Log::line(QStringLiteral("   - WAV:  ") + QFileInfo(saved.wavPath).fileName());
    if (capture.format != AudioFormat::wav) {
        Log::line(QStringLiteral("   - ") + AudioFormats::label(capture.format)
            + QStringLiteral(": ") + QFileInfo(saved.result).fileName());
    }
    return saved.result;
}

std::optional<QString> AudioRecorder::stopRecording()
{
    setupTask.waitForFinished();
    auto capture = teardown(false);
    capture->format = manager().preferredAudioFormat();
    if (discardIfEmpty(*capture, QStringLiteral("⏹️ Stopped recording"))) {
        return std::nullopt;
    }
    return save(*capture);
}

QCoro::Task<std::optional<QString>> AudioRecorder::stopRecordingAsync()
{
    if (!setupTask.isFinished()) {
        Log::line(QStringLiteral("⏳ Stop waits for the input to finish starting"));
        const int current = generation.load();
        QPointer<AudioRecorder> self(this);
        // An interruption meanwhile replaces the task; the stop waits for the last one.
        while (self && !setupTask.isFinished()) {
            QFuture<void> task = setupTask;
            co_await task;
        }
        if (!self || current != generation.load() || !recording.load()) {
            // The start failed meanwhile and already ended the recording.
            co_return std::nullopt;
        }
    }
    // Kept out of the co_await expression: GCC 12 mishandles temporaries there.
    std::shared_ptr<Capture> capture(teardown(true).release());
    if (discardIfEmpty(*capture, QStringLiteral("⏹️ Stopped recording (no data)"))) {
        co_return std::nullopt;
    }
    capture->format = manager().preferredAudioFormat();
    const std::optional<QString> result = co_await saveReporting(std::move(capture));
    co_return result;
}

QCoro::Task<std::optional<QString>> AudioRecorder::saveReporting(std::shared_ptr<Capture> capture)
{
    saveFailure.reset();
    auto failure = std::make_shared<std::optional<SaveFailure>>();
    QFuture<std::optional<QString>> saving = QtConcurrent::run(
        [capture, failure]() -> std::optional<QString> { return save(*capture, failure.get()); });
    QPointer<AudioRecorder> self(this);
    const std::optional<QString> result = co_await saving;
    if (self) {
        saveFailure = *failure;
        if (result) {
            held.removeOne(capture);
        } else if (!held.contains(capture)) {
            // Nothing reached the disk: the samples are all there is of it.
            held.append(capture);
        }
    }
    co_return result;
}

QCoro::Task<QStringList> AudioRecorder::saveHeldRecordingsAsync()
{
    QStringList files;
    QPointer<AudioRecorder> self(this);
    // One at a time: two would write the same recording twice.
    while (self && savingHeld) {
        co_await qCoro(this, &AudioRecorder::heldSaveEnded);
    }
    if (!self) {
        co_return files;
    }
    savingHeld = true;
    // A copy: a stop meanwhile may hold another.
    const QList<std::shared_ptr<Capture>> waiting = held;
    for (const std::shared_ptr<Capture> &capture : waiting) {
        const std::optional<QString> file = co_await saveReporting(capture);
        if (!self || !file) {
            break;
        }
        files.append(*file);
    }
    if (self) {
        savingHeld = false;
        emit heldSaveEnded();
    }
    co_return files;
}

void AudioRecorder::cancelRecording()
{
    saveFailure.reset();
    if (recording.load() && !setupTask.isFinished()) {
        if (!cancelQueued) {
            cancelQueued = true;
            Log::line(QStringLiteral("⏳ Cancel waits for the input to finish starting"));
            auto *watcher = new QFutureWatcher<void>(this);
            connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
                watcher->deleteLater();
                if (std::exchange(cancelQueued, false)) {
                    cancelRecording();
                }
            });
            watcher->setFuture(setupTask);
        }
        return;
    }
    cancelQueued = false;
    std::shared_ptr<Capture> capture = teardown(false);
    capture->format = manager().preferredAudioFormat();
    if (discardIfEmpty(*capture, QStringLiteral("⏹️ Stopped recording"))) {
        emit backgroundSaveFinished({});
        return;
    }
    backgroundSaves.removeIf([](const QFuture<void> &task) { return task.isFinished(); });
    backgroundSaves.append(QtConcurrent::run([this, capture] {
        const QString path = save(*capture).value_or(QString());
        MainThread::post([this, path] { emit backgroundSaveFinished(path); }, this);
    }));
}

std::optional<QString> AudioRecorder::stopRecordingWithin(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    cancelQueued = false;
    if (!recording.load()) {
        return std::nullopt;
    }
    if (!waitForSetup(limit)) {
        Log::line(
            QStringLiteral("⚠️ The input is still starting: the recording is left for the "
                           "next start to recover"));
        keepPartials = true;
        return std::nullopt;
    }
    std::shared_ptr<Capture> capture(teardown(true).release());
    capture->format = manager().preferredAudioFormat();
    if (discardIfEmpty(*capture, QStringLiteral("⏹️ Stopped recording (no data)"))) {
        return std::nullopt;
    }
    auto saved = std::make_shared<std::promise<std::optional<QString>>>();
    std::future<std::optional<QString>> result = saved->get_future();
    // Detached: past the deadline the process ends with the save still running, and the
    // partial names it had not yet replaced are recovered at the next start.
    std::thread([capture, saved] { saved->set_value(save(*capture)); }).detach();
    if (result.wait_until(deadline) != std::future_status::ready) {
        Log::line(QStringLiteral("⚠️ Saving the recording takes too long: the next start "
                                 "recovers what was written"));
        return std::nullopt;
    }
    return result.get();
}

QStringList AudioRecorder::saveHeldRecordingsWithin(std::chrono::milliseconds limit)
{
    if (held.isEmpty()) {
        return {};
    }
    const QList<std::shared_ptr<Capture>> waiting = held;
    struct Progress
    {
        std::mutex mutex;
        std::condition_variable advanced;
        QStringList files;
        bool finished = false;
    };
    auto progress = std::make_shared<Progress>();
    // Detached: past the deadline the process ends with the save still running.
    std::thread([waiting, progress] {
        for (const std::shared_ptr<Capture> &capture : waiting) {
            const std::optional<QString> file = save(*capture);
            std::lock_guard lock(progress->mutex);
            if (!file) {
                break;
            }
            progress->files.append(*file);
            progress->advanced.notify_all();
        }
        std::lock_guard lock(progress->mutex);
        progress->finished = true;
        progress->advanced.notify_all();
    }).detach();
    std::unique_lock lock(progress->mutex);
    progress->advanced.wait_for(lock, limit, [&] { return progress->finished; });
    const QStringList files = progress->files;
    held.remove(0, std::min(files.size(), held.size()));
    return files;
}

void AudioRecorder::waitForBackgroundSaves()
{
    for (QFuture<void> &task : backgroundSaves) {
        task.waitForFinished();
    }
    backgroundSaves.clear();
}
