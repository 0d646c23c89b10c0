/*
 * Types key chords through a desktop portal session that is set up by three chained requests:
 * CreateSession, SelectDevices and Start, each sent from the answer to the one before. request()
 * files a handler under the request's object path, and response() finds it again by the path of
 * the incoming signal. One deadline covers the whole chain, and fail() is where a setup or session
 * error settles the state and reason. Once the state is Ready, send() turns a chord into key codes
 * and sends the presses and releases one by one.
 */
#include "platform/wayland/RemoteDesktopPortal.h"

#include "platform/core/Log.h"
#include "platform/desktop/ShortcutKeyTable.h"
#include "platform/wayland/DesktopPortalProbe.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <vector>

namespace {

const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");
// A bit in the portal's device mask, used both to ask for a keyboard and to test what was granted.
// It is a uint because the portal takes the mask as an unsigned D-Bus integer.
constexpr uint keyboardDevice = 1;
// Response codes of org.freedesktop.portal.Request.
constexpr uint responseSuccess = 0;
constexpr uint responseCancelled = 1;
// xkb numbers keys 8 above the kernel's codes, which the portal takes.
constexpr int evdevOffset = 8;

// The kernel's code of the key giving the keysym on the default layout, lowest level first;
// -1 when none does.
int evdevCode(xkb_keysym_t keysym)
{
    // Built on the first call and kept for the run. The keymap is declared after the context and
    // so is destroyed before it. If either cannot be made, the pointer stays null and the lookup
    // gives -1.
    static const std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(
        xkb_context_new(XKB_CONTEXT_NO_FLAGS), &xkb_context_unref);
    static const std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap(context
            ? xkb_keymap_new_from_names(context.get(), nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS)
            : nullptr,
        &xkb_keymap_unref);
    if (!keymap) {
        return -1;
    }
    // The level is the outer loop, so a key giving the keysym without Shift anywhere on the
    // keyboard wins over one that needs Shift.
    for (xkb_level_index_t level = 0; level < 2; ++level) {
        for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap.get());
             key <= xkb_keymap_max_keycode(keymap.get()); ++key) {
            const xkb_keysym_t *syms = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap.get(), key, 0, level, &syms);
            for (int i = 0; i < count; ++i) {
                if (syms[i] == keysym) {
                    // On a common PC layout the left Control key is 37 to xkb, so 29 is returned;
                    // "v" is 55 and gives 47.
                    return int(key) - evdevOffset;
                }
            }
        }
    }
    return -1;
}

} // namespace

RemoteDesktopPortal::RemoteDesktopPortal(QDBusConnection bus, QObject *parent)
    : QObject(parent), bus(std::move(bus))
{
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, [this] {
        // Silence means different things before and after Start was sent. Earlier steps need no
        // user, so the portal itself is not answering; after Start a dialog may be open. Neither
        // case drops the pending handler, which is how a late answer still gets through.
        if (current == State::Starting && startAsked) {
            current = State::Asking;
            reason = QStringLiteral("the desktop is asking whether Tavrin may type");
            Log::line(
                QStringLiteral("⌨️ Remote-desktop keyboard: the desktop is asking the user"));
            emit changed();
        } else if (current == State::Starting) {
            fail(State::NotAnswering, QStringLiteral("the desktop portal did not answer"));
        }
    });
}

// Sent without waiting for a reply, so shutting down cannot hang on the portal. The path is empty
// when no session was made or the desktop has already ended it.
RemoteDesktopPortal::~RemoteDesktopPortal()
{
    if (!session.isEmpty()) {
        bus.call(QDBusMessage::createMethodCall(DesktopPortalProbe::service, session,
                     sessionInterface, QStringLiteral("Close")),
            QDBus::NoBlock);
    }
}

