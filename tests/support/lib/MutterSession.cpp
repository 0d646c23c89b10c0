/*
 * Brings up a headless mutter with XWayland, running as an unprivileged user on a bus of its own,
 * and lets a test look at its X11 windows. start() prepares the folders and launches the chain of
 * processes; upWithin() then fills in xDisplay, socket and bus, and busServicesReady() uses that
 * address to prepare keyring and accessibility. The tray host comes last because it needs XWayland
 * open to root. clientEnvironment() and the window queries rest on those same fields, so they are
 * of use after start() has succeeded. Each query opens its own X connection and closes it on
 * return.
 */
#include "tests/support/lib/MutterSession.h"

#include "tests/support/lib/WaitUntil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <csignal>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Used as user and as group id: the owner given to the runtime folder has to match the ids setpriv
// switches to, or mode 0700 would shut mutter out.
constexpr uid_t nobody = 65534;

// The session bus of the desktop, which the test's clients (root) may join as well.
const char busConfig[]
    = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <include>/usr/share/dbus-1/session.conf</include>
  <policy context="default"><allow user="*"/></policy>
</busconfig>
)";

// Inside the bus: a login keyring unlocked with a throwaway password (a store would otherwise
// wait on a prompt), the bus's address written where the test reads it, then mutter.
const char launcher[]
    = R"(printf '%s' "$KEYRING_PASSWORD" | gnome-keyring-daemon --foreground --unlock \
    --components=secrets --control-directory="$XDG_RUNTIME_DIR/keyring" >"$XDG_RUNTIME_DIR/keyring.log" 2>&1 &
unset KEYRING_PASSWORD
echo "$DBUS_SESSION_BUS_ADDRESS" >"$XDG_RUNTIME_DIR/bus.tmp" && mv "$XDG_RUNTIME_DIR/bus.tmp" "$XDG_RUNTIME_DIR/bus"
exec mutter --headless --wayland --virtual-monitor 1280x800 --wayland-display=wayland-0
)";

using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

// xcb_connect returns an object even on failure, so callers test xcb_connection_has_error rather
// than null. The deleter disconnects in either case.
Connection connectTo(const QString &display)
{
    return Connection(xcb_connect(display.toLocal8Bit().constData(), nullptr), &xcb_disconnect);
}

// The 0 makes the server create a name it does not know yet, so XCB_ATOM_NONE here means that the
// request failed. xcb allocates replies with malloc, hence free().
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    auto *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

// Empty when the window is gone, the property is unset or its type differs from the one asked for.
// The length 1024 counts 32-bit units, so a value of 5000 bytes comes back as its first 4096.
QByteArray property(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    auto *reply
        = xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1024), nullptr);
    QByteArray value;
    if (reply) {
        value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
            xcb_get_property_value_length(reply));
        free(reply);
    }
    return value;
}

// The root of the display's first screen; the pointer belongs to the connection, the returned id
// is a plain number.
xcb_window_t rootOf(xcb_connection_t *c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// A manager such as a tray host shows that it is ready by owning its selection. Polled by start(),
// so a failed connection just counts as not owned yet.
bool selectionOwned(const QString &display, const char *name)
{
    const Connection c = connectTo(display);
    if (xcb_connection_has_error(c.get())) {
        return false;
    }
    auto *owner = xcb_get_selection_owner_reply(
        c.get(), xcb_get_selection_owner(c.get(), atom(c.get(), name)), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    free(owner);
    return owned;
}

// The direct children of pid (dbus-run-session's child is the launcher, then mutter).
QList<qint64> childrenOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    QList<qint64> list;
    if (file.open(QIODevice::ReadOnly)) {
        // The kernel ends the list with a space: "412 415 " splits into "412", "415" and an empty
        // item, which must not become pid 0, as kill() would take that for the caller's own
        // process group.
        for (const QByteArray &item : file.readAll().split(' ')) {
            if (!item.trimmed().isEmpty()) {
                list.append(item.trimmed().toLongLong());
            }
        }
    }
    return list;
}

} // namespace

// Under /tmp, not TMPDIR: the private session keeps its folders to root, and mutter runs as
// nobody.
MutterSession::MutterSession() : folder(QStringLiteral("/tmp/tavrin-mutter-XXXXXX"))
{
}

