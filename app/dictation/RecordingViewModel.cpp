#include "app/dictation/RecordingViewModel.h"

#include "app/ai/AIError.h"
#include "app/audio/AudioRecorder.h"
#include "app/dictation/DictationLog.h"
#include "app/dictation/PasteManager.h"
#include "app/dictation/SettingsWindowRequest.h"
#include "app/dictation/TranscriptHistoryManager.h"
#include "app/dictation/TranscriptItem.h"
#include "app/dictation/TranscriptionError.h"
#include "app/dictation/TranscriptionService.h"
#include "app/services/AnalyticsManager.h"
#include "app/services/PermissionManager.h"
#include "app/services/ShellNotifications.h"
#include "app/services/VoiceToTextConfig.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"

#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <chrono>

namespace {
// A quit waits this long at most for the recording in progress to be saved.
constexpr std::chrono::milliseconds quitSaveLimit {2000};

const QString customInstructionsKey = QStringLiteral("customInstructions");

void dictationLine(const char *emoji, const QString &stamp, const QString &text)
{
    Log::line(
        QString::fromUtf8(emoji) + QStringLiteral(" [") + stamp + QStringLiteral("] ") + text);
}

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

QString RecordingViewModel::State::name() const
{
    switch (value) {
    case Case::idle:
        return QStringLiteral("idle");
    case Case::recording:
        return QStringLiteral("recording");
    case Case::processing:
        return QStringLiteral("processing");
    case Case::error:
        return QStringLiteral("error(") + message + QLatin1Char(')');
    }
    return {};
}

RecordingViewModel::RecordingViewModel(QObject *parent)
    : RecordingViewModel(Dependencies {}, parent)
{
}

RecordingViewModel::RecordingViewModel(Dependencies dependencies, QObject *parent)
    : QObject(parent), deps(std::move(dependencies))
{
    if (!deps.audioRecorder) {
        ownRecorder = std::make_unique<AudioRecorder>();
    }
    if (!deps.transcriptionService) {
        ownService = std::make_unique<TranscriptionService>();
    }
    if (!deps.pasteManager) {
        ownPaste = std::make_unique<PasteManager>();
    }
    recorder = deps.audioRecorder ? deps.audioRecorder : ownRecorder.get();
    service = deps.transcriptionService ? deps.transcriptionService : ownService.get();
    paste = deps.pasteManager ? deps.pasteManager : ownPaste.get();
    history = deps.historyManager ? deps.historyManager : &TranscriptHistoryManager::shared();
    defaults = deps.defaults ? deps.defaults : &UserDefaults::standard();

    setupBindings();
    accessibilityPermission = isTrusted();
    reloadDictionaryAndInstructions();
    connect(defaults, &UserDefaults::changed, this,
        [this] { MainThread::post([this] { reloadDictionaryAndInstructions(); }, this); });
}

RecordingViewModel::~RecordingViewModel()
{
    Clock::shared().cancel(messageTimer);
    Clock::shared().cancel(permissionTimer);
    Clock::shared().cancel(heldSaveTimer);
}

void RecordingViewModel::setupBindings()
{
    connect(recorder, &AudioRecorder::currentLevelChanged, this, [this](float value) {
        level = value;
        emit audioLevelChanged(value);
    });
    connect(recorder, &AudioRecorder::isEngineReadyChanged, this, [this](bool ready) {
        engineReady = ready;
        emit isEngineReadyChanged(ready);
    });
    connect(recorder, &AudioRecorder::recordingFailed, this, [this] {
        if (currentState == State::recording()) {
            recordingStartFailed();
        }
    });
    connect(recorder, &AudioRecorder::inputInterrupted, this, [this] {
        if (currentState == State::recording()) {
            showMessage(inputLostText, MessageType::error, true, {}, 0.0);
        }
    });
    connect(recorder, &AudioRecorder::isEngineReadyChanged, this, [this](bool ready) {
        if (ready && message == inputLostText) {
            clearMessage();
        }
    });
    connect(recorder, &AudioRecorder::inputLost, this, [this] {
        if (currentState == State::recording()) {
            // What was said before the microphone went away is still worth its text.
            showMessage(inputGoneText, MessageType::error, false, {}, 6.0);
            performStopAndTranscribe();
        }
    });
    connect(paste, &PasteManager::pasteFinished, this, &RecordingViewModel::handlePasteOutcome);
}

void RecordingViewModel::setState(const State &state)
{
    const bool changed = !(currentState == state);
    currentState = state;
    if (changed) {
        emit stateChanged(state);
    }
    NotificationCenter::shared().post(ShellNotifications::recordingStateDidChange);
}

bool RecordingViewModel::isTrusted() const
{
    return deps.accessibilityTrustCheck ? deps.accessibilityTrustCheck()
                                        : PermissionManager::isAccessibilityTrusted();
}

std::optional<QString> RecordingViewModel::frontmostAppName() const
{
    return deps.frontmostAppName ? deps.frontmostAppName()
                                 : TranscriptionService::frontmostAppName();
}

void RecordingViewModel::setAccessibilityPermission(bool trusted)
{
    if (accessibilityPermission != trusted) {
        accessibilityPermission = trusted;
        emit hasAccessibilityPermissionChanged(trusted);
    }
}

void RecordingViewModel::toggleRecording()
{
    switch (currentState.value) {
    case State::Case::idle:
        startRecording();
        break;
    case State::Case::recording:
        performStopAndTranscribe();
        break;
    case State::Case::processing:
        break;
    case State::Case::error:
        retryTranscription();
        break;
    }
}

void RecordingViewModel::cancelRecording()
{
    ++dictation;
    service->cancel();
    // The files are still written, in the background; this dictation just does not use them.
    recorder->cancelRecording();
    recordingStartTime.reset();
    lastRecordedAudio.reset();
    setState(State::idle());
    if (recorder->holdsUnsavedRecording()) {
        // A cancel ends the retry offer, not the only copy of what was said.
        showMessage(keptInMemoryText, MessageType::info, false, {}, 6.0);
        scheduleHeldSave();
    }
}

void RecordingViewModel::saveRecordingBeforeQuit()
{
    const auto deadline = std::chrono::steady_clock::now() + quitSaveLimit;
    if (currentState == State::recording()) {
        ++dictation;
        recordingStartTime.reset();
        const std::optional<QString> file = recorder->stopRecordingWithin(quitSaveLimit);
        if (file) {
            Log::line(QStringLiteral("💾 Saved the recording in progress before quitting: ")
                + QFileInfo(*file).fileName());
        }
        setState(State::idle());
    }
    if (!recorder->holdsUnsavedRecording()) {
        return;
    }
    // What is only in memory is gone with the process: one last try, in the time left.
    const auto left = std::max(std::chrono::milliseconds(0),
        std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()));
    addUntranscribed(recorder->saveHeldRecordingsWithin(left));
    if (recorder->holdsUnsavedRecording()) {
        Log::line(
            QStringLiteral("⚠️ %1 recording(s) kept in memory could not be written before "
                           "quitting")
                .arg(recorder->unsavedRecordingCount()));
    }
}

