#pragma once

#include <QString>

// The omnibar's notification names, posted on NotificationCenter::shared() with no object
// unless noted. "omnibarRestoreAfterCapture" is posted by the text capture: ShellNotifications.
namespace OmnibarNotifications {
inline const QString hideOmnibar = QStringLiteral("hideOmnibar");
inline const QString omnibarExecuteResult = QStringLiteral("omnibarExecuteResult");
// Its object carries the step (an integer).
inline const QString omnibarMoveSelection = QStringLiteral("omnibarMoveSelection");
inline const QString omnibarWillShow = QStringLiteral("omnibarWillShow");
inline const QString omnibarDidShow = QStringLiteral("omnibarDidShow");
inline const QString omnibarRefocus = QStringLiteral("omnibarRefocus");
inline const QString omnibarClearFocus = QStringLiteral("omnibarClearFocus");
} // namespace OmnibarNotifications
