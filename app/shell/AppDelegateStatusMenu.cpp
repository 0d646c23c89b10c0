#include "app/shell/AppDelegate.h"

#include "app/services/AppearancePortal.h"
#include "app/services/HotkeyNames.h"
#include "app/services/PermissionManager.h"
#include "app/shell/NotesWindowController.h"
#include "app/shell/StatusIcons.h"
#include "platform/core/Log.h"
#include "platform/x11/GlobalShortcutService.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QSet>
#include <QSystemTrayIcon>

namespace {

const QString trustedDescription = QStringLiteral("Tavrin AI");
const QString untrustedDescription = QStringLiteral("Tavrin AI - Permission Required");

// A hot key is shown beside its row only while it is ours; a key another program holds would
// promise what it does not do.
QString withHotkeyHint(const QString &title, GlobalShortcutService *shortcuts, const QString &name)
{
    if (!shortcuts || shortcuts->status(name) != GlobalShortcutService::Status::Active) {
        return title;
    }
    const std::optional<KeyboardShortcut> keys = shortcuts->shortcut(name);
    const QString hint = keys ? keys->displayText() : QString();
    return hint.isEmpty() ? title : title + QLatin1Char('\t') + hint;
}

// The menu's word for a facility the session lacks: what the user does instead, short enough
// for a menu row (Settings > General says it in full). Paste has the warning row of its own.
QString missingFacilityLine(DesktopFacility facility)
{
    switch (facility) {
    case DesktopFacility::HotKeys:
        return QStringLiteral("⚠️ Hot keys: bind them in the desktop's keyboard settings");
    case DesktopFacility::Paste:
        return {};
    case DesktopFacility::Clipboard:
        return QStringLiteral("⚠️ Clipboard: set only while a Tavrin window has the focus");
    case DesktopFacility::Selection:
        return QStringLiteral("⚠️ Selected text: AI shortcuts need an X11 session");
    case DesktopFacility::Capture:
        return QStringLiteral("⚠️ Screen capture needs the desktop's permission");
    }
    return {};
}

} // namespace

void AppDelegate::createStatusItem()
{
    if (!env.trayAvailable()) {
        return;
    }
    tray = new QSystemTrayIcon(this);
    // A left click opens the menu too, as a status item's does.
    connect(
        tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger && menu) {
                menu->popup(QCursor::pos());
            }
        });
}

QString AppDelegate::statusIconDescription() const
{
    return isAccessibilityTrusted() ? trustedDescription : untrustedDescription;
}

void AppDelegate::updateStatusIcon()
{
    if (!tray) {
        return;
    }
    const bool darkPanel = AppearancePortal::shared().prefersDark();
    const bool trusted = isAccessibilityTrusted();
    tray->setIcon(
        trusted ? StatusIcons::waveform(darkPanel) : StatusIcons::warningTriangle(darkPanel));
    tray->setToolTip(trusted ? trustedDescription : untrustedDescription);
    if (!tray->isVisible()) {
        tray->show();
        Log::line(QStringLiteral("✅ Status item shown in the tray"));
        emit statusItemShown();
    }
}

void AppDelegate::setupMenu()
{
    auto *newMenu = new QMenu;
    newMenu->setObjectName(QStringLiteral("statusMenu"));
    if (!isAccessibilityTrusted()) {
        // Where no permission would help, the menu says what the user does instead.
        QAction *warning = newMenu->addAction(env.pasteLeftToUser()
                ? QStringLiteral("⚠️ Paste with Ctrl+V on this desktop")
                : QStringLiteral("⚠️ Accessibility Permission Required"));
        warning->setEnabled(false);
        newMenu->addAction(QStringLiteral("Open System Settings..."), this,
            &AppDelegate::openAccessibilitySettings);
        newMenu->addSeparator();
    }
    // One row per facility the session lacks, unless they all lack it for one reason (no
    // backend at all), which the rows above say.
    QStringList missing;
    QSet<QString> reasons;
    for (const FacilityStatus &status : env.shortcuts->desktop().facilities()) {
        if (!status.works) {
            reasons.insert(status.text);
            missing.append(missingFacilityLine(status.facility));
        }
    }
    missing.removeAll(QString());
    if (reasons.size() > 1 && !missing.isEmpty()) {
        for (const QString &line : missing) {
            newMenu->addAction(line)->setEnabled(false);
        }
        newMenu->addSeparator();
    }
    newMenu->addAction(
        withHotkeyHint(QStringLiteral("Show Omnibar"), env.shortcuts, HotkeyNames::showOmnibar),
        this, &AppDelegate::showOmnibar);
    newMenu->addAction(
        QStringLiteral("Reset Recorder Position"), this, &AppDelegate::resetRecorderPosition);
    QAction *settingsItem
        = newMenu->addAction(QStringLiteral("Settings..."), this, &AppDelegate::openSettings);
    settingsItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    newMenu->addAction(QStringLiteral("Check for Updates..."), this, &AppDelegate::checkForUpdates);
    newMenu->addSeparator();
    QAction *quit = newMenu->addAction(QStringLiteral("Quit"), this, &AppDelegate::quitApp);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *previous = menu;
    menu = newMenu;
    if (tray) {
        tray->setContextMenu(newMenu);
    }
    if (previous) {
        // Not while it is open: it goes once its popup closes.
        if (previous->isVisible()) {
            connect(previous, &QMenu::aboutToHide, previous, &QObject::deleteLater);
        } else {
            previous->deleteLater();
        }
    }
}

void AppDelegate::openAccessibilitySettings()
{
    PermissionManager::openAccessibilitySettings();
}

void AppDelegate::quitApp()
{
    NotesWindowController::shared().requestQuit([] { QCoreApplication::quit(); });
}
