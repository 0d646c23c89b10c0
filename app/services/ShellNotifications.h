#pragma once

#include <QString>

// The app-wide notification names of the shell, posted on NotificationCenter::shared() with no
// object.
namespace ShellNotifications {
// Observed by the theme manager; nothing posts it yet.
inline const QString uiSizeDidChange = QStringLiteral("uiSizeDidChange");
// Observed by the hot-key set-up, which then applies the stored shortcuts again.
inline const QString hotkeySettingsChanged = QStringLiteral("hotkeySettingsChanged");
inline const QString recordingBarVisibilityDidChange
    = QStringLiteral("recordingBarVisibilityDidChange");
// Answered by the app delegate with the settings window.
inline const QString openSettingsWindow = QStringLiteral("OpenSettingsWindow");
// Posted by every set of the recording view model's state.
inline const QString recordingStateDidChange = QStringLiteral("RecordingStateDidChange");
// Posted by the theme manager whenever the theme in effect may have changed.
inline const QString themeDidChange = QStringLiteral("ThemeDidChange");
} // namespace ShellNotifications
