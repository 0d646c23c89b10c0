#pragma once

#include "app/audio/RecordingRecovery.h"
#include "platform/core/Clock.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AnalyticsManager;
class AudioRecorder;
class PasteManager;
class TranscriptHistoryManager;
class TranscriptionService;
class UserDefaults;
struct PasteOutcome;

// The dictation state machine: records, has the file transcribed, stores the transcript in the
// history, pastes it into the application in front and says what happened in one status
// message. Main thread only.
class RecordingViewModel : public QObject
{
    Q_OBJECT
public:
    struct State
    {
        enum class Case { idle, recording, processing, error };
        Case value = Case::idle;
        QString message;

        static State idle() { return {Case::idle, {}}; }
        static State recording() { return {Case::recording, {}}; }
        static State processing() { return {Case::processing, {}}; }
        static State error(const QString &message = {}) { return {Case::error, message}; }
        bool operator==(const State &) const = default;
        // "idle", "recording", "processing", "error(…)": as log lines show it.
        QString name() const;
    };
    enum class MessageType { info, success, error, neutral };
    using Action = std::function<void()>;

    static constexpr int transcriptionAttempts = 3;
    static constexpr qint64 idleAfterPasteMs = 500;
    static constexpr qint64 permissionPollMs = 2000;

    // What the view model works with; anything left empty is the app's own (a new recorder,
    // service and paste manager; the shared history, analytics and user defaults; the desktop's
    // trust check and frontmost application). Objects passed in are not owned.
    struct Dependencies
    {
        AudioRecorder *audioRecorder = nullptr;
        TranscriptionService *transcriptionService = nullptr;
        PasteManager *pasteManager = nullptr;
        TranscriptHistoryManager *historyManager = nullptr;
        AnalyticsManager *analytics = nullptr;
        UserDefaults *defaults = nullptr;
        std::function<bool()> accessibilityTrustCheck;
        std::function<std::optional<QString>()> frontmostAppName;
        std::function<void()> openAccessibilitySettings;
    };

    explicit RecordingViewModel(QObject *parent = nullptr);
    explicit RecordingViewModel(Dependencies dependencies, QObject *parent = nullptr);
    ~RecordingViewModel() override;

    State state() const { return currentState; }
    void setState(const State &state);
    float audioLevel() const { return level; }
    bool isEngineReady() const { return engineReady; }
    std::optional<QString> statusMessage() const { return message; }
    MessageType messageType() const { return type; }
    bool messagePersistent() const { return persistent; }
    Action messageAction() const { return action; }
    bool hasAccessibilityPermission() const { return accessibilityPermission; }
    std::optional<QString> lastRecordedAudioURL() const { return lastRecordedAudio; }
    std::optional<QString> lastTranscription() const { return lastText; }

    AudioRecorder &audioRecorder() const { return *recorder; }
    TranscriptionService &transcriptionService() const { return *service; }
    PasteManager &pasteManager() const { return *paste; }

    // What the toggle hot key does: start in idle, stop in recording, retry in error; ignored
    // while processing.
    void toggleRecording();
    // What the cancel hot key and the recorder bar's cancel button do, in every state.
    void cancelRecording();
    // The quit path: a recording in progress is saved (not transcribed), within two seconds.
    void saveRecordingBeforeQuit();

