#pragma once

#include <QRegion>
#include <QString>

class QWindow;

// The X11 side of windows that Qt does not offer, the recorder panel's above all: EWMH states
// for a window that stays above everything on every workspace without a taskbar entry, the
// SHAPE extension's input and bounding regions, whether a compositor draws translucent
// windows; and the theme variant and activation request of ordinary windows.
// Every call is a no-op (or false) off X11, so the panel still works offscreen.
namespace PanelWindowHints {

// Set to "1" to take the no-compositor path even where a compositor runs (tests).
inline const QString forceNoCompositorVariable = QStringLiteral("TAVRIN_NO_COMPOSITOR");

bool isX11();
// An X11 connection to the XWayland server of a Wayland session. Its compositor manages X11
// windows as its own and may give a panel the focus when it maps it, hints or not (sway does);
// a panel there bypasses the window manager instead.
bool underXWayland();
// A compositing manager owns _NET_WM_CM_S<screen>, unless the variable above forces no.
bool compositorRunning();

// Writes _NET_WM_STATE (above, sticky, skip taskbar, skip pager, merged with what is there)
// and _NET_WM_DESKTOP 0xFFFFFFFF on a window that is not mapped yet; the window manager reads
// both when it maps the window, and drops them again when the window is withdrawn.
void prepareForMap(QWindow *window);
// Asks the window manager for the same states on a mapped window. A hide followed at once by a
// show can reach the window manager in an order where it drops what prepareForMap wrote; these
// requests arrive after the map and put the states back.
void requestStates(QWindow *window);

// Replaces the region that takes pointer input; outside it clicks go to the window below.
void setInputShape(QWindow *window, const QRegion &region);
// Replaces the region the window occupies on screen at all (the path without translucency).
void setBoundingShape(QWindow *window, const QRegion &region);

// _GTK_THEME_VARIANT "dark" or "light" on any top-level window: the window manager draws a
// matching frame.
void setThemeVariant(QWindow *window, bool dark);
// A _NET_ACTIVE_WINDOW request as a pager makes it (source 2). After a global hot key the
// application's last input timestamp is stale, and focus-stealing prevention refuses Qt's own.
// userTime: the server time of the input that asked for the window (0: now).
void requestActivation(QWindow *window, quint32 userTime = 0);
// _NET_WM_USER_TIME: the time of the last input meant for the window. Set before a map, the
// window manager compares it with the focused window's and lets a newer one take the focus.
void setUserTime(QWindow *window, quint32 userTime);

} // namespace PanelWindowHints
