#pragma once

#include "app/onboarding/ConsentStepLayout.h"

#include <QWidget>

#include <functional>

class ConsentPoll;
class OnboardingStepWrapper;

namespace HUI {
class Button;
class Text;
} // namespace HUI

// A consent that belongs to the desktop session rather than to the user (paste through XTest,
// reading the screen through the X server): there is nothing to grant from here, so the page
// explains, checks on entry and every 2.0 s, and lets the user go on with "Skip" while it is
// missing.
class SessionConsentStepView : public QWidget
{
    Q_OBJECT
public:
    struct Page
    {
        ConsentStepLayout::Content content;
        QStringList instructions;
        QString buttonTitle;
        QString buttonSymbol;
        std::function<bool()> check;
        // Why this session cannot; shown under the instructions when set.
        std::function<QString()> sessionReason;
        // The button's action; the page checks again at once afterwards.
        std::function<void()> action;
    };

    SessionConsentStepView(Page page, std::function<void()> onContinue,
        std::function<void()> onBack, QWidget *parent = nullptr);

    bool permissionGranted() const { return granted; }
    void checkPermission();

    OnboardingStepWrapper *wrapper() const { return frame; }
    ConsentStepLayout *layout_() const { return body; }
    HUI::Button *actionButton() const { return button; }
    HUI::Text *sessionLine() const { return reasonLine; }

private:
    void apply(bool value);

    Page page;
    ConsentStepLayout *body;
    OnboardingStepWrapper *frame;
    HUI::Button *button;
    HUI::Text *reasonLine = nullptr;
    ConsentPoll *poll;
    bool granted = false;
};
