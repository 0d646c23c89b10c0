/*
 * Runs an X connection to grab global keys, press keys through XTest, and ask about the active
 * window and the PRIMARY selection. Events come through a socket notifier into readEvents(), which
 * hands each to handle(); that matches key presses against the grabs and emits the hot key signal
 * on release. Queries are blocking round trips, and several of them queue another read afterwards.
 * The keysym table and the masks derived from it are shared by grabbing, matching and sending, and
 * are refreshed when the keyboard mapping changes.
 */
#include "platform/x11/X11DesktopBackend.h"

#include "platform/core/Log.h"
#include "platform/desktop/AtspiSelectionReader.h"
#include "platform/desktop/ShortcutKeyTable.h"
#include "platform/x11/SelectionReadWatch.h"

#include <QCoro/QCoroTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QWindow>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// xkb.h names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>

using namespace std::chrono_literals;

namespace {

// Bounds the wait in sendKeyChord() for the user to let go: at 10 ms a poll, about 200 polls at
// most.
constexpr int modifierWaitLimitMs = 2000;
constexpr auto modifierPollInterval = 10ms;
// Long enough for toolkits that look at key state on release, short next to the paste delays.
constexpr auto keyHold = 1ms;

// xcb allocates replies with malloc, so they have to go to free() and not to delete.
template<typename T>
struct FreeDeleter
{
    void operator()(T *p) const { std::free(p); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeDeleter<T>>;

} // namespace

// On failure the connection stays null and the reason is kept for unavailableReason(); the methods
// that talk to the server expect a connection. The order of the steps matters: the connection must
// be set before atom() is called, and the keysym table must exist before updateModifierMap() looks
// up Num Lock in it.
X11DesktopBackend::X11DesktopBackend()
{
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    // xcb_connect() returns an object even when it fails, and that object still has to be
    // disconnected to free it.
    if (!c || xcb_connection_has_error(c)) {
        if (c) {
            xcb_disconnect(c);
        }
        reason = QStringLiteral("cannot connect to the X11 display");
        return;
    }
    connection = c;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Walks to the screen the display name asks for: with :0.1 screenNumber is 1 and the loop
    // steps once.
    for (int i = 0; i < screenNumber && screens.rem; ++i) {
        xcb_screen_next(&screens);
    }
    root = screens.data->root;

    // Extension data belongs to xcb's cache and must not be freed, hence a plain pointer instead
    // of Reply.
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(c, &xcb_test_id);
    hasXTest = xtest && xtest->present;

    // Detectable auto-repeat: a held key repeats presses only, so a release means the user let go.
    const xcb_query_extension_reply_t *xkb = xcb_get_extension_data(c, &xcb_xkb_id);
    if (xkb && xkb->present) {
        // The server wants the XKB version agreed on before it accepts other XKB requests from
        // this client.
        Reply<xcb_xkb_use_extension_reply_t> use(xcb_xkb_use_extension_reply(
            c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
        if (use && use->supported) {
            // The flag is passed twice: first as the set of flags to change, then as their new
            // values.
            Reply<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(c,
                xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD,
                    XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                    XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
                nullptr));
        }
    }

    keySymbols = xcb_key_symbols_alloc(c);
    updateModifierMap();

    // The active window is a root property: its changes arrive as property events.
    activeWindowAtom = atom("_NET_ACTIVE_WINDOW");
    // Event masks are kept per client, so this does not disturb what Qt or the window manager
    // selected on the root.
    const uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootEvents);
    xcb_flush(c);

    notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &X11DesktopBackend::readEvents);

    // Our clipboard is owned by Qt's connection, so its requests arrive there, not here.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && QGuiApplication::platformName() == QStringLiteral("xcb")) {
        // Atoms are the same for every client of a server, so those interned on this connection
        // also fit the events on Qt's.
        readWatch = std::make_unique<SelectionReadWatch>(
            atom("CLIPBOARD"), atom("TARGETS"), atom("TIMESTAMP"));
    }
}

// No value means that reads cannot be observed here, which is different from a count of zero.
std::optional<SelectionReads> X11DesktopBackend::selectionReads() const
{
    if (!readWatch) {
        return std::nullopt;
    }
    return readWatch->reads();
}

X11DesktopBackend::~X11DesktopBackend()
{
    if (!connection) {
        return;
    }
    readWatch.reset();
    // The notifier is a child of this object, but the base destructor would delete it only after
    // xcb_disconnect() has closed the socket it watches.
    delete notifier;
    xcb_key_symbols_free(keySymbols);
    xcb_disconnect(connection);
}

