/*
 * Builds a consent page from a Page description and keeps it in step with a repeated check. The
 * constructor fills the body, wraps it in the step frame and starts the poll last. Each result
 * then passes through apply(), which updates the body, the continue label and the optional reason
 * line.
 */
#include "app/onboarding/SessionConsentStepView.h"

#include "app/onboarding/ConsentPoll.h"
#include "app/onboarding/OnboardingStepWrapper.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr int reasonInset = 100;
}

SessionConsentStepView::SessionConsentStepView(
    Page stepPage, std::function<void()> onContinue, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), page(std::move(stepPage))
{
    // Reads the member from here on, since stepPage has been moved from.
    body = new ConsentStepLayout(page.content);
    body->actionLayout()->addWidget(ConsentStepLayout::instructions(page.instructions));
    if (page.sessionReason) {
        reasonLine = ConsentStepLayout::mutedLine(QString());
        reasonLine->setObjectName(QStringLiteral("sessionReason"));
        // A paragraph, not a banner: kept to a readable column under the numbered steps. Inset
        // by a layout, which still lets the text's height follow its wrapping.
        auto *column = new QWidget;
        auto *inset = new QHBoxLayout(column);
        inset->setContentsMargins(reasonInset, 0, reasonInset, 0);
        inset->addWidget(reasonLine);
        body->actionLayout()->addWidget(column);
    }
    button = new HUI::Button(page.buttonTitle, [this] {
        if (page.action) {
            page.action();
        }
        // Runs even when the page has no action, so the button then works as a plain recheck.
        checkPermission();
    });
    button->variant(HUI::ButtonVariant::primary)
        .size(HUI::ButtonSize::large)
        .leadingVisual(page.buttonSymbol);
    button->setObjectName(QStringLiteral("consentActionButton"));
    body->actionLayout()->addWidget(button, 0, Qt::AlignHCenter);

    // Starts as "Skip" to match granted being false; apply() changes the label once the check
    // succeeds.
    frame = new OnboardingStepWrapper(
        body, {true, true, QStringLiteral("Skip"), std::move(onBack), std::move(onContinue)});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);

    poll = new ConsentPoll(
        page.check, [this](bool value) { apply(value); }, this);
    // Must follow the creation of body, frame and reasonLine, because apply() writes to all of
    // them.
    poll->start();
}

void SessionConsentStepView::checkPermission()
{
    poll->checkNow();
}

void SessionConsentStepView::apply(bool value)
{
    granted = value;
    body->setGranted(value);
    frame->setContinueText(value ? QStringLiteral("Continue") : QStringLiteral("Skip"));
    if (reasonLine) {
        // sessionReason() is asked only while the check fails; once granted, the reason is empty
        // and the line disappears.
        const QString reason = value ? QString() : page.sessionReason();
        reasonLine->setText(QStringLiteral("This session: ") + reason);
        // Tests the reason and not the label, whose text always holds the prefix. Hiding the
        // column also frees its place in the action layout.
        reasonLine->parentWidget()->setVisible(!reason.isEmpty());
    }
}
