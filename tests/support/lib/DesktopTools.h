#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

// The private desktop session's X server, driven the way a user would.
namespace DesktopTools {

// Whether an X server with a window manager answers (tests that need one skip without it).
bool hasX11Desktop();
// Runs xdotool with the arguments; true on exit status 0.
bool xdotool(const QStringList &args);
// Makes the window the active one through the window manager and waits until it is.
bool activate(quint32 window);
quint32 activeWindow();
// Presses the first button at from, moves through the midpoint to `to` and lets go there.
bool drag(QPoint from, QPoint to);
// The close request a window manager sends the client itself (WM_DELETE_WINDOW). Both return
// once the X server has delivered the request.
bool sendDeleteWindow(quint32 window);
// What a window manager's close button or a pager asks for: _NET_CLOSE_WINDOW to the root.
bool askWindowManagerToClose(quint32 window);

} // namespace DesktopTools
