/*
 * Receives DAMAGE events from the X server on a reader thread and keeps the arrival times of the
 * first and last that count after a mark. The thread passes each event to handle(), which either
 * records damage or, while a new window is awaited, checks whether a mapped or reparented window
 * matches and attaches to it. Callers choose a window, set the mark, trigger the drawing, then
 * wait on the condition variable or poll. The mutex guards the target, the mark and the times,
 * which both threads use.
 */
#include "bench/support/DamageProbe.h"

#include <xcb/damage.h>

#include <poll.h>

#include <cstdlib>

namespace bench {

DamageProbe::DamageProbe()
{
    connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        return;
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_query_extension_reply_t *extension
        = xcb_get_extension_data(connection, &xcb_damage_id);
    if (!extension || !extension->present) {
        return;
    }
    // The server assigns extension event numbers at run time, so handle() adds the notify code to
    // this base.
    damageEvent = extension->first_event;
    // The server accepts DAMAGE requests only after the client has told it its version.
    std::free(xcb_damage_query_version_reply(connection,
        xcb_damage_query_version(connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    damageReady = true;
    // Makes the server report maps and reparents of the root's children, which the search for a
    // new window depends on.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    // Started last, so the thread finds the root and event base already set.
    reader = std::thread([this] { run(); });
}

DamageProbe::~DamageProbe()
{
    // The reader uses the connection, so it must have ended before the disconnect. It was never
    // started if the constructor returned early.
    stop = true;
    if (reader.joinable()) {
        reader.join();
    }
    xcb_disconnect(connection);
}

bool DamageProbe::ok() const
{
    return damageReady && !xcb_connection_has_error(connection);
}

// Keeps one damage object at a time. Events of the old one that are still queued carry its id and
// are dropped in handle().
void DamageProbe::attach(xcb_window_t window)
{
    // Caller holds the mutex.
    if (damage) {
        xcb_damage_destroy(connection, damage);
    }
    damage = xcb_generate_id(connection);
    // Raw rectangles: every drawing is reported, with nothing to subtract in between.
    xcb_damage_create(connection, damage, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    xcb_flush(connection);
    watched = window;
    changed.notify_all();
}

bool DamageProbe::watchWindow(xcb_window_t window)
{
    if (!ok()) {
        return false;
    }
    std::lock_guard lock(mutex);
    // Without this the reader could go on looking for an earlier requested window.
    wanted.reset();
    foundAt.reset();
    attach(window);
    return true;
}

void DamageProbe::watchNewWindow(const x11::WindowMatch &match)
{
    std::lock_guard lock(mutex);
    wanted = match;
    // Clearing the watched window is what lets handle() search again and makes waitForWindow()
    // block.
    watched = XCB_WINDOW_NONE;
    foundAt.reset();
}

bool DamageProbe::waitForWindow(int timeoutMs)
{
    std::unique_lock lock(mutex);
    return changed.wait_for(
        lock, std::chrono::milliseconds(timeoutMs), [this] { return watched != XCB_WINDOW_NONE; });
}

xcb_window_t DamageProbe::window() const
{
    std::lock_guard lock(mutex);
    return watched;
}

std::optional<DamageProbe::Clock::time_point> DamageProbe::windowFoundAt() const
{
    std::lock_guard lock(mutex);
    return foundAt;
}

void DamageProbe::mark(Clock::time_point at, DamageArea firstWithin, DamageSize drawnAt)
{
    std::lock_guard lock(mutex);
    markAt = at;
    firstArea = firstWithin;
    firstSize = drawnAt;
    firstAfterMark.reset();
    lastAfterMark.reset();
}

std::optional<DamageProbe::Clock::time_point> DamageProbe::damageAfterMark() const
{
    std::lock_guard lock(mutex);
    return firstAfterMark;
}

std::optional<DamageProbe::Clock::time_point> DamageProbe::waitForDamage(int timeoutMs)
{
    std::unique_lock lock(mutex);
    changed.wait_for(
        lock, std::chrono::milliseconds(timeoutMs), [this] { return firstAfterMark.has_value(); });
    return firstAfterMark;
}

std::optional<double> DamageProbe::waitMsFromMark(int timeoutMs)
{
    const std::optional<Clock::time_point> at = waitForDamage(timeoutMs);
    if (!at) {
        return std::nullopt;
    }
    // Locked only now, because waitForDamage() takes the same non-recursive mutex itself.
    std::lock_guard lock(mutex);
    return std::chrono::duration<double, std::milli>(*at - markAt).count();
}

std::optional<DamageProbe::Clock::time_point> DamageProbe::waitForSettled(
    int quietMs, int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto quiet = std::chrono::milliseconds(quietMs);
    std::unique_lock lock(mutex);
    while (Clock::now() < deadline) {
        if (lastAfterMark && Clock::now() - *lastAfterMark >= quiet) {
            return lastAfterMark;
        }
        // With the last damage at 100 ms and 50 ms of quiet asked for, it wakes at 150; damage at
        // 130 moves that to 180. Before any damage it sleeps until notified or the deadline.
        const Clock::time_point wake = lastAfterMark ? *lastAfterMark + quiet : deadline;
        changed.wait_until(lock, std::min(wake, deadline));
    }
    return std::nullopt;
}

std::optional<DamageProbe::Clock::time_point> DamageProbe::settledAfterMark(int quietMs) const
{
    std::lock_guard lock(mutex);
    if (lastAfterMark && Clock::now() - *lastAfterMark >= std::chrono::milliseconds(quietMs)) {
        return lastAfterMark;
    }
    return std::nullopt;
}

void DamageProbe::handle(xcb_generic_event_t *event)
{
    // Taken before the lock, so waiting for a caller to release the mutex does not inflate the
    // time.
    const Clock::time_point now = Clock::now();
    // The top bit only marks events sent by another client, so it is masked off to get the type.
    const uint8_t type = event->response_type & 0x7f;
    std::lock_guard lock(mutex);
    if (type == damageEvent + XCB_DAMAGE_NOTIFY) {
        const auto *notify = reinterpret_cast<xcb_damage_notify_event_t *>(event);
        if (notify->damage != damage || now < markAt) {
            return;
        }
        const xcb_rectangle_t &at = notify->area;
        // Overlap with exclusive far edges: for an area from x 0 with width 200, damage starting
        // at x 200 is outside.
        const bool within = at.x < firstArea.x + firstArea.width && at.x + at.width > firstArea.x
            && at.y < firstArea.y + firstArea.height && at.y + at.height > firstArea.y;
        const bool sized = (firstSize.width == 0 || notify->geometry.width == firstSize.width)
            && (firstSize.height == 0 || notify->geometry.height == firstSize.height);
        if (!firstAfterMark && within && sized) {
            firstAfterMark = now;
        }
        // Updated even for damage outside the area or at another size, so settling means the whole
        // window is quiet.
        lastAfterMark = now;
        changed.notify_all();
        return;
    }
    if (!wanted || watched != XCB_WINDOW_NONE) {
        return;
    }
    // A program's window reaches the root either itself (override-redirect, or no window
    // manager) or inside a frame the window manager maps or reparents it into.
    xcb_window_t candidate = XCB_WINDOW_NONE;
    if (type == XCB_MAP_NOTIFY) {
        candidate = reinterpret_cast<xcb_map_notify_event_t *>(event)->window;
    } else if (type == XCB_REPARENT_NOTIFY) {
        // Back to the root is the window manager letting go of a withdrawn window.
        const auto *reparent = reinterpret_cast<xcb_reparent_notify_event_t *>(event);
        candidate = reparent->parent == root ? xcb_window_t(XCB_WINDOW_NONE) : reparent->window;
    }
    if (candidate == XCB_WINDOW_NONE) {
        return;
    }
    // No match yields 0 and leaves the request standing, so the next map or reparent is tried;
    // after a match, later ones are ignored.
    if (const xcb_window_t found = x11::findWindow(connection, candidate, *wanted, false, 3)) {
        foundAt = now;
        attach(found);
    }
}

void DamageProbe::run()
{
    pollfd descriptor {xcb_get_file_descriptor(connection), POLLIN, 0};
    while (!stop && !xcb_connection_has_error(connection)) {
        // The queue is emptied before sleeping because xcb may already have read events off the
        // socket, where poll() would not see them.
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            handle(event);
            std::free(event);
        }
        // Short enough that the destructor never waits long for the thread.
        poll(&descriptor, 1, 20);
    }
}

} // namespace bench
