/*
 * Registers hot keys with the desktop portal and passes on their presses and releases. bind()
 * starts a chain of requests: CreateSession, ListShortcuts, then BindShortcuts if a wanted id is
 * still missing. request() sends a step, and onResponse() takes its answer and starts the next.
 * One request is open at a time; step, subscribedPath and the deadline timer belong to it, and
 * unsubscribe() resets them together. Key signals count only while the state is Bound and the
 * session handle matches.
 */
#include "platform/wayland/GlobalShortcutsPortal.h"

#include "platform/desktop/ShortcutKeyTable.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <xkbcommon/xkbcommon.h>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// One entry of the portal's a(sa{sv}).
struct PortalShortcut
{
    QString id;
    QVariantMap properties;
};

// Has to write the fields in the order in which operator>> reads them. QtDBus also derives the
// type's D-Bus signature from what is written here.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(PortalShortcut)

const QString GlobalShortcutsPortal::sessionToken = QStringLiteral("tavrin_hot_keys");

// Turns the key code into a keysym, the keysym into xkb's name, and puts the modifiers in front in
// a fixed order. A key named "d" with Shift and Alt held gives "ALT+SHIFT+D", whatever the order
// of the bits in the mask.
QString GlobalShortcutsPortal::trigger(const KeyboardShortcut &keys)
{
    const std::optional<quint32> keysym = ShortcutKeyTable::keysymForKeyCode(keys.carbonKeyCode);
    if (!keysym) {
        return {};
    }
    char name[64] = {};
    // Returns the length of the name, or a negative number for an invalid keysym.
    if (xkb_keysym_get_name(*keysym, name, sizeof name) <= 0) {
        return {};
    }
    QString key = QString::fromLatin1(name);
    // Letters as the desktop's settings show them ("ALT+D"); other keys keep xkb's names.
    if (key.size() == 1 && key.at(0).isLetter()) {
        key = key.toUpper();
    }
    const quint16 mask = ShortcutKeyTable::xModifiers(keys.carbonModifiers);
    QString text;
    if (mask & ShortcutKeyTable::xControl) {
        text += QStringLiteral("CTRL+");
    }
    if (mask & ShortcutKeyTable::xAlt) {
        text += QStringLiteral("ALT+");
    }
    if (mask & ShortcutKeyTable::xShift) {
        text += QStringLiteral("SHIFT+");
    }
    if (mask & ShortcutKeyTable::xSuper) {
        text += QStringLiteral("LOGO+");
    }
    return text + key;
}

GlobalShortcutsPortal::GlobalShortcutsPortal(QDBusConnection bus, QObject *parent)
    : QObject(parent), bus(std::move(bus))
{
    // QtDBus cannot marshal an unregistered type, so the struct and its list are both registered
    // before the first bind().
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    deadline.setSingleShot(true);
    // Cleans up before fail(), which emits stateChanged(): a listener may call bind() from there,
    // and a later unsubscribe() would tear down that new request.
    connect(&deadline, &QTimer::timeout, this, [this] {
        unsubscribe();
        fail(State::NotAnswering,
            QStringLiteral("no answer within %1 s").arg(double(deadlineMs) / 1000.0, 0, 'g', 3));
    });
    // The parameter has been moved from and hides the member, hence this->bus.
    if (this->bus.isConnected()) {
        // These three subscriptions last as long as the object, across sessions; the handlers sort
        // out signals by session handle.
        this->bus.connect(portalService, portalPath, shortcutsInterface,
            QStringLiteral("Activated"), this, SLOT(onActivated(QDBusMessage)));
        this->bus.connect(portalService, portalPath, shortcutsInterface,
            QStringLiteral("Deactivated"), this, SLOT(onDeactivated(QDBusMessage)));
        this->bus.connect(portalService, portalPath, shortcutsInterface,
            QStringLiteral("ShortcutsChanged"), this, SLOT(onShortcutsChanged(QDBusMessage)));
    }
}

GlobalShortcutsPortal::~GlobalShortcutsPortal()
{
    unsubscribe();
    closeSession();
}

void GlobalShortcutsPortal::bind(const QList<Shortcut> &shortcuts)
{
    // Set first, because shortcutList() reads it for this request and perhaps again for
    // BindShortcuts, and onResponse() checks the listed ids against it.
    wanted = shortcuts;
    unsubscribe();
    closeSession();
    boundTriggers.clear();
    if (!bus.isConnected()) {
        fail(State::NoPortal, QStringLiteral("no session bus"));
        return;
    }
    setState(State::Binding);
    // The count gives each request a path of its own (tavrin_1, tavrin_2) and marks the latest
    // call. It must go up before request(), which remembers its value.
    const QString token = QStringLiteral("tavrin_%1").arg(++requests);
    QVariantMap options {
        {QStringLiteral("handle_token"), token},
        {QStringLiteral("session_handle_token"), sessionToken},
        {QStringLiteral("shortcuts"), shortcutList()},
    };
    request(Step::CreateSession, QStringLiteral("CreateSession"), {options}, token);
}

