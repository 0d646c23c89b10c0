#pragma once

#include "app/editpopup/EditPopupState.h"
#include "app/shortcuts/AIShortcut.h"
#include "platform/core/CancellationToken.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AIConfig;
class AIModelService;
class AITransformService;
class AudioRecorder;
class TranscriptionService;

// The edit popup's model: a typed or spoken instruction, or an AI shortcut, run on the host's
// selected text through the AI service. Main thread only.
//
// Every run has a generation; a newer run, cancel() and dropResult() bump it, so an older
// run's answer or failure changes nothing (the last started run wins, and leaving a run drops
// it). Leaving a run also aborts its request, its transcription and its recording.
class EditPopupViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        QString selectedText READ selectedText WRITE setSelectedText NOTIFY selectedTextChanged)
    Q_PROPERTY(QString promptText READ promptText WRITE setPromptText NOTIFY promptTextChanged)
public:
    struct Dependencies
    {
        AIConfig *config = nullptr;
        AITransformService *transformService = nullptr;
        AIModelService *catalogue = nullptr;
        // Owned by the caller; the model makes its own when absent.
        AudioRecorder *audioRecorder = nullptr;
        TranscriptionService *transcriptionService = nullptr;
    };

    // Over the shared AI settings, transform service and model catalogue, with a recorder and
    // a transcription service of its own.
    explicit EditPopupViewModel(QObject *parent = nullptr);
    explicit EditPopupViewModel(Dependencies dependencies, QObject *parent = nullptr);
    ~EditPopupViewModel() override;

    const EditPopupState &state() const { return current; }
    void setState(const EditPopupState &state);
    QString selectedText() const { return selection; }
    void setSelectedText(const QString &text);
    QString promptText() const { return prompt; }
    void setPromptText(const QString &text);

    std::function<void(const QString &)> onReplaceText;
    std::function<void()> onDismiss;
    std::function<void(const QString &)> onInsertText;

    AudioRecorder &audioRecorder() const { return *recorder; }
    TranscriptionService &transcriptionService() const { return *transcription; }

    // The typed instruction, when it and the selection are both non-empty.
    QCoro::Task<> submit();
    QCoro::Task<> startVoiceInstruction();
    QCoro::Task<> stopVoiceInstruction();
    QCoro::Task<> applyShortcut(AIShortcut shortcut);
    QCoro::Task<> processInstruction(QString instruction);
    // In the result state: onReplaceText with the answer, then onDismiss.
    void applyResult();
    // Cancel while processing (or recording): stops the recorder without keeping its file,
    // aborts the run and returns to idle.
    void cancel();
    // Discard on a result and Try again on an error: back to idle, dropping a run still going.
    void dropResult();

    // A non-empty API key is stored; read off the GUI thread on every call.
    QCoro::Task<bool> isAIConfigured();
    // The answer text, unchanged. Throws AIError::noAPIKey without a key (nothing is sent),
    // CancelledError when token fires, else what the transform service throws.
    QCoro::Task<QString> runTransform(
        QString prompt, std::optional<AIShortcut> shortcut, CancellationTokenPtr token = {});

    // The free instruction's prompt.
    static QString instructionPrompt(const QString &instruction, const QString &text);

signals:
    void stateChanged();
    void selectedTextChanged();
    void promptTextChanged();

private:
    // Starts a run: a new generation and token; earlier runs are aborted.
    std::pair<quint64, CancellationTokenPtr> beginRun();
    void abortRun();
    QCoro::Task<> finishTransform(quint64 run, QString prompt, std::optional<AIShortcut> shortcut,
        CancellationTokenPtr token);
    AIConfig &config() const;
    AITransformService &transformer() const;
    AIModelService &catalogue() const;

    Dependencies deps;
    std::unique_ptr<AudioRecorder> ownRecorder;
    std::unique_ptr<TranscriptionService> ownTranscription;
    AudioRecorder *recorder;
    TranscriptionService *transcription;
    EditPopupState current;
    QString selection;
    QString prompt;
    quint64 generation = 0;
    CancellationTokenPtr runToken;
    bool voiceStarting = false;
};