// The tray host goes first, being a client of the XWayland that ends with mutter. Both processes
// get a polite signal and a bounded wait before they are killed.
MutterSession::~MutterSession()
{
    if (tray.state() != QProcess::NotRunning) {
        tray.terminate();
        if (!tray.waitForFinished(3000)) {
            tray.kill();
            tray.waitForFinished(1000);
        }
    }
    if (mutter.state() != QProcess::NotRunning) {
        // mutter's end ends the launcher, its XWayland and, through dbus-run-session, the bus
        // with what was started on it.
        for (const qint64 child : childrenOf(mutter.processId())) {
            ::kill(pid_t(child), SIGTERM);
        }
        // setpriv replaces itself with dbus-run-session, so that is the process waited for here.
        // kill() is the last resort because it reaches that process alone, not its children.
        if (!mutter.waitForFinished(10000)) {
            mutter.kill();
            mutter.waitForFinished(3000);
        }
    }
}

// Each step relies on the ones before it, and the first that fails writes its reason to failure,
// which must not be null. Whatever was started by then is left running for the destructor to end.
bool MutterSession::start(QString *failure)
{
    // Looked up first, so that a missing program is named at once instead of showing up later as a
    // timeout.
    for (const char *tool : {"mutter", "Xwayland", "gnome-keyring-daemon", "trayer", "xhost"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            *failure = QStringLiteral("%1 is not installed (scripts/packages.txt)")
                           .arg(QLatin1String(tool));
            return false;
        }
    }
    if (!folder.isValid()) {
        *failure = QStringLiteral("no temporary folder");
        return false;
    }
    ::chmod(folder.path().toLocal8Bit().constData(), 0755);
    // The outer folder is opened to 0755 so that nobody can pass through it; the runtime folder
    // inside belongs to nobody alone, and giving it away takes root.
    runtime = folder.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    ::chown(runtime.toLocal8Bit().constData(), nobody, nobody);
    ::chmod(runtime.toLocal8Bit().constData(), 0700);
    ::mkdir("/tmp/.X11-unix", 01777);
    const QString configPath = folder.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly)) {
        *failure = QStringLiteral("cannot write the bus's config");
        return false;
    }
    config.write(busConfig);
    // Closed before the launch so that the daemon finds the whole text on disk. The file is
    // root's, so the read bits for others are what lets a daemon running as nobody open it.
    config.close();
    config.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup);

    // The portal backends of a GNOME install only: the portal would fall back to any other
    // desktop's installed backend (KDE's global shortcuts, say) for what GNOME's lacks.
    const QString portals = folder.filePath(QStringLiteral("portals"));
    QDir().mkpath(portals);
    for (const char *name : {"gnome.portal", "gtk.portal", "gnome-keyring.portal"}) {
        QFile::link(QStringLiteral("/usr/share/xdg-desktop-portal/portals/") + QLatin1String(name),
            QDir(portals).filePath(QLatin1String(name)));
    }

    // Built from nothing rather than from the test's environment, so no DISPLAY or bus address of
    // the surrounding session reaches mutter or the services its bus starts.
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_DESKTOP_PORTAL_DIR"), portals);
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    // Whatever programs keep under the home folder lands in the temporary folder too, so each
    // session begins without earlier settings or keyrings.
    env.insert(QStringLiteral("HOME"), runtime);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // What the portal and its GNOME backend, started by the bus, find: a GNOME Wayland session.
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    // The same name the launcher gives mutter. It is set ahead of the socket's existence because
    // services started by the bus inherit this environment.
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    // 64 random bits in base 36: at most 13 digits and letters. The launcher pipes it to the
    // keyring daemon and unsets it before mutter starts.
    env.insert(QStringLiteral("KEYRING_PASSWORD"),
        QString::number(QRandomGenerator::system()->generate64(), 36));
    mutter.setProcessEnvironment(env);
    // Both channels go to one file because upWithin() searches it for the X display and failure
    // messages quote it. QProcess opens the file before setpriv gives up root, so nobody needs no
    // right to write in the folder.
    mutter.setProcessChannelMode(QProcess::MergedChannels);
    mutter.setStandardOutputFile(folder.filePath(QStringLiteral("mutter.log")));
    // setpriv drops the ids and root's extra groups, then dbus-run-session starts the bus and runs
    // the launcher on it. The shell ends in exec, so mutter takes over its process id.
    mutter.start(QStringLiteral("setpriv"),
        {QStringLiteral("--reuid=%1").arg(nobody), QStringLiteral("--regid=%1").arg(nobody),
            QStringLiteral("--clear-groups"), QStringLiteral("dbus-run-session"),
            QStringLiteral("--config-file=") + configPath, QStringLiteral("--"),
            QStringLiteral("sh"), QStringLiteral("-c"), QString::fromLatin1(launcher)});
    // This proves just that setpriv was launched; a failure further down the chain is noticed by
    // upWithin().
    if (!mutter.waitForStarted(5000)) {
        *failure = QStringLiteral("mutter did not start: ") + mutter.errorString();
        return false;
    }
    // The order matters: busServicesReady() connects to the address that upWithin() reads, and is
    // skipped if that fails, which keeps the first reason in failure.
    if (!upWithin(30000, failure) || !busServicesReady(failure)) {
        return false;
    }

    // The tray host on XWayland, where Tavrin's status item lives as in the X11 session (GNOME
    // itself shows none without an extension).
    QProcessEnvironment client = clientEnvironment();
    tray.setProcessEnvironment(client);
    tray.setProcessChannelMode(QProcess::MergedChannels);
    tray.setStandardOutputFile(folder.filePath(QStringLiteral("trayer.log")));
    tray.start(QStringLiteral("trayer"),
        {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
            QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
            QStringLiteral("--height"), QStringLiteral("24"), QStringLiteral("--SetDockType"),
            QStringLiteral("true"), QStringLiteral("--SetPartialStrut"), QStringLiteral("true")});
    // trayer runs as the test's user, so this also depends on the xhost step in upWithin(). Owning
    // the tray selection of screen 0 is the sign that icons can dock.
    if (!waitUntil([&] { return selectionOwned(xDisplay, "_NET_SYSTEM_TRAY_S0"); }, 20000)) {
        *failure = QStringLiteral("no tray host came up on XWayland ") + xDisplay;
        return false;
    }
    return true;
}

