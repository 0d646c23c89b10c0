#pragma once

#include <QWidget>

#include <functional>

class OnboardingStepWrapper;

// The first page: the logo, the welcome heading and "Get Started".
class WelcomeStepView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int logoSize = 120;
    static constexpr double logoCornerRadius = 26;

    explicit WelcomeStepView(std::function<void()> onContinue, QWidget *parent = nullptr);

    OnboardingStepWrapper *wrapper() const { return frame; }

private:
    OnboardingStepWrapper *frame;
};
