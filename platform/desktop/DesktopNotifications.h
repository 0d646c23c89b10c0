#pragma once

#include <QString>

// Desktop notifications through org.freedesktop.Notifications on the session bus: the one
// facility every Linux desktop (and any tray, XEmbed or not) shows the same way.
namespace DesktopNotifications {

inline const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
inline const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

// Sends without waiting for the answer; a missing notification service is logged when the
// call fails.
void show(const QString &summary, const QString &body);

} // namespace DesktopNotifications