// Waits for three signs, in no fixed order: the X display announced in the log, the bus file and
// the Wayland socket. It then records where they are and opens XWayland to root.
bool MutterSession::upWithin(int timeoutMs, QString *failure)
{
    // The launcher writes the address to another name and renames it, so once this file exists it
    // holds the whole address.
    const QString busFile = QDir(runtime).filePath(QStringLiteral("bus"));
    // The group takes the colon along: a log line with "Using public X11 display :1" yields ":1",
    // ready for use as DISPLAY.
    const QRegularExpression announced(QStringLiteral("Using public X11 display (:\\d+)"));
    const bool up = waitUntil(
        [&] {
            // True here means stop waiting, not success: a mutter that has ended will not come up,
            // and the check after the wait turns this into a failure.
            if (mutter.state() == QProcess::NotRunning) {
                return true;
            }
            const QRegularExpressionMatch match = announced.match(log());
            if (!match.hasMatch() || !QFile::exists(busFile)
                || !QFile::exists(QDir(runtime).filePath(QStringLiteral("wayland-0")))) {
                return false;
            }
            xDisplay = match.captured(1);
            return true;
        },
        timeoutMs);
    if (!up || mutter.state() == QProcess::NotRunning || xDisplay.isEmpty()) {
        *failure = QStringLiteral("mutter did not come up: ") + log().right(2000);
        return false;
    }
    socket = QDir(runtime).filePath(QStringLiteral("wayland-0"));
    QFile shown(busFile);
    if (shown.open(QIODevice::ReadOnly)) {
        // trimmed() removes the newline that echo put after the address.
        bus = QString::fromLocal8Bit(shown.readAll().trimmed());
    }
    // XWayland lets in only mutter's user and holders of its cookie: the cookie lets root in
    // for good, as sway's xhost does.
    const QStringList cookies = QDir(runtime).entryList(
        {QStringLiteral(".mutter-Xwaylandauth.*")}, QDir::Files | QDir::Hidden);
    // The cookie file's name starts with a dot, so the listing needs QDir::Hidden to find it.
    if (cookies.isEmpty()) {
        *failure = QStringLiteral("mutter wrote no XWayland cookie");
        return false;
    }
    // xhost runs with the cookie once and adds root by name. Later clients then need no
    // XAUTHORITY, which is why clientEnvironment() can remove it.
    QProcess xhost;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), xDisplay);
    env.insert(QStringLiteral("XAUTHORITY"), QDir(runtime).filePath(cookies.first()));
    xhost.setProcessEnvironment(env);
    xhost.start(QStringLiteral("xhost"), {QStringLiteral("+si:localuser:root")});
    // waitForFinished() is also false when xhost could not be started; the error text after the
    // colon is then empty.
    if (!xhost.waitForFinished(20000) || xhost.exitCode() != 0) {
        *failure = QStringLiteral("XWayland %1 did not let root in: ").arg(xDisplay)
            + QString::fromLocal8Bit(xhost.readAllStandardError());
        return false;
    }
    return true;
}

