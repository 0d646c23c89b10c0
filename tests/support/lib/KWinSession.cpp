/*
 * Runs a private KWin Wayland session with its own D-Bus bus, XWayland, tray host and keyring in a
 * temporary folder, and lets a test drive and inspect it. start() writes two shell scripts,
 * launches them under dbus-run-session and learns the display, bus address and process id from
 * files the scripts leave in the runtime folder. The other calls build on those values, so start()
 * must have succeeded before them. Input goes through a separate helper program, while window
 * queries and pictures go over the session's bus. The destructor ends the session.
 */
#include "tests/support/lib/KWinSession.h"

#include "tests/support/lib/WaitUntil.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QStandardPaths>
#include <QUuid>

#include <xcb/xcb.h>

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Run by KWin once XWayland is up, with DISPLAY and WAYLAND_DISPLAY set: the bus's activated
// services (the portal and its KDE backend, a Qt 5 program) learn the session, then the keyring
// and the tray host start, and the display is written where the test reads it.
const char startup[] = R"(#!/bin/sh
dbus-update-activation-environment XDG_RUNTIME_DIR DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP \
    XDG_SESSION_TYPE XDG_DATA_DIRS XDG_DATA_HOME XDG_CACHE_HOME XDG_CONFIG_HOME HOME \
    XDG_DESKTOP_PORTAL_DIR QT_QPA_PLATFORM=wayland || exit 1
# Without a password gnome-keyring creates no login keyring, and a store then waits for a prompt.
head -c 18 /dev/urandom | base64 | tr -d '\n' | gnome-keyring-daemon --foreground --unlock \
    --components=secrets --control-directory="$XDG_RUNTIME_DIR/keyring" >"$XDG_RUNTIME_DIR/keyring.log" 2>&1 &
trayer --edge bottom --align right --widthtype request --height 24 --SetDockType true \
    --SetPartialStrut true >"$XDG_RUNTIME_DIR/trayer.log" 2>&1 &
echo "$DISPLAY" > "$XDG_RUNTIME_DIR/display.tmp" && mv "$XDG_RUNTIME_DIR/display.tmp" "$XDG_RUNTIME_DIR/display"
wait
)";

// Started under dbus-run-session: the bus address and KWin's process are written down first.
const char launcher[] = R"(#!/bin/sh
echo "$DBUS_SESSION_BUS_ADDRESS" > "$XDG_RUNTIME_DIR/bus.tmp" && mv "$XDG_RUNTIME_DIR/bus.tmp" "$XDG_RUNTIME_DIR/bus"
# KWin finds the programs its desktop entries allow through KService's cache.
kbuildsycoca5 --noincremental >"$XDG_RUNTIME_DIR/sycoca.log" 2>&1 || exit 1
echo $$ > "$XDG_RUNTIME_DIR/kwin.pid"
exec "$KWIN" --virtual --xwayland --socket tavrin-kwin --width 1280 --height 800 "$STARTUP"
)";

// Asks the X server on its own short connection whether any window holds the named selection. A
// server that is not reachable yet counts as not owned, so start() can poll with this.
bool selectionOwned(const QString &display, const char *name)
{
    // xcb_connect returns a connection object even when it fails, which is why the disconnect
    // below stands outside the error check.
    xcb_connection_t *connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    bool owned = false;
    if (!xcb_connection_has_error(connection)) {
        // The 0 is only_if_exists: the atom is created if nobody has named it yet, so a missing
        // owner shows up in the next reply and not here.
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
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

// Trimming drops the newline that the scripts' echo adds. A file that cannot be opened reads as
// empty, which start() takes as a missing value and toLongLong turns into 0.
QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()).trimmed()
                                          : QString();
}

