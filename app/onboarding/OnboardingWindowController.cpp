/*
 * Keeps at most one onboarding window in use: show() builds one when none is tracked and otherwise
 * raises the existing one. A closing window reports back through its closed signal, which clears
 * the tracked pointer and schedules deletion. Completion inside the view leads to finish(), which
 * closes the window and, 300 ms later, posts the request to open the settings.
 */
#include "app/onboarding/OnboardingWindowController.h"

#include "app/onboarding/OnboardingView.h"
#include "app/onboarding/OnboardingWindow.h"
#include "app/services/ShellNotifications.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"

#include <QApplication>

OnboardingWindowController &OnboardingWindowController::shared()
{
    // Never deleted, so no QObject destructor runs during static teardown, after QApplication is
    // gone.
    static auto *instance = new OnboardingWindowController;
    return *instance;
}

void OnboardingWindowController::setEnvironment(OnboardingEnvironment environment)
{
    shared().env = std::move(environment);
}

void OnboardingWindowController::show()
{
    OnboardingWindowController &controller = shared();
    if (!controller.current) {
        auto *window = new OnboardingWindow(controller.env);
        controller.current = window;
        connect(window, &OnboardingWindow::closed, &controller,
            [&controller](OnboardingWindow *closed) {
                // Only the tracked window clears the pointer; a late signal from an earlier one
                // must not drop its successor.
                if (controller.current == closed) {
                    controller.current = nullptr;
                }
                // Deferred, because the window is still emitting this signal.
                closed->deleteLater();
            });
        connect(window->view(), &OnboardingView::completed, &controller,
            [&controller] { controller.finish(); });
        Log::line(QStringLiteral("👋 Onboarding window opened"));
    }
    OnboardingWindow *window = controller.current;
    window->show();
    window->raise();
    window->activateWindow();
}

void OnboardingWindowController::close()
{
    if (current) {
        current->close();
    }
}

void OnboardingWindowController::finish()
{
    close();
    Clock::shared().after(settingsDelayMs, this,
        [] { NotificationCenter::shared().post(ShellNotifications::openSettingsWindow); });
}
