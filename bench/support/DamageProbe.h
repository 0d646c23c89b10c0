#pragma once

// When a window's pixels change on the X server, seen from the benchmark's own connection
// through the DAMAGE extension: the end of what a user would feel.
//
//   bench::DamageProbe probe;
//   probe.watchNewWindow({.wmClass = "rofi"});   // before starting the program
//   ... start it; probe.waitForWindow(5000);
//   probe.mark(input.tap(XK_a));                 // the moment the key left
//   std::optional<double> ms = probe.waitMsFromMark(2000);
//
// The probe reads X events on a thread of its own, so it times a peer in another process while
// the caller blocks, and equally an in-process window while the caller runs its event loop and
// polls damageAfterMark(). Times are steady-clock moments at which the event arrived.
//
// watchWindow: a known window (e.g. an id from a test program). watchNewWindow: the next window
// of that process or WM_CLASS to be mapped after the call (a new one, or a hidden one shown
// again), looked for inside window-manager frames too.

#include "bench/support/X11Windows.h"

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace bench {

// Part of the watched window, in its own coordinates; the whole of it by default.
struct DamageArea
{
    int x = 0;
    int y = 0;
    int width = 1 << 16;
    int height = 1 << 16;
};

// The size the watched window must have for its damage to count; any size by default. The X
// server itself reports damage as a resize lands, before the program has drawn the new size:
// that damage still carries the old size.
struct DamageSize
{
    int width = 0;
    int height = 0;
};

class DamageProbe
{
public:
    using Clock = std::chrono::steady_clock;

    DamageProbe();
    ~DamageProbe();
    DamageProbe(const DamageProbe &) = delete;
    DamageProbe &operator=(const DamageProbe &) = delete;

    // False without an X server or its DAMAGE extension.
    bool ok() const;

    bool watchWindow(xcb_window_t window);
    void watchNewWindow(const x11::WindowMatch &match);
    bool waitForWindow(int timeoutMs);
    xcb_window_t window() const;
    // When the watched window was mapped or framed by the window manager (watchNewWindow only).
    std::optional<Clock::time_point> windowFoundAt() const;

    // Damage from now on (or from at) counts; earlier damage is forgotten. The first damage
    // after the mark is the first to reach into firstWithin (a press that redraws only a list
    // row is not yet the page it opens); the last is the last anywhere.
    void mark(
        Clock::time_point at = Clock::now(), DamageArea firstWithin = {}, DamageSize drawnAt = {});
    std::optional<Clock::time_point> damageAfterMark() const;
    std::optional<Clock::time_point> waitForDamage(int timeoutMs);
    std::optional<double> waitMsFromMark(int timeoutMs);
    // The last damage after the mark once none has come for quietMs: the picture has settled.
    std::optional<Clock::time_point> waitForSettled(int quietMs, int timeoutMs);
    // The same without waiting: none while damage came less than quietMs ago.
    std::optional<Clock::time_point> settledAfterMark(int quietMs) const;

private:
    void run();
    void handle(xcb_generic_event_t *event);
    void attach(xcb_window_t window);

    xcb_connection_t *connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    uint8_t damageEvent = 0;
    bool damageReady = false;

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::optional<x11::WindowMatch> wanted;
    xcb_window_t watched = XCB_WINDOW_NONE;
    uint32_t damage = 0;
    std::optional<Clock::time_point> foundAt;
    Clock::time_point markAt;
    DamageArea firstArea;
    DamageSize firstSize;
    std::optional<Clock::time_point> firstAfterMark;
    std::optional<Clock::time_point> lastAfterMark;

    std::atomic<bool> stop {false};
    std::thread reader;
};

} // namespace bench
