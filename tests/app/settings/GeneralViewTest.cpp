/*
 * Exercises the General pane's key field, key check and onboarding button with an in-memory key
 * store and a fake AI service. Tests open the pane, act on its widgets and then look at three
 * places: the pane's state, the stored key and the requests the service received. Key reads and
 * writes run off the GUI thread, so helpers wait for them; the last two tests use a store whose
 * reads or writes can be held, which fixes the order of events that would otherwise race.
 */
#include "SettingsFixture.h"

#include "app/settings/GeneralView.h"
#include "tests/support/lib/FakeAIService.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/PortalContainerView.h"

#include <QAccessible>
#include <QLineEdit>
#include <QScopeGuard>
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

    // Returns only once the visit's key read has arrived, so tests that need the time before that
    // build the pane themselves.
    GeneralView *open()
    {
        pane = new GeneralView(stores(), [this] { ++onboardingShown; });
        portal = std::make_unique<HUI::PortalContainerView>(pane);
        portal->resize(640, 900);
        portal->show();
        // The visit's keyring read runs off the GUI thread; typing races it otherwise.
        EXPECT_TRUE(QTest::qWaitFor([&] { return pane->keyArrived(); }, 5000));
        drain();
        return pane;
    }

    void check()
    {
        // Starts the check and runs it to its end; tests that act during a check keep the task and
        // finish it later.
        auto task = pane->validateKey();
        runVoidTask(std::move(task));
    }

    // Key writes run on a worker; their end reaches the pane through the event loop.
    void keyWritesEnd()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !aiConfig.apiKeyWritePending(); }, 5000));
        drain();
    }

    QString key()
    {
        return keys
            .items[AIConfig::keychainService + QLatin1Char('/') + AIConfig::keychainAccountAPIKey];
    }
    // Asks by count(), which tells a deleted item from one stored with empty text and adds no
    // entry by looking.
    bool hasKey()
    {
        return keys.items.count(
                   AIConfig::keychainService + QLatin1Char('/') + AIConfig::keychainAccountAPIKey)
            > 0;
    }

    FakeAIService service;
    GeneralView *pane = nullptr;
    std::unique_ptr<HUI::PortalContainerView> portal;
    int onboardingShown = 0;
};

TEST_F(GeneralViewTest, TheFieldHoldsAStandInNeverTheKey)
{
    // Stored before the pane opens, so the visit finds a key and the field has a length to
    // imitate.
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
    keyWritesEnd();
    EXPECT_EQ(key(), QStringLiteral("sk-new"));
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    drain();
    keyWritesEnd();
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
        // Whether the pane adds words of its own. A 401 is a verdict on the key and needs none; an
        // outage or unreachable service leaves the key undecided and must be explained.
        bool message;
    };
    // Status 0: nothing listens at the address.
    const Row rows[] {
        {"accepted", 200, GeneralView::KeyCheck::accepted, false},
        {"refused", 401, GeneralView::KeyCheck::refused, false},
        {"outage", 503, GeneralView::KeyCheck::failed, true},
        {"unreachable", 0, GeneralView::KeyCheck::failed, true},
    };
    aiConfig.setAPIKey(storedKey);
    open();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.status == 0) {
            // The pane is already open when the address changes, so a check must use the address
            // in force when it starts, not one remembered from opening.
            qputenv("TAVRIN_AI_BASE_URL", "http://127.0.0.1:9");
        } else {
            qputenv("TAVRIN_AI_BASE_URL", service.baseURL().toUtf8());
            service.enqueue("/key",
                FakeAIService::Answer::json(row.status,
                    row.status == 200 ? QByteArray(R"({"data":{"label":"x"}})")
                                      : QByteArray(R"({"error":{"message":"down"}})")));
        }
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
    // Keeps the answer back for 200 ms, so the key press below falls while the check is under way.
    slow.delayMs = 200;
    service.enqueue("/key", slow);
    auto task = pane->validateKey();
    // Already true before the task is run to its end: calling validateKey() starts the check at
    // once.
    EXPECT_EQ(pane->keyCheck(), GeneralView::KeyCheck::checking);
    pane->keyField()->setFocus();
    QTest::keyClick(pane->keyField(), Qt::Key_X);
    runVoidTask(std::move(task));
    // The service accepted the key, but that answer belongs to the text before the edit, so the
    // state returns to none rather than accepted.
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
    // Both entries are reset, from true to false and from step 5 to 0, so the tutorial starts over
    // instead of resuming or counting as done.
    EXPECT_EQ(defaults.boolValue(QStringLiteral("onboardingCompleted")), false);
    EXPECT_EQ(defaults.integerValue(QStringLiteral("onboardingCurrentStep")), 0);
    EXPECT_EQ(onboardingShown, 1);
}

