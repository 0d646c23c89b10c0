#include "app/ai/AIConfig.h"
#include "app/ai/AIModelService.h"
#include "app/ai/APIKeyStore.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/lib/SessionFacility.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// What secret-tool finds for the key's item, or none when it finds nothing.
std::optional<QString> lookup()
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
        {QStringLiteral("lookup"), QStringLiteral("service"), AIConfig::keychainService,
            QStringLiteral("account"), AIConfig::keychainAccountAPIKey});
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(tool.readAllStandardOutput());
}

class KeyringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!inPrivateSession()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session's keyring";
        }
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
