#include "app/onboarding/OnboardingWindow.h"

#include "app/onboarding/OnboardingStep.h"
#include "app/onboarding/OnboardingView.h"
#include "app/services/ActivationPolicyManager.h"
#include "app/services/ThemeManager.h"
#include "app/widgets/ThemedView.h"
#include "platform/core/UserDefaults.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

OnboardingWindow::OnboardingWindow(const OnboardingEnvironment &environment)
    : QWidget(nullptr,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::WindowMinimizeButtonHint)
    , env(environment.completed())
{
    setObjectName(QStringLiteral("OnboardingWindow"));
    setWindowTitle(title);
    setFixedSize(windowWidth, windowHeight);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(windowWidth / 2, windowHeight / 2));
    }
    content = new OnboardingView(env, OnboardingSteps::stored(*env.defaults));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ThemedView(ThemeManager::shared(), content));
    ActivationPolicyManager::shared().registerRegularWindow(this);
    // Ctrl+W is the close button's key: it leaves the walkthrough done, as the button does.
    auto *closeKey = new QShortcut(QKeySequence::Close, this);
    closeKey->setContext(Qt::WindowShortcut);
    connect(closeKey, &QShortcut::activated, this, &OnboardingWindow::performClose);
}

OnboardingWindow::~OnboardingWindow()
{
    ActivationPolicyManager::shared().unregisterRegularWindow(this);
}

void OnboardingWindow::performClose()
{
    env.defaults->set(OnboardingSteps::completedKey, true);
    close();
}

void OnboardingWindow::closeEvent(QCloseEvent *event)
{
    // The window manager's close button arrives as a spontaneous close event.
    if (event->spontaneous()) {
        env.defaults->set(OnboardingSteps::completedKey, true);
    }
    ActivationPolicyManager::shared().unregisterRegularWindow(this);
    QWidget::closeEvent(event);
    emit closed(this);
}
