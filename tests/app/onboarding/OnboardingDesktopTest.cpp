// The onboarding window in the private desktop session: its frame, the window manager's close,
// the key check against the fake AI service with the real keyring, and a screenshot per state.
#include "tests/app/ai/AITestSupport.h"
#include "tests/app/onboarding/OnboardingShots.h"

#include "app/ai/AIConfig.h"
#include "app/ai/AIModelService.h"
#include "app/ai/APIKeyStore.h"
#include "app/onboarding/APIKeyStepView.h"
#include "app/onboarding/OnboardingStepWrapper.h"
#include "app/onboarding/OnboardingView.h"
#include "app/onboarding/OnboardingWindow.h"
#include "app/onboarding/OnboardingWindowController.h"
#include "app/services/HotkeyNames.h"
#include "app/services/ThemeManager.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/desktop/NullDesktopBackend.h"
#include "platform/x11/GlobalShortcutService.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/FakeAIService.h"
#include "tests/support/lib/SecretTool.h"
#include "tests/support/lib/SessionFacility.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/TextInput.h"

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

std::optional<QString> keyringLookup()
{
    return SecretTool::lookup(AIConfig::keychainService, AIConfig::keychainAccountAPIKey);
}

// Asks the window manager to close the window (_NET_CLOSE_WINDOW), as its close key does.
void askWindowManagerToClose(QWidget *window)
{
    ASSERT_TRUE(DesktopTools::askWindowManagerToClose(quint32(window->winId())));
}

class OnboardingDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!inPrivateSession()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session";
        }
        HotkeyNames::define(shortcuts);
        ASSERT_TRUE(service.start());
        catalogue = std::make_unique<AIModelService>(defaults, service.baseURL());
        configuration = std::make_unique<AIConfig>(defaults, keyring, catalogue.get());
        configuration->setAPIKey(QString());
    }
    void TearDown() override
    {
        window.reset();
        if (configuration) {
            configuration->setAPIKey(QString());
        }
        if (OnboardingWindow *window = OnboardingWindowController::shared().window()) {
            window->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OnboardingWindowController::setEnvironment({});
    }

    OnboardingEnvironment environment()
    {
        OnboardingEnvironment env;
        env.defaults = &defaults;
        env.microphoneAvailable = [this] { return microphone; };
        env.refreshInputDevices = [] {};
        env.observeInputDevices = [](QObject *, std::function<void()>) {};
        env.pasteTrusted = [this] { return trusted; };
        env.sessionReason
            = [this] { return trusted ? QString() : QStringLiteral("Wayland session"); };
        env.openAccessibilitySettings = [] {};
        env.screenCapturable = [this] { return capturable; };
        env.requestScreenRecording = [] {};
        env.config = configuration.get();
        env.models = catalogue.get();
        env.baseURL = baseURL();
        env.shortcuts = &shortcuts;
        env.openUrl = [](const QUrl &) {};
        return env;
    }

    QString baseURL() const
    {
        return refused ? QStringLiteral("http://127.0.0.1:9") : service.baseURL();
    }

    OnboardingWindow &open(OnboardingStep step)
    {
        defaults.set(OnboardingSteps::currentStepKey, OnboardingSteps::rawValue(step));
        window.reset();
        window = std::make_unique<OnboardingWindow>(environment());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }

    APIKeyStepView *keyPage() const { return window->findChild<APIKeyStepView *>(); }

    void waitLoaded()
    {
        // By state: the first keyring read can answer before the page is even shown.
        ASSERT_NE(keyPage(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([this] { return keyPage()->hasLookedForStoredKey(); }, 10000));
    }

    void waitSettled()
    {
        QSignalSpy settled(keyPage(), &APIKeyStepView::settled);
        ASSERT_TRUE(settled.wait(10000));
    }

    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath(QStringLiteral("settings.json"))};
    NullDesktopBackend backend {QStringLiteral("no hot keys in this test")};
    GlobalShortcutService shortcuts {backend, defaults};
    FakeAIService service;
    KeyringAPIKeyStore keyring;
    std::unique_ptr<AIModelService> catalogue;
    std::unique_ptr<AIConfig> configuration;
    bool microphone = true;
    bool trusted = true;
    bool capturable = true;
    bool refused = false;
    std::unique_ptr<OnboardingWindow> window;
};

