#pragma once

#include "app/onboarding/OnboardingEnvironment.h"

#include <QWidget>

class GuideStepLayout;
class OnboardingStepWrapper;

// Step 5: how one dictation goes, with a text area that takes the focus so a dictation tried
// at once lands in it (the paste goes to the window in front: this one).
class TutorialStepView : public QWidget
{
    Q_OBJECT
public:
    TutorialStepView(const OnboardingEnvironment &env, std::function<void()> onContinue,
        std::function<void()> onBack, QWidget *parent = nullptr);

    QString hotkeyName() const { return keyName; }
    GuideStepLayout *guide() const { return body; }
    OnboardingStepWrapper *wrapper() const { return frame; }

private:
    QString keyName;
    GuideStepLayout *body;
    OnboardingStepWrapper *frame;
};
