#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

struct wl_callback;
struct wl_display;
struct wl_interface;
struct wl_registry;
class QSocketNotifier;

// A connection of Tavrin's own to the compositor, kept for the app's life and read from the
// event loop: the globals it lists are bound by the facilities that use them (virtual keyboard,
// data-control). Qt's windows stay on XWayland, so this is the app's only Wayland client.
class WaylandConnection : public QObject
{
    Q_OBJECT
public:
    explicit WaylandConnection(QObject *parent = nullptr);
    ~WaylandConnection() override;

    // socket: a name in XDG_RUNTIME_DIR or an absolute path; empty takes WAYLAND_DISPLAY.
    // listed() or failed() follows, from the event loop.
    void start(const QString &socket = {});
    bool isListed() const { return listedAll && display; }
    // Why the connection is gone or never came; empty while it works.
    const QString &failure() const { return reason; }
    wl_display *handle() const { return display; }

    // The advertised version of a global, 0 when the compositor has none.
    uint32_t advertised(const char *interface) const;
    // Binds the global at the lower of its advertised version and `version`; nullptr when the
    // compositor has none.
    void *bind(const wl_interface *interface, uint32_t version);
    // Every global of the interface (outputs, say), bound the same way.
    std::vector<void *> bindAll(const wl_interface *interface, uint32_t version);
    // Sends the queued requests.
    void flush();
    // done() runs once the compositor has handled every request sent before this one.
    void sync(std::function<void()> done);

    // The listener callbacks of libwayland; not for callers.
    void addGlobal(uint32_t name, const char *interface, uint32_t version);
    void removeGlobal(uint32_t name);
    void registryListed();

signals:
    void listed();
    void failed(const QString &reason);

private:
    struct Global
    {
        uint32_t name;
        QString interface;
        uint32_t version;
    };

    void readEvents();
    void fail(const QString &why);
    void disconnectDisplay();

    struct PendingSync
    {
        WaylandConnection *connection;
        wl_callback *callback;
        std::function<void()> done;
    };
    static void syncDone(void *data, wl_callback *callback, uint32_t);

    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    std::vector<PendingSync *> syncs;
    QSocketNotifier *notifier = nullptr;
    std::vector<Global> globals;
    bool listedAll = false;
    QString reason;
};
