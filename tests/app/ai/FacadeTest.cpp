#include "ProviderFixture.h"

#include "app/ai/AITranscriptionService.h"
#include "app/ai/AITransformService.h"

class FacadeTest : public ProviderTest
{
protected:
    void SetUp() override
    {
        ProviderTest::SetUp();
        transcription = std::make_unique<AITranscriptionService>(
            env.config, makeProvider(service.baseURL(), 60.0));
        transforms = std::make_unique<AITransformService>(
            env.config, makeProvider(service.baseURL(), 60.0));
    }
    std::unique_ptr<AITranscriptionService> transcription;
    std::unique_ptr<AITransformService> transforms;
};

TEST_F(FacadeTest, AnEmptyStoredKeyCountsAsNoKey)
{
    setKey(QString());
    Log::Capture capture;
    const Outcome<QString> heard = runTask(
        transcription->transcribe("RIFF", QString(), QString(), std::nullopt), &scope.clock);
    const Outcome<QString> changed
        = runTask(transforms->transform(QStringLiteral("x")), &scope.clock);
    ASSERT_TRUE(heard.errorAs<AIError>());
    EXPECT_EQ(heard.errorAs<AIError>()->kind(), AIError::Kind::noAPIKey);
    ASSERT_TRUE(changed.errorAs<AIError>());
    EXPECT_EQ(changed.errorAs<AIError>()->kind(), AIError::Kind::noAPIKey);
    EXPECT_EQ(capture.count(QStringLiteral("🔴 [AITransformService] No API key available")), 1);
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(FacadeTest, AVoiceModelWithoutAudioInputFailsBeforeAnyRequest)
{
    // The stored default resolves to a listed model that only takes text.
    AIModel textOnly = testTextModel();
    env.catalogue.saveToCache({textOnly});
    AIModelService catalogue(env.defaults, service.baseURL());
    AIConfig config(env.defaults, env.keys, &catalogue);
    config.setDefaultVoiceModelId(textOnly.id);
    AITranscriptionService facade(config, makeProvider(service.baseURL(), 60.0));
    const Outcome<QString> outcome
        = runTask(facade.transcribe("RIFF", QString(), QString(), std::nullopt), &scope.clock);
    ASSERT_TRUE(outcome.errorAs<AIError>());
    EXPECT_EQ(outcome.errorAs<AIError>()->kind(), AIError::Kind::modelNotAvailable);
    EXPECT_EQ(outcome.errorAs<AIError>()->model(),
        QStringLiteral("Test Text does not support audio input"));
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(FacadeTest, TheDefaultModelsAreUsedWhenNoneIsPassed)
{
    const Outcome<QString> heard = runTask(
        transcription->transcribe("RIFF", QString(), QString(), std::nullopt), &scope.clock);
    EXPECT_EQ(heard.value, QStringLiteral("Hello world"));
    EXPECT_EQ(service.requests().back().jsonBody().value("model").toString(),
        AIModel::fallbackVoiceModel().id);

    Log::Capture capture;
    const Outcome<QString> changed
        = runTask(transforms->transform(QString(120, QLatin1Char('p'))), &scope.clock);
    EXPECT_EQ(changed.value, QStringLiteral("Hello world"));
    EXPECT_EQ(service.requests().back().jsonBody().value("model").toString(),
        AIModel::fallbackTransformModel().id);
    EXPECT_TRUE(capture.contains(
        QStringLiteral("🟢 [AITransformService] transform() called, prompt length: 120 chars")));
    EXPECT_TRUE(capture.contains(
        QStringLiteral("🟢 [AITransformService] Using model: google/gemini-3-flash-preview")));
    EXPECT_TRUE(capture.contains(
        QStringLiteral("🟢 [AITransformService] transform() completed [Provider: ")));
}

TEST_F(FacadeTest, ProviderErrorsPassUnchanged)
{
    service.setDefault("/chat/completions", FakeAIService::Answer::json(401, QByteArray()));
    const Outcome<QString> outcome
        = runTask(transforms->transform(QStringLiteral("x"), testTextModel()), &scope.clock);
    ASSERT_TRUE(outcome.errorAs<AIError>());
    EXPECT_EQ(outcome.errorAs<AIError>()->kind(), AIError::Kind::invalidAPIKey);
}
