#pragma once

#include "app/ai/AIModel.h"
#include "app/ai/RequestDeadline.h"
#include "platform/core/CancellationToken.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The AI back end. Operations are coroutines to be awaited on the main thread. They throw
// AIError, TransportError (HTTP client failures), DecodingError (undecodable replies) or, when
// the token fires, CancelledError; cancellation aborts the request in flight and any retry wait.
// A transcription or transform runs under one deadline, the caller's when it gives one (so
// that its own retries share it), else a fresh one.
class AIProvider
{
public:
    virtual ~AIProvider() = default;

    virtual QString name() const = 0;
    // instructions and focusedApp are accepted and not sent.
    virtual QCoro::Task<QString> transcribe(QByteArray audioData, QString dictionary,
        QString instructions, std::optional<QString> focusedApp, AIModel model,
        CancellationTokenPtr token = {}, RequestDeadlinePtr deadline = {})
        = 0;
    virtual QCoro::Task<QString> transform(QString prompt, AIModel model,
        std::optional<QString> systemPrompt, CancellationTokenPtr token = {},
        RequestDeadlinePtr deadline = {})
        = 0;
    virtual QCoro::Task<bool> validateAPIKey(CancellationTokenPtr token = {}) = 0;
};
