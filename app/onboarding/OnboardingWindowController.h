#pragma once

#include "app/onboarding/OnboardingEnvironment.h"

#include <QObject>
#include <QPointer>

class OnboardingWindow;

// The one way into the onboarding. A window lives while it is open; once closed (by its frame
// or by finishing) it is gone, and the next show() builds a fresh one that reads the stored
// step again, so "Show Onboarding Tutorial" starts at the welcome page.
class OnboardingWindowController : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 settingsDelayMs = 300;

    static OnboardingWindowController &shared();

    // Brings the open window to the front, or opens a new one.
    static void show();
    // Tests and benchmarks only: the services the next window uses.
    static void setEnvironment(OnboardingEnvironment env);

    OnboardingWindow *window() const { return current; }
    // Closes the window (finishing), without marking anything.
    void close();

private:
    void finish();

    OnboardingEnvironment env;
    QPointer<OnboardingWindow> current;
};
