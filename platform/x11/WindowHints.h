#pragma once

class QWindow;

// What an ordinary top-level window needs of X11 beyond Qt. No-ops off X11.
namespace WindowHints {

// _GTK_THEME_VARIANT "dark" or "light": the window manager draws a matching frame.
void setThemeVariant(QWindow *window, bool dark);
// A _NET_ACTIVE_WINDOW request as a pager makes it (source 2). After a global hot key the
// application's last input timestamp is stale, and focus-stealing prevention refuses Qt's own.
void requestActivation(QWindow *window);

} // namespace WindowHints