// The owner's execute bit is needed because the scripts are run by path, not handed to a shell.
// The file is closed first, since Linux refuses to execute a file still open for writing.
bool writeScript(const QString &path, const char *text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(text);
    file.close();
    return file.setPermissions(
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Takes what a KWin script sends back with callDBus.
class ScriptAnswer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.zundra.TavrinTest.KWinScript")
public:
    QString text;
    // Tells an empty answer from none at all, so that a script returning an empty string does not
    // hold runScript for its whole timeout.
    bool answered = false;
public slots:
    // The slot's name and the class's D-Bus interface are spelled out again in the script text
    // runScript writes; a change here must be made there too.
    void report(const QString &value)
    {
        text = value;
        answered = true;
    }
};

} // namespace

// Qt keeps bus connections by name for the whole process, so each session needs a name of its own
// to avoid being handed another one's connection.
KWinSession::KWinSession()
    : connectionName(QStringLiteral("kwin-session-") + QUuid::createUuid().toString(QUuid::Id128))
{
}

KWinSession::~KWinSession()
{
    QDBusConnection::disconnectFromBus(connectionName);
    // The QProcess is dbus-run-session, not KWin, so the signal goes to the recorded id instead.
    // An id of 0 must not reach kill, where it means the caller's own process group.
    if (kwin.state() != QProcess::NotRunning) {
        // KWin quits on SIGTERM; XWayland, the portal and the bus go with the session.
        if (kwinPid > 0) {
            ::kill(pid_t(kwinPid), SIGTERM);
        }
        // Without a recorded id nothing has asked KWin to quit, and the full ten seconds pass
        // before the kill.
        if (!kwin.waitForFinished(10000)) {
            kwin.kill();
            kwin.waitForFinished(3000);
        }
    }
}

// Writes an entry into the folder that start() puts first in XDG_DATA_DIRS. Call it before
// start(), whose launcher builds KService's cache once, ahead of KWin. The program must exist
// already, as canonicalFilePath is empty otherwise. The lines go unchanged into the [Desktop
// Entry] group, and a repeated id replaces the earlier file.
void KWinSession::addDesktopEntry(
    const QString &id, const QString &program, const QStringList &lines)
{
    const QString applications = folder.filePath(QStringLiteral("share/applications"));
    QDir().mkpath(applications);
    QFile file(QDir(applications).filePath(id + QStringLiteral(".desktop")));
    if (file.open(QIODevice::WriteOnly)) {
        // KWin compares the entry's program with the client's /proc/<pid>/exe, links resolved.
        QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n"
                                      "NoDisplay=true\n")
                           .arg(id, QFileInfo(program).canonicalFilePath());
        for (const QString &line : lines) {
            text += line + QLatin1Char('\n');
        }
        file.write(text.toUtf8());
    }
}

