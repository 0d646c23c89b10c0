#include "app/ai/AITransformService.h"

#include "app/ai/AIConfig.h"
#include "app/ai/AIError.h"
#include "app/ai/AIServiceSettings.h"
#include "app/ai/OpenRouterProvider.h"
#include "app/ai/ReplyText.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"

AITransformService &AITransformService::shared()
{
    static AITransformService *instance = new AITransformService(AIConfig::shared(),
        std::make_unique<OpenRouterProvider>(QStringLiteral("OpenRouter"),
            AIServiceSettings::baseURL(), AIConfig::shared(), 3,
            AIServiceSettings::requestTimeout));
    return *instance;
}

AITransformService::AITransformService(AIConfig &config, std::unique_ptr<AIProvider> provider)
    : config(config), aiProvider(std::move(provider))
{
}

QCoro::Task<QString> AITransformService::transform(QString prompt, std::optional<AIModel> model,
    std::optional<QString> systemPrompt, CancellationTokenPtr token)
{
    Clock &clock = Clock::shared();
    const qint64 start = clock.elapsedMs();
    Log::line(
        QStringLiteral("🟢 [AITransformService] transform() called, prompt length: %1 chars")
            .arg(ReplyText::characterCount(prompt)));
    const std::optional<QString> key = co_await config.readAPIKey();
    if (!key || key->isEmpty()) {
        Log::line(QStringLiteral("🔴 [AITransformService] No API key available"));
        throw AIError::noAPIKey();
    }
    const AIModel chosen = model ? *model : config.defaultTransformModel();
    Log::line(QStringLiteral("🟢 [AITransformService] Using model: ") + chosen.id);
    const qint64 providerStart = clock.elapsedMs();
    const QString result
        = co_await aiProvider->transform(std::move(prompt), chosen, std::move(systemPrompt), token);
    Log::line(QStringLiteral(
        "🟢 [AITransformService] transform() completed [Provider: %1ms, Total: %2ms]")
                  .arg(clock.elapsedMs() - providerStart)
                  .arg(clock.elapsedMs() - start));
    co_return result;
}
