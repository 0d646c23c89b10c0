/*
 * Declares a page that builds everything in its constructor and afterwards only hands out what it
 * holds: the shortcut's name and pointers to its two nested widgets.
 */
#pragma once

#include "app/onboarding/OnboardingEnvironment.h"

#include <QWidget>

class GuideStepLayout;
class OnboardingStepWrapper;

// Step 6: the grammar shortcut tried on a faulty sample; its button finishes the onboarding.
class AIShortcutsStepView : public QWidget
{
    Q_OBJECT
public:
    // The mistakes are the exercise: correcting them would leave the step with nothing to fix.
    static inline const QString sampleText = QStringLiteral(
        "Their going to the store tommorow, but I dont think they're car is working good. Me and "
        "him was talking about it yesterday and he said it need fixed soon.");

    AIShortcutsStepView(const OnboardingEnvironment &env, std::function<void()> onFinish,
        std::function<void()> onBack, QWidget *parent = nullptr);

    QString hotkeyName() const { return keyName; }
    GuideStepLayout *guide() const { return body; }
    OnboardingStepWrapper *wrapper() const { return frame; }

private:
    QString keyName;
    GuideStepLayout *body;
    OnboardingStepWrapper *frame;
};