// Returns true once the display, bus, tray host and unlocked keyring have all been seen working.
// On false, failure holds the reason; it is written without a null check, so it must point to a
// string.
bool KWinSession::start(QString *failure)
{
    const QString installed = QStandardPaths::findExecutable(QStringLiteral("kwin_wayland"));
    if (installed.isEmpty()) {
        *failure = QStringLiteral("kwin_wayland is not installed (scripts/packages.txt)");
        return false;
    }
    // The scripts call these by name in the background or deep in the session, where a missing one
    // would only surface as a timeout.
    for (const char *tool : {"Xwayland", "dbus-run-session", "kbuildsycoca5", "trayer",
             "gnome-keyring-daemon", "dbus-update-activation-environment"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            *failure = QString::fromLatin1(tool) + QStringLiteral(" is not installed");
            return false;
        }
    }
    if (!QFile::exists(QStringLiteral("/usr/libexec/xdg-desktop-portal"))) {
        *failure = QStringLiteral("xdg-desktop-portal is not installed (scripts/packages.txt)");
        return false;
    }
    if (!folder.isValid()) {
        *failure = QStringLiteral("no temporary folder");
        return false;
    }
    runtime = folder.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    ::chmod(runtime.toLocal8Bit().constData(), 0700);
    for (const char *name : {"home", "config", "cache", "data"}) {
        QDir().mkpath(folder.filePath(QString::fromLatin1(name)));
    }
    // This entry is what lets the helper behind pressKeys() and drag() bind KWin's fake input
    // interface.
    addDesktopEntry(QStringLiteral("tavrin-fake-input"), QStringLiteral(TAVRIN_FAKE_INPUT),
        {QStringLiteral("X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input")});
    // screenshot() calls KWin from this very process, so the entry names the test's own
    // executable.
    if (testProgramTakesScreenshots) {
        addDesktopEntry(QStringLiteral("tavrin-test-program"),
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2")});
    }
    // The installed program carries a file capability (CAP_SYS_RESOURCE, for its real-time
    // thread) that a container's bounding set refuses to exec with; a copy carries none.
    const QString program = folder.filePath(QStringLiteral("kwin_wayland"));
    // QFile::copy does not overwrite, so a second start() on the same object stops here.
    if (!QFile::copy(installed, program)) {
        *failure = QStringLiteral("cannot copy kwin_wayland");
        return false;
    }
    const QString startupPath = folder.filePath(QStringLiteral("startup"));
    const QString launcherPath = folder.filePath(QStringLiteral("launcher"));
    if (!writeScript(startupPath, startup) || !writeScript(launcherPath, launcher)) {
        *failure = QStringLiteral("cannot write the session's scripts");
        return false;
    }
    ::chmod(program.toLocal8Bit().constData(), 0755);

    // Starts empty, so nothing of the test's own environment, such as its DISPLAY, reaches the
    // session. Whatever the scripts or KWin need has to be inserted below.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    env.insert(QStringLiteral("HOME"), folder.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), folder.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_DATA_DIRS"),
        folder.filePath(QStringLiteral("share")) + QStringLiteral(":/usr/local/share:/usr/share"));
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    // An empty folder in place of the real one leaves the portal without any backend to find.
    const QString noPortals = folder.filePath(QStringLiteral("no-portals"));
    QDir().mkpath(noPortals);
    env.insert(QStringLiteral("XDG_DESKTOP_PORTAL_DIR"),
        portalBackends ? QStringLiteral("/usr/share/xdg-desktop-portal/portals") : noPortals);
    // A script's errors, in the session's log.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kwin_scripting.debug=true"));
    env.insert(QStringLiteral("KWIN"), program);
    env.insert(QStringLiteral("STARTUP"), startupPath);
    kwin.setProcessEnvironment(env);
    kwin.setProcessChannelMode(QProcess::MergedChannels);
    kwin.setStandardOutputFile(folder.filePath(QStringLiteral("kwin.log")));
    // dbus-run-session lives as long as the launcher, which becomes KWin through exec, so this
    // process's state also tells whether KWin is still running.
    kwin.start(QStringLiteral("dbus-run-session"), {QStringLiteral("--"), launcherPath});
    if (!kwin.waitForStarted(5000)) {
        *failure = QStringLiteral("dbus-run-session did not start: ") + kwin.errorString();
        return false;
    }
    const QString displayFile = QDir(runtime).filePath(QStringLiteral("display"));
    // A process that has ended also stops the wait, to report a crash at once and not after thirty
    // seconds; hence the second look at the state below. The display file is moved into place when
    // complete, so its existence means it can be read.
    const bool up = waitUntil(
        [&] {
            return kwin.state() == QProcess::NotRunning
                || (QFile::exists(displayFile)
                    && QFile::exists(QDir(runtime).filePath(QStringLiteral("tavrin-kwin"))));
        },
        30000);
    if (!up || kwin.state() == QProcess::NotRunning) {
        *failure = QStringLiteral("KWin did not come up: ") + log().right(3000);
        return false;
    }
    // Kept as an absolute path, which Wayland clients accept in WAYLAND_DISPLAY, because
    // clientEnvironment() leaves XDG_RUNTIME_DIR as it was.
    socket = QDir(runtime).filePath(QStringLiteral("tavrin-kwin"));
    xDisplay = readFile(displayFile);
    address = readFile(QDir(runtime).filePath(QStringLiteral("bus")));
    // The launcher wrote its own shell's id before exec, and exec keeps the id, so this is KWin's.
    kwinPid = readFile(QDir(runtime).filePath(QStringLiteral("kwin.pid"))).toLongLong();
    if (xDisplay.isEmpty() || address.isEmpty()) {
        *failure = QStringLiteral("KWin started no XWayland display or bus");
        return false;
    }
    // A tray host owns this selection for screen 0 once it is ready. The startup script starts it
    // in the background, so the display file alone does not prove it is there.
    if (!waitUntil([&] { return selectionOwned(xDisplay, "_NET_SYSTEM_TRAY_S0"); }, 20000)) {
        *failure = QStringLiteral("no tray host came up on XWayland ") + xDisplay;
        return false;
    }
    const QDBusConnection connection = bus();
    const auto secrets = [&] {
        QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
            QStringLiteral("/org/freedesktop/secrets/collection/login"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
        const QDBusMessage reply = connection.call(get, QDBus::Block, 2000);
        // The type is checked first because an error's arguments would convert to false and pass
        // for an unlocked keyring.
        return reply.type() == QDBusMessage::ReplyMessage
            && !reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
    };
    if (!connection.isConnected() || !waitUntil(secrets, 20000)) {
        *failure = QStringLiteral("no unlocked keyring on KWin's bus: ")
            + readFile(QDir(runtime).filePath(QStringLiteral("keyring.log")));
        return false;
    }
    return true;
}

// The first call connects; later ones get the same connection back by its name. The address must
// therefore have been read before anyone calls this.
QDBusConnection KWinSession::bus() const
{
    return QDBusConnection::connectToBus(address, connectionName);
}

QProcessEnvironment KWinSession::clientEnvironment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
    base.insert(QStringLiteral("DISPLAY"), xDisplay);
    base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    base.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    base.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    // The private session's X authority belongs to its own server; KWin's XWayland needs none.
    base.remove(QStringLiteral("XAUTHORITY"));
    return base;
}

