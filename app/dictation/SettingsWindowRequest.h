#pragma once

#include "platform/core/NotificationCenter.h"

#include <QString>

// Asks the application delegate for the settings window; it observes the notification.
namespace SettingsWindowRequest {
inline const QString notification = QStringLiteral("OpenSettingsWindow");
inline void openSettingsWindow()
{
    NotificationCenter::shared().post(notification);
}
} // namespace SettingsWindowRequest
