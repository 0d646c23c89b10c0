#pragma once

#include "app/ai/AIModel.h"
#include "app/ai/AIProvider.h"
#include "platform/core/CancellationToken.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class AIConfig;

// Turns audio into text: checks for a key, picks the model (the caller's, else the default
// voice model) and hands one request to its provider, which retries it.
class AITranscriptionService
{
public:
    static AITranscriptionService &shared();

    AITranscriptionService(AIConfig &config, std::unique_ptr<AIProvider> provider);

    // Throws AIError::noAPIKey without a key and modelNotAvailable for a model without audio
    // input, before any request; otherwise what the provider throws (see AIProvider).
    QCoro::Task<QString> transcribe(QByteArray audioData, QString dictionary, QString instructions,
        std::optional<QString> focusedApp, std::optional<AIModel> model = std::nullopt,
        CancellationTokenPtr token = {}, RequestDeadlinePtr deadline = {});

    AIProvider &provider() const { return *aiProvider; }

private:
    AIConfig &config;
    std::unique_ptr<AIProvider> aiProvider;
};
