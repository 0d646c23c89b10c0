/*
 * Shows a single welcome window and records when the user has finished with it. The controller
 * reads the stored step, builds the window and registers it with ActivationPolicyManager at every
 * show; the window takes itself off that register when it closes or is destroyed. Only the Done
 * button stores completion, so closing the window by its frame leaves that setting as it was.
 */
#include "app/shell/OnboardingWindowController.h"

#include "app/services/ActivationPolicyManager.h"
#include "app/services/ThemeManager.h"
#include "app/services/ThemedView.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString completedKey = QStringLiteral("onboardingCompleted");
// Only read here: the window shows the stored step but does not advance it.
const QString stepKey = QStringLiteral("onboardingCurrentStep");

QString stepName(int step)
{
    static const QStringList names {QStringLiteral("Welcome"), QStringLiteral("Microphone"),
        QStringLiteral("Accessibility"), QStringLiteral("Screen Recording"),
        QStringLiteral("API Key"), QStringLiteral("Tutorial"), QStringLiteral("AI Shortcuts")};
    // Steps 0 to 6 have names. Anything else a settings file may hold, such as -1 or 7, falls back
    // to "Welcome" instead of indexing outside the list.
    return step >= 0 && step < names.size() ? names.at(step) : names.constFirst();
}

} // namespace

OnboardingWindow::OnboardingWindow(int step)
{
    setObjectName(QStringLiteral("OnboardingWindow"));
    setWindowTitle(QStringLiteral("Welcome to Tavrin"));
    resize(560, 360);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(32, 32, 32, 32);
    auto *label = new QLabel(QStringLiteral(
        "Onboarding is not there yet (step: %1).\n\n"
        "Tavrin needs a microphone, an X11 session for paste, and an AI service key in your "
        "keyring (service com.zundra.ai, account openrouter-api-key).")
                                 .arg(stepName(step)));
    label->setWordWrap(true);
    auto *done = new QPushButton(QStringLiteral("Done"));
    connect(done, &QPushButton::clicked, this, [this] {
        // Stored before close(), so code that reacts to the close already finds onboarding
        // completed.
        UserDefaults::standard().set(completedKey, true);
        close();
    });
    column->addWidget(label);
    column->addStretch();
    column->addWidget(done, 0, Qt::AlignRight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ThemedView(ThemeManager::shared(), content));
}

OnboardingWindow::~OnboardingWindow()
{
    // Covers a window destroyed without a close event. After a normal close this is the second
    // call for the same window.
    ActivationPolicyManager::shared().unregisterRegularWindow(this);
}

void OnboardingWindow::closeEvent(QCloseEvent *event)
{
    // A close only hides this window, as WA_DeleteOnClose is not set, so waiting for the
    // destructor would leave a hidden window registered.
    ActivationPolicyManager::shared().unregisterRegularWindow(this);
    QWidget::closeEvent(event);
}

OnboardingWindowController &OnboardingWindowController::shared()
{
    static auto *instance = new OnboardingWindowController;
    return *instance;
}

void OnboardingWindowController::show()
{
    OnboardingWindowController &controller = shared();
    // Holds for the first call and after the window was destroyed. A window that was merely closed
    // is used again with the step it was built with, even if the stored step has changed since.
    if (!controller.onboardingWindow) {
        // A missing value counts as step 0, "Welcome".
        const int step = int(UserDefaults::standard().integerValue(stepKey).value_or(0));
        controller.onboardingWindow = new OnboardingWindow(step);
        Log::line(QStringLiteral("👋 Onboarding window shown (placeholder) at step %1").arg(step));
    }
    // Needed at every show, not just after creation, because closeEvent() undid the earlier
    // registration.
    ActivationPolicyManager::shared().registerRegularWindow(controller.onboardingWindow);
    controller.onboardingWindow->show();
    controller.onboardingWindow->raise();
    controller.onboardingWindow->activateWindow();
}
