/*
 * Fills a guide page with fixed instructions and the sample text, wraps it in the onboarding
 * frame, and lets the frame span the whole widget. The two callbacks go straight to the frame, so
 * the page keeps no state beyond the name of the shortcut.
 */
#include "app/onboarding/AIShortcutsStepView.h"

#include "app/onboarding/GuideStepLayout.h"
#include "app/onboarding/HotkeyNameText.h"
#include "app/onboarding/OnboardingStepWrapper.h"
#include "app/services/HotkeyNames.h"

#include <QVBoxLayout>

AIShortcutsStepView::AIShortcutsStepView(const OnboardingEnvironment &env,
    std::function<void()> onFinish, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent)
    , keyName(HotkeyNameText::forShortcut(
          *env.defaults, HotkeyNameText::showOmnibarKey, *env.shortcuts, HotkeyNames::showOmnibar))
{
    // The step text copies keyName here, so a shortcut changed later does not alter a page already
    // built.
    body = new GuideStepLayout({QStringLiteral("sparkles"), QStringLiteral("AI Shortcuts"),
        QStringLiteral("Fix Grammar with AI"), QStringLiteral("Try It Out"),
        {QStringLiteral("1. Select the text with errors"),
            QStringLiteral("2. Press ") + keyName + QStringLiteral(" to open Omnibar"),
            QStringLiteral("3. Type \"fix\" and press Enter"),
            QStringLiteral("4. Wait for AI to process"),
            QStringLiteral("5. Press Enter to replace text")},
        QStringLiteral("Works in any app with text selection"), QString(), sampleText});
    frame = new OnboardingStepWrapper(body,
        {true, true, QStringLiteral("Start Using Zundra"), std::move(onBack), std::move(onFinish)});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
}
