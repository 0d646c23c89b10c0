// The onboarding's own consent checks in a private desktop a first run can meet (bare-session):
// a sound server with no input at all and the desktop layer switched off.
#include "tests/app/ai/AITestSupport.h"
#include "tests/app/onboarding/OnboardingShots.h"

#include "app/ai/AIConfig.h"
#include "app/ai/AIModelService.h"
#include "app/onboarding/ConsentStepLayout.h"
#include "app/onboarding/MicrophoneStepView.h"
#include "app/onboarding/OnboardingStep.h"
#include "app/onboarding/OnboardingStepWrapper.h"
#include "app/onboarding/OnboardingWindow.h"
#include "app/onboarding/SessionConsentStepView.h"
#include "app/onboarding/StatusPill.h"
#include "app/services/HotkeyNames.h"
#include "platform/core/UserDefaults.h"
#include "platform/desktop/NullDesktopBackend.h"
#include "platform/x11/GlobalShortcutService.h"
#include "tests/support/lib/CommandTool.h"
#include "tests/support/lib/SessionFacility.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Text.h"

#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

class OnboardingBareSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!inPrivateSession()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the bare private desktop (bare-session)";
        }
        ASSERT_EQ(qEnvironmentVariable("TAVRIN_DESKTOP_BACKEND"), QStringLiteral("none"))
            << "runs only inside bare-session";
        HotkeyNames::define(shortcuts);
    }
    void TearDown() override
    {
        window.reset();
        for (const QByteArray &module : loaded) {
            CommandTool::run(QStringLiteral("pactl"),
                {QStringLiteral("unload-module"), QString::fromLatin1(module)});
        }
    }

    // Everything the consent pages ask goes to the app's own checks.
    OnboardingEnvironment environment()
    {
        OnboardingEnvironment env;
        env.defaults = &defaults;
        env.config = &config;
        env.models = &catalogue;
        env.baseURL = QStringLiteral("http://127.0.0.1:9");
        env.shortcuts = &shortcuts;
        env.openAccessibilitySettings = [] {};
        env.openUrl = [](const QUrl &) {};
        return env.completed();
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

    bool loadModule(const QStringList &args)
    {
        QByteArray index;
        if (!CommandTool::run(QStringLiteral("pactl"),
                QStringList {QStringLiteral("load-module")} + args, {}, &index)) {
            return false;
        }
        loaded << index.trimmed();
        return true;
    }

    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath(QStringLiteral("settings.json"))};
    NullDesktopBackend backend {QStringLiteral("no hot keys in this test")};
    GlobalShortcutService shortcuts {backend, defaults};
    MemoryKeyStore keys;
    AIModelService catalogue {defaults, QStringLiteral("http://127.0.0.1:9")};
    AIConfig config {defaults, keys, &catalogue};
    QList<QByteArray> loaded;
    std::unique_ptr<OnboardingWindow> window;
};

TEST_F(OnboardingBareSessionTest, NothingIsGrantedAndEachPageSaysWhatThisSessionLacks)
{
    const OnboardingEnvironment env = environment();
    EXPECT_FALSE(env.microphoneAvailable());
    EXPECT_FALSE(env.pasteTrusted());
    EXPECT_FALSE(env.screenCapturable());
    const QString reason = env.sessionReason();
    EXPECT_FALSE(reason.isEmpty());

    open(OnboardingStep::microphone);
    auto *microphone = window->findChild<MicrophoneStepView *>();
    ASSERT_NE(microphone, nullptr);
    EXPECT_EQ(
        microphone->layout_()->pill()->accessibleName(), QStringLiteral("Microphone: Not Granted"));
    EXPECT_FALSE(microphone->wrapper()->continueButton()->isEnabled());
    shootOnboarding(window.get(), QStringLiteral("bare-microphone"));

    const struct
    {
        const char *name;
        OnboardingStep step;
        bool namesTheSession;
    } pages[] {
        {"bare-paste", OnboardingStep::accessibility, true},
        {"bare-screen", OnboardingStep::screenRecording, true},
    };
    for (const auto &row : pages) {
        SCOPED_TRACE(row.name);
        open(row.step);
        auto *page = window->findChild<SessionConsentStepView *>();
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(page->layout_()->pill()->isGranted());
        EXPECT_TRUE(page->wrapper()->continueButton()->isEnabled());
        EXPECT_EQ(page->wrapper()->continueButton()->label(), QStringLiteral("Skip"));
        if (row.namesTheSession) {
            ASSERT_NE(page->sessionLine(), nullptr);
            // The paste page tells paste, selected text and hot keys, here one shared reason.
            const QString expected
                = row.step == OnboardingStep::accessibility ? reason : env.captureReason();
            EXPECT_EQ(page->sessionLine()->text(), QStringLiteral("This session: ") + expected);
            EXPECT_TRUE(expected.startsWith(DesktopBackend::shared().unavailableReason()))
                << expected.toStdString();
        }
        shootOnboarding(window.get(), QString::fromLatin1(row.name));
    }
}

TEST_F(OnboardingBareSessionTest, AnInputAppearingTurnsTheMicrophonePillGreen)
{
    open(OnboardingStep::microphone);
    auto *page = window->findChild<MicrophoneStepView *>();
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(page->permissionGranted());

    // A microphone plugged in while the page is shown, as the sound server announces it.
    ASSERT_TRUE(
        loadModule({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=late_feed")}));
    ASSERT_TRUE(loadModule({QStringLiteral("module-remap-source"),
        QStringLiteral("source_name=late_mic"), QStringLiteral("master=late_feed.monitor"),
        QStringLiteral("source_properties=device.description=Late-Microphone")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->permissionGranted(); }, 10000));
    EXPECT_EQ(page->layout_()->pill()->accessibleName(), QStringLiteral("Microphone: Granted"));
    EXPECT_TRUE(page->wrapper()->continueButton()->isEnabled());
    shootOnboarding(window.get(), QStringLiteral("bare-microphone-appeared"));
}

} // namespace
