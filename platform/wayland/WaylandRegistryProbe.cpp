#include "platform/wayland/WaylandRegistryProbe.h"

#include <QSocketNotifier>
#include <QTimer>

#include <wayland-client.h>

#include <cerrno>
#include <cstring>

namespace {

void onGlobal(void *data, wl_registry *, uint32_t, const char *interface, uint32_t)
{
    static_cast<WaylandRegistryProbe *>(data)->addGlobal(interface);
}

void onGlobalRemove(void *, wl_registry *, uint32_t)
{
}

const wl_registry_listener registryListener {onGlobal, onGlobalRemove};

void onSyncDone(void *data, wl_callback *, uint32_t)
{
    static_cast<WaylandRegistryProbe *>(data)->listed();
}

const wl_callback_listener syncListener {onSyncDone};

QString socketName(const QString &socket)
{
    if (!socket.isEmpty()) {
        return socket;
    }
    const QString named = qEnvironmentVariable("WAYLAND_DISPLAY");
    return named.isEmpty() ? QStringLiteral("wayland-0") : named;
}

} // namespace

bool WaylandGlobals::has(const char *interface) const
{
    return interfaces.contains(QLatin1String(interface));
}

WaylandRegistryProbe::WaylandRegistryProbe(QObject *parent) : QObject(parent)
{
}

WaylandRegistryProbe::~WaylandRegistryProbe()
{
    disconnectDisplay();
}

void WaylandRegistryProbe::start(const QString &socket)
{
    const QString name = socketName(socket);
    display = wl_display_connect(name.toLocal8Bit().constData());
    if (!display) {
        const QString error = QString::fromLocal8Bit(std::strerror(errno));
        // Told from the event loop, as a listing would be.
        QTimer::singleShot(0, this, [this, name, error] {
            finish(QStringLiteral("no Wayland compositor answers at %1 (%2)").arg(name, error));
        });
        return;
    }
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, this);
    // The reply to a sync comes after every global the registry announces.
    sync = wl_display_sync(display);
    wl_callback_add_listener(sync, &syncListener, this);
    wl_display_flush(display);
    notifier = new QSocketNotifier(wl_display_get_fd(display), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &WaylandRegistryProbe::readEvents);
}

void WaylandRegistryProbe::addGlobal(const char *interface)
{
    result.interfaces.append(QString::fromLatin1(interface));
}

void WaylandRegistryProbe::listed()
{
    result.reached = true;
}

void WaylandRegistryProbe::readEvents()
{
    while (wl_display_prepare_read(display) != 0) {
        wl_display_dispatch_pending(display);
    }
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
        finish(QStringLiteral("the Wayland compositor closed the connection"));
        return;
    }
    if (result.reached) {
        finish({});
    }
}

void WaylandRegistryProbe::finish(const QString &failure)
{
    if (finished) {
        return;
    }
    finished = true;
    result.failure = failure;
    if (!failure.isEmpty()) {
        result.reached = false;
        result.interfaces.clear();
    }
    disconnectDisplay();
    emit done();
}

void WaylandRegistryProbe::disconnectDisplay()
{
    if (notifier) {
        notifier->setEnabled(false);
        notifier->deleteLater();
        notifier = nullptr;
    }
    if (sync) {
        wl_callback_destroy(sync);
        sync = nullptr;
    }
    if (registry) {
        wl_registry_destroy(registry);
        registry = nullptr;
    }
    if (display) {
        wl_display_disconnect(display);
        display = nullptr;
    }
}
