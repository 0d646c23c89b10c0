#include "tests/support/lib/SwaySession.h"

#include "tests/support/lib/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t nobody = 65534;

// XWayland lets in only its own user: the test's clients run as root. Nothing but XWayland, a
// tray host on it (Tavrin's status item lives there, as in the X11
// session) and the windows: no bar, no wallpaper; the XWayland display is written where the
// test reads it.
const char config[] = R"(xwayland enable
output HEADLESS-1 resolution 1280x800 position 0 0
default_border none
for_window [shell="xwayland" title="^panel$"] floating enable
no_focus [shell="xwayland" title="^panel$"]
exec trayer --edge bottom --align right --widthtype request --height 24 --SetDockType true --SetPartialStrut true
exec sh -c 'xhost +si:localuser:root && echo "$DISPLAY" > "$XDG_RUNTIME_DIR/display.tmp" && mv "$XDG_RUNTIME_DIR/display.tmp" "$XDG_RUNTIME_DIR/display"'
)";

bool traySelectionOwned(const QString &display)
{
    xcb_connection_t *connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    bool owned = false;
    if (!xcb_connection_has_error(connection)) {
        const char name[] = "_NET_SYSTEM_TRAY_S0";
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        if (atom) {
            xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
                connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
            owned = owner && owner->owner != XCB_WINDOW_NONE;
            free(owner);
            free(atom);
        }
    }
    xcb_disconnect(connection);
    return owned;
}

void collectWindows(const QJsonObject &node, bool floating, QList<SwaySession::Window> &into)
{
    if (node.contains(QStringLiteral("pid")) && node.value(QStringLiteral("pid")).toInteger() > 0) {
        SwaySession::Window window;
        window.processId = node.value(QStringLiteral("pid")).toInteger();
        window.floating = floating;
        window.xwayland
            = node.value(QStringLiteral("shell")).toString() == QLatin1String("xwayland");
        window.focused = node.value(QStringLiteral("focused")).toBool();
        window.name = node.value(QStringLiteral("name")).toString();
        into.append(window);
    }
    for (const QJsonValue &child : node.value(QStringLiteral("nodes")).toArray()) {
        collectWindows(child.toObject(), floating, into);
    }
    for (const QJsonValue &child : node.value(QStringLiteral("floating_nodes")).toArray()) {
        collectWindows(child.toObject(), true, into);
    }
}

} // namespace

// Under /tmp, not TMPDIR: the private session keeps its folders to root, and sway runs as nobody.
SwaySession::SwaySession() : folder(QStringLiteral("/tmp/tavrin-sway-XXXXXX"))
{
}

SwaySession::~SwaySession()
{
    if (sway.state() != QProcess::NotRunning) {
        // sway's own exit ends its XWayland and the session bus with it.
        swaymsg({QStringLiteral("exit")}, nullptr);
        if (!sway.waitForFinished(5000)) {
            sway.kill();
            sway.waitForFinished(3000);
        }
    }
}

