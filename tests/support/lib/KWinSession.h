#pragma once

#include <QDBusConnection>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// KWin 5.27 on a virtual output with XWayland, started by the test with its own runtime folder
// and session bus (dbus-run-session), so nothing of it reaches the private session. On that bus
// run the desktop portal with KDE's backend, an unlocked keyring and, on XWayland, a tray host:
// what a Plasma session gives an application. Keys reach KWin through its fake-input protocol
// (tests/support-apps/fake-input), which KWin grants only to programs its installed desktop
// entries name.
class KWinSession
{
public:
    KWinSession();
    ~KWinSession();
    KWinSession(const KWinSession &) = delete;
    KWinSession &operator=(const KWinSession &) = delete;

    // Installs a desktop entry for the session before start(): Exec is the program, and the
    // lines (e.g. "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2") follow.
    void addDesktopEntry(const QString &id, const QString &program, const QStringList &lines);

    // Whether the test program may use KWin's screenshot service (screenshot()); set before
    // start().
    bool testProgramTakesScreenshots = true;
    // Whether the desktop portal finds its KDE backend; without it the portal offers none of
    // the interfaces the backend serves (RemoteDesktop, GlobalShortcuts, Screenshot).
    bool portalBackends = true;

    // True once KWin, XWayland, the tray host and the keyring are up; else why not.
    bool start(QString *failure);

    // What a client of this session runs with: the Wayland socket, XWayland's DISPLAY, the
    // session bus, the session type and desktop, over base.
    QProcessEnvironment clientEnvironment(
        QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    QString waylandSocket() const { return socket; }
    QString display() const { return xDisplay; }
    QString busAddress() const { return address; }
    // A connection of the test's own to the session's bus.
    QDBusConnection bus() const;

    // Presses and releases each chord ("ctrl+v", "a") in the focused client.
    bool pressKeys(const QStringList &chords) const;
    // Drags the left button from one point of the screen to another.
    bool drag(QPoint from, QPoint to) const;

    struct Window
    {
        qint64 processId = 0;
        QString caption;
        bool active = false;
        // An X11 client (XWayland), not a Wayland-native one.
        bool x11 = false;
    };
    // The windows KWin manages, as its scripting sees them.
    QList<Window> windows() const;
    qint64 activeProcessId() const;

    // The screen as KWin composes it (org.kde.KWin.ScreenShot2, which KWin grants the test
    // program through a desktop entry of the session's) saved as PNG.
    bool screenshot(const QString &path) const;

    QString log() const;

private:
    QString runScript(const QString &body) const;

    QTemporaryDir folder;
    QProcess kwin;
    QString runtime;
    QString socket;
    QString xDisplay;
    QString address;
    QString connectionName;
    qint64 kwinPid = 0;
    mutable int scripts = 0;
};
