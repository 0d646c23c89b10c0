#include "tests/support/lib/DesktopTools.h"

#include "tests/support/lib/TextFieldProcess.h"

#include <QGuiApplication>
#include <QProcess>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace DesktopTools {

bool hasX11Desktop()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return false;
    }
    if (qGuiApp && QGuiApplication::platformName() != QLatin1String("xcb")) {
        return false;
    }
    QProcess probe;
    probe.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    return probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit;
}

bool xdotool(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), args);
    if (!process.waitForStarted(5000)) {
        return false;
    }
    // Keep serving our own clipboard while xdotool runs.
    waitUntil([&] { return process.state() == QProcess::NotRunning; }, 15000);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

quint32 activeWindow()
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    process.waitForFinished(5000);
    return process.readAllStandardOutput().trimmed().toUInt();
}

bool activate(quint32 window)
{
    xdotool({QStringLiteral("windowactivate"), QString::number(window)});
    return waitUntil([&] { return activeWindow() == window; }, 10000);
}

bool drag(QPoint from, QPoint to)
{
    const auto n = [](int v) { return QString::number(v); };
    return xdotool({QStringLiteral("mousemove"), n(from.x()), n(from.y()),
               QStringLiteral("mousedown"), QStringLiteral("1")})
        && xdotool(
            {QStringLiteral("mousemove"), n((from.x() + to.x()) / 2), n((from.y() + to.y()) / 2)})
        && xdotool({QStringLiteral("mousemove"), n(to.x()), n(to.y()), QStringLiteral("mouseup"),
            QStringLiteral("1")});
}

namespace {
xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return value;
}

// Sends the event and waits until the server has dealt with it. A connection closed straight
// after its last request may lose that request: a server busy with other clients sees the
// hang-up before it reads the rest, and drops the client with the request unread.
bool sendAndWait(xcb_connection_t *c, xcb_window_t destination, uint32_t mask,
    const xcb_client_message_event_t &event)
{
    xcb_generic_error_t *error = xcb_request_check(
        c, xcb_send_event_checked(c, 0, destination, mask, reinterpret_cast<const char *>(&event)));
    const bool ok = error == nullptr && !xcb_connection_has_error(c);
    free(error);
    return ok;
}
} // namespace

bool sendDeleteWindow(quint32 window)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = internAtom(c, "WM_PROTOCOLS");
    event.data.data32[0] = internAtom(c, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    const bool ok = sendAndWait(c, window, XCB_EVENT_MASK_NO_EVENT, event);
    xcb_disconnect(c);
    return ok;
}

bool askWindowManagerToClose(quint32 window)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = internAtom(c, "_NET_CLOSE_WINDOW");
    event.data.data32[0] = XCB_CURRENT_TIME;
    // From a pager or another direct action of the user.
    event.data.data32[1] = 2;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const bool ok = sendAndWait(
        c, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT, event);
    xcb_disconnect(c);
    return ok;
}

} // namespace DesktopTools