void RecordingViewModel::startRecording()
{
    ++dictation;
    setState(State::recording());
    recordingStartTime = Clock::shared().now();
    if (!recorder->startRecording() && currentState == State::recording()) {
        recordingStartFailed();
    }
}

void RecordingViewModel::recordingStartFailed()
{
    recordingStartTime.reset();
    setState(State::idle());
    showMessage(
        QStringLiteral("✗ Recording failed. Start again."), MessageType::error, false, {}, 5.0);
}

QCoro::Task<> RecordingViewModel::performStopAndTranscribe()
{
    const QString stamp = dictationTimestamp();
    dictationLine("🔴", stamp,
        QStringLiteral("performStopAndTranscribe() CALLED - State: ") + currentState.name());
    if (!(currentState == State::recording())) {
        dictationLine("🔴", stamp,
            QStringLiteral("REJECTED - Not in recording state (current: %1)")
                .arg(currentState.name()));
        co_return;
    }
    const quint64 mine = dictation;
    std::optional<double> duration;
    if (recordingStartTime) {
        duration = double(recordingStartTime->msecsTo(Clock::shared().now())) / 1000.0;
    }
    recordingStartTime.reset();
    service->setFocusedApp(frontmostAppName());
    setState(State::processing());

    // The key's keyring read runs while the recorder stops; the transcription reuses it.
    const std::shared_ptr<void> keyRead = service->shareKeyReads();
    QPointer<RecordingViewModel> self(this);
    const std::optional<QString> file = co_await recorder->stopRecordingAsync();
    if (!self) {
        co_return;
    }
    if (mine != dictation) {
        dictationLine("🔴", stamp,
            QStringLiteral("Stop finished after a cancel or a new recording - file not used"));
        co_return;
    }
    if (!file) {
        dictationLine("🔴", stamp, QStringLiteral("FAILED - No audio URL returned"));
        if (!reportSaveFailure()) {
            setState(State::idle());
        }
        co_return;
    }
    reportSaveFailure();
    if (recorder->holdsUnsavedRecording()) {
        // This one was written: there is room again for the older ones.
        saveHeldInBackground();
    }
    const QFileInfo info(*file);
    if (info.exists()) {
        dictationLine("🔴", stamp,
            QStringLiteral("AUDIO FILE CREATED: %1 (%2 bytes)")
                .arg(info.fileName())
                .arg(info.size()));
    }
    lastRecordedAudio = *file;
    co_await transcribeAudio(*file, 1, duration);
}

