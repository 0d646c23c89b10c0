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

bool sendDeleteWindow(quint32 window)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const auto atom = [c](const char *name) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    };
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    const bool ok = xcb_flush(c) > 0;
    xcb_disconnect(c);
    return ok;
}

} // namespace DesktopTools