// The reply is a table of eight rows, one for each modifier, with perModifier slots in a row; a
// slot of 0 is empty. With two slots per row, Mod4 (row 6) takes indexes 12 and 13. Without a
// reply the earlier values stay in force.
void X11DesktopBackend::updateModifierMap()
{
    Reply<xcb_get_modifier_mapping_reply_t> map(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (!map) {
        return;
    }
    const std::vector<quint8> numLock = keycodes(XK_Num_Lock);
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    modifierKeycodes.clear();
    // Shift, Control, Mod1 (Alt) and Mod4 (Super); the lock keys do not matter.
    for (int modifier : {0, 2, 3, 6}) {
        for (int i = 0; i < perModifier; ++i) {
            if (const quint8 code = codes[modifier * perModifier + i]) {
                modifierKeycodes.push_back(code);
            }
        }
    }
    // Finds the row Num Lock sits in and makes its state bit: row 4 gives 1 << 4 = 0x10. If no row
    // holds it, the mask is left as it was.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const quint8 code = codes[modifier * perModifier + i];
            if (code && std::find(numLock.begin(), numLock.end(), code) != numLock.end()) {
                numLockMask = quint16(1 << modifier);
            }
        }
    }
}

// Gives the keycodes that produce a keysym, without duplicates and in the order xcb lists them, or
// an empty vector when no key does. grabHotKey() grabs each of them, while sendKeyChord() presses
// the first.
std::vector<quint8> X11DesktopBackend::keycodes(quint32 keysym)
{
    std::vector<quint8> result;
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(keySymbols, keysym);
    if (!codes) {
        return result;
    }
    for (xcb_keycode_t *code = codes; *code != XCB_NO_SYMBOL; ++code) {
        if (std::find(result.begin(), result.end(), *code) == result.end()) {
            result.push_back(*code);
        }
    }
    std::free(codes);
    return result;
}

// Only the first lookup of a name costs a round trip. An atom keeps its number as long as the
// server runs, so cached entries need no expiry.
quint32 X11DesktopBackend::atom(const char *name)
{
    const QByteArray key(name);
    if (auto it = atoms.constFind(key); it != atoms.constEnd()) {
        return *it;
    }
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, quint16(key.size()), name), nullptr));
    const quint32 value = reply ? quint32(reply->atom) : quint32(XCB_ATOM_NONE);
    atoms.insert(key, value);
    return value;
}

// The length is counted in 32-bit units, so 4096 reads at most 16384 bytes and a longer value is
// cut. A missing property, a failed request and a property of another type come out as an empty
// array, so callers check the size before they read a number.
QByteArray X11DesktopBackend::property(quint32 window, quint32 name, quint32 type)
{
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, 4096), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE) {
        return {};
    }
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
        xcb_get_property_value_length(reply.get()));
}

// Replies read by a synchronous call may carry events into xcb's queue without the socket
// becoming readable again; a queued read picks them up.
void X11DesktopBackend::scheduleRead()
{
    QMetaObject::invokeMethod(this, &X11DesktopBackend::readEvents, Qt::QueuedConnection);
}

void X11DesktopBackend::readEvents()
{
    if (xcb_connection_has_error(connection)) {
        // An xcb connection does not recover from an error, and a closed socket keeps reporting
        // that it is readable, which would call this slot without end. Turning the notifier off
        // stops that, and also keeps the message to a single line in the log.
        if (notifier->isEnabled()) {
            notifier->setEnabled(false);
            Log::line(QStringLiteral(
                "⚠️ Lost the connection to the X server: global hot keys stop working"));
        }
        return;
    }
    // One activation can stand for several events, so the queue is emptied each time.
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
        handle(event);
        std::free(event);
    }
}

