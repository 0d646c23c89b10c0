/*
 * Reads the version property of three desktop portal interfaces over D-Bus and records each result
 * in its own PortalInterface. start() sends the questions through ask() and returns without
 * waiting. Each reply later fills one struct and then emits answered(), so a listener calls
 * isFinished() on each signal to learn whether the last one is in.
 */
#include "platform/wayland/DesktopPortalProbe.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

const QString DesktopPortalProbe::service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString DesktopPortalProbe::globalShortcutsInterface
    = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString DesktopPortalProbe::remoteDesktopInterface
    = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString DesktopPortalProbe::screenshotInterface
    = QStringLiteral("org.freedesktop.portal.Screenshot");

namespace {

// Sorts bus errors by what they say about the portal. A type not listed, AccessDenied for one,
// ends up as Refused.
PortalInterface::Answer answerFor(QDBusError::ErrorType type)
{
    switch (type) {
    case QDBusError::ServiceUnknown:
        return PortalInterface::Answer::NoPortal;
    // GDBus answers InvalidArgs for a property of an interface the object does not have.
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownProperty:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownMethod:
    case QDBusError::InvalidArgs:
        return PortalInterface::Answer::Missing;
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
        return PortalInterface::Answer::NotAnswering;
    default:
        return PortalInterface::Answer::Refused;
    }
}

} // namespace

DesktopPortalProbe::DesktopPortalProbe(QDBusConnection bus, QObject *parent)
    : QObject(parent), bus(std::move(bus))
{
}

void DesktopPortalProbe::start(int timeoutMs)
{
    ask(globalShortcutsInterface, &globalShortcuts, timeoutMs);
    ask(remoteDesktopInterface, &remoteDesktop, timeoutMs);
    ask(screenshotInterface, &screenshot, timeoutMs);
}

bool DesktopPortalProbe::isFinished() const
{
    // False before start() too, as Asking is the initial value of each answer.
    return globalShortcuts.answer != PortalInterface::Answer::Asking
        && remoteDesktop.answer != PortalInterface::Answer::Asking
        && screenshot.answer != PortalInterface::Answer::Asking;
}

void DesktopPortalProbe::ask(const QString &interface, PortalInterface *into, int timeoutMs)
{
    if (!bus.isConnected()) {
        into->answer = PortalInterface::Answer::NoPortal;
        into->error = QStringLiteral("no session bus");
        // Queued, so that answered() is not emitted from inside start(). All three answers are
        // already NoPortal when the first of the three signals arrives.
        QMetaObject::invokeMethod(this, &DesktopPortalProbe::answered, Qt::QueuedConnection);
        return;
    }
    QDBusMessage message
        = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << interface << QStringLiteral("version");
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, timeoutMs), this);
    // The callback writes through a pointer into this object. Having this as context and as the
    // watcher's parent keeps it from running after the probe is gone.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, into, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        if (reply.isError()) {
            into->answer = answerFor(reply.error().type());
            into->error = reply.error().name() + QStringLiteral(": ") + reply.error().message();
        } else {
            bool ok = false;
            // A version of 2 gives Offered; a value that does not convert leaves version at 0 and
            // counts as Refused.
            into->version = reply.value().variant().toUInt(&ok);
            into->answer = ok ? PortalInterface::Answer::Offered : PortalInterface::Answer::Refused;
            if (!ok) {
                into->error = QStringLiteral("the version is not a number");
            }
        }
        emit answered();
    });
}
