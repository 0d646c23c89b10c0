/*
 * Runs the General pane against the session's real keyring and follows one API key from storage to
 * field, to the service and to deletion. The pane works through an AIConfig over
 * KeyringAPIKeyStore, while secret-tool reads and writes the same item independently, so the test
 * does not rely on the app's own view of it. A fake AI service records the key that a check sends.
 * Keyring work finishes asynchronously, so steps wait for it before looking.
 */
#include "SettingsFixture.h"

#include "app/ai/APIKeyStore.h"
#include "app/settings/GeneralView.h"
#include "platform/core/Log.h"
#include "tests/support/lib/FakeAIService.h"
#include "tests/support/lib/SecretTool.h"
#include "tests/support/lib/SessionFacility.h"

#include "HaldenKit/Components/PortalContainerView.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTest>

namespace {

const QString shellKey = QStringLiteral("sk-or-v1-fromshell-4242424242");
const QString typedKey = QStringLiteral("sk-or-v1-typed-7777777777");

// Gives the item exactly as stored, trailing newline included, or nullopt when there is none.
std::optional<QString> lookup()
{
    return SecretTool::lookup(AIConfig::keychainService, AIConfig::keychainAccountAPIKey);
}

// The General pane over the session's real keyring, as secret-tool sees it from a shell.
class GeneralKeyringTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // Comes before the first clear(), so a run outside the private session skips before
        // SetUp() touches a keyring.
        if (!inPrivateSession()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session's keyring";
        }
        SecretTool::clear(AIConfig::keychainService, AIConfig::keychainAccountAPIKey);
        ASSERT_TRUE(service.start());
        qputenv("TAVRIN_AI_BASE_URL", service.baseURL().toUtf8());
    }
    void TearDown() override
    {
        portal.reset();
        qunsetenv("TAVRIN_AI_BASE_URL");
        SecretTool::clear(AIConfig::keychainService, AIConfig::keychainAccountAPIKey);
    }

    void open()
    {
        // Starts from the fixture's stores but swaps in the config over the real keyring.
        SettingsStores real = stores();
        real.aiConfig = &config;
        pane = new GeneralView(real, {});
        portal = std::make_unique<HUI::PortalContainerView>(pane);
        portal->resize(640, 900);
        portal->show();
    }

    void writesEnd()
    {
        // The wait keeps the event loop turning until no write is pending; drain() then handles
        // what the last write left queued.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !config.apiKeyWritePending(); }, 10000));
        drain();
    }

    // Everything the field shows or tells assistive technology; after arrival also what it holds.
    QStringList fieldTexts(bool held) const
    {
        QLineEdit *field = pane->keyField();
        QStringList texts {field->displayText()};
        if (held) {
            texts << field->text();
        }
        if (QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(field)) {
            texts << a11y->text(QAccessible::Value) << a11y->text(QAccessible::Name)
                  << a11y->text(QAccessible::Description);
        }
        return texts;
    }

    KeyringAPIKeyStore keyring;
    // Holds on to the keyring declared above it, so that order must stay: the config is built
    // after the store and destroyed before it.
    AIConfig config {defaults, keyring, &models};
    FakeAIService service;
    GeneralView *pane = nullptr;
    std::unique_ptr<HUI::PortalContainerView> portal;
};

TEST_F(GeneralKeyringTest, TheKeyGoesToTheKeyringAndNowhereElse)
{
    ASSERT_TRUE(SecretTool::store(
        AIConfig::keychainService, AIConfig::keychainAccountAPIKey, shellKey.toUtf8() + "\n"));
    Log::Capture log;
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->keyField()->text().isEmpty(); }, 10000))
        << "the stored key never arrived";
    // The item was stored with a newline, as a shell would leave it, yet the field counts only the
    // key's 29 characters. The next lookup still finds the newline, so reading did not write the
    // trimmed key back.
    EXPECT_EQ(pane->keyField()->text().size(), shellKey.size());
    EXPECT_FALSE(pane->noticeShown());
    EXPECT_EQ(lookup(), shellKey + QLatin1Char('\n')) << "arrival wrote to the keyring";

    pane->keyField()->setFocus();
    drain();
    QTest::keyClicks(pane->keyField(), typedKey);
    drain();
    writesEnd();
    EXPECT_EQ(lookup(), typedKey);
    EXPECT_TRUE(config.lastKeychainError().isEmpty()) << config.lastKeychainError().toStdString();

    service.enqueue("/key", FakeAIService::Answer::json(200, R"({"data":{"label":"x"}})"));
    runVoidTask(pane->validateKey());
    EXPECT_EQ(pane->keyCheck(), GeneralView::KeyCheck::accepted);
    ASSERT_EQ(service.requestCount("/key"), 1);
    // The header must carry the typed key itself, not the text the field uses to stand for it.
    EXPECT_EQ(service.requests("/key").front().header("Authorization"),
        QByteArray("Bearer ") + typedKey.toUtf8());

    // Leaves out text(), because the field still holds what was just typed into it; only the
    // displayed and accessible texts must hide it.
    for (const QString &text : fieldTexts(false)) {
        EXPECT_FALSE(text.contains(QStringLiteral("typed"))) << "the field shows the key";
    }
    // Opened again, the field holds only a stand-in of the stored key's length.
    portal.reset();
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->keyField()->text().isEmpty(); }, 10000));
    EXPECT_EQ(pane->keyField()->text().size(), typedKey.size());
    for (const QString &text : fieldTexts(true)) {
        EXPECT_FALSE(text.contains(QStringLiteral("typed"))) << "a widget holds the key";
    }
    // The capture began before the pane first opened, so it covers both keys through arrival,
    // typing, check and reopening.
    for (const QString &line : log.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("7777777777"))
            || line.contains(QStringLiteral("4242424242")))
            << "logged: " << line.toStdString();
    }

    pane->keyField()->selectAll();
    QTest::keyClick(pane->keyField(), Qt::Key_Backspace);
    drain();
    writesEnd();
    EXPECT_EQ(lookup(), std::nullopt) << "emptying the field left the item";
    EXPECT_TRUE(pane->noticeShown());
}

} // namespace