void X11DesktopBackend::handle(void *genericEvent)
{
    auto *event = static_cast<xcb_generic_event_t *>(genericEvent);
    const quint8 type = event->response_type & 0x7f;
    if (type == XCB_KEY_PRESS) {
        const auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
        // Keeps the eight modifier bits without the locks; mouse button bits lie above them.
        // Ctrl+Alt with Num Lock on arrives as 0x1c, and clearing 0x10 leaves 0x0c, the value
        // stored in the grab.
        const quint16 state = press->state & ~(numLockMask | capsLockMask) & 0xff;
        for (auto it = grabs.constBegin(); it != grabs.constEnd(); ++it) {
            for (const Grab &grab : it.value()) {
                if (grab.keycode == press->detail && grab.modifiers == state) {
                    // Nothing is emitted yet, as the hot key acts on release. Auto-repeat presses
                    // just write the same entry again.
                    pressed.insert(press->detail, it.key());
                }
            }
        }
    } else if (type == XCB_KEY_RELEASE) {
        const auto *release = reinterpret_cast<xcb_key_release_event_t *>(event);
        // The release fires even when the modifiers went up first: the press decided.
        if (auto it = pressed.find(release->detail); it != pressed.end()) {
            const int id = it.value();
            // Erased before the signal, so a slot may call ungrabHotKey(), which also changes this
            // table.
            pressed.erase(it);
            hotKeyTime = release->time;
            emit hotKeyReleased(id);
        }
    } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto *change = reinterpret_cast<xcb_property_notify_event_t *>(event);
        if (change->window == root && change->atom == activeWindowAtom) {
            emit activeWindowChanged();
        }
    } else if (type == XCB_MAPPING_NOTIFY) {
        // The table has to be refreshed first, because updateModifierMap() searches it for Num
        // Lock.
        xcb_refresh_keyboard_mapping(
            keySymbols, reinterpret_cast<xcb_mapping_notify_event_t *>(event));
        updateModifierMap();
    }
}

