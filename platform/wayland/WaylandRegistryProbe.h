#pragma once

#include <QObject>
#include <QStringList>

struct wl_callback;
struct wl_display;
struct wl_registry;
class QSocketNotifier;

// The globals a compositor advertises, as one registry listing tells them.
struct WaylandGlobals
{
    bool reached = false;
    // Why no listing came; empty once reached.
    QString failure;
    QStringList interfaces;

    bool has(const char *interface) const;
};

// Lists the compositor's globals on a connection of its own, without blocking: the socket is
// read from the event loop, so a compositor that never answers leaves the probe waiting, never
// the GUI thread.
class WaylandRegistryProbe : public QObject
{
    Q_OBJECT
public:
    explicit WaylandRegistryProbe(QObject *parent = nullptr);
    ~WaylandRegistryProbe() override;

    // socket: a name in XDG_RUNTIME_DIR or an absolute path; empty takes WAYLAND_DISPLAY.
    void start(const QString &socket = {});
    bool isFinished() const { return finished; }
    const WaylandGlobals &globals() const { return result; }

    // The listener callbacks of libwayland; not for callers.
    void addGlobal(const char *interface);
    void listed();

signals:
    void done();

private:
    void readEvents();
    void finish(const QString &failure);
    void disconnectDisplay();

    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_callback *sync = nullptr;
    QSocketNotifier *notifier = nullptr;
    WaylandGlobals result;
    bool finished = false;
};
