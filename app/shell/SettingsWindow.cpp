/*
 * Builds a settings window that holds a heading, a note on where the API key is read from and a
 * quit button. The constructor sets size, place and contents, then applies the theme colours and
 * subscribes to theme changes, which run applyAppearance() again. Closing emits willClose before
 * the event is handled, so an owner can react while the window is still up.
 */
#include "app/shell/SettingsWindow.h"

#include "app/services/ShellNotifications.h"
#include "app/services/ThemeManager.h"
#include "app/services/ThemedView.h"
#include "platform/core/NotificationCenter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

SettingsWindow::SettingsWindow()
{
    setObjectName(QStringLiteral("SettingsWindow"));
    setWindowTitle(QStringLiteral("General"));
    setMinimumSize(minimumWidth, minimumHeight);
    resize(defaultWidth, defaultHeight);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Works from the default size just set, not from the frame, which the window manager adds
        // later. Without a primary screen the position is left to the window system.
        move(area.center() - QPoint(defaultWidth / 2, defaultHeight / 2));
    }

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(16);
    auto *heading = new QLabel(QStringLiteral("Settings"));
    QFont headingFont = heading->font();
    // Scales the label's own font, so the heading follows the desktop's font size: 10 points
    // become 16.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.6);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    auto *note = new QLabel(QStringLiteral(
        "The settings panes are not there yet: the API key, dictation, hot keys, appearance and "
        "the other panes come in a later version.\n\n"
        "The API key is read from your keyring (service com.zundra.ai, account "
        "openrouter-api-key); secret-tool can store it there."));
    note->setObjectName(QStringLiteral("settingsPlaceholderNote"));
    note->setWordWrap(true);
    auto *quit = new QPushButton(QStringLiteral("Quit Tavrin"));
    quit->setObjectName(QStringLiteral("quitButton"));
    connect(quit, &QPushButton::clicked, qApp, &QApplication::quit);
    column->addWidget(heading);
    column->addWidget(note);
    column->addWidget(quit, 0, Qt::AlignLeft);
    // Takes up the spare height below the button, which keeps the three widgets together at the
    // top.
    column->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ThemedView(ThemeManager::shared(), content));

    // The observer hears later changes only, so the current theme is applied once by hand.
    applyAppearance();
    NotificationCenter::shared().observe(ShellNotifications::themeDidChange, this,
        [this](const Notification &) { applyAppearance(); });
}

void SettingsWindow::applyAppearance()
{
    const Theme theme = ThemeManager::shared().resolvedTheme();
    // Starts from a copy of the current palette, so roles other than the two set here keep their
    // colours. The local name hides the method, hence the explicit this.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.bgColor.default_);
    palette.setColor(QPalette::WindowText, theme.fgColor.default_);
    setPalette(palette);
    setAutoFillBackground(true);
}

void SettingsWindow::closeEvent(QCloseEvent *event)
{
    // Directly connected receivers run before the base class handles the event, with the window
    // still visible. The pointer stays valid after the close, because nothing here makes closing
    // delete the window.
    emit willClose(this);
    QWidget::closeEvent(event);
}