// Blocks until the helper exits. A helper that fails to start, crashes, returns non-zero or takes
// over ten seconds gives false.
bool KWinSession::pressKeys(const QStringList &chords) const
{
    QProcess tool;
    tool.setProcessEnvironment(clientEnvironment());
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(QStringLiteral(TAVRIN_FAKE_INPUT), chords);
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit
        && tool.exitCode() == 0;
}

// From (10,20) to (300,40) the helper gets the single argument drag:10,20,300,40.
bool KWinSession::drag(QPoint from, QPoint to) const
{
    return pressKeys(
        {QStringLiteral("drag:%1,%2,%3,%4").arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y())});
}

// Runs body as the inside of a JavaScript function in KWin and returns what it returns, which
// should be a string, the type report() takes. Failure to register, write or load, and a script
// that never reports, all give an empty string.
QString KWinSession::runScript(const QString &body) const
{
    QDBusConnection connection = bus();
    ScriptAnswer answer;
    // The counter keeps path, file and plugin name distinct between calls: at 3 they are /answer3,
    // script3.js and tavrin-test-3.
    const QString path = QStringLiteral("/answer%1").arg(++scripts);
    if (!connection.registerObject(path, &answer, QDBusConnection::ExportAllSlots)) {
        return {};
    }
    const QString file = folder.filePath(QStringLiteral("script%1.js").arg(scripts));
    QFile script(file);
    if (!script.open(QIODevice::WriteOnly)) {
        connection.unregisterObject(path);
        return {};
    }
    // The three values are filled in by one arg() call, so a %1 inside body stays as it is.
    // baseService is this connection's unique name, which brings the answer back here.
    script.write(QStringLiteral("callDBus(\"%1\", \"%2\", \"com.zundra.TavrinTest.KWinScript\", "
                                "\"report\", (function () { %3 })());\n")
                     .arg(connection.baseService(), path, body)
                     .toUtf8());
    script.close();
    const QString plugin = QStringLiteral("tavrin-test-%1").arg(scripts);
    const QDBusReply<int> id = connection.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
            QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("loadScript"))
        << file << plugin);
    // The id doubles as the script's object path: 7 is run at /7. A negative id means KWin did not
    // load it.
    if (id.isValid() && id.value() >= 0) {
        connection.call(QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"),
            QStringLiteral("/%1").arg(id.value()), QStringLiteral("org.kde.kwin.Script"),
            QStringLiteral("run")));
        // The reply to run carries no value; the script's result arrives as a separate call to
        // report().
        waitUntil([&] { return answer.answered; }, 10000);
        connection.call(QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"),
                            QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"),
                            QStringLiteral("unloadScript"))
            << plugin);
    }
    connection.unregisterObject(path);
    return answer.text;
}

