#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// A headless sway (wlroots) with XWayland, started by the test with its own runtime folder and
// session bus, so nothing of it reaches the private session's X server. sway refuses to run as
// root, so it runs as nobody; clients started as root still reach its sockets.
class SwaySession
{
public:
    SwaySession();
    ~SwaySession();

    // True once sway answers on its IPC socket and XWayland's display is known; else why not.
    bool start(QString *failure);

    // What a client of this session runs with: the Wayland socket, XWayland's DISPLAY, the
    // session type and desktop, over base.
    QProcessEnvironment clientEnvironment(
        QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    QString waylandSocket() const { return socket; }
    QString display() const { return xDisplay; }

    // swaymsg's answer as JSON ("-t get_tree"…); empty on failure.
    QJsonObject message(const QString &type) const;
    // The focused window's process, 0 when none has the focus.
    qint64 focusedProcessId() const;
    // Processes of mapped windows, with whether they float and whether they are XWayland's.
    struct Window
    {
        qint64 processId = 0;
        bool floating = false;
        bool xwayland = false;
        bool focused = false;
        QString name;
    };
    QList<Window> windows() const;

    // The output as sway composes it (grim, through screencopy) saved as PNG.
    bool screenshot(const QString &path) const;

    QString log() const;

private:
    bool swaymsg(const QStringList &args, QByteArray *out) const;

    QTemporaryDir folder;
    QProcess sway;
    QString runtime;
    QString socket;
    QString ipcSocket;
    QString xDisplay;
};
