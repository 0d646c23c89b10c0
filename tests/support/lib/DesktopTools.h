#pragma once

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

} // namespace DesktopTools
