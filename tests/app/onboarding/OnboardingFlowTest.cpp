#include "OnboardingFixture.h"

#include "app/onboarding/AIShortcutsStepView.h"
#include "app/onboarding/APIKeyStepView.h"
#include "app/onboarding/GuideStepLayout.h"
#include "app/onboarding/OnboardingStepWrapper.h"
#include "app/onboarding/OnboardingView.h"
#include "app/onboarding/OnboardingWindow.h"
#include "app/onboarding/OnboardingWindowController.h"
#include "app/onboarding/TutorialStepView.h"
#include "app/services/ActivationPolicyManager.h"
#include "app/services/ShellNotifications.h"
#include "platform/core/NotificationCenter.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/ProgressBar.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/Textarea.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

OnboardingStepWrapper *frameOf(const OnboardingView &view)
{
    return view.stepView()->findChild<OnboardingStepWrapper *>();
}

void pressContinue(const OnboardingView &view)
{
    QTest::mouseClick(frameOf(view)->continueButton(), Qt::LeftButton);
}

void pressBack(const OnboardingView &view)
{
    QTest::mouseClick(frameOf(view)->backButton(), Qt::LeftButton);
}

class OnboardingFlowTest : public OnboardingFixture
{
protected:
    void TearDown() override
    {
        if (OnboardingWindow *window = OnboardingWindowController::shared().window()) {
            window->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OnboardingWindowController::setEnvironment({});
    }
};

TEST_F(OnboardingFlowTest, TheStoredStepIsReadStrictly)
{
    struct Row
    {
        const char *name;
        QVariant stored;
        OnboardingStep step;
    };
    const Row table[] {
        {"absent", QVariant(), OnboardingStep::welcome},
        {"three", QVariant(qint64(3)), OnboardingStep::screenRecording},
        {"six", QVariant(qint64(6)), OnboardingStep::aiShortcuts},
        {"seven", QVariant(qint64(7)), OnboardingStep::welcome},
        {"ninety-nine", QVariant(qint64(99)), OnboardingStep::welcome},
        {"minus one", QVariant(qint64(-1)), OnboardingStep::welcome},
        {"the text 3", QVariant(QStringLiteral("3")), OnboardingStep::welcome},
        {"a Boolean", QVariant(true), OnboardingStep::welcome},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        defaults.set(OnboardingSteps::currentStepKey, row.stored);
        OnboardingWindow window(environment());
        const OnboardingView &view = *window.view();
        EXPECT_EQ(view.currentStep(), row.step);
        EXPECT_EQ(view.header()->isVisibleTo(&window), row.step != OnboardingStep::welcome);
        if (row.step == OnboardingStep::screenRecording) {
            EXPECT_EQ(view.headerText()->text(), QStringLiteral("Step 3 of 6"));
            EXPECT_DOUBLE_EQ(view.progressBar()->progress(), 50.0);
            EXPECT_EQ(view.progressBar()->width(), OnboardingView::progressBarWidth);
        }
    }
}

TEST_F(OnboardingFlowTest, ContinueAndBackStoreEachStepAndTheEndsWriteNothing)
{
    OnboardingView view(environment(), OnboardingStep::welcome);
    EXPECT_EQ(frameOf(view)->backButton(), nullptr);
    EXPECT_EQ(frameOf(view)->continueButton()->label(), QStringLiteral("Get Started"));
    for (int step = 1; step <= 6; ++step) {
        if (view.currentStep() == OnboardingStep::apiKey) {
            // The in-memory key store takes one thread at a time: the page's first read ends
            // before Continue writes.
            const auto *page = qobject_cast<const APIKeyStepView *>(frameOf(view)->parentWidget());
            ASSERT_NE(page, nullptr);
            EXPECT_TRUE(QTest::qWaitFor([page] { return page->hasLookedForStoredKey(); }, 5000));
            // Continue stores the typed key off the GUI thread, then moves on.
            QTest::keyClicks(view.stepView()->findChild<QLineEdit *>(), QStringLiteral("k"));
            pressContinue(view);
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return view.currentStep() != OnboardingStep::apiKey; }));
        } else {
            pressContinue(view);
        }
        EXPECT_EQ(OnboardingSteps::rawValue(view.currentStep()), step);
        EXPECT_EQ(defaults.integerValue(OnboardingSteps::currentStepKey), step);
        EXPECT_EQ(view.headerText()->text(), QStringLiteral("Step %1 of 6").arg(step));
        EXPECT_DOUBLE_EQ(view.progressBar()->progress(), step * 100.0 / 6);
    }
    defaults.remove(OnboardingSteps::currentStepKey);
    view.nextStep();
    EXPECT_EQ(view.currentStep(), OnboardingStep::aiShortcuts);
    EXPECT_FALSE(defaults.contains(OnboardingSteps::currentStepKey));

    for (int step = 5; step >= 0; --step) {
        if (view.currentStep() == OnboardingStep::apiKey) {
            // The page learns whether a key is stored first; that read is no part of this.
            const auto *page = qobject_cast<const APIKeyStepView *>(frameOf(view)->parentWidget());
            ASSERT_NE(page, nullptr);
            EXPECT_TRUE(QTest::qWaitFor([page] { return page->hasLookedForStoredKey(); }, 5000));
        }
        pressBack(view);
        EXPECT_EQ(OnboardingSteps::rawValue(view.currentStep()), step);
        EXPECT_EQ(defaults.integerValue(OnboardingSteps::currentStepKey), step);
    }
    EXPECT_FALSE(view.header()->isVisibleTo(&view));
    defaults.remove(OnboardingSteps::currentStepKey);
    view.previousStep();
    EXPECT_FALSE(defaults.contains(OnboardingSteps::currentStepKey));
    EXPECT_FALSE(defaults.contains(OnboardingSteps::completedKey));
}

