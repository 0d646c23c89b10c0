#pragma once

#include "app/services/ShellNotifications.h"
#include "platform/core/NotificationCenter.h"

#include <QString>

// Asks the application delegate for the settings window; it observes the notification.
namespace SettingsWindowRequest {
inline void openSettingsWindow()
{
    NotificationCenter::shared().post(ShellNotifications::openSettingsWindow);
}
} // namespace SettingsWindowRequest
