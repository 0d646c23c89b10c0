#include "app/dictation/TranscriptionService.h"

#include "app/ai/AIConfig.h"
#include "app/ai/AIError.h"
#include "app/ai/AITranscriptionService.h"
#include "app/ai/RequestDeadline.h"
#include "app/ai/TransportError.h"
#include "app/dictation/DictationLog.h"
#include "app/dictation/TranscriptionError.h"
#include "app/shortcuts/TextSnippetManager.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/desktop/DesktopBackend.h"

#include <QFile>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include <QCoro/QCoroFuture>

namespace {

struct FileContents
{
    QByteArray bytes;
    QString error;
    bool ok = false;
};

FileContents readWholeFile(const QString &path)
{
    QFile file(path);
    FileContents contents;
    if (!file.open(QIODevice::ReadOnly)) {
        contents.error = file.errorString();
        return contents;
    }
    contents.bytes = file.readAll();
    contents.ok = file.error() == QFileDevice::NoError;
    if (!contents.ok) {
        contents.error = file.errorString();
    }
    return contents;
}

// The pause before another attempt after this failure; none when no attempt can fare better in
// time (a refused connection, the deadline spent) or the pause would reach the deadline. A rate
// limit waits for the service's Retry-After.
std::optional<qint64> spacingBefore(
    const std::exception_ptr &error, const RequestDeadline &deadline)
{
    qint64 spacing = TranscriptionService::attemptSpacingMs;
    try {
        std::rethrow_exception(error);
    } catch (const TransportError &e) {
        if (e.isRefused() || e.isDeadlineSpent()) {
            return std::nullopt;
        }
    } catch (const AIError &e) {
        if (e.kind() == AIError::Kind::timeout) {
            return std::nullopt;
        }
        if (e.kind() == AIError::Kind::rateLimited && e.retryAfter()) {
            spacing = std::max(spacing, qint64(*e.retryAfter() * 1000.0));
        }
    } catch (...) {
    }
    if (deadline.hasStarted() && !deadline.allowsWait(spacing)) {
        return std::nullopt;
    }
    return spacing;
}

void serviceLine(const QString &text)
{
    Log::line(QStringLiteral("🔶 [TranscriptionService] ") + text);
}

} // namespace

TranscriptionService::TranscriptionService(QObject *parent) : QObject(parent)
{
}

TranscriptionService::TranscriptionService(
    AITranscriptionService &facade, AIConfig &config, TextSnippetManager &snippets, QObject *parent)
    : QObject(parent), facadeOverride(&facade), configOverride(&config), snippetsOverride(&snippets)
{
}

AITranscriptionService &TranscriptionService::facade() const
{
    return facadeOverride ? *facadeOverride : AITranscriptionService::shared();
}

std::shared_ptr<void> TranscriptionService::shareKeyReads()
{
    return config().shareKeyReads();
}

AIConfig &TranscriptionService::config() const
{
    return configOverride ? *configOverride : AIConfig::shared();
}

TextSnippetManager &TranscriptionService::snippets() const
{
    return snippetsOverride ? *snippetsOverride : TextSnippetManager::shared();
}

void TranscriptionService::setTerms(const QString &value)
{
    std::lock_guard lock(mutex);
    termsValue = value;
}

void TranscriptionService::setInstructions(const QString &value)
{
    std::lock_guard lock(mutex);
    instructionsValue = value;
}

void TranscriptionService::setFocusedApp(const std::optional<QString> &value)
{
    std::lock_guard lock(mutex);
    focusedAppValue = value;
}

QString TranscriptionService::terms() const
{
    std::lock_guard lock(mutex);
    return termsValue;
}

QString TranscriptionService::instructions() const
{
    std::lock_guard lock(mutex);
    return instructionsValue;
}

std::optional<QString> TranscriptionService::focusedApp() const
{
    std::lock_guard lock(mutex);
    return focusedAppValue;
}

void TranscriptionService::cancel()
{
    cancelled = true;
    if (token) {
        token->cancel();
    }
}

