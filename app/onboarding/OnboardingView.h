#pragma once

#include "app/onboarding/OnboardingEnvironment.h"
#include "app/onboarding/OnboardingStep.h"

#include "HaldenKit/Theme/ThemeClient.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace HUI {
class ProgressBar;
class Text;
} // namespace HUI

// The onboarding's content: the step header (counter and progress bar) over the current step's
// page, on bgColor.default. A step change discards the previous page, and with it its timers
// and state, and stores the new step.
class OnboardingView
    : public QWidget
    , public HUI::ThemeClient
{
    Q_OBJECT
public:
    static constexpr int progressBarWidth = 300;

    OnboardingView(OnboardingEnvironment env, OnboardingStep initial, QWidget *parent = nullptr);

    OnboardingStep currentStep() const { return step; }
    void nextStep();
    void previousStep();
    // Stores completed and step 0, then announces it; the window controller closes the window.
    void completeOnboarding();

    QWidget *stepView() const { return page; }
    QWidget *header() const { return headerWidget; }
    HUI::Text *headerText() const { return headerLabel; }
    HUI::ProgressBar *progressBar() const { return bar; }

signals:
    void stepChanged(OnboardingStep step);
    void completed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showStep(OnboardingStep next);
    QWidget *makePage(OnboardingStep which);
    void nameStep(OnboardingStep which);

    OnboardingEnvironment env;
    OnboardingStep step;
    QVBoxLayout *column;
    QWidget *headerWidget;
    HUI::Text *headerLabel;
    HUI::ProgressBar *bar;
    QPointer<QWidget> page;
};