TEST_F(GeneralViewTest, AHeldKeyringNeitherBlocksTypingNorReordersKeys)
{
    HeldKeyStore held;
    // Writes now stop at writeGate until it is released, like a keyring waiting for an unlock.
    held.holdWrites = true;
    AIConfig config {defaults, held, &models};
    SettingsStores heldStores = stores();
    heldStores.aiConfig = &config;
    pane = new GeneralView(heldStores, {});
    portal = std::make_unique<HUI::PortalContainerView>(pane);
    portal->show();
    drain();
    QLineEdit *field = pane->keyField();
    field->setFocus();
    drain(); // focus selects the field's text, which typing then replaces
    QTest::keyClicks(field, QStringLiteral("sk-a"));
    drain();
    ASSERT_TRUE(config.apiKeyWritePending());
    // The first write waits on the keyring; everything typed meanwhile replaces what waits.
    QTest::keyClicks(field, QStringLiteral("bc"));
    drain();
    EXPECT_EQ(field->text(), QStringLiteral("sk-abc"));

    service.enqueue("/key", FakeAIService::Answer::json(200, R"({"data":{"label":"x"}})"));
    auto check = pane->validateKey();
    EXPECT_EQ(pane->keyCheck(), GeneralView::KeyCheck::checking);
    // Released only after the check has begun, so the check has to wait for the writes. Running
    // the task first would leave it waiting on writes that nothing lets through.
    held.writeGate.release(2);
    runVoidTask(std::move(check));
    EXPECT_FALSE(config.apiKeyWritePending());
    const QStringList writes = held.writes();
    ASSERT_GE(writes.size(), 2);
    EXPECT_EQ(writes.last(), QStringLiteral("sk-abc"));
    // One earlier text may be written, then only the newest. Writes of "s" and "sk-abc" give 2 = 1
    // + 1; an extra "sk-ab" in between would give 3 against 2.
    EXPECT_EQ(writes.size(), writes.count(QStringLiteral("sk-abc")) + 1)
        << "only the write under way and the newest key reach the keyring";
    ASSERT_EQ(service.requestCount("/key"), 1);
    EXPECT_EQ(service.requests("/key").front().header("Authorization"), "Bearer sk-abc")
        << "the check ran before the newest key was stored";
    EXPECT_EQ(pane->keyCheck(), GeneralView::KeyCheck::accepted);
    EXPECT_FALSE(pane->noticeShown());
    // The portal belongs to the fixture and would outlive this body, while the config and store
    // its pane uses are locals. It must go first.
    portal.reset();
}

TEST_F(GeneralViewTest, TheFieldFollowsTheStoredKeyWithoutWaitingForTheKeyring)
{
    HeldKeyStore held;
    AIConfig config {defaults, held, &models};
    ASSERT_TRUE(config.setAPIKey(storedKey));
    SettingsStores heldStores = stores();
    heldStores.aiConfig = &config;
    // Whatever fails, the pane goes and the read ends before the config does.
    auto cleanUp = qScopeGuard([&] {
        portal.reset();
        held.readGate.release();
    });
    // The visit's own read stays behind an unlock prompt for the whole test.
    held.holdReads = true;
    pane = new GeneralView(heldStores, {});
    portal = std::make_unique<HUI::PortalContainerView>(pane);
    portal->show();
    // The read is still held, so the number of asterisks comes from the length the config already
    // knows, not from the keyring.
    EXPECT_EQ(pane->keyField()->text(), QString(storedKey.size(), QLatin1Char('*')));
    EXPECT_FALSE(pane->noticeShown());
    // Waits until the read has reached the store. Without this the writes below could come first,
    // and the read would not be stale.
    ASSERT_TRUE(held.asked.tryAcquire(1, 5000));

    // Another window stores or deletes the key: the untouched field follows.
    ASSERT_TRUE(config.setAPIKey(QStringLiteral("sk-other")));
    // "sk-other" has eight characters, hence eight asterisks.
    EXPECT_EQ(pane->keyField()->text(), QStringLiteral("********"));
    ASSERT_TRUE(config.setAPIKey(std::nullopt));
    EXPECT_TRUE(pane->keyField()->text().isEmpty());
    EXPECT_TRUE(pane->noticeShown());
    EXPECT_FALSE(pane->keyArrived());

    // The held read still holds the first key: arriving after those writes, it is stale.
    held.readGate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->keyArrived(); }, 5000));
    // The late read counts as arrived but must not bring the deleted key back, neither in the
    // config's status nor in the field.
    EXPECT_EQ(config.keyStatus().state, APIKeyStatus::State::absent);
    EXPECT_TRUE(pane->keyField()->text().isEmpty());
    EXPECT_TRUE(pane->noticeShown());
}

} // namespace