bool SwaySession::start(QString *failure)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("sway"));
    if (program.isEmpty()) {
        *failure = QStringLiteral("sway is not installed (scripts/packages.txt)");
        return false;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("Xwayland")).isEmpty()) {
        *failure = QStringLiteral("Xwayland is not installed (scripts/packages.txt)");
        return false;
    }
    if (!folder.isValid()) {
        *failure = QStringLiteral("no temporary folder");
        return false;
    }
    // The folder is readable to sway's user; its runtime folder is that user's alone.
    ::chmod(folder.path().toLocal8Bit().constData(), 0755);
    runtime = folder.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    ::chown(runtime.toLocal8Bit().constData(), nobody, nobody);
    ::chmod(runtime.toLocal8Bit().constData(), 0700);
    // wlroots makes the X11 socket folder itself when it is missing, then owned by sway's user,
    // and X servers of other users could not put their sockets there.
    ::mkdir("/tmp/.X11-unix", 01777);
    const QString configPath = folder.filePath(QStringLiteral("config"));
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly)) {
        *failure = QStringLiteral("cannot write sway's config");
        return false;
    }
    file.write(config);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup);

    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    env.insert(QStringLiteral("HOME"), runtime);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    sway.setProcessEnvironment(env);
    sway.setProcessChannelMode(QProcess::MergedChannels);
    sway.setStandardOutputFile(folder.filePath(QStringLiteral("sway.log")));
    sway.start(QStringLiteral("setpriv"),
        {QStringLiteral("--reuid=%1").arg(nobody), QStringLiteral("--regid=%1").arg(nobody),
            QStringLiteral("--clear-groups"), QStringLiteral("dbus-run-session"),
            QStringLiteral("--"), program, QStringLiteral("-c"), configPath});
    if (!sway.waitForStarted(5000)) {
        *failure = QStringLiteral("sway did not start: ") + sway.errorString();
        return false;
    }
    const QString displayFile = QDir(runtime).filePath(QStringLiteral("display"));
    const bool up = waitUntil(
        [&] {
            if (sway.state() == QProcess::NotRunning) {
                return true;
            }
            const QStringList sockets = QDir(runtime).entryList(
                {QStringLiteral("sway-ipc.*.sock")}, QDir::System | QDir::Files);
            const QStringList displays
                = QDir(runtime).entryList({QStringLiteral("wayland-*")}, QDir::System);
            if (sockets.isEmpty() || displays.isEmpty() || !QFile::exists(displayFile)) {
                return false;
            }
            ipcSocket = QDir(runtime).filePath(sockets.first());
            for (const QString &name : displays) {
                if (!name.endsWith(QLatin1String(".lock"))) {
                    socket = QDir(runtime).filePath(name);
                }
            }
            return true;
        },
        20000);
    if (!up || sway.state() == QProcess::NotRunning || socket.isEmpty()) {
        *failure = QStringLiteral("sway did not come up: ") + log().right(2000);
        return false;
    }
    QFile shown(displayFile);
    if (shown.open(QIODevice::ReadOnly)) {
        xDisplay = QString::fromLocal8Bit(shown.readAll().trimmed());
    }
    if (xDisplay.isEmpty()) {
        *failure = QStringLiteral("sway started no XWayland display");
        return false;
    }
    if (!waitUntil([&] { return traySelectionOwned(xDisplay); }, 20000)) {
        *failure = QStringLiteral("no tray host came up on XWayland ") + xDisplay;
        return false;
    }
    return true;
}

QProcessEnvironment SwaySession::clientEnvironment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
    base.insert(QStringLiteral("DISPLAY"), xDisplay);
    base.insert(QStringLiteral("SWAYSOCK"), ipcSocket);
    base.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    base.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("sway"));
    // The private session's X authority belongs to its own server.
    base.remove(QStringLiteral("XAUTHORITY"));
    return base;
}

bool SwaySession::swaymsg(const QStringList &args, QByteArray *out) const
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SWAYSOCK"), ipcSocket);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("swaymsg"), args);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    if (out) {
        *out = process.readAllStandardOutput();
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QJsonObject SwaySession::message(const QString &type) const
{
    QByteArray out;
    if (!swaymsg({QStringLiteral("-r"), QStringLiteral("-t"), type}, &out)) {
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(out);
    return document.isObject() ? document.object()
                               : QJsonObject {{QStringLiteral("array"), document.array()}};
}

QList<SwaySession::Window> SwaySession::windows() const
{
    QList<Window> list;
    collectWindows(message(QStringLiteral("get_tree")), false, list);
    return list;
}

qint64 SwaySession::focusedProcessId() const
{
    for (const Window &window : windows()) {
        if (window.focused) {
            return window.processId;
        }
    }
    return 0;
}

bool SwaySession::screenshot(const QString &path) const
{
    QProcess grim;
    grim.setProcessEnvironment(clientEnvironment());
    grim.start(QStringLiteral("grim"), {path});
    return grim.waitForFinished(10000) && grim.exitStatus() == QProcess::NormalExit
        && grim.exitCode() == 0;
}

QString SwaySession::log() const
{
    QFile file(folder.filePath(QStringLiteral("sway.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}
