/*
 * Talks to the X server over Qt's own xcb connection to set properties, shapes and window manager
 * requests on Qt windows. Each public call fetches the connection again and returns early when
 * there is none. Properties written on the window describe it directly, as prepareForMap does
 * before a map, while sendToRoot carries requests about a window to the window manager. Requests
 * are only buffered by xcb, so the functions that change something end with a flush. Because Qt's
 * requests use the same connection, the server handles both in the order they were made.
 */
#include "platform/x11/PanelWindowHints.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace PanelWindowHints {

namespace {

// Null without a QGuiApplication or on another platform plugin. The connection belongs to Qt and
// must not be closed here.
xcb_connection_t *connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Waits for the server's answer on each call. The 0 asks the server to create a name it does not
// know, so XCB_ATOM_NONE means that the request failed, not that the name is unused.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    const auto cookie = xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// The X screen number of the default root; the private session and most desktops have one X
// screen spanning every monitor.
int screenNumber(xcb_connection_t *c)
{
    const QByteArray display = qgetenv("DISPLAY");
    const int dot = display.lastIndexOf('.');
    const int colon = display.lastIndexOf(':');
    // The number counts only when the dot follows the colon: ":0.1" gives 1 if the server has at
    // least two screens, while a dot in a host name before the colon is ignored and gives 0.
    if (dot > colon && colon >= 0) {
        bool ok = false;
        const int number = display.mid(dot + 1).toInt(&ok);
        if (ok && number < xcb_setup_roots_length(xcb_get_setup(c))) {
            return number;
        }
    }
    return 0;
}

// Qt regions are in logical pixels and X wants device pixels: at scale 1.5, a 200x40 rectangle at
// (10, 20) becomes 300x60 at (15, 30).
std::vector<xcb_rectangle_t> rectangles(const QRegion &region, qreal scale)
{
    std::vector<xcb_rectangle_t> rects;
    for (const QRect &r : region) {
        const QRect device(qRound(r.x() * scale), qRound(r.y() * scale), qRound(r.width() * scale),
            qRound(r.height() * scale));
        rects.push_back({int16_t(device.x()), int16_t(device.y()), uint16_t(device.width()),
            uint16_t(device.height())});
    }
    return rects;
}

void setShape(QWindow *window, const QRegion &region, xcb_shape_kind_t kind)
{
    xcb_connection_t *c = connection();
    if (!c || !window) {
        return;
    }
    const auto rects = rectangles(region, window->devicePixelRatio());
    // An empty region sends no rectangles, which makes the shape empty; it does not restore the
    // window's default shape. UNSORTED promises the server nothing about the order of the
    // rectangles.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED,
        xcb_window_t(window->winId()), 0, 0, uint32_t(rects.size()), rects.data());
    xcb_flush(c);
}

// A client message about window to the root window, as EWMH requests are made.
void sendToRoot(
    xcb_connection_t *c, xcb_window_t window, xcb_atom_t type, std::array<uint32_t, 5> data)
{
    // Zeroed first so that no field goes out unset. There is no flush here; the callers flush
    // after their last message.
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::copy(data.begin(), data.end(), event.data.data32);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The window manager is the client that selects substructure redirection on the root window,
    // so this mask is what gets the message to it.
    xcb_send_event(c, 0, root,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&event));
}

} // namespace

bool isX11()
{
    return connection() != nullptr;
}

bool underXWayland()
{
    return isX11()
        && qEnvironmentVariable("XDG_SESSION_TYPE")
               .compare(QLatin1String("wayland"), Qt::CaseInsensitive)
        == 0;
}