QList<KWinSession::Window> KWinSession::windows() const
{
    const QString json = runScript(QStringLiteral(
        "return JSON.stringify(workspace.clientList().map(function (c) { return {pid: c.pid, "
        "caption: c.caption, active: c === workspace.activeClient, x11: typeof c.windowId === "
        "\"number\" && c.windowId !== 0}; "
        "}));"));
    QList<Window> list;
    // An empty or broken answer parses to an empty array, so a failed script looks the same as a
    // session without windows.
    for (const QJsonValue &value : QJsonDocument::fromJson(json.toUtf8()).array()) {
        const QJsonObject object = value.toObject();
        Window window;
        window.processId = object.value(QStringLiteral("pid")).toInteger();
        window.caption = object.value(QStringLiteral("caption")).toString();
        window.active = object.value(QStringLiteral("active")).toBool();
        window.x11 = object.value(QStringLiteral("x11")).toBool();
        list.append(window);
    }
    return list;
}

// Runs a fresh script each time. 0 means no window is active or the query failed.
qint64 KWinSession::activeProcessId() const
{
    for (const Window &window : windows()) {
        if (window.active) {
            return window.processId;
        }
    }
    return 0;
}

bool KWinSession::screenshot(const QString &path) const
{
    int fds[2];
    // Close-on-exec keeps a child process started meanwhile from inheriting the write end, which
    // would leave the read loop waiting for an end that does not come.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    QDBusMessage reply;
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"),
            QStringLiteral("/org/kde/KWin/ScreenShot2"), QStringLiteral("org.kde.KWin.ScreenShot2"),
            QStringLiteral("CaptureArea"));
        // The area is the whole virtual screen and must match the width and height in the
        // launcher. The signed and unsigned literals matter, as they set the D-Bus argument types.
        call << 0 << 0 << 1280u << 800u << QVariantMap()
             << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
        ::close(fds[1]);
        // KWin answers first and writes the picture from a thread of its own after.
        reply = bus().call(call, QDBus::Block, 10000);
    }
    // The call's copies of the write end are gone with it: KWin's closing ends the file.
    QByteArray bytes;
    char buffer[65536];
    // Emptied before the reply is judged, because the picture far exceeds one read: 1280 by 800 at
    // four bytes a pixel is 4,096,000 bytes, at least 63 rounds of this buffer.
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, got);
    }
    ::close(fds[0]);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qWarning("KWin's screenshot failed: %s", qPrintable(reply.errorMessage()));
        return false;
    }
    const QVariantMap results = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    const int width = results.value(QStringLiteral("width")).toInt();
    const int height = results.value(QStringLiteral("height")).toInt();
    const int stride = results.value(QStringLiteral("stride")).toInt();
    const auto format = QImage::Format(results.value(QStringLiteral("format")).toInt());
    // Fewer bytes than the rows need means a cut-off picture, and QImage would read past the
    // buffer. The product is taken as qsizetype so that it does not overflow an int.
    if (width <= 0 || height <= 0 || bytes.size() < qsizetype(stride) * height) {
        return false;
    }
    // This image only borrows the bytes, which must stay alive and unchanged while it is in use.
    const QImage image(
        reinterpret_cast<const uchar *>(bytes.constData()), width, height, stride, format);
    return image.copy().save(path);
}

// Holds standard output and errors together, since start() merges the channels, and can be read
// while KWin still runs.
QString KWinSession::log() const
{
    return readFile(folder.filePath(QStringLiteral("kwin.log")));
}

#include "KWinSession.moc"