// Replaces whatever the id had grabbed before. The server compares modifiers exactly, locks
// included, so each keycode is grabbed four times: plain, with Caps Lock, with Num Lock and with
// both. A key found on two keycodes thus makes eight requests. If another client holds one of the
// combinations, the whole set is given back and the result is Taken.
GrabResult X11DesktopBackend::grabHotKey(int id, const KeyboardShortcut &shortcut)
{
    ungrabHotKey(id);
    const std::optional<quint32> keysym
        = ShortcutKeyTable::keysymForKeyCode(shortcut.carbonKeyCode);
    const std::vector<quint8> codes = keysym ? keycodes(*keysym) : std::vector<quint8> {};
    if (codes.empty()) {
        return GrabResult::UnknownKey;
    }
    const quint16 modifiers = ShortcutKeyTable::xModifiers(shortcut.carbonModifiers);
    const quint16 locks[] = {0, capsLockMask, numLockMask, quint16(capsLockMask | numLockMask)};
    std::vector<Grab> made;
    std::vector<xcb_void_cookie_t> cookies;
    for (quint8 code : codes) {
        for (quint16 lock : locks) {
            made.push_back(Grab {code, modifiers});
            // The asynchronous modes let keyboard and pointer events flow on while the hot key is
            // held down.
            cookies.push_back(xcb_grab_key_checked(connection, 1, root, quint16(modifiers | lock),
                code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    bool taken = false;
    // Checking starts only after the requests are all sent, which avoids waiting for the server
    // after each one.
    for (xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(connection, cookie)) {
            // XCB_ACCESS is the server's answer when another client has already grabbed the same
            // combination.
            taken = taken || error->error_code == XCB_ACCESS;
            std::free(error);
        }
    }
    // Drop duplicates: one entry per keycode is enough for matching presses.
    std::vector<Grab> unique;
    for (const Grab &grab : made) {
        if (std::none_of(unique.begin(), unique.end(),
                [&](const Grab &g) { return g.keycode == grab.keycode; })) {
            unique.push_back(grab);
        }
    }
    // Stored before the result is looked at, because ungrabHotKey() finds what to undo through
    // this entry.
    grabs.insert(id, unique);
    if (taken) {
        ungrabHotKey(id);
        return GrabResult::Taken;
    }
    scheduleRead();
    return GrabResult::Grabbed;
}

// An id without a grab is ignored, so grabHotKey() can call this first without asking.
void X11DesktopBackend::ungrabHotKey(int id)
{
    const auto it = grabs.find(id);
    if (it == grabs.end()) {
        return;
    }
    const quint16 locks[] = {0, capsLockMask, numLockMask, quint16(capsLockMask | numLockMask)};
    for (const Grab &grab : it.value()) {
        for (quint16 lock : locks) {
            xcb_ungrab_key(connection, grab.keycode, root, quint16(grab.modifiers | lock));
        }
    }
    grabs.erase(it);
    // Also forgets a press that still waits for its release; letting go of the key then emits
    // nothing for this id.
    for (auto p = pressed.begin(); p != pressed.end();) {
        p = p.value() == id ? pressed.erase(p) : std::next(p);
    }
    xcb_flush(connection);
}

// Only a viewable active window is required. The process id, the class and the executable name are
// filled in as far as they can be read, and stay empty otherwise.
std::optional<FrontmostApplication> X11DesktopBackend::frontmostApplication()
{
    const QByteArray active = property(root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    scheduleRead();
    // A window id takes 4 bytes; fewer means that the property is missing or could not be read.
    if (active.size() < 4) {
        return std::nullopt;
    }
    FrontmostApplication app;
    app.window = *reinterpret_cast<const quint32 *>(active.constData());
    if (app.window == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    // Openbox leaves the property on a window that was withdrawn while focused when nothing else
    // takes the focus: the hidden omnibar would be named as the application the user came from,
    // and shown again over it Tavrin would hand the focus back to itself.
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, app.window), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        return std::nullopt;
    }
    // Our own unmap travels on Qt's connection and may not have reached the server yet when the
    // panel is asked for again at once; Qt's own view of our windows is the one that counts.
    if (QThread::currentThread() == qApp->thread()) {
        for (const QWindow *window : QGuiApplication::topLevelWindows()) {
            // handle() is tested first because winId() would create a native window for one that
            // has none.
            if (window->handle() && window->winId() == app.window && !window->isVisible()) {
                return std::nullopt;
            }
        }
    }
    const QByteArray pid = property(app.window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    if (pid.size() >= 4) {
        app.processId = *reinterpret_cast<const quint32 *>(pid.constData());
    }
    // WM_CLASS holds two strings that each end in a zero byte: "xterm\0XTerm\0" splits into
    // "xterm", "XTerm" and an empty rest. value() gives an empty array for a part that is not
    // there.
    const QList<QByteArray> wmClass
        = property(app.window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    app.wmClassInstance = QString::fromLocal8Bit(wmClass.value(0));
    app.wmClassClass = QString::fromLocal8Bit(wmClass.value(1));
    if (app.processId > 0) {
        app.executableName
            = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(app.processId)))
                  .fileName();
    }
    app.name = !app.wmClassClass.isEmpty() ? app.wmClassClass : app.executableName;
    return app;
}

// True means that the server accepted the message, not that the focus moved: the window manager
// decides that later.
bool X11DesktopBackend::activate(const FrontmostApplication &application)
{
    if (!application.window) {
        return false;
    }
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = application.window;
    message.type = atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2; // a request on the user's behalf, as a pager makes it
    message.data.data32[1] = XCB_CURRENT_TIME;
    const xcb_void_cookie_t cookie = xcb_send_event_checked(connection, 0, root,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&message));
    xcb_generic_error_t *error = xcb_request_check(connection, cookie);
    std::free(error);
    scheduleRead();
    return error == nullptr;
}

// The keymap is a bit vector of 32 bytes with one bit per keycode: keycode 37 is bit 5 of byte 4.
// Without a reply the answer is false, so sendKeyChord() does not wait on a lost connection.
bool X11DesktopBackend::modifiersHeld()
{
    Reply<xcb_query_keymap_reply_t> keymap(
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr));
    if (!keymap) {
        return false;
    }
    return std::any_of(modifierKeycodes.begin(), modifierKeycodes.end(),
        [&](quint8 code) { return keymap->keys[code / 8] & (1 << (code % 8)); });
}

// Sends the events in order and then checks each one. A refused event does not hold back the
// others, so keys may be down even when this returns false. failure receives the first error and
// is left alone on success.
bool X11DesktopBackend::fakeKeys(
    const std::vector<std::pair<quint8, bool>> &events, QString *failure)
{
    std::vector<xcb_void_cookie_t> cookies;
    for (const auto &[code, down] : events) {
        // In this request the time is a delay, and XCB_CURRENT_TIME, being 0, asks for none.
        cookies.push_back(xcb_test_fake_input_checked(connection,
            down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, root, 0, 0, 0));
    }
    bool ok = true;
    for (xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(connection, cookie)) {
            if (ok) {
                *failure = QStringLiteral("the X server refused a synthetic key (error %1)")
                               .arg(error->error_code);
            }
            ok = false;
            std::free(error);
        }
    }
    return ok;
}

