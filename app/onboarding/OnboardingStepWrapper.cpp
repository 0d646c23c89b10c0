#include "app/onboarding/OnboardingStepWrapper.h"

#include "HaldenKit/Components/AccessibleRole.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Divider.h"
#include "HaldenKit/Theme/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QVBoxLayout>

OnboardingStepWrapper::OnboardingStepWrapper(
    QWidget *content, OnboardingStepFrame stepFrame, QWidget *parent)
    : QWidget(parent), frame(std::move(stepFrame)), contentWidget(content)
{
    // The frame takes the focus when its step is shown and is named after the step then: a
    // group, not a control (it is no Tab stop).
    HUI::setAccessibleRole(this, QAccessible::Grouping);
    // Spacing tokens are the same in every theme.
    const SpacingTokens &spacing = Theme::default_().spacing();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The content is parented first so the tab order runs content, Back, Continue.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("onboardingStepPage"));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addStretch(1);
    pageLayout->addWidget(content);
    pageLayout->addStretch(1);
    page->setMinimumHeight(minimumContentHeight);
    scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // No Tab stop of its own: Tab goes from the step's content to its buttons.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(page);
    // The window's background shows through.
    scroll->viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    column->addWidget(new HUI::Divider);

    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("onboardingFooter"));
    auto *row = new QHBoxLayout(footer);
    const int large = int(spacing.large);
    row->setContentsMargins(large, large, large, large);
    row->setSpacing(int(spacing.medium));
    if (frame.showBackButton && frame.onBack) {
        back = new HUI::Button(QStringLiteral("Back"), [this] {
            if (frame.onBack) {
                frame.onBack();
            }
        });
        back->leadingVisual(QStringLiteral("arrow.left")).size(HUI::ButtonSize::large);
        back->setObjectName(QStringLiteral("onboardingBackButton"));
        row->addWidget(back);
    }
    row->addStretch(1);
    primary = new HUI::Button(frame.continueText, [this] { runContinue(); });
    primary->variant(HUI::ButtonVariant::primary)
        .size(HUI::ButtonSize::large)
        .trailingVisual(QStringLiteral("arrow.right"));
    primary->setObjectName(QStringLiteral("onboardingContinueButton"));
    primary->setEnabled(frame.continueEnabled);
    row->addWidget(primary);
    column->addWidget(footer);
}

void OnboardingStepWrapper::setContinueEnabled(bool enabled)
{
    frame.continueEnabled = enabled;
    primary->setEnabled(enabled);
}

void OnboardingStepWrapper::setContinueText(const QString &text)
{
    frame.continueText = text;
    primary->setLabel(text);
}

void OnboardingStepWrapper::setContinueAction(std::function<void()> action)
{
    frame.onContinue = std::move(action);
}

void OnboardingStepWrapper::runContinue()
{
    if (frame.continueEnabled && frame.onContinue) {
        frame.onContinue();
    }
}

void OnboardingStepWrapper::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            event->accept();
            runContinue();
            return;
        }
        break;
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}
