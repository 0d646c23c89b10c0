/*
 * Finds the element that has the keyboard focus by walking the accessibility tree over D-Bus, then
 * reads its role, first selection and selected text. A read goes in a fixed order: get the bus
 * connection, pick the applications, search them for the focus, question the element found. One
 * deadline, started before the connection is asked for, limits the calls made through Calls. A
 * failed or timed-out call looks like an empty answer to the helpers, so read() checks the
 * deadline to tell "nothing there" from "too late". Negative error codes are the reader's own;
 * positive ones are QDBusError types.
 */
#include "platform/desktop/AtspiSelectionReader.h"

#include <QCoreApplication>
#include <QCoro/QCoroDBusPendingCall>
#include <QCoro/QCoroSignal>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>

namespace {

constexpr int maxVisited = 4000;
constexpr int maxDepth = 40;
// Bit 12 of the first word of an element's state set.
constexpr uint focusedStateBit = 1u << 12;
// Separate from the read's deadline: it limits only the pool thread, which may go on waiting after
// the read has given up.
constexpr int addressTimeoutMs = 2000;

struct ObjectRef
{
    QString service;
    QString path;
};

// Qt keeps the connection under this name, so only the name has to pass between the pool thread
// and the readers.
const QString connectionName = QStringLiteral("tavrin-selection-reader");
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
// Named here: GCC cannot build a string literal's array inside a coroutine's await expression.
const QString getChildren = QStringLiteral("GetChildren");
const QString getState = QStringLiteral("GetState");
const QString getRoleName = QStringLiteral("GetRoleName");
const QString getNSelections = QStringLiteral("GetNSelections");
const QString getSelection = QStringLiteral("GetSelection");
const QString getText = QStringLiteral("GetText");
const QString busInterface = QStringLiteral("org.freedesktop.DBus");
const QString getProcessId = QStringLiteral("GetConnectionUnixProcessID");
const ObjectRef registryRoot {
    QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
const ObjectRef busDaemon {busInterface, QStringLiteral("/org/freedesktop/DBus")};
const QString lateFailure = QStringLiteral("the accessibility bus did not answer in time");
const QString noBus = QStringLiteral("no accessibility bus");
const QString notOnBus = QStringLiteral("the application is not on the accessibility bus");
const QString noFocus = QStringLiteral("no focused element");

// Can block for up to addressTimeoutMs, so it belongs on the pool thread. An empty result stands
// for no address, whether the call failed, timed out or returned nothing.
QString accessibilityBusAddress()
{
    const QString fromEnvironment = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    const QDBusMessage request = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
        QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
        QStringLiteral("GetAddress"));
    const QDBusMessage reply
        = QDBusConnection::sessionBus().call(request, QDBus::Block, addressTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    return reply.arguments().constFirst().toString();
}

struct BusResult
{
    std::optional<QDBusConnection> bus;
    QString failure;
    int errorCode = 0;
};

// Connecting waits on the bus's answer, so it happens on a pool thread; a read that cannot
// wait for it gives up and a later read finds the connection made.
class AccessibilityBus
{
public:
    QCoro::Task<BusResult> get(QDeadlineTimer deadline)
    {
        // started is tested first because a default-constructed QFuture already counts as finished
        // but has no result to read.
        if (started && connecting.isFinished()) {
            if (connecting.result() && QDBusConnection(connectionName).isConnected()) {
                co_return BusResult {QDBusConnection(connectionName), {}, 0};
            }
            // Gone or never there: try again, the bus may have come (back) since.
            QDBusConnection::disconnectFromBus(connectionName);
            started = false;
        }
        // A read that arrives while an earlier attempt is running skips this and waits on the same
        // future. After a lost connection, the name released above lets connectToBus open a new
        // one.
        if (!started) {
            started = true;
            connecting = QtConcurrent::run([] {
                const QString address = accessibilityBusAddress();
                return !address.isEmpty()
                    && QDBusConnection::connectToBus(address, connectionName).isConnected();
            });
        }
        if (!connecting.isFinished()) {
            // The watcher reports through the event loop, so a connection made between the check
            // and the await is still noticed.
            QFutureWatcher<bool> watcher;
            watcher.setFuture(connecting);
            co_await qCoro(&watcher, &QFutureWatcher<bool>::finished,
                std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));
        }
        // The wait ends by signal or by timeout, so the future is asked again; on timeout the
        // attempt keeps running for a later read.
        if (!connecting.isFinished()) {
            co_return BusResult {std::nullopt, lateFailure, -4};
        }
        if (!connecting.result()) {
            co_return BusResult {std::nullopt, noBus, 0};
        }
        co_return BusResult {QDBusConnection(connectionName), {}, 0};
    }

private:
    QFuture<bool> connecting;
    bool started = false;
};

AccessibilityBus &accessibilityBus()
{
    static AccessibilityBus bus;
    return bus;
}

class Calls
{
public:
    Calls(QDBusConnection bus, QDeadlineTimer deadline)
        : bus(std::move(bus)), deadline(deadline) { }

