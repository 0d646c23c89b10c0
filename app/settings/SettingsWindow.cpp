#include "app/settings/SettingsWindow.h"

#include "app/services/ShellNotifications.h"
#include "app/services/ThemeManager.h"
#include "app/settings/SettingsView.h"
#include "app/widgets/ThemedView.h"
#include "platform/core/NotificationCenter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

SettingsWindow::SettingsWindow()
    : SettingsWindow(Options {!QSystemTrayIcon::isSystemTrayAvailable(), SettingsStores::shared()})
{
}

SettingsWindow::SettingsWindow(Options options) : stores(options.stores)
{
    setObjectName(QStringLiteral("SettingsWindow"));
    setWindowTitle(QStringLiteral("Tavrin Settings"));
    setMinimumSize(minimumWidth, minimumHeight);
    resize(defaultWidth, defaultHeight);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(defaultWidth / 2, defaultHeight / 2));
    }

    settingsView = new SettingsView(
        stores, {options.quitButton, QStringLiteral(TAVRIN_COMMUNITY_URL), options.showOnboarding});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ThemedView(*stores.themeManager, settingsView));
    setFocusProxy(settingsView);

    auto *closeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    closeKey->setContext(Qt::WindowShortcut);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
    auto *quitKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quitKey->setContext(Qt::WindowShortcut);
    connect(quitKey, &QShortcut::activated, qApp, &QApplication::quit);

    applyAppearance();
    NotificationCenter::shared().observe(ShellNotifications::themeDidChange, this,
        [this](const Notification &) { applyAppearance(); });
}

void SettingsWindow::applyAppearance()
{
    const Theme theme = stores.themeManager->resolvedTheme();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.bgColor.default_);
    palette.setColor(QPalette::WindowText, theme.fgColor.default_);
    setPalette(palette);
    setAutoFillBackground(true);
}

void SettingsWindow::closeEvent(QCloseEvent *event)
{
    emit willClose(this);
    QWidget::closeEvent(event);
}
