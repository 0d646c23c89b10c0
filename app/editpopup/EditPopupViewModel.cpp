/*
 * Turns an instruction or a shortcut into a prompt, sends it to the AI service and publishes each
 * stage as a state. Typed, spoken and shortcut requests all end in finishTransform(), which calls
 * runTransform() and sets the result or the error. A spoken one first stops the recorder and
 * transcribes its file, with the popup already shown as processing. The coroutines share the
 * generation counter, the run token and the current state, so after an await they compare their
 * run number with the counter before they touch the state.
 */
#include "app/editpopup/EditPopupViewModel.h"

#include "app/ai/AIConfig.h"
#include "app/ai/AIError.h"
#include "app/ai/AIModelService.h"
#include "app/ai/AITransformService.h"
#include "app/audio/AudioRecorder.h"
#include "app/dictation/TranscriptionService.h"

EditPopupViewModel::EditPopupViewModel(QObject *parent)
    : EditPopupViewModel(Dependencies {}, parent)
{
}

EditPopupViewModel::EditPopupViewModel(Dependencies dependencies, QObject *parent)
    : QObject(parent), deps(dependencies)
{
    // The recorder and the transcription service are made here only when the caller gave none. The
    // raw pointers are what the other methods use, whoever owns the object.
    if (!deps.audioRecorder) {
        ownRecorder = std::make_unique<AudioRecorder>();
    }
    recorder = deps.audioRecorder ? deps.audioRecorder : ownRecorder.get();
    if (!deps.transcriptionService) {
        ownTranscription = std::make_unique<TranscriptionService>();
    }
    transcription = deps.transcriptionService ? deps.transcriptionService : ownTranscription.get();
    // A start that fails after startRecording() returned reports here.
    connect(recorder, &AudioRecorder::recordingFailed, this, [this](const QString &message) {
        // A failure signalled while startRecording() is still on the stack is left to
        // startVoiceInstruction(), which reports it from the return value. Without the flag, a
        // restart from the recording state could set the error twice.
        if (current.kind == EditPopupState::Case::recording && !voiceStarting) {
            ++generation;
            setState(
                EditPopupState::error(QStringLiteral("Failed to start recording: ") + message));
        }
    });
}

EditPopupViewModel::~EditPopupViewModel()
{
    if (runToken) {
        runToken->cancel();
    }
}

AIConfig &EditPopupViewModel::config() const
{
    return deps.config ? *deps.config : AIConfig::shared();
}

AITransformService &EditPopupViewModel::transformer() const
{
    return deps.transformService ? *deps.transformService : AITransformService::shared();
}

AIModelService &EditPopupViewModel::catalogue() const
{
    return deps.catalogue ? *deps.catalogue : AIModelService::shared();
}

void EditPopupViewModel::setState(const EditPopupState &state)
{
    // Assigned before the signal, so that slots reading state() see the new value. The signal goes
    // out even when the state is the same as before.
    current = state;
    emit stateChanged();
}

void EditPopupViewModel::setSelectedText(const QString &text)
{
    selection = text;
    emit selectedTextChanged();
}

void EditPopupViewModel::setPromptText(const QString &text)
{
    prompt = text;
    emit promptTextChanged();
}

QString EditPopupViewModel::instructionPrompt(const QString &instruction, const QString &text)
{
    return QStringLiteral("Apply the following instruction to the text below.\n\nInstruction: ")
        + instruction + QStringLiteral("\n\nText:\n") + text
        + QStringLiteral("\n\nReturn only the transformed text without any explanations.");
}

std::pair<quint64, CancellationTokenPtr> EditPopupViewModel::beginRun()
{
    // The abort has already raised the counter when it is read below: with generation at 4, the
    // older run keeps 4 and this one gets 5.
    abortRun();
    runToken = CancellationToken::create();
    return {generation, runToken};
}

void EditPopupViewModel::abortRun()
{
    // Raised before the cancelling, so a coroutine that resumes during it already finds its run
    // number outdated.
    ++generation;
    if (runToken) {
        runToken->cancel();
        runToken.reset();
    }
    // Transcription takes no token, so it has to be cancelled on the service itself.
    transcription->cancel();
}

QCoro::Task<> EditPopupViewModel::submit()
{
    if (prompt.isEmpty() || selection.isEmpty()) {
        co_return;
    }
    co_await processInstruction(prompt);
}

QCoro::Task<> EditPopupViewModel::processInstruction(QString instruction)
{
    // Returns before anything is aborted: without a selection, a run or recording in progress goes
    // on and the state stays as it was.
    if (selection.isEmpty()) {
        co_return;
    }
    // beginRun() doesn't touch the recorder, so a recording in progress is dropped here.
    if (recorder->isRecording()) {
        recorder->cancelRecording();
    }
    auto [run, token] = beginRun();
    setState(EditPopupState::processing());
    co_await finishTransform(run, instructionPrompt(instruction, selection), std::nullopt, token);
}

