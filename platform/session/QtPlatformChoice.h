#pragma once

#include <QByteArray>
#include <QString>

// Which of Qt's window-system platforms Tavrin's windows use, and why. Qt's own Wayland
// platform cannot keep a panel floating and unfocused, so on a Wayland session with XWayland
// the windows go to XWayland, where the panel hints hold.
struct QtPlatformChoice
{
    // The platform to set; empty leaves Qt's own choice (or the user's).
    QByteArray platform;
    QString reason;

    struct Environment
    {
        QString sessionType; // XDG_SESSION_TYPE
        QString display; // DISPLAY
        QString waylandDisplay; // WAYLAND_DISPLAY
        QString userPlatform; // QT_QPA_PLATFORM
    };

    static QtPlatformChoice choose(const Environment &environment);
    static Environment fromProcess();
    // Before QApplication: sets QT_QPA_PLATFORM when a platform was chosen, and logs the choice.
    static QtPlatformChoice apply();
    // apply() put the windows on XWayland, under a Wayland compositor's own placement rules.
    static bool windowsOnXWayland();
};
