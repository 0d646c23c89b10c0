#pragma once

// Finding a program's windows on X11 from a benchmark's own xcb connection.
//
//   bench::x11::WindowMatch match {.pid = process.processId()};   // or {.wmClass = "rofi"}
//   xcb_window_t w = bench::x11::findWindow(connection, root, match, /*viewableOnly=*/true);
//
// A window matches by _NET_WM_PID, or by WM_CLASS (its instance or its class name). The search
// goes down from a window (itself included) because a reparenting window manager puts the
// program's own window inside a frame.

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench::x11 {

struct WindowMatch
{
    uint32_t pid = 0; // 0: any process
    std::string wmClass {}; // empty: any class
};

xcb_atom_t atom(xcb_connection_t *connection, const char *name);
std::vector<xcb_window_t> children(xcb_connection_t *connection, xcb_window_t window);
bool isViewable(xcb_connection_t *connection, xcb_window_t window);
bool matches(xcb_connection_t *connection, xcb_window_t window, const WindowMatch &match);
// 0 when none is found within depth levels below from.
xcb_window_t findWindow(xcb_connection_t *connection, xcb_window_t from, const WindowMatch &match,
    bool viewableOnly, int depth = 6);

} // namespace bench::x11
