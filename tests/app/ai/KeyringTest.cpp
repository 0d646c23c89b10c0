#include "AITestSupport.h"

#include "app/ai/AIConfig.h"
#include "app/ai/AIError.h"
#include "app/ai/AIModelService.h"
#include "app/ai/APIKeyStore.h"
#include "app/ai/OpenRouterProvider.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/lib/FakeAIService.h"
#include "tests/support/lib/SecretTool.h"
#include "tests/support/lib/SessionFacility.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// The key's item as secret-tool finds it, or none.
std::optional<QString> lookup()
{
    return SecretTool::lookup(AIConfig::keychainService, AIConfig::keychainAccountAPIKey);
}

bool store(const QByteArray &secret)
{
    return SecretTool::store(AIConfig::keychainService, AIConfig::keychainAccountAPIKey, secret,
        QStringLiteral("Tavrin AI"));
}

class KeyringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!inPrivateSession()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session's keyring";
        }
        // The session's keyring is shared with the other tests: whatever they stored under the
        // app's item goes first.
        SecretTool::clear(AIConfig::keychainService, AIConfig::keychainAccountAPIKey);
        ASSERT_FALSE(lookup());
        config.setAPIKey(QString());
    }
    void TearDown() override { config.setAPIKey(QString()); }

    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath(QStringLiteral("settings.json"))};
    KeyringAPIKeyStore keyring;
    AIModelService catalogue {defaults, QStringLiteral("http://127.0.0.1:1")};
    AIConfig config {defaults, keyring, &catalogue};
};
} // namespace

TEST_F(KeyringTest, AKeySetThroughTheSettingsIsInTheKeyring)
{
    ASSERT_TRUE(config.setAPIKey(QStringLiteral("sk-or-v1-first")));
    EXPECT_TRUE(config.lastKeychainError().isEmpty()) << config.lastKeychainError().toStdString();
    ASSERT_TRUE(config.setAPIKey(QStringLiteral("sk-or-v1-second")));
    EXPECT_EQ(lookup(), QStringLiteral("sk-or-v1-second"));
    EXPECT_EQ(config.apiKey(), QStringLiteral("sk-or-v1-second"));
}

TEST_F(KeyringTest, AnEmptyKeyDeletesTheItem)
{
    ASSERT_TRUE(config.setAPIKey(QStringLiteral("sk-or-v1-doomed")));
    ASSERT_TRUE(lookup());
    EXPECT_TRUE(config.setAPIKey(QString()));
    EXPECT_FALSE(lookup());
    EXPECT_FALSE(config.apiKey());
}

TEST_F(KeyringTest, AKeyStoredFromAShellIsUsedWithoutItsSurroundingWhiteSpace)
{
    FakeClockScope scope;
    FakeAIService service;
    ASSERT_TRUE(service.start());
    service.setDefault("/chat/completions",
        FakeAIService::Answer::json(200, FakeAIService::chatReply(QStringLiteral("hello"))));
    OpenRouterProvider provider(QStringLiteral("OpenRouter"), service.baseURL(), config, 3, 60.0);
    const AIModel voice {QStringLiteral("test/voice"), QStringLiteral("Test Voice"), 1000,
        {QStringLiteral("text"), QStringLiteral("audio")}, {QStringLiteral("text")}, {},
        std::nullopt};
    const auto dictate = [&] {
        return runTask(provider.transcribe(QByteArray(3000, 'a'), QStringLiteral("Tavrin"),
                           QString(), std::nullopt, voice, {}),
            &scope.clock);
    };

    ASSERT_TRUE(store("  sk-or-v1-stored\n"));
    const Outcome<QString> heard = dictate();
    ASSERT_TRUE(heard.value) << localizedDescription(heard.error).toStdString();
    EXPECT_EQ(*heard.value, QStringLiteral("hello"));
    ASSERT_EQ(service.requests().size(), 1u);
    const FakeAIService::Request &request = service.requests()[0];
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer sk-or-v1-stored"));
    EXPECT_EQ(request.jsonBody().value(QStringLiteral("model")).toString(), voice.id)
        << "the whole body arrived";
    EXPECT_EQ(lookup(), QStringLiteral("  sk-or-v1-stored\n")) << "the item stays as stored";

    // A control character inside the key: nothing is sent, the user reads the invalid-key text.
    ASSERT_TRUE(store("ab\ncd"));
    Log::Capture log;
    const Outcome<QString> refused = dictate();
    const std::optional<AIError> error = refused.errorAs<AIError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), AIError::Kind::invalidAPIKey);
    EXPECT_EQ(service.requests().size(), 1u);
    EXPECT_TRUE(log.contains(QStringLiteral(
        "🔴 [AIConfig] The stored API key holds a control character (length 5); not used")));
    EXPECT_FALSE(log.contains(QStringLiteral("ab\ncd")));
}
