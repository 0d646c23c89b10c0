#pragma once

#include <xcb/xcb.h>

#include <memory>
#include <optional>

// Whether the X server has handled everything a connection sent up to a moment: mark() sends a
// request with a reply, which the server answers only after all that came before it. Polling
// never blocks. Its owner's thread only.
//
//     auto backlog = X11ServerBacklog::forApplication();   // null off X11
//     backlog->mark();   ...   if (!backlog->behind()) { /* the server has caught up */ }
class X11ServerBacklog
{
public:
    explicit X11ServerBacklog(xcb_connection_t *connection);
    ~X11ServerBacklog();
    X11ServerBacklog(const X11ServerBacklog &) = delete;
    X11ServerBacklog &operator=(const X11ServerBacklog &) = delete;

    // On the application's own connection, the one its windows draw through; null off X11.
    static std::unique_ptr<X11ServerBacklog> forApplication();

    // From now on, behind() waits for what has been sent so far; an older mark is dropped.
    void mark();
    // True while the server has not answered the last mark().
    bool behind();

private:
    xcb_connection_t *connection;
    std::optional<unsigned int> pending;
};
