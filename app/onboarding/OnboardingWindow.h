#pragma once

#include "app/onboarding/OnboardingEnvironment.h"

#include <QWidget>

class OnboardingView;

// The onboarding's window, in the window manager's frame: fixed 800 × 700, centred, with
// close and minimise only. Registered as a regular window while it exists; every close
// unregisters it. A close from the frame (a spontaneous close event) marks the onboarding as
// done; the close that finishing makes does not touch that.
class OnboardingWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int windowWidth = 800;
    static constexpr int windowHeight = 700;
    static inline const QString title = QStringLiteral("Welcome to Tavrin AI");

    explicit OnboardingWindow(const OnboardingEnvironment &env = {});
    ~OnboardingWindow() override;

    OnboardingView *view() const { return content; }
    // What the frame's close button does: completed = true, then close.
    void performClose();

signals:
    void closed(OnboardingWindow *window);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    OnboardingEnvironment env;
    OnboardingView *content;
};
