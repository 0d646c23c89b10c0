/*
 * Supplies the texts and the environment's callbacks for the screen capture page; layout, polling
 * and the switch between "Skip" and "Continue" come from the base class.
 */
#include "app/onboarding/ScreenRecordingStepView.h"

// The nested braces fill Page by position: content, instructions, button title, button symbol,
// check, sessionReason, action. Several neighbours share a type, so a reordered field there could
// still compile here with the wrong text in place.
ScreenRecordingStepView::ScreenRecordingStepView(const OnboardingEnvironment &env,
    std::function<void()> onContinue, std::function<void()> onBack, QWidget *parent)
    : SessionConsentStepView(
        {{QStringLiteral("rectangle.inset.filled.and.person.filled"),
             QStringLiteral("Screen Recording Access Required"),
             QStringLiteral("Enable screen recording to capture screenshots with annotations"),
             QStringLiteral("Screen recording")},
            {QStringLiteral("1. Screenshots read the screen through the X server"),
                QStringLiteral("2. This needs an X11 session; there is nothing to allow"),
                QStringLiteral("3. On Wayland, log out and choose an X11 (Xorg) session")},
            QStringLiteral("Check Again"), QStringLiteral("arrow.clockwise"), env.screenCapturable,
            env.captureReason, env.requestScreenRecording},
        std::move(onContinue), std::move(onBack), parent)
{
}