// Waits for the login keyring to be unlocked, makes it the default one and switches accessibility
// on. The connection is closed again before the results are judged, so no outcome leaves it
// behind.
bool MutterSession::busServicesReady(QString *failure)
{
    // Qt keeps connections by name for the whole process; the runtime path in the name keeps two
    // sessions apart.
    QDBusConnection connection
        = QDBusConnection::connectToBus(bus, QStringLiteral("mutter-session-") + runtime);
    const auto call = [&](const QString &path, const QString &interface, const QString &method,
                          const QVariantList &arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.secrets"), path, interface, method);
        message.setArguments(arguments);
        return connection.call(message, QDBus::Block, 5000);
    };
    const QString login = QStringLiteral("/org/freedesktop/secrets/collection/login");
    // isConnected() has to come first, since interface() gives a null pointer on a connection that
    // failed.
    const bool unlocked = connection.isConnected()
        && waitUntil(
            [&] {
                // Asked before any call, because calling a name without an owner can make the bus
                // start a service for it beside the launcher's own daemon.
                if (!connection.interface()->isServiceRegistered(
                        QStringLiteral("org.freedesktop.secrets"))) {
                    return false;
                }
                // An error reply, as while the login collection does not exist yet, counts as not
                // ready and is tried again.
                const QDBusReply<QDBusVariant> locked = call(login,
                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                    {QStringLiteral("org.freedesktop.Secret.Collection"),
                        QStringLiteral("Locked")});
                return locked.isValid() && !locked.value().variant().toBool();
            },
            20000);
    bool aliased = false;
    // Clients that ask for the default collection are led to the login one by this alias. The path
    // travels as QDBusObjectPath because a plain string would have the wrong D-Bus type.
    if (unlocked) {
        const QString service = QStringLiteral("/org/freedesktop/secrets");
        const QString interface = QStringLiteral("org.freedesktop.Secret.Service");
        aliased = call(service, interface, QStringLiteral("SetAlias"),
                      {QStringLiteral("default"), QVariant::fromValue(QDBusObjectPath(login))})
                      .type()
            == QDBusMessage::ReplyMessage;
    }
    // A screen reader's switch, on as a user's screen reader leaves it: programs then join the
    // session's accessibility bus.
    QDBusMessage enable = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
        QStringLiteral("/org/a11y/bus"), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Set"));
    // Set takes its value as a variant, hence the QDBusVariant around the bool; a bare one would
    // be sent as a boolean and not match the signature.
    enable.setArguments({QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"),
        QVariant::fromValue(QDBusVariant(true))});
    const bool accessible
        = connection.call(enable, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
    QDBusConnection::disconnectFromBus(connection.name());
    if (!accessible) {
        *failure = QStringLiteral("the accessibility bus did not come up on mutter's bus");
        return false;
    }
    // Covers both a keyring that was not unlocked in time and one that refused the alias; the end
    // of the daemon's log helps to tell them apart.
    if (!aliased) {
        QFile log(QDir(runtime).filePath(QStringLiteral("keyring.log")));
        log.open(QIODevice::ReadOnly);
        *failure = QStringLiteral("no unlocked default keyring on mutter's bus: ")
            + QString::fromLocal8Bit(log.readAll()).right(1000);
        return false;
    }
    return true;
}

// base is a copy, so the caller's environment stays as it was, and the values set here replace
// those it already had.
QProcessEnvironment MutterSession::clientEnvironment(QProcessEnvironment base) const
{
    // A full path, which Wayland clients accept in place of a name, so a client keeps its own
    // XDG_RUNTIME_DIR and still finds this socket.
    base.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
    base.insert(QStringLiteral("DISPLAY"), xDisplay);
    base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    base.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    base.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    // The private session's X authority belongs to its own server; root is let in by name.
    base.remove(QStringLiteral("XAUTHORITY"));
    return base;
}

// Gathers candidates from two levels of the window tree, then keeps those that name their process.
// An unreachable display gives an empty list, the same as no windows.
QList<MutterSession::Window> MutterSession::x11Windows() const
{
    QList<Window> list;
    const Connection c = connectTo(xDisplay);
    if (xcb_connection_has_error(c.get())) {
        return list;
    }
    xcb_connection_t *x = c.get();
    const xcb_atom_t pid = atom(x, "_NET_WM_PID");
    const xcb_atom_t name = atom(x, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(x, "UTF8_STRING");
    auto *tree = xcb_query_tree_reply(x, xcb_query_tree(x, rootOf(x)), nullptr);
    if (!tree) {
        return list;
    }
    const xcb_window_t *children = xcb_query_tree_children(tree);
    // Reparenting puts the client one level down in a frame: look at both.
    std::vector<xcb_window_t> candidates;
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        auto *attributes = xcb_get_window_attributes_reply(
            x, xcb_get_window_attributes(x, children[i]), nullptr);
        // Viewable means mapped with all ancestors mapped; hidden helper windows under the root
        // drop out here.
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        if (!viewable) {
            continue;
        }
        candidates.push_back(children[i]);
        auto *inner = xcb_query_tree_reply(x, xcb_query_tree(x, children[i]), nullptr);
        if (inner) {
            const xcb_window_t *grandchildren = xcb_query_tree_children(inner);
            // The ids are copied out before inner is freed, as grandchildren points into that
            // reply. children depends on tree in the same way, so tree is freed after the loop.
            candidates.insert(candidates.end(), grandchildren,
                grandchildren + xcb_query_tree_children_length(inner));
            free(inner);
        }
    }
    free(tree);
    for (const xcb_window_t window : candidates) {
        const QByteArray owner = property(x, window, pid, XCB_ATOM_CARDINAL);
        // The process id is one 32-bit value. A window without it, such as a bare frame, is passed
        // over, so that a framed client is listed by its own window.
        if (owner.size() < 4) {
            continue;
        }
        Window entry;
        entry.id = window;
        entry.processId = *reinterpret_cast<const quint32 *>(owner.constData());
        entry.title = QString::fromUtf8(property(x, window, name, utf8));
        auto *geometry = xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr);
        // A window's own position is relative to its parent. For a borderless client at 5,30 in a
        // frame at 100,80, translating its corner to the root gives 105,110, the place on the
        // screen.
        auto *place = xcb_translate_coordinates_reply(
            x, xcb_translate_coordinates(x, window, rootOf(x), 0, 0), nullptr);
        // A window may close between the requests; its entry then stays in the list with an empty
        // geometry.
        if (geometry && place) {
            entry.geometry = QRect(place->dst_x, place->dst_y, geometry->width, geometry->height);
        }
        free(geometry);
        free(place);
        list.append(entry);
    }
    return list;
}

