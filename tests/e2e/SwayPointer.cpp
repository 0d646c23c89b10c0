/*
 * Moves and clicks a virtual pointer on a wlroots compositor over a Wayland connection of its own.
 * start() connects, collects the globals through the registry callback and creates the pointer,
 * and has to succeed before any movement. Moves and button changes all end in flush(), which
 * closes the frame, waits for the compositor and advances the clock that stamps the next event.
 */
#include "tests/e2e/SwayPointer.h"

#include "tests/support/lib/WaitUntil.h"

#include "virtual-pointer-v1-client-protocol.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstring>

namespace {

void onGlobal(
    void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    static_cast<SwayPointer *>(data)->global(registry, name, interface, version);
}

// libwayland aborts on an event whose listener entry is null, so removals need a handler even
// though nothing is done.
void onGlobalRemove(void *, wl_registry *, uint32_t)
{
}

const wl_registry_listener registryListener {onGlobal, onGlobalRemove};

// A press the compositor sees as a new gesture, not a bounce of the last one.
constexpr uint32_t stepMs = 20;

} // namespace

// Objects go before the display whose connection they use. Each is checked because start() can
// stop halfway.
SwayPointer::~SwayPointer()
{
    if (pointer) {
        zwlr_virtual_pointer_v1_destroy(pointer);
    }
    if (manager) {
        zwlr_virtual_pointer_manager_v1_destroy(manager);
    }
    if (seat) {
        wl_seat_destroy(seat);
    }
    if (registry) {
        wl_registry_destroy(registry);
    }
    if (display) {
        wl_display_disconnect(display);
    }
}

void SwayPointer::global(wl_registry *from, uint32_t name, const char *interface, uint32_t)
{
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
        seat = static_cast<wl_seat *>(wl_registry_bind(from, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        manager = static_cast<zwlr_virtual_pointer_manager_v1 *>(
            wl_registry_bind(from, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}

bool SwayPointer::start(const QString &waylandSocket, QSize output, QString *failure)
{
    extent = output;
    display = wl_display_connect(waylandSocket.toLocal8Bit().constData());
    if (!display) {
        *failure = QStringLiteral("no Wayland display at ") + waylandSocket;
        return false;
    }
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, this);
    // The globals arrive during this roundtrip, so manager can be checked only after it.
    if (wl_display_roundtrip(display) < 0) {
        *failure = QStringLiteral("the compositor did not list its globals");
        return false;
    }
    if (!manager) {
        *failure = QStringLiteral("the compositor offers no virtual pointer");
        return false;
    }
    pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    // Creating an object gets no reply; a protocol error would show up in this roundtrip.
    if (wl_display_roundtrip(display) < 0) {
        *failure = QStringLiteral("the compositor refused the virtual pointer");
        return false;
    }
    return true;
}

bool SwayPointer::flush()
{
    zwlr_virtual_pointer_v1_frame(pointer);
    const bool sent = wl_display_roundtrip(display) >= 0;
    // The clients under the pointer take the events in their own time.
    waitUntil([] { return false; }, int(stepMs));
    // Each frame gets a later timestamp than the one before, in step with the real wait.
    time += stepMs;
    return sent;
}

bool SwayPointer::moveTo(QPoint at)
{
    zwlr_virtual_pointer_v1_motion_absolute(pointer, time, uint32_t(at.x()), uint32_t(at.y()),
        uint32_t(extent.width()), uint32_t(extent.height()));
    return flush();
}

bool SwayPointer::button(bool down)
{
    zwlr_virtual_pointer_v1_button(pointer, time, BTN_LEFT,
        down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    return flush();
}

bool SwayPointer::press()
{
    return button(true);
}

bool SwayPointer::release()
{
    return button(false);
}

bool SwayPointer::drag(QPoint from, QPoint to)
{
    if (!moveTo(from) || !press()) {
        return false;
    }
    constexpr int steps = 6;
    // From (200, 300) to (420, 460) the first step lands on (237, 327) and the sixth exactly on
    // the end. The moves in between make it a drag rather than a jump.
    for (int i = 1; i <= steps; ++i) {
        if (!moveTo(from + (to - from) * i / steps)) {
            return false;
        }
    }
    return release();
}
