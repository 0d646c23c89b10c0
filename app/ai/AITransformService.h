#pragma once

#include "app/ai/AIModel.h"
#include "app/ai/AIProvider.h"
#include "platform/core/CancellationToken.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class AIConfig;

// Runs a text prompt: checks for a key, picks the model (the caller's, else the default
// transform model) and hands one request to its provider, which retries it.
class AITransformService
{
public:
    static AITransformService &shared();

    AITransformService(AIConfig &config, std::unique_ptr<AIProvider> provider);

    // Throws AIError::noAPIKey without a key, before any request; otherwise what the provider
    // throws (see AIProvider).
    QCoro::Task<QString> transform(QString prompt, std::optional<AIModel> model = std::nullopt,
        std::optional<QString> systemPrompt = std::nullopt, CancellationTokenPtr token = {});

    AIProvider &provider() const { return *aiProvider; }

private:
    AIConfig &config;
    std::unique_ptr<AIProvider> aiProvider;
};
