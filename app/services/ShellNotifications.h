#pragma once

#include <QString>

// The app-wide notification names, posted on NotificationCenter::shared() with no object. They
// live here, below every feature folder, so that poster and observer name the same constant.
namespace ShellNotifications {
// Observed by the theme manager; nothing posts it yet.
inline const QString uiSizeDidChange = QStringLiteral("uiSizeDidChange");
// Observed by the hot-key set-up, which then applies the stored shortcuts again.
inline const QString hotkeySettingsChanged = QStringLiteral("hotkeySettingsChanged");
inline const QString recordingBarVisibilityDidChange
    = QStringLiteral("recordingBarVisibilityDidChange");
// Answered by the app delegate with the settings window.
inline const QString openSettingsWindow = QStringLiteral("OpenSettingsWindow");
// Posted by every set of the recording view model's state, also to the value it already had.
inline const QString recordingStateDidChange = QStringLiteral("RecordingStateDidChange");
// Posted by the selected-text capture once its copy fallback is done; the omnibar takes the
// focus back then.
inline const QString omnibarRestoreAfterCapture = QStringLiteral("omnibarRestoreAfterCapture");
// Posted by the theme manager whenever the theme in effect may have changed.
inline const QString themeDidChange = QStringLiteral("ThemeDidChange");
} // namespace ShellNotifications
