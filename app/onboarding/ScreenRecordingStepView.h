#pragma once

#include "app/onboarding/OnboardingEnvironment.h"
#include "app/onboarding/SessionConsentStepView.h"

// Step 3: screenshots, which read the screen through the X server.
class ScreenRecordingStepView : public SessionConsentStepView
{
    Q_OBJECT
public:
    ScreenRecordingStepView(const OnboardingEnvironment &env, std::function<void()> onContinue,
        std::function<void()> onBack, QWidget *parent = nullptr);
};
