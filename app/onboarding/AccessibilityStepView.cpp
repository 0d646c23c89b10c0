/*
 * Supplies the fixed texts for the paste step and passes on three entries of env: pasteTrusted,
 * sessionReason and openAccessibilitySettings. The base class does the rest.
 */
#include "app/onboarding/AccessibilityStepView.h"

// The nested braces are matched by position, so two strings in the wrong order would still compile
// and show up in the wrong place.
AccessibilityStepView::AccessibilityStepView(const OnboardingEnvironment &env,
    std::function<void()> onContinue, std::function<void()> onBack, QWidget *parent)
    : SessionConsentStepView(
        {{QStringLiteral("key.fill"), QStringLiteral("Accessibility Access Required"),
             QStringLiteral("Enable auto-paste to automatically insert transcribed text"),
             QStringLiteral("Automatic paste")},
            {QStringLiteral("1. Tavrin pastes by sending Ctrl+V to the app in front"),
                QStringLiteral("2. This needs an X11 session with the XTest extension"),
                QStringLiteral("3. On Wayland, log out and choose an X11 (Xorg) session"),
                QStringLiteral("4. Or skip: dictated text then stays on the clipboard")},
            QStringLiteral("More Information"), QStringLiteral("gear"), env.pasteTrusted,
            env.sessionReason, env.openAccessibilitySettings},
        std::move(onContinue), std::move(onBack), parent)
{
}