    QDBusPendingCall send(const ObjectRef &object, const QString &interface, const QString &method,
        const QVariantList &arguments = {}) const
    {
        QDBusMessage message
            = QDBusMessage::createMethodCall(object.service, object.path, interface, method);
        message.setArguments(arguments);
        // The timeout is what remains of the whole read: with 120 ms left, the call gets 120.
        // After the deadline the remainder is 0, and the floor of 1 ms lets the call end almost at
        // once.
        return bus.asyncCall(message, int(std::max<qint64>(1, deadline.remainingTime())));
    }
    bool expired() const { return deadline.hasExpired(); }

private:
    QDBusConnection bus;
    QDeadlineTimer deadline;
};

// The call is taken by value so the coroutine's frame holds it while suspended. Errors come back
// as messages too, for the caller to inspect.
QCoro::Task<QDBusMessage> replyOf(QDBusPendingCall call)
{
    co_await call;
    co_return call.reply();
}

QVariant firstArgument(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return {};
    }
    return reply.arguments().constFirst();
}

// Expects an array of (service, path) structures, still undecoded in a QDBusArgument. Other
// content gives an empty list, so a failed GetChildren reads as no children.
std::vector<ObjectRef> objectRefs(const QDBusMessage &reply)
{
    std::vector<ObjectRef> refs;
    const QVariant value = firstArgument(reply);
    if (value.userType() != qMetaTypeId<QDBusArgument>()) {
        return refs;
    }
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString service;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> service >> path;
        argument.endStructure();
        refs.push_back({service, path.path()});
    }
    argument.endArray();
    return refs;
}

// States arrive as 32-bit words, either still undecoded or as a ready list. A first word of 0x1000
// has the bit set; 0x0800 does not, and a failed reply yields no words and so false.
bool isFocused(const QDBusMessage &reply)
{
    const QVariant value = firstArgument(reply);
    QList<uint> words;
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        value.value<QDBusArgument>() >> words;
    } else {
        words = value.value<QList<uint>>();
    }
    return !words.isEmpty() && (words.constFirst() & focusedStateBit);
}

// The process's application on the bus; for 0, every application but ours.
QCoro::Task<std::vector<ObjectRef>> applicationsOf(const Calls &calls, qint64 processId)
{
    const QDBusPendingCall listed = calls.send(registryRoot, accessibleInterface, getChildren);
    const std::vector<ObjectRef> apps = objectRefs(co_await replyOf(listed));
    std::vector<QDBusPendingCall> owners;
    // These go out together before the first is awaited, and owners[i] must stay matched to
    // apps[i].
    for (const ObjectRef &app : apps) {
        owners.push_back(calls.send(busDaemon, busInterface, getProcessId, {app.service}));
    }
    std::vector<ObjectRef> found;
    for (size_t i = 0; i < apps.size(); ++i) {
        const QVariant pid = firstArgument(co_await replyOf(owners[i]));
        if (!pid.isValid()) {
            continue;
        }
        const qint64 owner = qint64(pid.toUInt());
        if (processId == 0 ? owner != QCoreApplication::applicationPid() : owner == processId) {
            found.push_back(apps[i]);
            if (processId != 0) {
                break;
            }
        }
    }
    co_return found;
}

// Looks at a node's children, then below each in turn; the states of one node's children are
// asked for together, so a level costs one round trip.
QCoro::Task<std::optional<ObjectRef>> findFocused(
    const Calls &calls, ObjectRef node, int depth, int &visited)
{
    // An empty result can mean that a limit was hit as well as that nothing has the focus. The
    // starting node itself is not tested, only what lies below it.
    if (depth > maxDepth || visited >= maxVisited || calls.expired()) {
        co_return std::nullopt;
    }
    const QDBusPendingCall listed = calls.send(node, accessibleInterface, getChildren);
    std::vector<ObjectRef> children = objectRefs(co_await replyOf(listed));
    // With 3990 visited and 25 children, only the first 10 are kept; visited then reaches 4000 and
    // no deeper search starts.
    children.resize(std::min(children.size(), size_t(std::max(0, maxVisited - visited))));
    visited += int(children.size());
    std::vector<QDBusPendingCall> states;
    for (const ObjectRef &child : children) {
        states.push_back(calls.send(child, accessibleInterface, getState));
    }
    for (size_t i = 0; i < children.size(); ++i) {
        if (isFocused(co_await replyOf(states[i]))) {
            co_return children[i];
        }
    }
    // Only when no child is focused does the search go deeper, finishing one child's subtree
    // before the next. calls and visited are references, which stay valid because the callers are
    // suspended until the search returns.
    for (const ObjectRef &child : children) {
        if (std::optional<ObjectRef> found
            = co_await findFocused(calls, child, depth + 1, visited)) {
            co_return found;
        }
    }
    co_return std::nullopt;
}