// 0 stands for no connection, no such property and no active window alike.
quint32 MutterSession::activeX11Window() const
{
    const Connection c = connectTo(xDisplay);
    if (xcb_connection_has_error(c.get())) {
        return 0;
    }
    const QByteArray value
        = property(c.get(), rootOf(c.get()), atom(c.get(), "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    return value.size() >= 4 ? *reinterpret_cast<const quint32 *>(value.constData()) : 0;
}

// Reads the window's own pixels from the X server. False when the window is gone, its image is
// refused, as for an unmapped window, or the file cannot be written.
bool MutterSession::windowImage(quint32 window, const QString &path) const
{
    const Connection c = connectTo(xDisplay);
    if (xcb_connection_has_error(c.get())) {
        return false;
    }
    xcb_connection_t *x = c.get();
    auto *geometry = xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr);
    if (!geometry) {
        return false;
    }
    const int width = geometry->width;
    const int height = geometry->height;
    const int depth = geometry->depth;
    free(geometry);
    auto *image = xcb_get_image_reply(
        x, xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, width, height, ~0u), nullptr);
    if (!image) {
        return false;
    }
    // 24- and 32-bit visuals both come as 32 bits a pixel, BGRA in memory.
    const QImage pixels(xcb_get_image_data(image), width, height, width * 4,
        depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // The QImage merely borrows the reply's buffer, so the length is checked before any pixel is
    // read: 640 by 480 needs 1228800 bytes. For the same reason the reply is freed after saving.
    const bool saved
        = xcb_get_image_data_length(image) >= width * height * 4 && pixels.copy().save(path, "PNG");
    free(image);
    return saved;
}

// Reads the whole file anew each time, so polling sees what mutter has written since; empty when
// there is no log yet.
QString MutterSession::log() const
{
    QFile file(folder.filePath(QStringLiteral("mutter.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}
