#include "platform/wayland/WaylandConnection.h"

#include <QSocketNotifier>
#include <QTimer>

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

void onGlobal(void *data, wl_registry *, uint32_t name, const char *interface, uint32_t version)
{
    static_cast<WaylandConnection *>(data)->addGlobal(name, interface, version);
}

void onGlobalRemove(void *data, wl_registry *, uint32_t name)
{
    static_cast<WaylandConnection *>(data)->removeGlobal(name);
}

const wl_registry_listener registryListener {onGlobal, onGlobalRemove};

QString socketName(const QString &socket)
{
    if (!socket.isEmpty()) {
        return socket;
    }
    const QString named = qEnvironmentVariable("WAYLAND_DISPLAY");
    return named.isEmpty() ? QStringLiteral("wayland-0") : named;
}

} // namespace

WaylandConnection::WaylandConnection(QObject *parent) : QObject(parent)
{
}

WaylandConnection::~WaylandConnection()
{
    disconnectDisplay();
}

void WaylandConnection::start(const QString &socket)
{
    const QString name = socketName(socket);
    display = wl_display_connect(name.toLocal8Bit().constData());
    if (!display) {
        const QString error = QString::fromLocal8Bit(std::strerror(errno));
        QTimer::singleShot(0, this, [this, name, error] {
            fail(QStringLiteral("no Wayland compositor answers at %1 (%2)").arg(name, error));
        });
        return;
    }
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, this);
    // The reply to a sync comes after every global the registry announces.
    sync([this] { registryListed(); });
    flush();
    notifier = new QSocketNotifier(wl_display_get_fd(display), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &WaylandConnection::readEvents);
}

void WaylandConnection::addGlobal(uint32_t name, const char *interface, uint32_t version)
{
    globals.push_back({name, QString::fromLatin1(interface), version});
}

void WaylandConnection::removeGlobal(uint32_t name)
{
    globals.erase(std::remove_if(globals.begin(), globals.end(),
                      [name](const Global &global) { return global.name == name; }),
        globals.end());
}

void WaylandConnection::registryListed()
{
    listedAll = true;
    emit listed();
}

uint32_t WaylandConnection::advertised(const char *interface) const
{
    for (const Global &global : globals) {
        if (global.interface == QLatin1String(interface)) {
            return global.version;
        }
    }
    return 0;
}

void *WaylandConnection::bind(const wl_interface *interface, uint32_t version)
{
    if (!registry) {
        return nullptr;
    }
    for (const Global &global : globals) {
        if (global.interface == QLatin1String(interface->name)) {
            return wl_registry_bind(
                registry, global.name, interface, std::min(version, global.version));
        }
    }
    return nullptr;
}

std::vector<void *> WaylandConnection::bindAll(const wl_interface *interface, uint32_t version)
{
    std::vector<void *> bound;
    if (!registry) {
        return bound;
    }
    for (const Global &global : globals) {
        if (global.interface == QLatin1String(interface->name)) {
            bound.push_back(wl_registry_bind(
                registry, global.name, interface, std::min(version, global.version)));
        }
    }
    return bound;
}

void WaylandConnection::flush()
{
    if (display) {
        // A full socket buffer (EAGAIN) keeps the rest queued for the next flush.
        wl_display_flush(display);
    }
}

void WaylandConnection::sync(std::function<void()> done)
{
    if (!display) {
        return;
    }
    static const wl_callback_listener listener {&WaylandConnection::syncDone};
    auto *pending = new PendingSync {this, wl_display_sync(display), std::move(done)};
    syncs.push_back(pending);
    wl_callback_add_listener(pending->callback, &listener, pending);
}

void WaylandConnection::syncDone(void *data, wl_callback *callback, uint32_t)
{
    auto *pending = static_cast<PendingSync *>(data);
    WaylandConnection *connection = pending->connection;
    std::erase(connection->syncs, pending);
    wl_callback_destroy(callback);
    const std::function<void()> done = std::move(pending->done);
    delete pending;
    if (done) {
        done();
    }
}

void WaylandConnection::readEvents()
{
    if (!display) {
        return;
    }
    while (wl_display_prepare_read(display) != 0) {
        wl_display_dispatch_pending(display);
    }
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
        const int error = wl_display_get_error(display);
        fail(error == EPROTO ? QStringLiteral("the Wayland compositor reported a protocol error")
                             : QStringLiteral("the Wayland compositor closed the connection"));
        return;
    }
    flush();
}

void WaylandConnection::fail(const QString &why)
{
    if (!reason.isEmpty()) {
        return;
    }
    reason = why;
    if (notifier) {
        notifier->setEnabled(false);
    }
    emit failed(why);
}

void WaylandConnection::disconnectDisplay()
{
    if (notifier) {
        notifier->setEnabled(false);
        delete notifier;
        notifier = nullptr;
    }
    for (PendingSync *pending : syncs) {
        wl_callback_destroy(pending->callback);
        delete pending;
    }
    syncs.clear();
    if (registry) {
        wl_registry_destroy(registry);
        registry = nullptr;
    }
    if (display) {
        wl_display_disconnect(display);
        display = nullptr;
    }
}
