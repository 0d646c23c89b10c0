#include "app/ai/AITranscriptionService.h"

#include "app/ai/AIConfig.h"
#include "app/ai/AIError.h"
#include "app/ai/AIServiceSettings.h"
#include "app/ai/OpenRouterProvider.h"

AITranscriptionService &AITranscriptionService::shared()
{
    static AITranscriptionService *instance = new AITranscriptionService(AIConfig::shared(),
        std::make_unique<OpenRouterProvider>(QStringLiteral("OpenRouter"),
            AIServiceSettings::baseURL(), AIConfig::shared(), 3,
            AIServiceSettings::requestTimeout));
    return *instance;
}

AITranscriptionService::AITranscriptionService(
    AIConfig &config, std::unique_ptr<AIProvider> provider)
    : config(config), aiProvider(std::move(provider))
{
}

QCoro::Task<QString> AITranscriptionService::transcribe(QByteArray audioData, QString dictionary,
    QString instructions, std::optional<QString> focusedApp, std::optional<AIModel> model,
    CancellationTokenPtr token, RequestDeadlinePtr deadline)
{
    const std::optional<QString> key = co_await config.readAPIKey();
    if (!key || key->isEmpty()) {
        throw AIError::noAPIKey();
    }
    const AIModel chosen = model ? *model : config.defaultVoiceModel();
    if (!chosen.takesAudioInput()) {
        throw AIError::modelNotAvailable(
            chosen.name + QStringLiteral(" does not support audio input"));
    }
    co_return co_await aiProvider->transcribe(std::move(audioData), std::move(dictionary),
        std::move(instructions), std::move(focusedApp), chosen, token, std::move(deadline));
}
