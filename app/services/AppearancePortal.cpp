#include "app/services/AppearancePortal.h"

#include "platform/core/Log.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include <limits>

namespace {

QVariant unwrap(QVariant value)
{
    // The Read method of version 1 wraps the value in a second variant; ReadOne does not.
    for (int depth = 0; depth < 3; ++depth) {
        if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
            value = value.value<QDBusVariant>().variant();
        } else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            const auto argument = value.value<QDBusArgument>();
            if (argument.currentType() != QDBusArgument::VariantType) {
                break;
            }
            value = qdbus_cast<QDBusVariant>(argument).variant();
        } else {
            break;
        }
    }
    return value;
}

} // namespace

AppearancePortal &AppearancePortal::shared()
{
    static auto *instance = new AppearancePortal;
    return *instance;
}

AppearancePortal::AppearancePortal(QObject *parent) : AppearancePortal(serviceName, parent)
{
}

AppearancePortal::AppearancePortal(QString service, QObject *parent)
    : QObject(parent), service(std::move(service))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    // Signals are also checked against the portal that answered (settingChanged).
    if (!bus.connect(service, objectPath, interfaceName, QStringLiteral("SettingChanged"), this,
            SLOT(settingChanged(QDBusMessage)))) {
        Log::line(QStringLiteral("🎨 Cannot follow the desktop portal's appearance changes"));
    }
    // A portal that starts, restarts or goes away: read again from whoever owns the name now.
    auto *watcher
        = new QDBusServiceWatcher(service, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString &, const QString &, const QString &) {
            owner.clear();
            refresh();
        });
    refresh();
}

void AppearancePortal::refresh()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    pendingReads += 2;
    read(appearanceNamespace, colorSchemeKey);
    read(interfaceNamespace, enableAnimationsKey);
}

void AppearancePortal::read(const QString &group, const QString &key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, objectPath, interfaceName, QStringLiteral("Read"));
    call << group << key;
    auto *watcher
        = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, group, key](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            const QDBusMessage reply = w->reply();
            const bool ok
                = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
            // A portal without one of the keys answers that read with an error, yet stays the
            // sender whose signals count.
            if (ok) {
                owner = reply.service();
            }
            answer(group, key, ok ? reply.arguments().constFirst() : QVariant());
            if (--pendingReads == 0) {
                answered = true;
                emit readFinished();
            }
        });
}

void AppearancePortal::answer(const QString &group, const QString &key, const QVariant &value)
{
    if (group == appearanceNamespace && key == colorSchemeKey) {
        if (!value.isValid()) {
            Log::line(
                QStringLiteral("🎨 No appearance portal answered; using the light appearance"));
            apply(0);
        } else {
            apply(colorSchemeFromReply(value));
        }
    } else if (group == interfaceNamespace && key == enableAnimationsKey) {
        // Anything but a clear "false" keeps full motion.
        applyAnimations(booleanFromReply(value).value_or(true));
    }
}

int AppearancePortal::colorSchemeFromReply(const QVariant &value)
{
    const QVariant inner = unwrap(value);
    // Read wide and checked for range: a narrower read would wrap a negative or huge number
    // into a scheme it is not.
    bool ok = false;
    const qlonglong number = inner.toLongLong(&ok);
    if (!ok || inner.userType() == QMetaType::QString || number < 0
        || number > std::numeric_limits<int>::max()) {
        return -1;
    }
    return int(number);
}

std::optional<bool> AppearancePortal::booleanFromReply(const QVariant &value)
{
    const QVariant inner = unwrap(value);
    if (inner.userType() != QMetaType::Bool) {
        return std::nullopt;
    }
    return inner.toBool();
}

void AppearancePortal::settingChanged(const QDBusMessage &message)
{
    // Qt 6.4 cannot bind a slot with a QDBusVariant parameter to a bus signal: the message is
    // taken whole and its "ssv" arguments read here.
    if (owner.isEmpty() || message.service() != owner) {
        return;
    }
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 3) {
        return;
    }
    answer(arguments.at(0).toString(), arguments.at(1).toString(), arguments.at(2));
}

void AppearancePortal::apply(int colorScheme)
{
    const bool nowDark = colorScheme == 1;
    if (nowDark == dark) {
        return;
    }
    dark = nowDark;
    Log::line(QStringLiteral("🎨 Desktop appearance: %1").arg(dark ? "dark" : "light"));
    emit prefersDarkChanged(dark);
}

void AppearancePortal::applyAnimations(bool enabled)
{
    if (reduce == !enabled) {
        return;
    }
    reduce = !enabled;
    Log::line(QStringLiteral("🎨 Desktop motion: %1").arg(reduce ? "reduced" : "full"));
    emit reducesMotionChanged(reduce);
}
