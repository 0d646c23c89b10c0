#pragma once

#include "app/onboarding/OnboardingEnvironment.h"
#include "app/onboarding/SessionConsentStepView.h"

// Step 2: automatic paste, which needs an X11 session with XTest.
class AccessibilityStepView : public SessionConsentStepView
{
    Q_OBJECT
public:
    AccessibilityStepView(const OnboardingEnvironment &env, std::function<void()> onContinue,
        std::function<void()> onBack, QWidget *parent = nullptr);
};