QString RemoteDesktopPortal::requestPath(const QString &token) const
{
    // The portal names a request after its caller's unique name and the caller's token.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

void RemoteDesktopPortal::start(int timeoutMs)
{
    // The state never returns to Idle, so a second call does nothing, even after a refusal.
    if (current != State::Idle) {
        return;
    }
    current = State::Starting;
    reason = QStringLiteral("the desktop has not allowed the remote-desktop keyboard yet");
    // Started here and not again for the later steps, so timeoutMs spans the three requests
    // together.
    deadline.start(timeoutMs);
    QVariantMap options;
    options.insert(QStringLiteral("session_handle_token"), QStringLiteral("tavrin_keyboard"));
    request(QStringLiteral("CreateSession"), {options}, [this](uint, const QVariantMap &results) {
        const QVariant handle = results.value(QStringLiteral("session_handle"));
        // A string by the portal's documentation, an object path from some backends.
        session = handle.userType() == qMetaTypeId<QDBusObjectPath>()
            ? handle.value<QDBusObjectPath>().path()
            : handle.toString();
        if (session.isEmpty()) {
            fail(State::Failed, QStringLiteral("the desktop portal made no session"));
            return;
        }
        // Subscribed as soon as the path is known, so a session ended during the remaining setup
        // is noticed too.
        bus.connect(DesktopPortalProbe::service, session, sessionInterface,
            QStringLiteral("Closed"), this, SLOT(sessionClosed(QDBusMessage)));
        selectDevices();
    });
}

void RemoteDesktopPortal::selectDevices()
{
    QVariantMap options;
    options.insert(QStringLiteral("types"), keyboardDevice);
    request(QStringLiteral("SelectDevices"),
        {QVariant::fromValue(QDBusObjectPath(session)), options},
        [this](uint, const QVariantMap &) { startSession(); });
}

void RemoteDesktopPortal::startSession()
{
    // Set before the request goes out: the deadline handler reads it to tell a waiting user from a
    // silent portal.
    startAsked = true;
    // No parent window: the session starts at launch, with no window of Tavrin's in front.
    request(QStringLiteral("Start"),
        {QVariant::fromValue(QDBusObjectPath(session)), QString(), QVariantMap()},
        [this](uint, const QVariantMap &results) {
            // The grant is a bit mask: 3 & 1 is 1 and passes, while 2 & 1 is 0 and fails. A
            // missing "devices" entry reads as 0 and fails as well.
            if (!(results.value(QStringLiteral("devices")).toUInt() & keyboardDevice)) {
                fail(State::Refused, QStringLiteral("the desktop gave no keyboard"));
                return;
            }
            deadline.stop();
            // Reached from Starting, and also from Asking or NotAnswering when the answer comes
            // late.
            current = State::Ready;
            reason.clear();
            Log::line(
                QStringLiteral("⌨️ Remote-desktop keyboard of the desktop portal started"));
            emit changed();
        });
}

// The last of the arguments must be the options map, even an empty one: it is taken off, given the
// handle token and put back. The answer handler runs on success alone, which is why the callers
// ignore the code they are passed.
void RemoteDesktopPortal::request(const QString &method, QList<QVariant> arguments, Answer answer)
{
    const QString token = QStringLiteral("tavrin%1").arg(++tokens);
    const QString path = requestPath(token);
    // Subscribed before the call: the answer may come before the call's reply.
    bus.connect(DesktopPortalProbe::service, path, requestInterface, QStringLiteral("Response"),
        this, SLOT(response(QDBusMessage)));
    pending.insert(path, [this, method, answer](uint code, const QVariantMap &results) {
        if (code == responseSuccess) {
            answer(code, results);
        } else if (code == responseCancelled) {
            fail(State::Refused, QStringLiteral("the request was declined (%1)").arg(method));
        } else {
            fail(State::Refused, QStringLiteral("the desktop refused it (%1)").arg(method));
        }
    });
    QVariantMap options = arguments.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);
    QDBusMessage call = QDBusMessage::createMethodCall(DesktopPortalProbe::service, portalPath,
        DesktopPortalProbe::remoteDesktopInterface, method);
    call.setArguments(arguments);
    // The session may wait on the user: the deadline, not the bus's timeout, gives up on it.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, -1), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, path, method, watcher] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ErrorMessage) {
            // No Response is expected after a refused call, so the handler goes before fail()
            // reports the error.
            pending.remove(path);
            fail(State::Refused,
                QStringLiteral("the desktop portal refused %1: %2")
                    .arg(method, reply.errorMessage()));
            return;
        }
        // Portals older than the handle_token option answer on a path of their own.
        const QString given = reply.arguments().value(0).value<QDBusObjectPath>().path();
        // The handler moves to the path the portal really uses, since response() looks it up by
        // that path. If it is no longer pending, the Response has already been handled and there
        // is nothing to move.
        if (!given.isEmpty() && given != path && pending.contains(path)) {
            bus.connect(DesktopPortalProbe::service, given, requestInterface,
                QStringLiteral("Response"), this, SLOT(response(QDBusMessage)));
            pending.insert(given, pending.take(path));
        }
    });
}

