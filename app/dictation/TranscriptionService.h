#pragma once

#include "platform/core/CancellationToken.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class AIConfig;
class AITranscriptionService;
class TextSnippetManager;

// Turns one recording file into the final dictated text: key check, up to maxRetries attempts
// 0.5 s apart through the transcription facade, trimming, voice-snippet expansion. Each user
// makes its own; cancel() stops further attempts and aborts the one in flight.
class TranscriptionService : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 attemptSpacingMs = 500;

    // Over AITranscriptionService::shared(), AIConfig::shared() and TextSnippetManager::shared().
    explicit TranscriptionService(QObject *parent = nullptr);
    // All three must outlive the service.
    TranscriptionService(AITranscriptionService &facade, AIConfig &config,
        TextSnippetManager &snippets, QObject *parent = nullptr);

    // Throws AIError::noAPIKey, TranscriptionError::fileUnreadable, CancelledError (cancel seen
    // before an attempt, or the attempt aborted), AIError::invalidResponse("Unknown error") for
    // zero attempts, or the last attempt's error.
    QCoro::Task<QString> transcribe(QString filePath, int maxRetries);
    void cancel();
    // AIConfig::shareKeyReads() of the settings this service reads the key from.
    [[nodiscard]] std::shared_ptr<void> shareKeyReads();

    // The application in front, by the name the desktop shows; none when unknown.
    static std::optional<QString> frontmostAppName();

    // Set on the main thread; every attempt of a transcription uses the values at its start.
    void setTerms(const QString &value);
    void setInstructions(const QString &value);
    void setFocusedApp(const std::optional<QString> &value);
    QString terms() const;
    QString instructions() const;
    std::optional<QString> focusedApp() const;
    bool isCancelled() const { return cancelled.load(); }

private:
    QCoro::Task<QString> transcribeWithBYOK(QString filePath, int maxRetries);
    QCoro::Task<bool> hasAPIKey();
    AITranscriptionService &facade() const;
    AIConfig &config() const;
    TextSnippetManager &snippets() const;

    AITranscriptionService *facadeOverride = nullptr;
    AIConfig *configOverride = nullptr;
    TextSnippetManager *snippetsOverride = nullptr;

    mutable std::mutex mutex;
    QString termsValue;
    QString instructionsValue;
    std::optional<QString> focusedAppValue;
    std::atomic<bool> cancelled {false};
    CancellationTokenPtr token;
};
