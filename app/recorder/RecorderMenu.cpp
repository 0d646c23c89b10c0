/*
 * Keeps the developer settings in UserDefaults and offers them through a menu. The flags are not
 * cached here: a toggle reads its flag, writes the opposite, and then reports the change through a
 * view model message and a log line. build reads the same flags to pick its rows and titles, so a
 * menu shows the state at the time it was built, while the toggles behind its rows read the flags
 * again when triggered.
 */
#include "app/recorder/RecorderMenu.h"

#include "app/dictation/RecordingViewModel.h"
#include "app/services/SessionClipboard.h"
#include "app/services/ShellNotifications.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

namespace RecorderMenu {

namespace {

using MessageType = RecordingViewModel::MessageType;

} // namespace

void countUnlockClick(RecordingViewModel &viewModel, UserDefaults &defaults, int unlockCount)
{
    if (defaults.boolForKey(devModeEnabledKey)) {
        return;
    }
    // The count is read from the defaults and written back at each click: with unlockCount 5 and 4
    // stored, this click makes 5 and unlocks.
    const qint64 clicks = defaults.integerForKey(devModeClickCountKey) + 1;
    defaults.set(devModeClickCountKey, clicks);
    Log::line(QStringLiteral("🔓 Dev mode unlock progress: %1/%2").arg(clicks).arg(unlockCount));
    if (clicks >= unlockCount) {
        defaults.set(devModeEnabledKey, true);
        viewModel.showMessage(
            QStringLiteral("🔓 Developer mode unlocked!"), MessageType::neutral, false, {}, 2);
        Log::line(QStringLiteral("🔓 Developer mode ENABLED"));
    }
}

// The actions capture both references, so viewModel and defaults must outlive the menu.
QMenu *build(RecordingViewModel &viewModel, UserDefaults &defaults, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // Menu rows are taken literally: no "&" mnemonics.
    auto add = [menu](const QString &title, std::function<void()> action) {
        QAction *item = menu->addAction(title);
        // With the menu as the context object, the connection ends when the menu is destroyed.
        QObject::connect(item, &QAction::triggered, menu, std::move(action));
        return item;
    };
    add(QStringLiteral("Settings..."),
        [] { NotificationCenter::shared().post(ShellNotifications::openSettingsWindow); });
    QAction *copy = add(QStringLiteral("Copy Last Transcription"),
        [&viewModel] { copyLastTranscription(viewModel); });
    // Disabled when there is nothing to copy, rather than left out, so the row stays in its place.
    copy->setEnabled(viewModel.lastTranscription().has_value());
    if (defaults.boolForKey(devModeEnabledKey)) {
        menu->addSeparator();
        // The title names the backend the click leads to: while the production flag is set, it
        // offers the local one.
        add(defaults.boolForKey(useProductionBackendKey)
                ? QStringLiteral("Switch to Local Backend")
                : QStringLiteral("Switch to Production Backend"),
            [&viewModel, &defaults] { toggleBackend(viewModel, defaults); });
        add(defaults.boolForKey(alwaysHoverEnabledKey) ? QStringLiteral("Disable Always Hover")
                                                       : QStringLiteral("Enable Always Hover"),
            [&viewModel, &defaults] { toggleAlwaysHover(viewModel, defaults); });
        add(QStringLiteral("Reset Developer Mode"),
            [&viewModel, &defaults] { resetDevMode(viewModel, defaults); });
    }
    return menu;
}

void copyLastTranscription(RecordingViewModel &viewModel)
{
    const std::optional<QString> text = viewModel.lastTranscription();
    // Checked again, since the text may have gone between building the menu and the click.
    if (!text) {
        return;
    }
    SessionClipboard::setText(*text);
    viewModel.showMessage(
        QStringLiteral("✓ Copied to clipboard"), MessageType::success, false, {}, 1);
}

void toggleBackend(RecordingViewModel &viewModel, UserDefaults &defaults)
{
    const bool wasProduction = defaults.boolForKey(useProductionBackendKey);
    defaults.set(useProductionBackendKey, !wasProduction);
    const QString name = wasProduction ? QStringLiteral("Local") : QStringLiteral("Production");
    viewModel.showMessage(
        QStringLiteral("Switched to %1 backend").arg(name), MessageType::neutral, false, {}, 2);
    Log::line(QStringLiteral("🔄 Backend switched to: ") + name);
}

void resetDevMode(RecordingViewModel &viewModel, UserDefaults &defaults)
{
    defaults.set(devModeEnabledKey, false);
    // Without zeroing, the count would still be at the threshold and the very next Ctrl+click
    // would unlock the mode again.
    defaults.set(devModeClickCountKey, 0);
    viewModel.showMessage(
        QStringLiteral("🔒 Developer mode disabled"), MessageType::neutral, false, {}, 2);
    Log::line(QStringLiteral("🔒 Developer mode DISABLED"));
}

void toggleAlwaysHover(RecordingViewModel &viewModel, UserDefaults &defaults)
{
    const bool enabled = !defaults.boolForKey(alwaysHoverEnabledKey);
    defaults.set(alwaysHoverEnabledKey, enabled);
    const QString word = enabled ? QStringLiteral("enabled") : QStringLiteral("disabled");
    viewModel.showMessage(
        QStringLiteral("Always Hover ") + word, MessageType::neutral, false, {}, 2);
    Log::line(QStringLiteral("🔧 Always Hover: ") + word);
}

} // namespace RecorderMenu
