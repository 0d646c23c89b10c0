#pragma once

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

// GNOME's compositor, headless, with XWayland, started by the test with its own runtime folder
// and session bus, as a GNOME session has them: the desktop portal and GNOME's portal backend
// start on that bus when first asked, beside an unlocked keyring and a switched-on
// accessibility bus. mutter runs as nobody, like
// sway; the bus lets the test's clients, running as root, in.
class MutterSession
{
public:
    MutterSession();
    ~MutterSession();
    MutterSession(const MutterSession &) = delete;
    MutterSession &operator=(const MutterSession &) = delete;

    // True once mutter's Wayland socket, its XWayland display (open to root), the keyring and
    // a tray host on XWayland are up; else why not.
    bool start(QString *failure);

    // What a client of this session runs with: the Wayland socket, XWayland's DISPLAY, the bus,
    // the session type and desktop (GNOME), over base.
    QProcessEnvironment clientEnvironment(
        QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    QString busAddress() const { return bus; }
    QString display() const { return xDisplay; }

    // Mapped top-level X11 windows (XWayland's), with their process and title.
    struct Window
    {
        quint32 id = 0;
        qint64 processId = 0;
        QString title;
        QRect geometry;
    };
    QList<Window> x11Windows() const;
    // _NET_ACTIVE_WINDOW on XWayland: none while a Wayland window has the focus.
    quint32 activeX11Window() const;
    // A window's pixels as XWayland holds them, saved as PNG (mutter offers no screen copy to
    // a client without PipeWire).
    bool windowImage(quint32 window, const QString &path) const;

    QString log() const;

private:
    bool upWithin(int timeoutMs, QString *failure);
    bool busServicesReady(QString *failure);

    QTemporaryDir folder;
    QProcess mutter;
    QProcess tray;
    QString runtime;
    QString socket;
    QString bus;
    QString xDisplay;
};