void RemoteDesktopPortal::response(const QDBusMessage &message)
{
    // Taking the handler out makes it run at most once, and lets it file the next request while it
    // runs. An unknown path yields an empty function, which is dropped below.
    const Answer answer = pending.take(message.path());
    bus.disconnect(DesktopPortalProbe::service, message.path(), requestInterface,
        QStringLiteral("Response"), this, SLOT(response(QDBusMessage)));
    if (!answer || message.arguments().size() < 2) {
        return;
    }
    answer(message.arguments().at(0).toUInt(), qdbus_cast<QVariantMap>(message.arguments().at(1)));
}

void RemoteDesktopPortal::sessionClosed(const QDBusMessage &)
{
    // Cleared so that the destructor does not close a session that is already gone.
    session.clear();
    fail(State::Failed, QStringLiteral("the desktop ended the remote-desktop session"));
}

void RemoteDesktopPortal::fail(State state, const QString &why)
{
    // A refusal stands; only a deadline's guess gives way to a late answer.
    if (current == State::Refused || current == State::Failed) {
        return;
    }
    deadline.stop();
    current = state;
    reason = why;
    Log::line(QStringLiteral("⌨️ Remote-desktop keyboard unavailable: ") + why);
    emit changed();
}

// A coroutine: the chord is taken by value because it must outlive the caller's expression while
// the portal's replies are awaited.
QCoro::Task<KeySendResult> RemoteDesktopPortal::send(KeyChord chord)
{
    if (!isReady()) {
        co_return KeySendResult {false, reason};
    }
    const struct
    {
        quint16 mask;
        xkb_keysym_t keysym;
    } modifierKeysyms[] = {{ShortcutKeyTable::xControl, XKB_KEY_Control_L},
        {ShortcutKeyTable::xShift, XKB_KEY_Shift_L}, {ShortcutKeyTable::xAlt, XKB_KEY_Alt_L},
        {ShortcutKeyTable::xSuper, XKB_KEY_Super_L}};
    // Modifiers come first and the main key last; the press and release order below is built on
    // this.
    std::vector<int> keys;
    for (const auto &modifier : modifierKeysyms) {
        if (chord.modifiers & modifier.mask) {
            keys.push_back(evdevCode(modifier.keysym));
        }
    }
    keys.push_back(evdevCode(chord.keysym));
    // The codes are checked before anything is sent, so a chord with an unknown key presses
    // nothing at all.
    for (int code : keys) {
        if (code < 0) {
            co_return KeySendResult {false,
                QStringLiteral("no key of the keyboard map gives ")
                    + ShortcutKeyTable::keysymName(chord.keysym)};
        }
    }
    const auto notify = [this](int code, bool pressed) {
        QDBusMessage call = QDBusMessage::createMethodCall(DesktopPortalProbe::service, portalPath,
            DesktopPortalProbe::remoteDesktopInterface, QStringLiteral("NotifyKeyboardKeycode"));
        call << QVariant::fromValue(QDBusObjectPath(session)) << QVariantMap() << code
             << uint(pressed ? 1 : 0);
        return bus.asyncCall(call, 5000);
    };
    // One key at a time, each taken before the next: with the keys sent at once, KWin 5.27
    // now and then gave the field a bare "v" (about one paste in five).
    std::vector<std::pair<int, bool>> steps;
    for (int code : keys) {
        steps.emplace_back(code, true);
    }
    // Releases run backwards, so the modifiers are still held when the main key goes up. For
    // Control and "v", keys is {29, 47} and the steps are 29 down, 47 down, 47 up, 29 up.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        steps.emplace_back(*it, false);
    }
    for (const auto &[code, pressed] : steps) {
        const QDBusMessage reply = co_await notify(code, pressed);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            co_return KeySendResult {false,
                QStringLiteral("the desktop portal did not take the keys: ")
                    + reply.errorMessage()};
        }
    }
    co_return KeySendResult {true, {}};
}
