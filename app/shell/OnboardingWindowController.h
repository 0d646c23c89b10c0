#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// Placeholder for onboarding until it is built: a small "Welcome to Tavrin" window at the
// stored step that says what is not there yet; "Done" marks onboarding completed.
class OnboardingWindow : public QWidget
{
    Q_OBJECT
public:
    explicit OnboardingWindow(int step);
    ~OnboardingWindow() override;

protected:
    void closeEvent(QCloseEvent *event) override;
};

class OnboardingWindowController : public QObject
{
    Q_OBJECT
public:
    static OnboardingWindowController &shared();

    // Creates the window once, then brings it to the front.
    static void show();
    OnboardingWindow *window() const { return onboardingWindow; }

private:
    QPointer<OnboardingWindow> onboardingWindow;
};
