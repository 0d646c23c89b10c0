#pragma once

#include "platform/wayland/WaylandDesktopBackend.h"

#include <QTemporaryDir>

// A Wayland session whose portal and compositor cannot be reached, inside folder: nothing answers,
// so every facility is named as missing, for the desktop given.
inline WaylandDesktopBackend::Options unreachableWayland(
    const QTemporaryDir &folder, const QString &desktop)
{
    WaylandDesktopBackend::Options options;
    options.bus = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("no-bus")),
        QStringLiteral("no-bus"));
    options.waylandSocket = folder.filePath(QStringLiteral("no-compositor"));
    options.desktop = desktop;
    options.useXWayland = false;
    return options;
}
