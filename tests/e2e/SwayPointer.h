#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

// The user's mouse on a wlroots compositor: a virtual pointer on a connection of its own. A
// headless sway has no input device at all, so its seat offers no pointer until one exists.
class SwayPointer
{
public:
    ~SwayPointer();

    // Binds the compositor's virtual pointer over the output's size; else says why not.
    bool start(const QString &waylandSocket, QSize output, QString *failure);

    bool moveTo(QPoint at);
    bool press();
    bool release();
    // Pressed at from, moved in steps, released at to.
    bool drag(QPoint from, QPoint to);

    // The registry's listener; not for callers.
    void global(wl_registry *registry, uint32_t name, const char *interface, uint32_t version);

private:
    bool button(bool down);
    bool flush();

    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_seat *seat = nullptr;
    zwlr_virtual_pointer_manager_v1 *manager = nullptr;
    zwlr_virtual_pointer_v1 *pointer = nullptr;
    QSize extent;
    uint32_t time = 1;
};