// Such an error means the element has no Text interface, which read() treats as an answer and not
// as a bus failure.
bool lacksText(const QDBusMessage &reply)
{
    const QString name = reply.errorName();
    return name == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")
        || name == QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface");
}

int errorCodeOf(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::ErrorMessage ? int(QDBusError(reply).type()) : 0;
}

// Withdraws answered even when an element was found; a role or offsets already stored stay in
// place.
void markLate(AccessibleSelection &selection)
{
    selection.answered = false;
    selection.failure = lateFailure;
    selection.errorCode = -4;
}

} // namespace

QCoro::Task<AccessibleSelection> AtspiSelectionReader::read(qint64 processId, int deadlineMs)
{
    const QDeadlineTimer deadline(deadlineMs);
    AccessibleSelection selection;
    const BusResult bus = co_await accessibilityBus().get(deadline);
    if (!bus.bus) {
        selection.failure = bus.failure;
        selection.errorCode = bus.errorCode;
        co_return selection;
    }
    const Calls calls(*bus.bus, deadline);
    const std::vector<ObjectRef> apps = co_await applicationsOf(calls, processId);
    if (apps.empty()) {
        // Late replies also leave the list empty, so the deadline decides between code -4 and -1.
        if (calls.expired()) {
            markLate(selection);
        } else {
            selection.failure = notOnBus;
            selection.errorCode = -1;
        }
        co_return selection;
    }
    int visited = 0;
    std::optional<ObjectRef> focused;
    for (const ObjectRef &app : apps) {
        focused = co_await findFocused(calls, app, 0, visited);
        if (focused) {
            break;
        }
    }
    if (!focused) {
        if (calls.expired()) {
            markLate(selection);
        } else {
            selection.failure = noFocus;
            selection.errorCode = -2;
        }
        co_return selection;
    }
    // From here on an element is known, so a D-Bus error only sets errorCode; answered is
    // withdrawn only by markLate().
    selection.answered = true;
    const QDBusPendingCall role = calls.send(*focused, accessibleInterface, getRoleName);
    const QDBusPendingCall count = calls.send(*focused, textInterface, getNSelections);
    selection.role = firstArgument(co_await replyOf(role)).toString();
    const QDBusMessage selections = co_await replyOf(count);
    if (lacksText(selections)) {
        selection.errorCode = -3;
        co_return selection;
    }
    selection.errorCode = errorCodeOf(selections);
    // No selection and a failed count both land here, and the offsets stay -1.
    if (firstArgument(selections).toInt() <= 0) {
        if (calls.expired()) {
            markLate(selection);
        }
        co_return selection;
    }
    const QVariantList first {0};
    const QDBusPendingCall asked = calls.send(*focused, textInterface, getSelection, first);
    const QDBusMessage range = co_await replyOf(asked);
    selection.errorCode = errorCodeOf(range);
    if (range.type() == QDBusMessage::ReplyMessage && range.arguments().size() >= 2) {
        selection.selectionStart = range.arguments().at(0).toInt();
        selection.selectionEnd = range.arguments().at(1).toInt();
    }
    // Offsets 5 and 9 lead to GetText(5, 9); a bare caret at 5 and 5, or the untouched -1 and -1,
    // asks for nothing and leaves text unset.
    if (selection.selectionEnd > selection.selectionStart) {
        // The offsets come from the same toolkit that cuts the text, so a character outside
        // the basic plane comes out whole whatever unit the toolkit counts in.
        const QVariantList offsets {selection.selectionStart, selection.selectionEnd};
        const QDBusPendingCall cut = calls.send(*focused, textInterface, getText, offsets);
        const QDBusMessage text = co_await replyOf(cut);
        selection.errorCode = errorCodeOf(text);
        if (text.type() == QDBusMessage::ReplyMessage) {
            selection.text = firstArgument(text).toString();
        }
    }
    // Text that arrived is kept even if the deadline has passed since.
    if (!selection.text && calls.expired()) {
        markLate(selection);
    }
    co_return selection;
}