// Waits for the user's own modifiers to go up, then presses the chord, holds it briefly and
// releases it. The chord is taken by value because the coroutine may still be suspended when the
// caller's copy is gone. Success means that the server took the events, not that an application
// acted on them.
QCoro::Task<KeySendResult> X11DesktopBackend::sendKeyChord(KeyChord chord)
{
    if (!hasXTest) {
        co_return KeySendResult {false, QStringLiteral("the X server has no XTest extension")};
    }
    // The user's hot-key modifiers would join the chord (Alt+Ctrl+V is no paste).
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    while (modifiersHeld()) {
        if (QDateTime::currentMSecsSinceEpoch() - start >= modifierWaitLimitMs) {
            Log::line(QStringLiteral("⚠️ Modifier keys still held after 2 s - sending ")
                + chord.text() + QStringLiteral(" anyway"));
            break;
        }
        // Suspends instead of blocking, so the event loop goes on while the user holds the keys.
        co_await QCoro::sleepFor(modifierPollInterval);
    }

    // Looked up after the wait, since a mapping change may have been handled meanwhile. The
    // lookups all come before the first press, so returning early leaves no key down.
    const std::vector<quint8> key = keycodes(chord.keysym);
    if (key.empty()) {
        co_return KeySendResult {false,
            QStringLiteral("no key of the keyboard map gives ")
                + ShortcutKeyTable::keysymName(chord.keysym)};
    }
    std::vector<quint8> modifierKeys;
    const std::pair<quint16, quint32> modifierKeysyms[]
        = {{ShortcutKeyTable::xControl, XK_Control_L}, {ShortcutKeyTable::xShift, XK_Shift_L},
            {ShortcutKeyTable::xAlt, XK_Alt_L}, {ShortcutKeyTable::xSuper, XK_Super_L}};
    for (const auto &[mask, keysym] : modifierKeysyms) {
        if (chord.modifiers & mask) {
            const std::vector<quint8> codes = keycodes(keysym);
            if (codes.empty()) {
                co_return KeySendResult {false,
                    QStringLiteral("no key of the keyboard map gives ")
                        + ShortcutKeyTable::keysymName(keysym)};
            }
            modifierKeys.push_back(codes.front());
        }
    }

    // Modifiers go down before the key and come up after it, in reverse. Ctrl+Shift+V presses
    // Ctrl, Shift, V and releases V, Shift, Ctrl.
    std::vector<std::pair<quint8, bool>> down;
    for (quint8 code : modifierKeys) {
        down.emplace_back(code, true);
    }
    down.emplace_back(key.front(), true);
    QString failure;
    const bool pressedOk = fakeKeys(down, &failure);
    if (pressedOk) {
        co_await QCoro::sleepFor(keyHold);
    }
    // Always release what may have gone down, so no key stays stuck.
    std::vector<std::pair<quint8, bool>> up {{key.front(), false}};
    for (auto it = modifierKeys.rbegin(); it != modifierKeys.rend(); ++it) {
        up.emplace_back(*it, false);
    }
    QString releaseFailure;
    const bool releasedOk = fakeKeys(up, &releaseFailure);
    scheduleRead();
    if (!pressedOk || !releasedOk) {
        // When both halves failed, the press is reported, as it went wrong first.
        co_return KeySendResult {false, pressedOk ? releaseFailure : failure};
    }
    co_return KeySendResult {true, {}};
}

// Compares the client part of the window ids first, then the process ids, which also covers a
// program that holds PRIMARY through a second connection. False when PRIMARY has no owner or the
// application has no window.
bool X11DesktopBackend::primarySelectionBelongsTo(const FrontmostApplication &application)
{
    Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, XCB_ATOM_PRIMARY), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE || !application.window) {
        return false;
    }
    // Every resource of one client shares the bits outside the server's resource mask, so a
    // toolkit's hidden selection window still matches its visible top-level window.
    scheduleRead();
    // With a mask of 0x1fffff, windows 0x3a00007 and 0x3a00001 both reduce to 0x3a00000 and so
    // belong to one client.
    const quint32 mask = xcb_get_setup(connection)->resource_id_mask;
    if ((owner->owner & ~mask) == (application.window & ~mask)) {
        return true;
    }
    const QByteArray pid = property(owner->owner, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    return pid.size() >= 4 && application.processId > 0
        && *reinterpret_cast<const quint32 *>(pid.constData()) == application.processId;
}

// Tries it on a single pixel in the corner of the root window. The pixel's value is not looked at;
// a refused request gives no image.
bool X11DesktopBackend::canCaptureScreen()
{
    Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 0, 0, 1, 1, ~0u), nullptr));
    return image != nullptr;
}

QCoro::Task<AccessibleSelection> X11DesktopBackend::accessibleSelection(qint64 processId)
{
    co_return co_await AtspiSelectionReader::read(processId);
}