QVariant GlobalShortcutsPortal::shortcutList() const
{
    QList<PortalShortcut> list;
    for (const Shortcut &shortcut : wanted) {
        QVariantMap properties {{QStringLiteral("description"), shortcut.description}};
        const QString preferred = trigger(shortcut.keys);
        // A key that trigger() cannot name is still sent, only without a preferred trigger.
        if (!preferred.isEmpty()) {
            properties.insert(QStringLiteral("preferred_trigger"), preferred);
        }
        list.append({shortcut.id, properties});
    }
    return QVariant::fromValue(list);
}

void GlobalShortcutsPortal::closeSession()
{
    if (session.isEmpty()) {
        return;
    }
    // NoBlock sends the message without waiting for a reply, so the destructor and bind() are not
    // held up.
    if (bus.isConnected()) {
        bus.call(QDBusMessage::createMethodCall(portalService, session,
                     QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")),
            QDBus::NoBlock);
    }
    session.clear();
}

// Predicts the path of the Request object so that request() can listen there beforehand. For
// ":1.42" and token "tavrin_3" it is /org/freedesktop/portal/desktop/request/1_42/tavrin_3.
QString GlobalShortcutsPortal::requestPath(const QString &token) const
{
    // The portal names the request after our unique name (":1.42" becomes "1_42").
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return portalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

// The token must be the handle_token inside the arguments, or the predicted path will not be the
// portal's. An earlier subscription is not removed here, so callers run unsubscribe() first.
void GlobalShortcutsPortal::request(
    Step next, const QString &method, const QList<QVariant> &arguments, const QString &token)
{
    step = next;
    // Subscribed before the call: the answer may come before the call's own reply.
    subscribedPath = requestPath(token);
    bus.connect(portalService, subscribedPath, requestInterface, QStringLiteral("Response"), this,
        SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
    QDBusMessage message
        = QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, method);
    message.setArguments(arguments);
    // The timeout given to asyncCall() covers only the method's reply. This timer runs on after
    // that reply, until the Response signal arrives and unsubscribe() stops it.
    deadline.start(deadlineMs);
    const quint64 asked = requests;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, deadlineMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, asked] {
        watcher->deleteLater();
        // If the Response to call 1 came first and started call 2, requests is now 2 and this
        // reply must not touch the new subscription. The state check drops replies that come after
        // the chain has ended.
        if (asked != requests || current != State::Binding) {
            return;
        }
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            const QDBusError error = reply.error();
            // A portal without ListShortcuts can still bind.
            if (step == Step::ListShortcuts && error.type() == QDBusError::UnknownMethod) {
                // Has to come before request(), which overwrites subscribedPath; the old path
                // could not be disconnected afterwards.
                unsubscribe();
                const QString bindToken = QStringLiteral("tavrin_%1").arg(++requests);
                request(Step::BindShortcuts, QStringLiteral("BindShortcuts"),
                    {QVariant::fromValue(QDBusObjectPath(session)), shortcutList(), QString(),
                        QVariantMap {{QStringLiteral("handle_token"), bindToken}}},
                    bindToken);
                return;
            }
            unsubscribe();
            const QString why = error.name() + QStringLiteral(": ") + error.message();
            // InvalidArgs falls to Refused here, unlike in DesktopPortalProbe, where it answers a
            // property read and means that the interface is missing.
            switch (error.type()) {
            case QDBusError::ServiceUnknown:
                fail(State::NoPortal, why);
                break;
            case QDBusError::UnknownInterface:
            case QDBusError::UnknownMethod:
            case QDBusError::UnknownObject:
                fail(State::Missing, why);
                break;
            case QDBusError::NoReply:
            case QDBusError::Timeout:
            case QDBusError::TimedOut:
                fail(State::NotAnswering, why);
                break;
            default:
                fail(State::Refused, why);
                break;
            }
            return;
        }
        // Portals before version 0.9 chose the path themselves.
        const QString path = reply.value().path();
        // Where the portal used our token the paths are equal and the first subscription stays.
        // Otherwise listening moves to the returned path, with the deadline still running.
        if (path != subscribedPath) {
            bus.disconnect(portalService, subscribedPath, requestInterface,
                QStringLiteral("Response"), this,
                SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
            subscribedPath = path;
            bus.connect(portalService, subscribedPath, requestInterface, QStringLiteral("Response"),
                this, SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
        }
    });
}

// Ends the open request on this side only: nothing is sent to the portal, and the session and
// state stay as they are. Does no harm when no request is open.
void GlobalShortcutsPortal::unsubscribe()
{
    deadline.stop();
    if (!subscribedPath.isEmpty()) {
        bus.disconnect(portalService, subscribedPath, requestInterface, QStringLiteral("Response"),
            this, SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
        subscribedPath.clear();
    }
    step = Step::None;
}

void GlobalShortcutsPortal::onResponse(
    uint response, const QVariantMap &results, const QDBusMessage &message)
{
    // Drops a Response that belongs to an earlier request or comes after the chain has ended.
    if (message.path() != subscribedPath || current != State::Binding) {
        return;
    }
    // Copied because unsubscribe() sets step to None. That call in turn must precede the next
    // request(), or it would remove the new subscription.
    const Step answered = step;
    unsubscribe();
    if (response != 0) {
        fail(State::Refused,
            response == 1 ? QStringLiteral("the request was dismissed")
                          : QStringLiteral("the desktop turned the request down"));
        // A refused CreateSession left no handle to close; after the later steps a session is open
        // and has to be given back.
        if (answered != Step::CreateSession) {
            closeSession();
        }
        return;
    }
    switch (answered) {
    case Step::CreateSession: {
        // The handle is taken as a plain string or, if that yields nothing, as an object path.
        session = results.value(QStringLiteral("session_handle")).toString();
        if (session.isEmpty()) {
            session = qdbus_cast<QDBusObjectPath>(results.value(QStringLiteral("session_handle")))
                          .path();
        }
        if (session.isEmpty()) {
            fail(State::Refused, QStringLiteral("the portal gave no session"));
            return;
        }
        const QString token = QStringLiteral("tavrin_%1").arg(++requests);
        request(Step::ListShortcuts, QStringLiteral("ListShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(session)),
                QVariantMap {{QStringLiteral("handle_token"), token}}},
            token);
        break;
    }
    case Step::ListShortcuts: {
        takeShortcuts(results.value(QStringLiteral("shortcuts")));
        // With two ids wanted and one listed this ends false, and BindShortcuts is sent with both.
        // With none wanted it stays true and the state goes straight to Bound.
        bool all = true;
        for (const Shortcut &shortcut : std::as_const(wanted)) {
            all = all && boundTriggers.contains(shortcut.id);
        }
        if (all) {
            setState(State::Bound);
            break;
        }
        // A desktop that binds only through BindShortcuts (and may ask the user).
        const QString token = QStringLiteral("tavrin_%1").arg(++requests);
        request(Step::BindShortcuts, QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(session)), shortcutList(), QString(),
                QVariantMap {{QStringLiteral("handle_token"), token}}},
            token);
        break;
    }
    case Step::BindShortcuts:
        // Taken before setState(), so that a stateChanged() listener finds the new triggers. Bound
        // means that the chain is through, not that each wanted id is in the list.
        takeShortcuts(results.value(QStringLiteral("shortcuts")));
        setState(State::Bound);
        break;
    case Step::None:
        break;
    }
}

