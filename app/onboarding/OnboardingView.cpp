#include "app/onboarding/OnboardingView.h"

#include "app/onboarding/AIShortcutsStepView.h"
#include "app/onboarding/APIKeyStepView.h"
#include "app/onboarding/AccessibilityStepView.h"
#include "app/onboarding/ConsentPoll.h"
#include "app/onboarding/MicrophoneStepView.h"
#include "app/onboarding/OnboardingStepWrapper.h"
#include "app/onboarding/ScreenRecordingStepView.h"
#include "app/onboarding/TutorialStepView.h"
#include "app/onboarding/WelcomeStepView.h"
#include "platform/core/UserDefaults.h"

#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/ProgressBar.h"
#include "HaldenKit/Components/Stack.h"
#include "HaldenKit/Components/Text.h"

#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

OnboardingView::OnboardingView(
    OnboardingEnvironment environment, OnboardingStep initial, QWidget *parent)
    : QWidget(parent), ThemeClient(this), env(environment.completed()), step(initial)
{
    const SpacingTokens &spacing = Theme::default_().spacing();
    column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    headerWidget = new QWidget;
    headerWidget->setObjectName(QStringLiteral("onboardingHeader"));
    auto *headerLayout = new QVBoxLayout(headerWidget);
    headerLayout->setContentsMargins(0, int(spacing.xxlarge), 0, int(spacing.large));
    headerLayout->setSpacing(int(HUI::stackGapValue(Theme::default_(), HUI::StackGap::condensed)));
    headerLabel = new HUI::Text;
    headerLabel->size(HUI::TextSize::medium).variant(HUI::TextVariant::muted);
    headerLayout->addWidget(headerLabel, 0, Qt::AlignHCenter);
    bar = new HUI::ProgressBar(0, OnboardingSteps::numberedCount);
    bar->setFixedWidth(progressBarWidth);
    headerLayout->addWidget(bar, 0, Qt::AlignHCenter);
    column->addWidget(headerWidget);

    showStep(initial);
}

void OnboardingView::nextStep()
{
    const std::optional<OnboardingStep> next
        = OnboardingSteps::fromRawValue(OnboardingSteps::rawValue(step) + 1);
    if (!next) {
        return;
    }
    env.defaults->set(OnboardingSteps::currentStepKey, OnboardingSteps::rawValue(*next));
    showStep(*next);
}

void OnboardingView::previousStep()
{
    const std::optional<OnboardingStep> previous
        = OnboardingSteps::fromRawValue(OnboardingSteps::rawValue(step) - 1);
    if (!previous) {
        return;
    }
    env.defaults->set(OnboardingSteps::currentStepKey, OnboardingSteps::rawValue(*previous));
    showStep(*previous);
}

void OnboardingView::completeOnboarding()
{
    env.defaults->set(OnboardingSteps::completedKey, true);
    env.defaults->set(OnboardingSteps::currentStepKey, 0);
    emit completed();
}

void OnboardingView::showStep(OnboardingStep next)
{
    step = next;
    if (page) {
        // The press that got here may still be running inside the old page: it goes on the next
        // turn, but its timers and checks stop now.
        page->hide();
        page->setParent(nullptr);
        for (ConsentPoll *poll : page->findChildren<ConsentPoll *>()) {
            poll->stop();
        }
        page->deleteLater();
    }
    headerWidget->setVisible(next != OnboardingStep::welcome);
    headerLabel->setText(OnboardingSteps::headerText(next));
    bar->setProgress(OnboardingSteps::rawValue(next), OnboardingSteps::numberedCount);
    page = makePage(next);
    nameStep(next);
    column->addWidget(page, 1);
    if (isVisible()) {
        page->show();
        // The old page took the keyboard focus with it; without this Return would reach no
        // page until the user clicked or tabbed. A page that focuses a field of its own (the
        // tutorial's try-out area) does so after this.
        if (auto *frame = page->findChild<OnboardingStepWrapper *>()) {
            frame->setFocus(Qt::OtherFocusReason);
        }
    }
    emit stepChanged(next);
}

QWidget *OnboardingView::makePage(OnboardingStep which)
{
    // A page that is no longer shown (a check or save finishing late) moves nothing.
    auto next = [this, which] {
        if (step == which) {
            nextStep();
        }
    };
    auto back = [this, which] {
        if (step == which) {
            previousStep();
        }
    };
    switch (which) {
    case OnboardingStep::welcome:
        return new WelcomeStepView(next);
    case OnboardingStep::microphone:
        return new MicrophoneStepView(env, next, back);
    case OnboardingStep::accessibility:
        return new AccessibilityStepView(env, next, back);
    case OnboardingStep::screenRecording:
        return new ScreenRecordingStepView(env, next, back);
    case OnboardingStep::apiKey:
        return new APIKeyStepView(env, next, back);
    case OnboardingStep::tutorial:
        return new TutorialStepView(env, next, back);
    case OnboardingStep::aiShortcuts:
        return new AIShortcutsStepView(
            env,
            [this, which] {
                if (step == which) {
                    completeOnboarding();
                }
            },
            back);
    }
    return new WelcomeStepView(next);
}

void OnboardingView::nameStep(OnboardingStep which)
{
    auto *frame = page->findChild<OnboardingStepWrapper *>();
    if (!frame) {
        return;
    }
    // The focus lands on the step's frame after each change: its name is what a screen reader
    // says of the new step ("Step 1 of 5, Microphone Access"), where a nameless frame said
    // nothing at all.
    QStringList parts;
    parts << OnboardingSteps::headerText(which);
    if (const auto *heading = page->findChild<HUI::Heading *>()) {
        parts << heading->text();
    }
    parts.removeAll(QString());
    frame->setAccessibleName(parts.join(QStringLiteral(", ")));
}

void OnboardingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window this view was put in knew no focus of its own and would give it to the first
    // field in its chain (the last page's try-out text), where Return types a new line: the
    // page's frame takes it, as after a page change.
    if (!event->spontaneous() && page) {
        if (auto *frame = page->findChild<OnboardingStepWrapper *>()) {
            frame->setFocus(Qt::OtherFocusReason);
        }
    }
}

void OnboardingView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme().bgColor.default_);
}