TEST_F(OnboardingDesktopTest, EveryStepInTheWindowManagersFrame)
{
    const Theme theme = ThemeManager::shared().resolvedTheme();
    OnboardingWindow &welcome = open(OnboardingStep::welcome);
    EXPECT_EQ(welcome.windowTitle(), QStringLiteral("Welcome to Tavrin AI"));
    EXPECT_EQ(welcome.size(), QSize(800, 700));
    EXPECT_EQ(welcome.minimumSize(), welcome.maximumSize());
    const QImage image = shootOnboarding(&welcome, QStringLiteral("welcome"));
    EXPECT_EQ(image.pixelColor(4, 4), QColor(theme.bgColor.default_));
    EXPECT_EQ(image.pixelColor(795, 695), QColor(theme.bgColor.default_));

    struct Shot
    {
        const char *name;
        OnboardingStep step;
        bool granted;
    };
    const Shot shots[] {
        {"microphone-granted", OnboardingStep::microphone, true},
        {"microphone-missing", OnboardingStep::microphone, false},
        {"paste-granted", OnboardingStep::accessibility, true},
        {"paste-missing", OnboardingStep::accessibility, false},
        {"screen-granted", OnboardingStep::screenRecording, true},
        {"screen-missing", OnboardingStep::screenRecording, false},
        {"tutorial", OnboardingStep::tutorial, true},
        {"ai-shortcuts", OnboardingStep::aiShortcuts, true},
    };
    for (const Shot &shot : shots) {
        SCOPED_TRACE(shot.name);
        microphone = trusted = capturable = shot.granted;
        OnboardingWindow &page = open(shot.step);
        if (shot.step == OnboardingStep::tutorial) {
            QTest::qWait(50);
            QTest::keyClicks(
                QApplication::focusWidget(), QStringLiteral("Dictated text lands here."));
        }
        shootOnboarding(&page, QString::fromLatin1(shot.name));
    }
}

// The app's own checks: the session has a sound input, X11 with XTest and a readable root
// window (the bare session, bare-session, answers the other way).
TEST_F(OnboardingDesktopTest, TheRealChecksAnswerGrantedInThisSession)
{
    OnboardingEnvironment real;
    real.defaults = &defaults;
    real.config = configuration.get();
    real.models = catalogue.get();
    real.shortcuts = &shortcuts;
    real = real.completed();
    EXPECT_TRUE(real.microphoneAvailable());
    EXPECT_TRUE(real.pasteTrusted());
    EXPECT_TRUE(real.screenCapturable());
    EXPECT_EQ(real.sessionReason(), QString());
}

TEST_F(OnboardingDesktopTest, TheFramesCloseMarksTheOnboardingDoneAndKeepsTheStep)
{
    defaults.set(OnboardingSteps::currentStepKey, 3);
    OnboardingWindowController::setEnvironment(environment());
    OnboardingWindowController::show();
    QPointer<OnboardingWindow> shown = OnboardingWindowController::shared().window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.data()));
    // Sent again while the window stays: one sent while the window manager is still taking
    // the window in can go unanswered.
    for (int attempt = 0; attempt < 5 && OnboardingWindowController::shared().window(); ++attempt) {
        ASSERT_TRUE(DesktopTools::sendDeleteWindow(quint32(shown->winId())));
        static_cast<void>(
            QTest::qWaitFor([&] { return !OnboardingWindowController::shared().window(); }, 1000));
    }
    ASSERT_EQ(OnboardingWindowController::shared().window(), nullptr);
    EXPECT_EQ(defaults.boolValue(OnboardingSteps::completedKey), true);
    EXPECT_EQ(defaults.integerValue(OnboardingSteps::currentStepKey), 3);
}

