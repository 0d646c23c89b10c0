#include "OnboardingFixture.h"

#include "app/onboarding/AccessibilityStepView.h"
#include "app/onboarding/ConsentStepLayout.h"
#include "app/onboarding/MicrophoneStepView.h"
#include "app/onboarding/OnboardingStepWrapper.h"
#include "app/onboarding/OnboardingView.h"
#include "app/onboarding/OnboardingWindow.h"
#include "app/onboarding/ScreenRecordingStepView.h"
#include "app/onboarding/StatusPill.h"
#include "platform/wayland/WaylandDesktopBackend.h"
#include "tests/support/lib/UnreachableWayland.h"
#include "tests/support/lib/WaitUntil.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Text.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Shown
{
    QString pill;
    bool actions;
    bool continueEnabled;
    QString continueText;
};

Shown shown(ConsentStepLayout *layout, OnboardingStepWrapper *frame, QWidget *page)
{
    return {layout->pill()->text(), layout->actionArea()->isVisibleTo(page),
        frame->continueButton()->isEnabled(), frame->continueButton()->label()};
}

class ConsentStepTest : public OnboardingFixture
{
protected:
    struct Page
    {
        QWidget *widget;
        ConsentStepLayout *layout;
        OnboardingStepWrapper *frame;
    };

    Page make(OnboardingStep step)
    {
        const OnboardingEnvironment env = environment();
        switch (step) {
        case OnboardingStep::microphone: {
            auto *page = new MicrophoneStepView(
                env, [] {}, [] {});
            return {page, page->layout_(), page->wrapper()};
        }
        case OnboardingStep::accessibility: {
            auto *page = new AccessibilityStepView(
                env, [] {}, [] {});
            return {page, page->layout_(), page->wrapper()};
        }
        default: {
            auto *page = new ScreenRecordingStepView(
                env, [] {}, [] {});
            return {page, page->layout_(), page->wrapper()};
        }
        }
    }

    bool &answer(OnboardingStep step)
    {
        return step == OnboardingStep::microphone
            ? microphone
            : (step == OnboardingStep::accessibility ? trusted : capturable);
    }
};

TEST_F(ConsentStepTest, EachPageShowsItsStateAndFollowsTheNextTwoSecondTick)
{
    struct Row
    {
        const char *name;
        OnboardingStep step;
        Shown granted;
        Shown missing;
    };
    const Row table[] {
        {"microphone", OnboardingStep::microphone, {"Granted", false, true, "Continue"},
            {"Not Granted", true, false, "Continue"}},
        {"paste", OnboardingStep::accessibility, {"Granted", false, true, "Continue"},
            {"Not Granted", true, true, "Skip"}},
        {"screen", OnboardingStep::screenRecording, {"Granted", false, true, "Continue"},
            {"Not Granted", true, true, "Skip"}},
    };
    auto same = [](const Shown &a, const Shown &b) {
        return a.pill == b.pill && a.actions == b.actions && a.continueEnabled == b.continueEnabled
            && a.continueText == b.continueText;
    };
    for (const Row &row : table) {
        for (const bool initially : {true, false}) {
            SCOPED_TRACE(
                std::string(row.name) + (initially ? ", granted first" : ", missing first"));
            answer(row.step) = initially;
            Page page = make(row.step);
            std::unique_ptr<QWidget> owner(page.widget);
            EXPECT_TRUE(same(shown(page.layout, page.frame, page.widget),
                initially ? row.granted : row.missing));
            answer(row.step) = !initially;
            clock.clock.advance(1999);
            EXPECT_TRUE(same(shown(page.layout, page.frame, page.widget),
                initially ? row.granted : row.missing));
            clock.clock.advance(1);
            EXPECT_TRUE(same(shown(page.layout, page.frame, page.widget),
                initially ? row.missing : row.granted));
        }
    }
}

TEST_F(ConsentStepTest, TheChecksStopWithThePage)
{
    OnboardingView view(environment(), OnboardingStep::welcome);
    struct Row
    {
        OnboardingStep step;
        const int &checks;
    };
    const Row table[] {{OnboardingStep::microphone, microphoneChecks},
        {OnboardingStep::accessibility, pasteChecks},
        {OnboardingStep::screenRecording, screenChecks}};
    for (const Row &row : table) {
        SCOPED_TRACE(OnboardingSteps::rawValue(row.step));
        while (view.currentStep() != row.step) {
            view.nextStep();
        }
        const int entered = row.checks;
        clock.clock.advance(4000);
        EXPECT_EQ(row.checks, entered + 2);
        // Forward, so the page shown next is not the one counted.
        view.nextStep();
        const int left = row.checks;
        clock.clock.advance(20000);
        EXPECT_EQ(row.checks, left);
        view.previousStep();
    }
}