QCoro::Task<> EditPopupViewModel::applyShortcut(AIShortcut shortcut)
{
    if (recorder->isRecording()) {
        recorder->cancelRecording();
    }
    // Begun before the selection check, so an older run is aborted even when this one ends at once
    // in the error.
    auto [run, token] = beginRun();
    if (selection.isEmpty()) {
        setState(EditPopupState::error(QStringLiteral("No text selected")));
        co_return;
    }
    setState(EditPopupState::processing());
    // The shortcut goes along with its filled prompt because runTransform() picks the model from
    // it.
    co_await finishTransform(run, shortcut.filledPrompt(selection), shortcut, token);
}

QCoro::Task<> EditPopupViewModel::finishTransform(
    quint64 run, QString text, std::optional<AIShortcut> shortcut, CancellationTokenPtr token)
{
    try {
        const QString answer = co_await runTransform(text, shortcut, token);
        if (run == generation) {
            setState(EditPopupState::result(answer));
        }
    } catch (const CancelledError &) {
    } catch (...) {
        if (run == generation) {
            setState(EditPopupState::error(QStringLiteral("AI processing failed: ")
                + localizedDescription(std::current_exception())));
        }
    }
}

QCoro::Task<> EditPopupViewModel::startVoiceInstruction()
{
    // Only the abort is needed here; the run that carries a token begins in
    // stopVoiceInstruction().
    abortRun();
    voiceStarting = true;
    const bool started = recorder->startRecording();
    voiceStarting = false;
    if (!started) {
        const QString reason = recorder->lastError();
        setState(EditPopupState::error(QStringLiteral("Failed to start recording: ")
            + (reason.isEmpty() ? QStringLiteral("No audio input device") : reason)));
        co_return;
    }
    setState(EditPopupState::recording());
}

QCoro::Task<> EditPopupViewModel::stopVoiceInstruction()
{
    // The run begins before the recorder is stopped, so a cancel() during that wait outdates it
    // and the recorded file is not transcribed.
    auto [run, token] = beginRun();
    setState(EditPopupState::processing());
    const std::optional<QString> file = co_await recorder->stopRecordingAsync();
    if (run != generation) {
        co_return;
    }
    if (!file) {
        setState(EditPopupState::error(QStringLiteral("No audio recorded")));
        co_return;
    }
    QString instruction;
    try {
        instruction = co_await transcription->transcribe(*file, 3);
    } catch (const CancelledError &) {
        co_return;
    } catch (...) {
        if (run == generation) {
            setState(EditPopupState::error(QStringLiteral("Transcription failed: ")
                + localizedDescription(std::current_exception())));
        }
        co_return;
    }
    // Checked again, since the user may have cancelled or started another run during the
    // transcription.
    if (run != generation) {
        co_return;
    }
    // Without a selection the instruction has nothing to work on; say so rather than stay busy.
    if (selection.isEmpty()) {
        setState(EditPopupState::error(QStringLiteral("No text selected")));
        co_return;
    }
    co_await finishTransform(run, instructionPrompt(instruction, selection), std::nullopt, token);
}

void EditPopupViewModel::applyResult()
{
    if (current.kind != EditPopupState::Case::result) {
        return;
    }
    // Copied first, because a callback may change the current state. The state itself stays at
    // result; going back to idle is left to others.
    const QString answer = current.text;
    if (onReplaceText) {
        onReplaceText(answer);
    }
    if (onDismiss) {
        onDismiss();
    }
}

void EditPopupViewModel::cancel()
{
    if (recorder->isRecording()) {
        recorder->cancelRecording();
    }
    abortRun();
    setState(EditPopupState::idle());
}

void EditPopupViewModel::dropResult()
{
    // Leaves the recorder alone, unlike cancel().
    abortRun();
    setState(EditPopupState::idle());
}

QCoro::Task<bool> EditPopupViewModel::isAIConfigured()
{
    return config().isAIConfigured();
}

QCoro::Task<QString> EditPopupViewModel::runTransform(
    QString text, std::optional<AIShortcut> shortcut, CancellationTokenPtr token)
{
    const std::optional<QString> key = co_await config().readAPIKey();
    // Reading the key suspends, so the token may have fired meanwhile; checking here keeps a
    // cancelled run from being sent. A null token means the call can't be cancelled.
    if (token && token->isCancelled()) {
        throw CancelledError();
    }
    if (!key || key->isEmpty()) {
        throw AIError::noAPIKey();
    }
    // Stays empty for a free instruction, so the transform service is given no model; a shortcut's
    // override id is resolved against the catalogue.
    std::optional<AIModel> model;
    if (shortcut) {
        model = config().transformModel(shortcut->modelOverrideId, catalogue());
    }
    co_return co_await transformer().transform(text, model, std::nullopt, token);
}