TEST_F(OnboardingFlowTest, ReturnPressesTheEnabledPrimaryButtonButNotInsideATextArea)
{
    OnboardingView view(environment(), OnboardingStep::welcome);
    view.show();
    QTest::keyClick(frameOf(view)->content(), Qt::Key_Return);
    EXPECT_EQ(view.currentStep(), OnboardingStep::microphone);

    // No microphone: Continue is disabled and Return does nothing.
    view.previousStep();
    microphone = false;
    view.nextStep();
    QTest::keyClick(frameOf(view)->content(), Qt::Key_Return);
    QTest::keyClick(frameOf(view)->content(), Qt::Key_Escape);
    EXPECT_EQ(view.currentStep(), OnboardingStep::microphone);

    defaults.set(OnboardingSteps::currentStepKey, 5);
    OnboardingView tutorial(environment(), OnboardingStep::tutorial);
    tutorial.show();
    QPlainTextEdit *area = tutorial.stepView()->findChild<HUI::Textarea *>()->editor();
    QTest::keyClicks(area, QStringLiteral("one"));
    QTest::keyClick(area, Qt::Key_Return);
    EXPECT_EQ(tutorial.currentStep(), OnboardingStep::tutorial);
    EXPECT_EQ(area->toPlainText(), QStringLiteral("one\n"));
}

// Keys as the window system delivers them, to whatever has the focus: each new page takes it
// from the one that went.
TEST_F(OnboardingFlowTest, ReturnTypedIntoTheWindowKeepsGoingFromPageToPage)
{
    OnboardingView view(environment(), OnboardingStep::welcome);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    for (const OnboardingStep expected : {OnboardingStep::microphone, OnboardingStep::accessibility,
             OnboardingStep::screenRecording}) {
        QTest::keyClick(view.windowHandle(), Qt::Key_Return);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(view.currentStep(), expected);
        EXPECT_TRUE(frameOf(view)->isAncestorOf(QApplication::focusWidget())
            || QApplication::focusWidget() == frameOf(view));
    }
}