TEST_F(ConsentStepTest, PasteNotTrustedExplainsTheSessionAndOffersSkip)
{
    trusted = false;
    reason = QStringLiteral("Wayland session");
    AccessibilityStepView page(
        environment(), [] {}, [] {});
    QStringList lines;
    for (const HUI::Text *text : page.layout_()->actionArea()->findChildren<HUI::Text *>()) {
        lines << text->text();
    }
    EXPECT_TRUE(
        lines.contains(QStringLiteral("1. Tavrin pastes by sending Ctrl+V to the app in front")));
    EXPECT_TRUE(
        lines.contains(QStringLiteral("4. Or skip: dictated text then stays on the clipboard")));
    EXPECT_EQ(page.sessionLine()->text(), QStringLiteral("This session: Wayland session"));
    EXPECT_EQ(page.wrapper()->continueButton()->label(), QStringLiteral("Skip"));
    EXPECT_EQ(
        page.layout_()->pill()->accessibleName(), QStringLiteral("Automatic paste: Not Granted"));
    QTest::mouseClick(page.actionButton(), Qt::LeftButton);
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(ConsentStepTest, CheckAgainRequestsAndChecksAtOnce)
{
    capturable = false;
    ScreenRecordingStepView page(
        environment(), [] {}, [] {});
    capturable = true;
    QTest::mouseClick(page.actionButton(), Qt::LeftButton);
    EXPECT_EQ(screenRequests, 1);
    EXPECT_TRUE(page.permissionGranted());
    EXPECT_EQ(page.wrapper()->continueButton()->label(), QStringLiteral("Continue"));
}

TEST_F(ConsentStepTest, TheMicrophoneButtonAsksTheSoundServerOnTheNextTurn)
{
    microphone = false;
    MicrophoneStepView page(
        environment(), [] {}, [] {});
    EXPECT_EQ(page.layout_()->pill()->accessibleName(), QStringLiteral("Microphone: Not Granted"));
    microphone = true;
    QTest::mouseClick(page.checkButton(), Qt::LeftButton);
    EXPECT_EQ(page.checkButton()->label(), QStringLiteral("Checking..."));
    EXPECT_FALSE(page.checkButton()->isEnabled());
    EXPECT_EQ(refreshes, 0);
    clock.clock.advance(0);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(page.permissionGranted());
    EXPECT_EQ(page.layout_()->pill()->accessibleName(), QStringLiteral("Microphone: Granted"));
    EXPECT_TRUE(page.wrapper()->continueButton()->isEnabled());
}

} // namespace

TEST_F(ConsentStepTest, OnWaylandThePasteAndScreenPagesEachNameTheirOwnFacility)
{
    QTemporaryDir folder;
    WaylandDesktopBackend wayland(unreachableWayland(folder, QStringLiteral("GNOME")));
    ASSERT_TRUE(waitUntil([&] { return wayland.probed(); }));
    trusted = false;
    capturable = false;
    reason = wayland.facilityReason(DesktopFacility::Paste);
    captureReason = wayland.facilityReason(DesktopFacility::Capture);

    AccessibilityStepView paste(
        environment(), [] {}, [] {});
    ScreenRecordingStepView screen(
        environment(), [] {}, [] {});
    ASSERT_NE(paste.sessionLine(), nullptr);
    ASSERT_NE(screen.sessionLine(), nullptr);
    EXPECT_EQ(paste.sessionLine()->text(), QStringLiteral("This session: ") + reason);
    EXPECT_TRUE(reason.contains(QLatin1String("Press Ctrl+V to paste it.")));
    EXPECT_EQ(screen.sessionLine()->text(), QStringLiteral("This session: ") + captureReason);
    EXPECT_TRUE(
        captureReason.startsWith(QLatin1String("Screen capture needs the desktop's permission")));

    QDir().mkpath(QStringLiteral(TAVRIN_SCREENSHOT_DIR));
    for (QWidget *page : {static_cast<QWidget *>(&paste), static_cast<QWidget *>(&screen)}) {
        page->resize(OnboardingWindow::windowWidth, OnboardingWindow::windowHeight);
        page->show();
    }
    EXPECT_TRUE(
        paste.grab().save(QStringLiteral(TAVRIN_SCREENSHOT_DIR "/onboarding-wayland-paste.png")));
    EXPECT_TRUE(
        screen.grab().save(QStringLiteral(TAVRIN_SCREENSHOT_DIR "/onboarding-wayland-screen.png")));
}
