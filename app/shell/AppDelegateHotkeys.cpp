#include "app/shell/AppDelegate.h"

#include "app/screenshot/ScreenshotManager.h"
#include "app/services/HotkeyNames.h"
#include "app/services/ShellNotifications.h"
#include "app/shell/HotkeyConflictNotice.h"
#include "app/shell/NotesWindowController.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/x11/GlobalShortcutService.h"

void AppDelegate::setupHotkeys()
{
    if (hotkeysRegistered) {
        // Another registration would add a second handler per name, and one press would then
        // toggle twice: a changed shortcut only needs its keys grabbed again.
        for (const HotkeyNames::Definition &definition : HotkeyNames::all()) {
            env.shortcuts->apply(definition.name);
        }
        return;
    }
    hotkeysRegistered = true;
    // Before the first grab, so keys taken at start are told too.
    new HotkeyConflictNotice(*env.shortcuts, env.defaults->filePath(), this);
    connect(
        env.shortcuts, &GlobalShortcutService::statusChanged, this, [this](const QString &name) {
            // The tray row shows the key only while it works.
            if (menu && name == HotkeyNames::showOmnibar) {
                setupMenu();
            }
        });
    registerHotkeyHandlers();
    NotificationCenter::shared().observe(ShellNotifications::hotkeySettingsChanged, this,
        [this](const Notification &) { MainThread::post([this] { setupHotkeys(); }, this); });
}

void AppDelegate::registerHotkeyHandlers()
{
    GlobalShortcutService &service = *env.shortcuts;
    HotkeyNames::define(service);
    // Each handler only queues its work, so it runs just after the key release is handled; the
    // context makes a handler do nothing once the delegate is gone.
    service.onKeyUp(HotkeyNames::toggleRecording,
        [this] { MainThread::post([this] { toggleRecording(); }, this); });
    service.onKeyUp(HotkeyNames::cancelRecording,
        [this] { MainThread::post([this] { cancelRecording(); }, this); });
    service.onKeyUp(
        HotkeyNames::showOmnibar, [this] { MainThread::post([this] { showOmnibar(); }, this); });
    service.onKeyUp(HotkeyNames::takeScreenshot,
        [this] { MainThread::post([this] { takeScreenshot(); }, this); });
    // Holds no reference to the delegate.
    service.onKeyUp(HotkeyNames::openNotes,
        [] { MainThread::post([] { NotesWindowController::shared().show(); }); });
}

void AppDelegate::showNotes()
{
    NotesWindowController::shared().show();
}

void AppDelegate::takeScreenshot()
{
    if (env.startScreenshotCapture) {
        env.startScreenshotCapture();
        return;
    }
    ScreenshotManager::shared().startCapture();
}