// The focus lands on the new page's frame, which a screen reader announced as nothing at all:
// it is a group named after the step now, so the change is spoken.
TEST_F(OnboardingFlowTest, TheFocusedFrameIsNamedAfterItsStep)
{
    OnboardingView view(environment(), OnboardingStep::welcome);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    const auto spoken = [&] {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(frameOf(view));
        EXPECT_EQ(face ? face->role() : QAccessible::NoRole, QAccessible::Grouping);
        return face ? face->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(spoken(), QStringLiteral("Welcome to Tavrin AI"));
    QTest::keyClick(view.windowHandle(), Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(view.currentStep(), OnboardingStep::microphone);
    EXPECT_EQ(QApplication::focusWidget(), frameOf(view));
    const QString heading = frameOf(view)->findChild<HUI::Heading *>()->text();
    EXPECT_FALSE(heading.isEmpty());
    EXPECT_EQ(spoken(),
        OnboardingSteps::headerText(OnboardingStep::microphone) + QStringLiteral(", ") + heading);
}

// A start that resumes at a page gives that page's frame the focus as a page change does: on
// the last page the try-out text came first in the window's focus chain and took the Return.
TEST_F(OnboardingFlowTest, ReturnOnAResumedPageGoesToItsPrimaryButton)
{
    defaults.set(OnboardingSteps::currentStepKey, 6);
    OnboardingWindow window(environment());
    OnboardingView &view = *window.view();
    ASSERT_EQ(view.currentStep(), OnboardingStep::aiShortcuts);
    QSignalSpy completed(&view, &OnboardingView::completed);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QPlainTextEdit *area = view.stepView()->findChild<HUI::Textarea *>()->editor();
    const QString sample = area->toPlainText();
    EXPECT_EQ(QApplication::focusWidget(), frameOf(view));
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(completed.count(), 1);
    EXPECT_EQ(area->toPlainText().toStdString(), sample.toStdString());
}

TEST_F(OnboardingFlowTest, FocusRunsFromTheContentToBackToContinue)
{
    OnboardingView view(environment(), OnboardingStep::tutorial);
    view.show();
    OnboardingStepWrapper *frame = frameOf(view);
    QWidget *area = view.stepView()->findChild<HUI::Textarea *>()->editor();
    QList<QWidget *> order;
    QWidget *widget = area;
    for (int i = 0; i < 40 && order.size() < 3; ++i) {
        widget = widget->nextInFocusChain();
        if (widget == frame->backButton() || widget == frame->continueButton()) {
            order << widget;
        }
        if (widget == area) {
            break;
        }
    }
    EXPECT_EQ(order, (QList<QWidget *> {frame->backButton(), frame->continueButton()}));
}

TEST_F(OnboardingFlowTest, FinishingStoresClosesUnregistersAndOpensSettingsOnceAt300ms)
{
    int settingsPosts = 0;
    QObject observer;
    NotificationCenter::shared().observe(ShellNotifications::openSettingsWindow, &observer,
        [&](const Notification &) { ++settingsPosts; });
    defaults.set(OnboardingSteps::currentStepKey, 6);
    OnboardingWindowController::setEnvironment(environment());
    OnboardingWindowController::show();
    OnboardingWindow *window = OnboardingWindowController::shared().window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Welcome to Tavrin AI"));
    EXPECT_EQ(window->size(), QSize(800, 700));
    const int registered = ActivationPolicyManager::shared().regularWindowCount();

    OnboardingStepWrapper *frame = frameOf(*window->view());
    EXPECT_EQ(frame->continueButton()->label(), QStringLiteral("Start Using Zundra"));
    QTest::mouseClick(frame->continueButton(), Qt::LeftButton);
    EXPECT_EQ(defaults.boolValue(OnboardingSteps::completedKey), true);
    EXPECT_EQ(defaults.integerValue(OnboardingSteps::currentStepKey), 0);
    EXPECT_EQ(OnboardingWindowController::shared().window(), nullptr);
    EXPECT_EQ(ActivationPolicyManager::shared().regularWindowCount(), registered - 1);
    clock.clock.advance(299);
    EXPECT_EQ(settingsPosts, 0);
    clock.clock.advance(1);
    EXPECT_EQ(settingsPosts, 1);
    clock.clock.advance(10000);
    EXPECT_EQ(settingsPosts, 1);
}

TEST_F(OnboardingFlowTest, ShowReusesTheOpenWindowAndBuildsAFreshOneAfterAClose)
{
    OnboardingWindowController::setEnvironment(environment());
    OnboardingWindowController::show();
    QPointer<OnboardingWindow> first = OnboardingWindowController::shared().window();
    first->view()->nextStep();
    OnboardingWindowController::show();
    EXPECT_EQ(OnboardingWindowController::shared().window(), first.data());
    EXPECT_EQ(first->view()->currentStep(), OnboardingStep::microphone);

    // A close that is not the frame's marks nothing.
    first->close();
    EXPECT_FALSE(defaults.contains(OnboardingSteps::completedKey));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    defaults.set(OnboardingSteps::currentStepKey, 0);
    OnboardingWindowController::show();
    OnboardingWindow *fresh = OnboardingWindowController::shared().window();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->view()->currentStep(), OnboardingStep::welcome);
}

TEST_F(OnboardingFlowTest, TheActivationPolicyFollowsTheOtherRegularWindows)
{
    ActivationPolicyManager &policy = ActivationPolicyManager::shared();
    ASSERT_EQ(policy.regularWindowCount(), 0);
    OnboardingWindowController::setEnvironment(environment());
    for (const bool settingsOpen : {true, false}) {
        SCOPED_TRACE(settingsOpen ? "with the settings window" : "alone");
        QObject settings;
        if (settingsOpen) {
            policy.registerRegularWindow(&settings);
        }
        OnboardingWindowController::show();
        EXPECT_EQ(policy.policy(), ActivationPolicyManager::Policy::regular);
        OnboardingWindowController::shared().close();
        EXPECT_EQ(policy.policy(),
            settingsOpen ? ActivationPolicyManager::Policy::regular
                         : ActivationPolicyManager::Policy::accessory);
        policy.unregisterRegularWindow(&settings);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(OnboardingFlowTest, TheGuidesNameTheShortcutTheServiceHas)
{
    struct Row
    {
        const char *name;
        std::function<void()> arrange;
        QString recording;
        QString omnibar;
    };
    const Row table[] {
        {"defaults", [] {}, QStringLiteral("Ctrl+Alt+Space"), QStringLiteral("Ctrl+Alt+O")},
        {"set on the service",
            [this] {
                shortcuts.setShortcut(HotkeyNames::toggleRecording,
                    KeyboardShortcut {
                        15, KeyboardShortcut::carbonCommand | KeyboardShortcut::carbonOption});
            },
            QStringLiteral("Ctrl+Alt+R"), QStringLiteral("Ctrl+Alt+O")},
        {"removed",
            [this] {
                shortcuts.setShortcut(HotkeyNames::toggleRecording, std::nullopt);
                shortcuts.setShortcut(HotkeyNames::showOmnibar, std::nullopt);
            },
            QStringLiteral("the hot key you set in Settings"),
            QStringLiteral("the hot key you set in Settings")},
        {"a stored text wins",
            [this] { defaults.set(QStringLiteral("toggleRecordingHotkey"), QStringLiteral("F9")); },
            QStringLiteral("F9"), QStringLiteral("the hot key you set in Settings")},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        row.arrange();
        TutorialStepView tutorial(
            environment(), [] {}, [] {});
        const QStringList steps = tutorial.guide()->stepTexts();
        EXPECT_EQ(steps.at(1),
            QStringLiteral("2. Press ") + row.recording + QStringLiteral(" to start recording"));
        EXPECT_EQ(steps.at(3),
            QStringLiteral("4. Press ") + row.recording + QStringLiteral(" again to transcribe"));
        EXPECT_EQ(tutorial.guide()->placeholder(),
            QStringLiteral("Click here, press ") + row.recording
                + QStringLiteral(", and speak..."));
        AIShortcutsStepView shortcutsPage(
            environment(), [] {}, [] {});
        EXPECT_EQ(shortcutsPage.guide()->stepTexts().at(1),
            QStringLiteral("2. Press ") + row.omnibar + QStringLiteral(" to open Omnibar"));
    }
    EXPECT_FALSE(defaults.contains(QStringLiteral("showOmnibarHotkey")));
}

TEST_F(OnboardingFlowTest, TryOutAreasStartAfreshOnEveryEntry)
{
    const QByteArray sample = AIShortcutsStepView::sampleText.toUtf8();
    EXPECT_EQ(AIShortcutsStepView::sampleText.size(), 154);
    OnboardingView view(environment(), OnboardingStep::tutorial);
    view.show();
    QPlainTextEdit *area = view.stepView()->findChild<HUI::Textarea *>()->editor();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.focusWidget(), area);
    QTest::keyClicks(area, QStringLiteral("typed"));
    view.nextStep();
    area = view.stepView()->findChild<HUI::Textarea *>()->editor();
    EXPECT_EQ(area->toPlainText().toUtf8(), sample);
    area->setPlainText(QString());
    view.previousStep();
    EXPECT_EQ(view.stepView()->findChild<HUI::Textarea *>()->editor()->toPlainText(), QString());
    view.nextStep();
    EXPECT_EQ(
        view.stepView()->findChild<HUI::Textarea *>()->editor()->toPlainText().toUtf8(), sample);
}

} // namespace