QCoro::Task<> RecordingViewModel::transcribeAudio(
    QString path, std::optional<int> qualityScore, std::optional<double> audioDuration)
{
    const QString stamp = dictationTimestamp();
    dictationLine("🟠", stamp,
        QStringLiteral("transcribeAudio() CALLED - File: %1, QualityScore: %2")
            .arg(fileName(path))
            .arg(qualityScore.value_or(-1)));
    const quint64 mine = dictation;
    QPointer<RecordingViewModel> self(this);

    std::optional<QString> text;
    bool cancelled = false;
    std::exception_ptr failure;
    try {
        text = co_await service->transcribe(path, transcriptionAttempts);
    } catch (const CancelledError &) {
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (mine != dictation) {
        // Cancelled, or a newer recording began: this result must not paste, enter the history
        // or set the state over the newer dictation.
        dictationLine("🟠", stamp,
            QStringLiteral(
                "transcribeAudio() result dropped - the dictation was cancelled or replaced"));
        co_return;
    }
    if (cancelled) {
        dictationLine("🟠", stamp, QStringLiteral("transcribeAudio() CANCELLED"));
        setState(State::idle());
        lastRecordedAudio.reset();
        co_return;
    }
    if (failure) {
        Action failureAction;
        const QString reason = failureText(failure, &failureAction);
        dictationLine("🟠", stamp, QStringLiteral("transcribeAudio() FAILED: ") + reason);
        showMessage(QStringLiteral("✗ ") + reason, MessageType::error, false, failureAction, 10.0);
        setState(State::error());
        co_return;
    }

    const int length = characterCount(*text);
    dictationLine(
        "🟢", stamp, QStringLiteral("transcribeAudio() SUCCESS - Length: %1 chars").arg(length));
    if (deps.analytics) {
        deps.analytics->track(AnalyticsFeature::transcription);
    } else {
        AnalyticsManager::shared().track(AnalyticsFeature::transcription);
    }
    lastText = *text;
    history->add(
        TranscriptItem::make(*text, QUrl::fromLocalFile(path), frontmostAppName(), audioDuration));
    setAccessibilityPermission(isTrusted());

    dictationLine("🟣", stamp, QStringLiteral("PASTING TEXT - Length: %1 chars").arg(length));
    const bool scheduled = paste->pasteText(*text);
    if (scheduled) {
        // Success is logged when the keys have actually gone out (handlePasteOutcome).
        pendingPasteStamps.append(stamp);
    } else {
        dictationLine("🟣", stamp, QStringLiteral("PASTE FAILED"));
        if (accessibilityPermission) {
            showMessage(QStringLiteral("✓ Text copied - Paste with Ctrl+V"), MessageType::success,
                false, {}, 4.0);
        } else if (paste->pasteLeftToUser()) {
            // No permission would help here: asking for one would only send the user looking.
            showMessage(QStringLiteral("✓ Text copied - Press Ctrl+V to paste"),
                MessageType::success, false, {}, 6.0);
        } else {
            Action open = deps.openAccessibilitySettings
                ? deps.openAccessibilitySettings
                : Action(&PermissionManager::openAccessibilitySettings);
            showMessage(QStringLiteral("Accessibility permission required\nClick here to enable "
                                       "auto-paste"),
                MessageType::error, true, open, 5.0);
            startPermissionPoll();
        }
    }

    try {
        co_await Clock::shared().sleep(idleAfterPasteMs);
    } catch (const CancelledError &) {
    }
    if (!self || mine != dictation) {
        co_return;
    }
    setState(State::idle());
    lastRecordedAudio.reset();
}

void RecordingViewModel::handlePasteOutcome(const PasteOutcome &outcome)
{
    const QString stamp
        = pendingPasteStamps.isEmpty() ? dictationTimestamp() : pendingPasteStamps.takeFirst();
    if (outcome.keysSent) {
        dictationLine("🟣", stamp, QStringLiteral("PASTE SUCCESS"));
        return;
    }
    dictationLine("🟣", stamp, QStringLiteral("PASTE FAILED"));
    showMessage(
        QStringLiteral("✓ Text copied - Paste with Ctrl+V"), MessageType::success, false, {}, 4.0);
}

bool RecordingViewModel::reportSaveFailure()
{
    const std::optional<AudioRecorder::SaveFailure> &failure = recorder->lastSaveFailure();
    if (!failure) {
        return false;
    }
    if (failure->keptWav.isEmpty()) {
        if (!recorder->holdsUnsavedRecording()) {
            return false;
        }
        // The retry saves this one, not a file an earlier dictation left.
        lastRecordedAudio.reset();
        showMessage(unsavedRecordingText(failure->error), MessageType::error, false, {}, 15.0);
        setState(State::error());
        return true;
    }
    showMessage(
        conversionFailedText(failure->error, failure->folder), MessageType::error, false, {}, 15.0);
    return false;
}

QString RecordingViewModel::unsavedRecordingText(const QString &error)
{
    return QStringLiteral("Could not save the recording: ") + error
        + QStringLiteral(". It is kept in memory - retry to save it.");
}

QString RecordingViewModel::conversionFailedText(const QString &error, const QString &folder)
{
    return QStringLiteral("Audio conversion failed: ") + error
        + QStringLiteral(". The WAV file is kept in ") + folder;
}

QCoro::Task<> RecordingViewModel::saveHeldAndTranscribe(quint64 mine)
{
    QPointer<RecordingViewModel> self(this);
    QStringList files = co_await recorder->saveHeldRecordingsAsync();
    if (!self) {
        co_return;
    }
    if (mine != dictation) {
        // Cancelled meanwhile: what was written is not lost for it.
        addUntranscribed(files);
        co_return;
    }
    if (recorder->holdsUnsavedRecording()) {
        addUntranscribed(files);
        if (!reportSaveFailure()) {
            setState(State::idle());
        }
        co_return;
    }
    if (files.isEmpty()) {
        setState(State::idle());
        co_return;
    }
    // The newest is the one the error was about; older ones a cancel had left in memory.
    const QString file = files.takeLast();
    addUntranscribed(files);
    Log::line(QStringLiteral("💾 Saved the recording kept in memory: ") + fileName(file));
    reportSaveFailure();
    lastRecordedAudio = file;
    co_await transcribeAudio(file, std::nullopt, std::nullopt);
}

void RecordingViewModel::scheduleHeldSave()
{
    if (heldSaveTimer != 0) {
        return;
    }
    heldSaveTimer = Clock::shared().after(heldSaveIntervalMs, this, [this] {
        heldSaveTimer = 0;
        // Under a retry offer the retry is the user's to press; a cancel of it asks again.
        if (currentState.value != State::Case::error) {
            saveHeldInBackground();
        }
    });
}

QCoro::Task<> RecordingViewModel::saveHeldInBackground()
{
    QPointer<RecordingViewModel> self(this);
    const QStringList files = co_await recorder->saveHeldRecordingsAsync();
    if (!self) {
        co_return;
    }
    addUntranscribed(files);
    // The error a retry offers is the user's to answer; one left behind waits for room.
    if (recorder->holdsUnsavedRecording() && currentState.value != State::Case::error) {
        scheduleHeldSave();
    }
}

void RecordingViewModel::addUntranscribed(const QStringList &files)
{
    if (files.isEmpty()) {
        return;
    }
    for (const QString &file : files) {
        Log::line(QStringLiteral("💾 Saved the recording kept in memory: ") + fileName(file));
        TranscriptItem item = TranscriptItem::make(
            notTranscribedText, QUrl::fromLocalFile(file), std::nullopt, std::nullopt);
        item.wordCount = 0;
        history->add(item);
    }
    showMessage(keptRecordingSavedText, MessageType::info, false, {}, 6.0);
}

void RecordingViewModel::retryTranscription()
{
    if (!lastRecordedAudio && recorder->holdsUnsavedRecording()) {
        const quint64 mine = ++dictation;
        MainThread::post(
            [this, mine] {
                if (mine != dictation) {
                    return;
                }
                setState(State::processing());
                saveHeldAndTranscribe(mine);
            },
            this);
        return;
    }
    if (!lastRecordedAudio) {
        setState(State::idle());
        return;
    }
    const QString path = *lastRecordedAudio;
    const quint64 mine = ++dictation;
    MainThread::post(
        [this, path, mine] {
            if (mine != dictation) {
                return;
            }
            setState(State::processing());
            transcribeAudio(path, std::nullopt, std::nullopt);
        },
        this);
}

void RecordingViewModel::addRecoveredRecordings(
    const QList<RecordingRecovery::Recovered> &recordings)
{
    if (recordings.isEmpty()) {
        return;
    }
    for (const RecordingRecovery::Recovered &recording : recordings) {
        TranscriptItem item = TranscriptItem::make(notTranscribedText,
            QUrl::fromLocalFile(recording.file), std::nullopt, recording.seconds);
        if (recording.recordedAt.isValid()) {
            item.date = recording.recordedAt;
        }
        // Nothing was said yet as far as the statistics know.
        item.wordCount = 0;
        history->add(item);
    }
    Log::line(QStringLiteral("🩹 Added %1 recovered recording(s) to the history")
                  .arg(recordings.size()));
    showMessage(recoveredText, MessageType::info, false, {}, 6.0);
}

void RecordingViewModel::setMessageFields(
    std::optional<QString> text, MessageType newType, bool newPersistent, Action newAction)
{
    message = std::move(text);
    type = newType;
    persistent = newPersistent;
    action = std::move(newAction);
    emit messageChanged();
}

void RecordingViewModel::showMessage(const QString &text, MessageType newType, bool newPersistent,
    Action newAction, double durationSeconds)
{
    Clock &clock = Clock::shared();
    clock.cancel(messageTimer);
    messageTimer = 0;
    setMessageFields(text, newType, newPersistent, std::move(newAction));
    if (!newPersistent) {
        messageTimer = clock.after(qint64(durationSeconds * 1000), this, [this] {
            messageTimer = 0;
            setMessageFields(std::nullopt, MessageType::neutral, persistent, {});
        });
    }
}

void RecordingViewModel::clearMessage()
{
    Clock::shared().cancel(messageTimer);
    messageTimer = 0;
    setMessageFields(std::nullopt, MessageType::neutral, false, {});
}

void RecordingViewModel::activateMessage()
{
    if (action) {
        // A copy: the action may replace the message.
        Action run = action;
        run();
    }
}

void RecordingViewModel::startPermissionPoll()
{
    stopPermissionPoll();
    permissionPolling = true;
    permissionTimer
        = Clock::shared().after(permissionPollMs, this, [this] { pollAccessibility(); });
}

void RecordingViewModel::stopPermissionPoll()
{
    Clock::shared().cancel(permissionTimer);
    permissionTimer = 0;
    permissionPolling = false;
}

void RecordingViewModel::pollAccessibility()
{
    permissionTimer = 0;
    const bool before = accessibilityPermission;
    setAccessibilityPermission(isTrusted());
    if (!before && accessibilityPermission) {
        clearMessage();
        stopPermissionPoll();
        return;
    }
    permissionTimer
        = Clock::shared().after(permissionPollMs, this, [this] { pollAccessibility(); });
}

void RecordingViewModel::reloadDictionaryAndInstructions()
{
    const QString dictionary = VoiceToTextConfig::storedCustomDictionary(*defaults);
    const QString instructions = defaults->stringForKey(customInstructionsKey).value_or(QString());
    if (dictionary == lastDictionary && instructions == lastInstructions) {
        return;
    }
    lastDictionary = dictionary;
    lastInstructions = instructions;
    service->setTerms(dictionary);
    service->setInstructions(instructions);
}

QString RecordingViewModel::failureText(const std::exception_ptr &error, Action *action)
{
    const QString fallback = QStringLiteral("Network error - check connection");
    try {
        std::rethrow_exception(error);
    } catch (const AIError &e) {
        switch (e.kind()) {
        case AIError::Kind::networkError:
            return fallback;
        case AIError::Kind::rateLimited:
            if (e.retryAfter()) {
                return QStringLiteral("Rate limited - wait %1s").arg(qint64(*e.retryAfter()));
            }
            return QStringLiteral("Rate limited - try again later");
        case AIError::Kind::noAPIKey:
            *action = &SettingsWindowRequest::openSettingsWindow;
            return QStringLiteral("API key not set - tap to open Settings");
        case AIError::Kind::invalidAPIKey:
            *action = &SettingsWindowRequest::openSettingsWindow;
            return QStringLiteral("Invalid API key - check Settings");
        case AIError::Kind::emptyResponse:
            return QStringLiteral("No transcription returned");
        case AIError::Kind::timeout:
            return QStringLiteral("Request timed out - try again");
        case AIError::Kind::audioEncodingFailed:
            return QStringLiteral("Audio encoding failed");
        case AIError::Kind::modelNotAvailable:
        case AIError::Kind::invalidResponse:
        case AIError::Kind::serverError:
        case AIError::Kind::cancelled:
            return e.message();
        }
        return fallback;
    } catch (const TranscriptionError &e) {
        switch (e.kind()) {
        case TranscriptionError::Kind::invalidResponse:
            return QStringLiteral("Invalid server response");
        case TranscriptionError::Kind::streamCreationFailed:
            return QStringLiteral("Failed to start recording stream");
        case TranscriptionError::Kind::apiError:
            if (e.message().contains(QLatin1String("Terms exceed"))) {
                return QStringLiteral("Dictionary too long (max 1,000 characters)");
            }
            if (e.message().contains(QLatin1String("Instructions exceed"))) {
                return QStringLiteral("Instructions too long (max 1,000 characters)");
            }
            if (e.message().contains(QLatin1String("No audio data"))) {
                return QStringLiteral("No audio recorded");
            }
            if (e.statusCode() < 500) {
                return QStringLiteral("Transcription failed: ") + e.message();
            }
            return QStringLiteral("Server error - try again");
        case TranscriptionError::Kind::fileUnreadable:
            return fallback;
        }
        return fallback;
    } catch (...) {
        return fallback;
    }
}
