#include "app/onboarding/MicrophoneStepView.h"

#include "app/onboarding/ConsentPoll.h"
#include "app/onboarding/ConsentStepLayout.h"
#include "app/onboarding/OnboardingStepWrapper.h"
#include "platform/core/Clock.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Text.h"

#include <QVBoxLayout>

namespace {
const QString checkText = QStringLiteral("Check for a Microphone");
const QString checkingText = QStringLiteral("Checking...");
} // namespace

MicrophoneStepView::MicrophoneStepView(const OnboardingEnvironment &environment,
    std::function<void()> onContinue, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), env(environment)
{
    body = new ConsentStepLayout(
        {QStringLiteral("mic.fill"), QStringLiteral("Microphone Access Required"),
            QStringLiteral("We need access to your microphone to record your voice"),
            QStringLiteral("Microphone")});
    button = new HUI::Button(checkText, [this] { requestPermission(); });
    button->variant(HUI::ButtonVariant::primary).size(HUI::ButtonSize::large);
    button->setObjectName(QStringLiteral("microphoneCheckButton"));
    body->actionLayout()->addWidget(ConsentStepLayout::mutedLine(
        QStringLiteral("Connect a microphone, or choose an input in the sound settings.")));
    body->actionLayout()->addWidget(button, 0, Qt::AlignHCenter);

    frame = new OnboardingStepWrapper(
        body, {true, false, QStringLiteral("Continue"), std::move(onBack), std::move(onContinue)});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);

    poll = new ConsentPoll(
        env.microphoneAvailable, [this](bool value) { apply(value); }, this);
    poll->start();
    env.observeInputDevices(this, [this] { checkPermission(); });
}

void MicrophoneStepView::checkPermission()
{
    poll->checkNow();
}

void MicrophoneStepView::requestPermission()
{
    if (requesting) {
        return;
    }
    requesting = true;
    button->setLabel(checkingText);
    button->setEnabled(false);
    // On the next turn, so "Checking..." is drawn before the sound server is asked.
    Clock::shared().after(0, this, [this] {
        env.refreshInputDevices();
        requesting = false;
        button->setLabel(checkText);
        button->setEnabled(true);
        checkPermission();
    });
}

void MicrophoneStepView::apply(bool value)
{
    granted = value;
    body->setGranted(value);
    frame->setContinueEnabled(value);
}