    void startRecording();
    QCoro::Task<> performStopAndTranscribe();
    // path: the recording; qualityScore is only logged; duration in seconds.
    QCoro::Task<> transcribeAudio(
        QString path, std::optional<int> qualityScore, std::optional<double> audioDuration);
    // Returns at once; transcribes the kept file again, or goes idle without one. A recording
    // that could not be written is first saved again.
    void retryTranscription();
    // Recordings an earlier run left unfinished, recovered at start: each enters the history
    // as "(not transcribed)", for its row's retry, and the recorder bar says so once.
    void addRecoveredRecordings(const QList<RecordingRecovery::Recovered> &recordings);
    static inline const QString notTranscribedText = QStringLiteral("(not transcribed)");
    static inline const QString recoveredText
        = QStringLiteral("Recovered a recording from the last session");
    // The recorder bar's words when a recording could not be written at all (error: the
    // system's words), and when only its compressed copy failed and the WAV file was kept.
    static QString unsavedRecordingText(const QString &error);
    static QString conversionFailedText(const QString &error, const QString &folder);
    // A recording that could not be written outlives a cancel of its error, or a newer
    // dictation: the bar says so, and it is written once there is room, every
    // heldSaveIntervalMs, into the history as "(not transcribed)" for its row's retry.
    static constexpr qint64 heldSaveIntervalMs = 15000;
    static inline const QString keptInMemoryText
        = QStringLiteral("The recording is kept in memory and saved once there is room");
    // While the microphone is gone mid-recording (its sound server stopped or restarts); once
    // it stays gone, the recording is stopped and what was captured transcribed.
    static inline const QString inputLostText
        = QStringLiteral("Microphone lost - waiting for the sound server. What you said is kept");
    static inline const QString inputGoneText
        = QStringLiteral("Microphone lost - the sound server stopped. Transcribing what you said");
    static inline const QString keptRecordingSavedText
        = QStringLiteral("Saved the recording kept in memory - retry it in the history");

    void showMessage(const QString &text, MessageType type, bool persistent = false,
        Action action = {}, double durationSeconds = 3.0);
    void clearMessage();
    // Runs the current message's action (a click on the message).
    void activateMessage();
    void reloadDictionaryAndInstructions();

    // The text shown after "✗ " for a failed transcription, and the message's action (opening
    // the settings window, or none).
    static QString failureText(const std::exception_ptr &error, Action *action);

signals:
    void stateChanged(const RecordingViewModel::State &state);
    void audioLevelChanged(float level);
    void isEngineReadyChanged(bool ready);
    // statusMessage, messageType, messagePersistent or messageAction changed.
    void messageChanged();
    void hasAccessibilityPermissionChanged(bool trusted);

private:
    void setupBindings();
    void recordingStartFailed();
    // Says what the recorder's last save could not do and where the audio is. True when
    // nothing was written: the view model is then in the error state, for a retry.
    bool reportSaveFailure();
    QCoro::Task<> saveHeldAndTranscribe(quint64 mine);
    void scheduleHeldSave();
    QCoro::Task<> saveHeldInBackground();
    // Recordings written from memory that no dictation transcribes.
    void addUntranscribed(const QStringList &files);
    void handlePasteOutcome(const PasteOutcome &outcome);
    void startPermissionPoll();
    void stopPermissionPoll();
    void pollAccessibility();
    void setAccessibilityPermission(bool trusted);
    void setMessageFields(
        std::optional<QString> text, MessageType type, bool persistent, Action action);
    std::optional<QString> frontmostAppName() const;
    bool isTrusted() const;

    Dependencies deps;
    std::unique_ptr<AudioRecorder> ownRecorder;
    std::unique_ptr<TranscriptionService> ownService;
    std::unique_ptr<PasteManager> ownPaste;
    AudioRecorder *recorder;
    TranscriptionService *service;
    PasteManager *paste;
    TranscriptHistoryManager *history;
    UserDefaults *defaults;

    State currentState;
    float level = 0;
    bool engineReady = false;
    std::optional<QString> message;
    MessageType type = MessageType::neutral;
    bool persistent = false;
    Action action;
    bool accessibilityPermission = false;
    std::optional<QString> lastRecordedAudio;
    std::optional<QString> lastText;
    std::optional<QDateTime> recordingStartTime;
    Clock::TimerId messageTimer = 0;
    Clock::TimerId permissionTimer = 0;
    Clock::TimerId heldSaveTimer = 0;
    bool permissionPolling = false;
    QString lastDictionary;
    QString lastInstructions;
    // Bumped by every start, cancel and retry: work that belongs to an older dictation finds a
    // different value when it resumes and leaves the state, history and clipboard alone.
    quint64 dictation = 0;
    // The log stamps of pastes whose outcome is still to come, oldest first.
    QStringList pendingPasteStamps;
};
