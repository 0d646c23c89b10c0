/*
 * Tells whether the X server has worked through what was sent before a chosen moment. mark() sends
 * a small request and keeps its sequence number; a connection's requests are handled in order, so
 * its reply shows that the earlier ones are done. behind() polls without blocking.
 */
#include "platform/x11/X11ServerBacklog.h"

#include <QGuiApplication>

#include <xcb/xcbext.h>

#include <cstdlib>

X11ServerBacklog::X11ServerBacklog(xcb_connection_t *connection) : connection(connection)
{
}

X11ServerBacklog::~X11ServerBacklog()
{
    // The connection is borrowed and lives on, so an unread reply would stay in its queue.
    if (pending) {
        xcb_discard_reply(connection, *pending);
    }
}

std::unique_ptr<X11ServerBacklog> X11ServerBacklog::forApplication()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        return nullptr;
    }
    return std::make_unique<X11ServerBacklog>(x11->connection());
}

void X11ServerBacklog::mark()
{
    if (pending) {
        xcb_discard_reply(connection, *pending);
    }
    // The cheapest request with a reply, as Xlib's XSync uses.
    pending = xcb_get_input_focus(connection).sequence;
    // Unflushed, the request could stay in the output buffer and behind() would keep returning
    // true.
    xcb_flush(connection);
}

bool X11ServerBacklog::behind()
{
    if (!pending) {
        return false;
    }
    void *reply = nullptr;
    xcb_generic_error_t *error = nullptr;
    if (xcb_poll_for_reply(connection, *pending, &reply, &error) == 0) {
        if (xcb_connection_has_error(connection)) {
            // A broken connection never answers; nothing is left to wait for.
            pending.reset();
            return false;
        }
        return true;
    }
    std::free(reply);
    std::free(error);
    pending.reset();
    return false;
}
