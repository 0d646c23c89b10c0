#pragma once

#include "app/onboarding/OnboardingEnvironment.h"

#include <QWidget>

class ConsentPoll;
class ConsentStepLayout;
class OnboardingStepWrapper;

namespace HUI {
class Button;
}

// Step 1: whether the sound server offers an input. Linux asks no consent, so the page checks
// for an input on entry, every 2.0 s and whenever the inputs change; the button asks the sound
// server for its inputs again. Continue waits for an input.
class MicrophoneStepView : public QWidget
{
    Q_OBJECT
public:
    MicrophoneStepView(const OnboardingEnvironment &env, std::function<void()> onContinue,
        std::function<void()> onBack, QWidget *parent = nullptr);

    bool permissionGranted() const { return granted; }
    bool isRequesting() const { return requesting; }
    void checkPermission();
    void requestPermission();

    OnboardingStepWrapper *wrapper() const { return frame; }
    ConsentStepLayout *layout_() const { return body; }
    HUI::Button *checkButton() const { return button; }

private:
    void apply(bool value);

    OnboardingEnvironment env;
    ConsentStepLayout *body;
    OnboardingStepWrapper *frame;
    HUI::Button *button;
    ConsentPoll *poll;
    bool granted = false;
    bool requesting = false;
};
