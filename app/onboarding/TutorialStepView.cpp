/*
 * Lays out a fixed five-step guide to dictation around a text area, with the user's shortcut
 * written into the instructions and the placeholder. The shortcut name is resolved first, the
 * guide is built from it, and the step frame then wraps the guide.
 */
#include "app/onboarding/TutorialStepView.h"

#include "app/onboarding/GuideStepLayout.h"
#include "app/onboarding/HotkeyNameText.h"
#include "app/onboarding/OnboardingStepWrapper.h"
#include "app/services/HotkeyNames.h"

#include "HaldenKit/Components/Textarea.h"

#include <QVBoxLayout>

// Both env.defaults and env.shortcuts are dereferenced here, so they must be set. The name is read
// once; a shortcut changed while this page exists does not alter its texts.
TutorialStepView::TutorialStepView(const OnboardingEnvironment &env,
    std::function<void()> onContinue, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent)
    , keyName(HotkeyNameText::forShortcut(*env.defaults, HotkeyNameText::toggleRecordingKey,
          *env.shortcuts, HotkeyNames::toggleRecording))
{
    body = new GuideStepLayout({QStringLiteral("waveform"), QStringLiteral("Voice Transcription"),
        QStringLiteral("Type with Your Voice"), QStringLiteral("Quick Start Guide"),
        {QStringLiteral("1. Click cursor into text area"),
            QStringLiteral("2. Press ") + keyName + QStringLiteral(" to start recording"),
            QStringLiteral("3. Speak your text clearly"),
            QStringLiteral("4. Press ") + keyName + QStringLiteral(" again to transcribe"),
            QStringLiteral("5. Text will be auto-pasted")},
        QStringLiteral("The recorder panel appears at the bottom"),
        QStringLiteral("Click here, press ") + keyName + QStringLiteral(", and speak..."), {}});
    body->textArea()->autoFocus();
    // The wrapper takes back before continue, the reverse of this constructor. Both have the same
    // type, so a swap would compile and reverse the navigation.
    frame = new OnboardingStepWrapper(
        body, {true, true, QStringLiteral("Continue"), std::move(onBack), std::move(onContinue)});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
}
