#include "AITestSupport.h"

#include "app/ai/AIModel.h"
#include "platform/core/Log.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
const QString itemId
    = AIConfig::keychainService + QLatin1Char('/') + AIConfig::keychainAccountAPIKey;
}

TEST(AIConfigTest, FirstStartUsesTheDefaultsAndWritesNoModelKey)
{
    AITestEnvironment env;
    EXPECT_EQ(env.config.defaultVoiceModelId(), QStringLiteral("google/gemini-3-flash-preview"));
    EXPECT_EQ(env.config.defaultTransformModelId(), QStringLiteral("openai/gpt-oss-120b"));
    EXPECT_FALSE(env.config.customTransformPrompt());
    EXPECT_FALSE(env.config.apiKey());
    EXPECT_FALSE(env.defaults.contains(AIConfig::defaultVoiceModelIdKey));
    EXPECT_FALSE(env.defaults.contains(AIConfig::defaultTransformModelIdKey));
    EXPECT_FALSE(env.defaults.contains(AIConfig::customTransformPromptKey));
    EXPECT_TRUE(env.config.lastKeychainError().isEmpty());
}

TEST(AIConfigTest, SettingsAreWrittenAndReadBack)
{
    AITestEnvironment env;
    env.config.setDefaultVoiceModelId(QStringLiteral("v/1"));
    env.config.setDefaultTransformModelId(QStringLiteral("t/1"));
    env.config.setCustomTransformPrompt(QStringLiteral("Be kind"));
    AIConfig again(env.defaults, env.keys, &env.catalogue);
    EXPECT_EQ(again.defaultVoiceModelId(), QStringLiteral("v/1"));
    EXPECT_EQ(again.defaultTransformModelId(), QStringLiteral("t/1"));
    EXPECT_EQ(again.customTransformPrompt(), QStringLiteral("Be kind"));
    again.setCustomTransformPrompt(std::nullopt);
    EXPECT_FALSE(env.defaults.contains(AIConfig::customTransformPromptKey));
    // A value of another kind reads as the default.
    env.defaults.set(AIConfig::defaultVoiceModelIdKey, 42);
    AIConfig third(env.defaults, env.keys, &env.catalogue);
    EXPECT_EQ(third.defaultVoiceModelId(), QStringLiteral("google/gemini-3-flash-preview"));
}

TEST(AIConfigTest, DefaultModelsResolveThroughTheCatalogue)
{
    AITestEnvironment env;
    env.config.setDefaultVoiceModelId(QStringLiteral("vendor/listed"));
    EXPECT_EQ(
        env.config.defaultVoiceModel().contextLength, AIModel::fallbackVoiceModel().contextLength);
    EXPECT_EQ(env.config.defaultTransformModel().contextLength,
        AIModel::fallbackTransformModel().contextLength);
    AIModel listed {QStringLiteral("vendor/listed"), QStringLiteral("Listed"), 5, {"audio"},
        {"text"}, {"response_format"}, std::nullopt};
    env.catalogue.saveToCache({listed});
    AIModelService catalogue(env.defaults, QStringLiteral("http://127.0.0.1:1"));
    AIConfig config(env.defaults, env.keys, &catalogue);
    EXPECT_EQ(config.defaultVoiceModel().name, QStringLiteral("Listed"));
    config.setDefaultVoiceModelId(QStringLiteral("Vendor/Listed"));
    EXPECT_EQ(config.defaultVoiceModel().name, AIModel::fallbackVoiceModel().name)
        << "ids match case-sensitively";
}

TEST(AIConfigTest, SettingTheKeyStoresReplacesOrDeletesIt)
{
    AITestEnvironment env;
    QSignalSpy changed(&env.config, &AIConfig::apiKeyChanged);
    EXPECT_TRUE(env.config.setAPIKey(QStringLiteral("sk-first")));
    EXPECT_TRUE(env.config.setAPIKey(QStringLiteral("sk-second")));
    EXPECT_EQ(env.keys.items.size(), 1u);
    EXPECT_EQ(env.config.apiKey(), QStringLiteral("sk-second"));
    EXPECT_TRUE(env.config.setAPIKey(QStringLiteral("   ")));
    EXPECT_EQ(env.keys.items.begin()->second, QStringLiteral("   ")) << "stored unchanged";
    EXPECT_EQ(env.config.apiKey(), QString()) << "read without its surrounding white space";
    EXPECT_TRUE(env.config.setAPIKey(QString()));
    EXPECT_FALSE(env.config.apiKey());
    EXPECT_TRUE(env.config.setAPIKey(QStringLiteral("sk-again")));
    EXPECT_TRUE(env.config.setAPIKey(std::nullopt));
    EXPECT_TRUE(env.keys.items.empty());
    EXPECT_EQ(changed.count(), 6);
}

TEST(AIConfigTest, AKeyWithControlCharactersIsRefusedAndSaid)
{
    AITestEnvironment env;
    ASSERT_TRUE(env.config.setAPIKey(QStringLiteral("sk-good")));
    for (const QString &bad :
        {QStringLiteral("sk-bad\r\nX-Injected: 1"), QStringLiteral("sk-bad\n"),
            QStringLiteral("sk-\tbad"), QStringLiteral("sk-bad\x7f"), QString(QChar(0))}) {
        Log::Capture capture;
        QSignalSpy error(&env.config, &AIConfig::lastKeychainErrorChanged);
        EXPECT_FALSE(env.config.setAPIKey(bad));
        EXPECT_EQ(env.keys.items[itemId], QStringLiteral("sk-good")) << "nothing stored";
        EXPECT_FALSE(env.config.lastKeychainError().isEmpty());
        EXPECT_TRUE(capture.contains(
            QStringLiteral("[AIConfig] Refused an API key with control characters")));
        for (const QString &line : capture.lines()) {
            EXPECT_FALSE(line.contains(QStringLiteral("sk-bad")));
        }
        // The next good save clears the published error.
        ASSERT_TRUE(env.config.setAPIKey(QStringLiteral("sk-good")));
        EXPECT_TRUE(env.config.lastKeychainError().isEmpty());
        EXPECT_EQ(error.count(), 2);
    }
}

TEST(AIConfigTest, KeyringFailuresAreLoggedAndPublished)
{
    AITestEnvironment env;
    Log::Capture capture;
    env.keys.failures = 1;
    EXPECT_FALSE(env.config.setAPIKey(QStringLiteral("sk-secret-value")))
        << "a failed save never looks like success";
    EXPECT_TRUE(env.config.lastKeychainError().startsWith(
        QStringLiteral("Could not save the API key to the keyring: ")));
    EXPECT_TRUE(capture.contains(QStringLiteral("(length 15)")));
    env.keys.failures = 1;
    EXPECT_FALSE(env.config.apiKey());
    EXPECT_TRUE(
        env.config.lastKeychainError().startsWith(QStringLiteral("Could not read the API key")));
    env.keys.failures = 1;
    EXPECT_FALSE(env.config.setAPIKey(QString()));
    EXPECT_TRUE(
        env.config.lastKeychainError().startsWith(QStringLiteral("Could not remove the API key")));
    for (const QString &line : capture.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("secret-value")));
    }
    EXPECT_FALSE(env.config.apiKey());
    EXPECT_TRUE(env.config.lastKeychainError().isEmpty());
}