// Replaces the whole map, never merges: an id that is no longer listed disappears. A missing or
// unexpected value leaves the map empty.
void GlobalShortcutsPortal::takeShortcuts(const QVariant &listed)
{
    boundTriggers.clear();
    if (!listed.canConvert<QDBusArgument>()) {
        return;
    }
    const auto list = qdbus_cast<QList<PortalShortcut>>(listed.value<QDBusArgument>());
    for (const PortalShortcut &shortcut : list) {
        // An entry without a trigger_description is inserted with empty text, so that onResponse()
        // still counts its id as bound.
        boundTriggers.insert(shortcut.id,
            shortcut.properties.value(QStringLiteral("trigger_description")).toString());
    }
}

void GlobalShortcutsPortal::onActivated(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    // The first argument is the session handle, the second the shortcut's id. Comparing the handle
    // drops signals from a session that has since been replaced.
    if (current == State::Bound && arguments.size() >= 2
        && qdbus_cast<QDBusObjectPath>(arguments.at(0)).path() == session) {
        emit activated(arguments.at(1).toString());
    }
}

void GlobalShortcutsPortal::onDeactivated(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    // A release that arrives after bind() has started over is dropped here, so a listener cannot
    // count on one deactivated() for each activated().
    if (current == State::Bound && arguments.size() >= 2
        && qdbus_cast<QDBusObjectPath>(arguments.at(0)).path() == session) {
        emit deactivated(arguments.at(1).toString());
    }
}

void GlobalShortcutsPortal::onShortcutsChanged(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (current == State::Bound && arguments.size() >= 2
        && qdbus_cast<QDBusObjectPath>(arguments.at(0)).path() == session) {
        // The state stays Bound and stateChanged() is not emitted, so triggersChanged() is the
        // listeners' only notice.
        takeShortcuts(arguments.at(1));
        emit triggersChanged();
    }
}

void GlobalShortcutsPortal::fail(State state, const QString &why)
{
    // Stored before setState(), so that failure() is already right when stateChanged() is emitted.
    // Failing again in the same state updates the text without a signal.
    failureText = why;
    setState(state);
}

void GlobalShortcutsPortal::setState(State state)
{
    // Idle, Binding and Bound clear the text; the four failure states keep what fail() has just
    // stored.
    if (state != State::Refused && state != State::NoPortal && state != State::Missing
        && state != State::NotAnswering) {
        failureText.clear();
    }
    if (current != state) {
        // Assigned before the signal, as a slot may read state() or call bind() again.
        current = state;
        emit stateChanged();
    }
}