// Opened again from settings (completion cleared, back at the first step) and closed before
// the end by the keyboard or the window manager: it does not come back at the next start.
TEST_F(OnboardingDesktopTest, EveryWayOfClosingMarksTheOnboardingDone)
{
    struct Way
    {
        const char *name;
        std::function<void(OnboardingWindow *)> close;
    };
    const Way ways[] {
        {"Ctrl+W",
            [](OnboardingWindow *shown) {
                ASSERT_TRUE(DesktopTools::activate(quint32(shown->winId())));
                ASSERT_TRUE(
                    DesktopTools::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+w")}));
            }},
        {"the window manager's close",
            [](OnboardingWindow *shown) { askWindowManagerToClose(shown); }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        defaults.set(OnboardingSteps::completedKey, false);
        defaults.set(OnboardingSteps::currentStepKey, 0);
        OnboardingWindowController::setEnvironment(environment());
        OnboardingWindowController::show();
        QPointer<OnboardingWindow> shown = OnboardingWindowController::shared().window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown.data()));
        for (int attempt = 0; attempt < 5 && OnboardingWindowController::shared().window();
             ++attempt) {
            way.close(shown);
            static_cast<void>(QTest::qWaitFor(
                [&] { return !OnboardingWindowController::shared().window(); }, 2000));
        }
        ASSERT_EQ(OnboardingWindowController::shared().window(), nullptr) << "still open";
        EXPECT_EQ(defaults.boolValue(OnboardingSteps::completedKey), true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(OnboardingDesktopTest, TheKeyIsCheckedAgainstTheServiceAndStoredInTheKeyring)
{
    open(OnboardingStep::apiKey);
    waitLoaded();
    shootOnboarding(window.get(), QStringLiteral("api-key-empty"));
    EXPECT_FALSE(keyPage()->wrapper()->continueButton()->isEnabled());

    struct Row
    {
        const char *name;
        std::optional<FakeAIService::Answer> answer;
        bool refused;
        QString message;
    };
    const Row failures[] {
        {"401",
            FakeAIService::Answer::json(
                401, QByteArray(R"({"error":{"code":401,"message":"No auth"}})")),
            false, APIKeyStepView::invalidKeyMessage},
        {"503", FakeAIService::Answer::json(503, QByteArray("{}")), false,
            APIKeyStepView::unreachableMessage},
        {"refused", std::nullopt, true, APIKeyStepView::unreachableMessage},
    };
    for (const Row &row : failures) {
        SCOPED_TRACE(row.name);
        refused = row.refused;
        open(OnboardingStep::apiKey);
        waitLoaded();
        if (row.answer) {
            service.enqueue("/key", *row.answer);
        }
        QTest::keyClicks(keyPage()->keyField()->editor(), QStringLiteral("sk-or-v1-wrong"));
        QTest::mouseClick(keyPage()->validateButton(), Qt::LeftButton);
        waitSettled();
        EXPECT_EQ(keyPage()->validationError(), row.message);
        EXPECT_EQ(keyPage()->errorText()->text(), row.message);
        EXPECT_FALSE(keyringLookup().has_value());
        // Only a key the service refused is refused by Continue: offline, it may be stored.
        const bool rejected = std::string(row.name) == "401";
        EXPECT_EQ(keyPage()->wrapper()->continueButton()->isEnabled(), !rejected);
        if (rejected) {
            shootOnboarding(window.get(), QStringLiteral("api-key-failed"));
            QTest::mouseClick(keyPage()->wrapper()->continueButton(), Qt::LeftButton);
            keyPage()->saveAndContinue();
            EXPECT_EQ(window->view()->currentStep(), OnboardingStep::apiKey);
            EXPECT_FALSE(keyringLookup().has_value()) << "the rejected key is never stored";
        }
        QTest::keyClicks(keyPage()->keyField()->editor(), QStringLiteral("x"));
        EXPECT_FALSE(keyPage()->validationError().has_value());
        EXPECT_EQ(keyPage()->keyField()->status(), HUI::TextInputValidationStatus::default_);
    }
    refused = false;

    open(OnboardingStep::apiKey);
    waitLoaded();
    const QString key = QStringLiteral("sk-or-v1-good");
    QTest::keyClicks(keyPage()->keyField()->editor(), key);
    QTest::mouseClick(keyPage()->validateButton(), Qt::LeftButton);
    waitSettled();
    EXPECT_TRUE(keyPage()->isValid());
    EXPECT_EQ(keyringLookup(), key);
    EXPECT_EQ(service.requests("/key").back().header("Authorization"),
        QByteArray("Bearer ") + key.toUtf8());
    EXPECT_TRUE(QTest::qWaitFor([&] { return service.requestCount("/models") == 1; }, 5000));
    shootOnboarding(window.get(), QStringLiteral("api-key-validated"));

    // A stored key: checked once as the step opens, with the stored key, and no widget holds it.
    const int keyChecks = service.requestCount("/key");
    open(OnboardingStep::apiKey);
    waitLoaded();
    EXPECT_TRUE(keyPage()->isValid());
    EXPECT_EQ(keyPage()->keyField()->editor()->text(), QString());
    EXPECT_EQ(service.requestCount("/key"), keyChecks + 1);
    EXPECT_EQ(service.requests("/key").back().header("Authorization"),
        QByteArray("Bearer ") + key.toUtf8());
    QTest::mouseClick(keyPage()->wrapper()->continueButton(), Qt::LeftButton);
    EXPECT_EQ(window->view()->currentStep(), OnboardingStep::tutorial);
    EXPECT_EQ(keyringLookup(), key);
}

TEST_F(OnboardingDesktopTest, AStoredKeyIsCheckedWhenTheStepOpens)
{
    const QString key = QStringLiteral("sk-or-v1-stored-elsewhere");
    ASSERT_TRUE(SecretTool::store(
        AIConfig::keychainService, AIConfig::keychainAccountAPIKey, key.toUtf8()));
    struct Row
    {
        const char *name;
        std::optional<FakeAIService::Answer> answer;
        bool refused;
        bool valid;
        std::optional<QString> message;
        bool continues;
    };
    const Row rows[] {
        {"accepted", FakeAIService::Answer::json(200, QByteArray(R"({"data":{}})")), false, true,
            std::nullopt, true},
        {"rejected",
            FakeAIService::Answer::json(
                401, QByteArray(R"({"error":{"code":401,"message":"No auth"}})")),
            false, false, APIKeyStepView::invalidKeyMessage, false},
        {"the service failing", FakeAIService::Answer::json(503, QByteArray("{}")), false, false,
            APIKeyStepView::unreachableMessage, true},
        {"offline", std::nullopt, true, false, APIKeyStepView::unreachableMessage, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        refused = row.refused;
        service.clear();
        if (row.answer) {
            service.enqueue("/key", *row.answer);
        }
        const int checks = service.requestCount("/key");
        open(OnboardingStep::apiKey);
        waitLoaded();
        EXPECT_EQ(service.requestCount("/key"), checks + (row.refused ? 0 : 1));
        EXPECT_TRUE(keyPage()->hasStoredKey());
        EXPECT_FALSE(keyPage()->isValidating());
        EXPECT_EQ(keyPage()->isValid(), row.valid);
        EXPECT_EQ(keyPage()->validationError(), row.message);
        EXPECT_EQ(keyPage()->isStoredKeyRejected(), std::string(row.name) == "rejected");
        EXPECT_EQ(keyPage()->wrapper()->continueButton()->isEnabled(), row.continues);
        if (std::string(row.name) == "rejected") {
            shootOnboarding(window.get(), QStringLiteral("api-key-stored-rejected"));
        }
        QTest::mouseClick(keyPage()->wrapper()->continueButton(), Qt::LeftButton);
        EXPECT_EQ(window->view()->currentStep(),
            row.continues ? OnboardingStep::tutorial : OnboardingStep::apiKey);
        EXPECT_EQ(keyringLookup(), key) << "the stored key stays as it was";
    }
    refused = false;
}

TEST_F(OnboardingDesktopTest, OnlyTheLatestCheckApplies)
{
    open(OnboardingStep::apiKey);
    waitLoaded();
    // The first key's answer is slow and good; the second key's is quick and bad.
    FakeAIService::Answer slow = FakeAIService::Answer::json(200, QByteArray(R"({"data":{}})"));
    slow.delayMs = 800;
    service.enqueue("/key", slow);
    service.enqueue("/key", FakeAIService::Answer::json(401, QByteArray("{}")));
    QLineEdit *field = keyPage()->keyField()->editor();
    QSignalSpy settled(keyPage(), &APIKeyStepView::settled);
    QTest::keyClicks(field, QStringLiteral("sk-first"));
    QTest::mouseClick(keyPage()->validateButton(), Qt::LeftButton);
    QTest::keyClicks(field, QStringLiteral("-second"));
    QTest::mouseClick(keyPage()->validateButton(), Qt::LeftButton);
    // The quick answer settles first, the late one after it and changes nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled.count() == 2; }, 10000));
    EXPECT_EQ(keyPage()->validationError(), APIKeyStepView::invalidKeyMessage);
    EXPECT_FALSE(keyPage()->isValid());
    EXPECT_FALSE(keyringLookup().has_value());
    EXPECT_EQ(service.requestCount("/key"), 2);
}

TEST_F(OnboardingDesktopTest, ContinueStoresUncheckedTextAndBackStoresNothing)
{
    open(OnboardingStep::apiKey);
    waitLoaded();
    QTest::keyClicks(keyPage()->keyField()->editor(), QStringLiteral("sk-unchecked"));
    QTest::mouseClick(keyPage()->wrapper()->backButton(), Qt::LeftButton);
    EXPECT_FALSE(keyringLookup().has_value());

    open(OnboardingStep::apiKey);
    waitLoaded();
    QTest::keyClicks(keyPage()->keyField()->editor(), QStringLiteral("sk-unchecked"));
    QTest::mouseClick(keyPage()->wrapper()->continueButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->view()->currentStep() == OnboardingStep::tutorial; }, 10000));
    EXPECT_EQ(keyringLookup(), QStringLiteral("sk-unchecked"));
    EXPECT_EQ(service.requestCount("/key"), 0);
}

// Where no keyring answers (a nested session without one), a store behind the same interface
// that fails like it.
TEST(OnboardingKeyringMissingTest, TheErrorShowsAndASecondContinueGoesOn)
{
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath(QStringLiteral("settings.json"))};
    MemoryKeyStore failing;
    failing.failures = 1000;
    AIModelService catalogue {defaults, QStringLiteral("http://127.0.0.1:9")};
    AIConfig config {defaults, failing, &catalogue};
    NullDesktopBackend backend {QStringLiteral("none")};
    GlobalShortcutService shortcuts {backend, defaults};
    OnboardingEnvironment env;
    env.defaults = &defaults;
    env.config = &config;
    env.models = &catalogue;
    env.baseURL = QStringLiteral("http://127.0.0.1:9");
    env.shortcuts = &shortcuts;
    env.microphoneAvailable = [] { return true; };
    env.observeInputDevices = [](QObject *, std::function<void()>) {};
    OnboardingView view(env, OnboardingStep::apiKey);
    auto *page = view.findChild<APIKeyStepView *>();
    ASSERT_TRUE(QTest::qWaitFor([page] { return page->hasLookedForStoredKey(); }, 5000));
    QSignalSpy settled(page, &APIKeyStepView::settled);
    QTest::keyClicks(page->keyField()->editor(), QStringLiteral("sk-or-v1-k"));
    QTest::mouseClick(page->wrapper()->continueButton(), Qt::LeftButton);
    ASSERT_TRUE(settled.wait(5000));
    EXPECT_EQ(view.currentStep(), OnboardingStep::apiKey);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return page->errorText()->text().startsWith(
                QStringLiteral("Could not save the API key"));
        },
        5000));
    QTest::mouseClick(page->wrapper()->continueButton(), Qt::LeftButton);
    EXPECT_EQ(view.currentStep(), OnboardingStep::tutorial);
}

} // namespace
