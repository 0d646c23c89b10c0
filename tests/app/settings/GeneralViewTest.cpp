#include "SettingsFixture.h"

#include "app/settings/GeneralView.h"
#include "tests/support/lib/FakeAIService.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/PortalContainerView.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTest>

namespace {

const QString storedKey = QStringLiteral("sk-or-v1-secret-0123456789");

class GeneralViewTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        ASSERT_TRUE(service.start());
        qputenv("TAVRIN_AI_BASE_URL", service.baseURL().toUtf8());
    }
    void TearDown() override { qunsetenv("TAVRIN_AI_BASE_URL"); }

    GeneralView *open()
    {
        pane = new GeneralView(stores(), [this] { ++onboardingShown; });
        portal = std::make_unique<HUI::PortalContainerView>(pane);
        portal->resize(640, 900);
        portal->show();
        // The key arrives from the keyring off the GUI thread.
        for (int i = 0; i < 50 && pane->keyField()->text().isEmpty() && keys.items.size(); ++i) {
            QTest::qWait(10);
        }
        drain();
        return pane;
    }

    void check()
    {
        auto task = pane->validateKey();
        runVoidTask(std::move(task));
    }

    QString key() { return keys.items[AIConfig::keychainService + QLatin1Char('/') + AIConfig::keychainAccountAPIKey]; }
    bool hasKey() { return keys.items.count(AIConfig::keychainService + QLatin1Char('/') + AIConfig::keychainAccountAPIKey) > 0; }

    FakeAIService service;
    GeneralView *pane = nullptr;
    std::unique_ptr<HUI::PortalContainerView> portal;
    int onboardingShown = 0;
};

TEST_F(GeneralViewTest, TheFieldHoldsAStandInNeverTheKey)
{
    aiConfig.setAPIKey(storedKey);
    open();
    QLineEdit *field = pane->keyField();
    EXPECT_EQ(field->text().size(), storedKey.size());
    EXPECT_FALSE(field->text().contains(QStringLiteral("secret")));
    EXPECT_FALSE(field->displayText().contains(QStringLiteral("secret")));
    EXPECT_FALSE(pane->noticeShown());
    EXPECT_EQ(key(), storedKey) << "arrival writes nothing";

    // Focus selects the stand-in, so typing replaces it.
    field->setFocus();
    drain();
    QTest::keyClicks(field, QStringLiteral("sk-new"));
    drain();
    EXPECT_EQ(key(), QStringLiteral("sk-new"));
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    drain();
    EXPECT_FALSE(hasKey()) << "emptying deletes the key";
    EXPECT_TRUE(pane->noticeShown());
    EXPECT_FALSE(pane->validateButton()->isEnabled());
}

TEST_F(GeneralViewTest, ACheckTellsAWrongKeyFromAnOutage)
{
    struct Row
    {
        const char *name;
        int status;
        GeneralView::KeyCheck shown;
        bool message;
    };
    const Row rows[] {
        {"accepted", 200, GeneralView::KeyCheck::accepted, false},
        {"refused", 401, GeneralView::KeyCheck::refused, false},
        {"outage", 503, GeneralView::KeyCheck::failed, true},
    };
    aiConfig.setAPIKey(storedKey);
    open();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        service.enqueue("/key",
            FakeAIService::Answer::json(row.status,
                row.status == 200 ? QByteArray(R"({"data":{"label":"x"}})")
                                  : QByteArray(R"({"error":{"message":"down"}})")));
        check();
        EXPECT_EQ(pane->keyCheck(), row.shown);
        EXPECT_EQ(!pane->keyMessage().isEmpty(), row.message);
    }
}

TEST_F(GeneralViewTest, AnEditDuringTheCheckDropsItsResult)
{
    aiConfig.setAPIKey(storedKey);
    open();
    FakeAIService::Answer slow = FakeAIService::Answer::json(200, R"({"data":{"label":"x"}})");
    slow.delayMs = 200;
    service.enqueue("/key", slow);
    auto task = pane->validateKey();
    EXPECT_EQ(pane->keyCheck(), GeneralView::KeyCheck::checking);
    pane->keyField()->setFocus();
    QTest::keyClick(pane->keyField(), Qt::Key_X);
    runVoidTask(std::move(task));
    EXPECT_EQ(pane->keyCheck(), GeneralView::KeyCheck::none);
}

TEST_F(GeneralViewTest, ShowOnboardingResetsItsProgress)
{
    defaults.set(QStringLiteral("onboardingCompleted"), true);
    defaults.set(QStringLiteral("onboardingCurrentStep"), 5);
    open();
    auto *button = pane->findChild<HUI::Button *>();
    for (auto *each : pane->findChildren<HUI::Button *>()) {
        if (each->label() == QLatin1String("Show Onboarding Tutorial")) {
            button = each;
        }
    }
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(defaults.boolValue(QStringLiteral("onboardingCompleted")), false);
    EXPECT_EQ(defaults.integerValue(QStringLiteral("onboardingCurrentStep")), 0);
    EXPECT_EQ(onboardingShown, 1);
}

} // namespace