std::optional<QString> TranscriptionService::frontmostAppName()
{
    const auto front = DesktopBackend::shared().frontmostApplication();
    if (!front || front->name.isEmpty()) {
        return std::nullopt;
    }
    return front->name;
}

QCoro::Task<bool> TranscriptionService::hasAPIKey()
{
    const std::optional<QString> key = co_await config().readAPIKey();
    co_return key && !key->isEmpty();
}

QCoro::Task<QString> TranscriptionService::transcribe(QString filePath, int maxRetries)
{
    cancelled = false;
    token = CancellationToken::create();
    if (!co_await hasAPIKey()) {
        serviceLine(QStringLiteral("ERROR: No API key configured"));
        throw AIError::noAPIKey();
    }
    serviceLine(QStringLiteral("→ Using BYOK (direct OpenRouter)"));
    const QString text = co_await transcribeWithBYOK(filePath, maxRetries);
    // Dictated text stays out of the log; its length tells what happened.
    serviceLine(QStringLiteral("RAW LLM RESULT: %1 chars").arg(characterCount(text)));
    const QString expanded = snippets().expandVoiceSnippets(text);
    if (expanded != text) {
        serviceLine(
            QStringLiteral("AFTER SNIPPET EXPANSION: %1 chars").arg(characterCount(expanded)));
    }
    co_return expanded;
}

QCoro::Task<QString> TranscriptionService::transcribeWithBYOK(QString filePath, int maxRetries)
{
    const QString stamp = dictationTimestamp();
    auto line = [&stamp](const QString &text) {
        Log::line(QStringLiteral("🟢 [") + stamp + QStringLiteral("] ") + text);
    };
    line(QStringLiteral("TranscriptionService.transcribeWithBYOK() - Using direct OpenRouter"));
    const QString dictionary = terms();
    const QString extra = instructions();
    const std::optional<QString> app = focusedApp();
    const CancellationTokenPtr attemptToken = token;

    QPointer<TranscriptionService> self(this);
    const FileContents file = co_await QtConcurrent::run(readWholeFile, filePath);
    if (!file.ok) {
        throw TranscriptionError::fileUnreadable(file.error);
    }
    line(QStringLiteral("  Audio size: %1 bytes").arg(file.bytes.size()));
    if (maxRetries <= 0) {
        line(QStringLiteral("BYOK ALL RETRIES FAILED"));
        throw AIError::invalidResponse(QStringLiteral("Unknown error"));
    }

    // Every attempt of this transcription, and the provider's own retries inside each, share
    // one deadline: a silent service is given up on once, not once per nested attempt.
    const RequestDeadlinePtr deadline = RequestDeadline::create();
    std::exception_ptr lastError;
    for (int attempt = 1; attempt <= maxRetries; ++attempt) {
        const QString label = QStringLiteral("BYOK ATTEMPT %1/%2").arg(attempt).arg(maxRetries);
        if (!self || attemptToken->isCancelled()) {
            line(QStringLiteral("CANCELLED - Aborting transcription"));
            throw CancelledError();
        }
        line(label);
        try {
            const QString text = co_await facade().transcribe(
                file.bytes, dictionary, extra, app, std::nullopt, attemptToken, deadline);
            line(label + QStringLiteral(" - SUCCESS"));
            co_return text.trimmed();
        } catch (const CancelledError &) {
            line(QStringLiteral("CANCELLED - Aborting transcription"));
            throw;
        } catch (...) {
            lastError = std::current_exception();
        }
        line(label + QStringLiteral(" - FAILED: ") + localizedDescription(lastError));
        if (attempt < maxRetries) {
            const std::optional<qint64> spacing = spacingBefore(lastError, *deadline);
            if (!spacing) {
                line(QStringLiteral("BYOK NOT RETRIED - another attempt cannot succeed in time"));
                break;
            }
            try {
                co_await Clock::shared().sleep(*spacing, attemptToken);
            } catch (const CancelledError &) {
                // The next turn of the loop reports the cancel.
            }
        }
    }
    line(QStringLiteral("BYOK ALL RETRIES FAILED"));
    std::rethrow_exception(lastError);
}