bool compositorRunning()
{
    // Tested before the connection, so the override needs no X server.
    if (qgetenv(forceNoCompositorVariable.toLatin1().constData()) == "1") {
        return false;
    }
    xcb_connection_t *c = connection();
    if (!c) {
        return false;
    }
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber(c));
    // The atom exists from here on whether or not a compositor runs, so only the selection's owner
    // answers the question. For screen 0 the name is _NET_WM_CM_S0.
    const xcb_atom_t selection = atom(c, name.constData());
    if (selection == XCB_ATOM_NONE) {
        return false;
    }
    const auto cookie = xcb_get_selection_owner(c, selection);
    xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(c, cookie, nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

void prepareForMap(QWindow *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window) {
        return;
    }
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t netWmState = atom(c, "_NET_WM_STATE");
    std::vector<xcb_atom_t> states;
    // The length is counted in 32-bit units, so up to 64 states are read.
    const auto cookie = xcb_get_property(c, 0, id, netWmState, XCB_ATOM_ATOM, 0, 64);
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(c, cookie, nullptr)) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
            // The value length is in bytes and an atom takes 4: a reply of 8 bytes holds 2 states.
            // They are copied because the reply is freed below.
            states.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    for (const char *name : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY",
             "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const xcb_atom_t state = atom(c, name);
        // The whole list is written back with REPLACE, so a state already there must not be added
        // twice: two states, one of them ABOVE, grow to five.
        if (std::find(states.begin(), states.end(), state) == states.end()) {
            states.push_back(state);
        }
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, netWmState, XCB_ATOM_ATOM, 32,
        uint32_t(states.size()), states.data());
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL,
        32, 1, &allDesktops);
    xcb_flush(c);
}

void requestStates(QWindow *window)
{
    xcb_connection_t *c = connection();
    if (!c || !window) {
        return;
    }
    const auto id = xcb_window_t(window->winId());
    auto send
        = [&](xcb_atom_t type, std::array<uint32_t, 5> data) { sendToRoot(c, id, type, data); };
    const xcb_atom_t netWmState = atom(c, "_NET_WM_STATE");
    constexpr uint32_t add = 1;
    constexpr uint32_t fromApplication = 1;
    // One _NET_WM_STATE message has room for two states, so the four go out as two messages.
    send(netWmState,
        {add, atom(c, "_NET_WM_STATE_ABOVE"), atom(c, "_NET_WM_STATE_STICKY"), fromApplication, 0});
    send(netWmState,
        {add, atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER"),
            fromApplication, 0});
    send(atom(c, "_NET_WM_DESKTOP"), {0xFFFFFFFF, fromApplication, 0, 0, 0});
    xcb_flush(c);
}

void setInputShape(QWindow *window, const QRegion &region)
{
    setShape(window, region, XCB_SHAPE_SK_INPUT);
}

void setBoundingShape(QWindow *window, const QRegion &region)
{
    setShape(window, region, XCB_SHAPE_SK_BOUNDING);
}

void setThemeVariant(QWindow *window, bool dark)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    const QByteArray value = dark ? QByteArrayLiteral("dark") : QByteArrayLiteral("light");
    // Format 8 counts bytes, without a terminating null: 4 for "dark" and 5 for "light".
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()),
        atom(c, "_GTK_THEME_VARIANT"), atom(c, "UTF8_STRING"), 8, uint32_t(value.size()),
        value.constData());
    xcb_flush(c);
}

void requestActivation(QWindow *window, quint32 userTime)
{
    xcb_connection_t *c = connection();
    if (!c || !window)
        return;
    constexpr uint32_t fromPager = 2;
    // The third value would name the requestor's own active window; 0 gives none.
    sendToRoot(c, xcb_window_t(window->winId()), atom(c, "_NET_ACTIVE_WINDOW"),
        {fromPager, userTime ? userTime : uint32_t(XCB_CURRENT_TIME), 0, 0, 0});
    xcb_flush(c);
}

void setUserTime(QWindow *window, quint32 userTime)
{
    xcb_connection_t *c = connection();
    // Zero is not written, because EWMH gives a user time of 0 a meaning of its own: the window
    // asks not to be focused when it is mapped.
    if (!c || !window || !userTime)
        return;
    const uint32_t value = userTime;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()),
        atom(c, "_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL, 32, 1, &value);
    xcb_flush(c);
}

} // namespace PanelWindowHints
