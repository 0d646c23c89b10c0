#include "platform/wayland/WaylandVirtualKeyboard.h"

#include "platform/desktop/ShortcutKeyTable.h"
#include "platform/wayland/WaylandConnection.h"
#include "platform/wayland/WaylandFacilities.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"

#include <QCoro/QCoroTimer>

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The compositor drops keys of a keyboard it has only just announced to its clients.
constexpr qint64 settleMs = 250;
constexpr qint64 handledWaitMs = 2000;
// The evdev codes of the protocol are the XKB keycodes less 8.
constexpr quint32 evdevOffset = 8;
constexpr quint32 keyReleased = 0;
constexpr quint32 keyPressed = 1;

struct KeysymSearch
{
    quint32 keysym;
    // (level, keycode), the lowest level first once sorted.
    std::vector<std::pair<int, quint32>> found;
};

void searchKey(xkb_keymap *keymap, xkb_keycode_t keycode, void *data)
{
    auto *search = static_cast<KeysymSearch *>(data);
    const int levels = int(xkb_keymap_num_levels_for_key(keymap, keycode, 0));
    for (int level = 0; level < levels; ++level) {
        const xkb_keysym_t *syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, keycode, 0, level, &syms);
        for (int i = 0; i < count; ++i) {
            if (syms[i] == search->keysym) {
                search->found.emplace_back(level, keycode);
            }
        }
    }
}

} // namespace

WaylandVirtualKeyboard::WaylandVirtualKeyboard(WaylandConnection &connection, QObject *parent)
    : QObject(parent), connection(connection)
{
    clock.start();
    connect(&connection, &WaylandConnection::listed, this, &WaylandVirtualKeyboard::create);
    connect(&connection, &WaylandConnection::failed, this, &WaylandVirtualKeyboard::fail);
    if (connection.isListed()) {
        create();
    }
}

WaylandVirtualKeyboard::~WaylandVirtualKeyboard()
{
    if (keyboard) {
        zwp_virtual_keyboard_v1_destroy(keyboard);
    }
    if (manager) {
        zwp_virtual_keyboard_manager_v1_destroy(manager);
    }
    if (seat) {
        wl_seat_destroy(seat);
    }
    connection.flush();
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
}

void WaylandVirtualKeyboard::create()
{
    if (keyboard) {
        return;
    }
    if (!connection.advertised(WaylandFacilities::virtualKeyboard)) {
        fail(QStringLiteral("the compositor offers no virtual keyboard"));
        return;
    }
    if (!connection.advertised("wl_seat")) {
        fail(QStringLiteral("the compositor has no seat"));
        return;
    }
    context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // The default rules (XKB_DEFAULT_LAYOUT and the others, else "us"): only the keys of the
    // chords matter, and the focused client reads them through this keymap.
    keymap = context ? xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS)
                     : nullptr;
    char *text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    if (!text) {
        fail(QStringLiteral("no keyboard map could be compiled (xkbcommon)"));
        return;
    }
    const std::unique_ptr<char, decltype(&free)> owned(text, &free);
    // The compositor maps the keymap and reads it as a string: the size counts its NUL.
    const size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("tavrin-keymap", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, text, size) != ssize_t(size)) {
        if (fd >= 0) {
            ::close(fd);
        }
        fail(QStringLiteral("the keyboard map could not be handed to the compositor"));
        return;
    }
    seat = static_cast<wl_seat *>(connection.bind(&wl_seat_interface, 1));
    manager = static_cast<zwp_virtual_keyboard_manager_v1 *>(
        connection.bind(&zwp_virtual_keyboard_manager_v1_interface, 1));
    keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));
    // libwayland has copied the descriptor into the request.
    ::close(fd);
    connection.flush();
    sinceCreated.start();
    connection.sync([this] {
        if (state == State::Waiting) {
            state = State::Ready;
            reason.clear();
            emit changed();
        }
    });
    connection.flush();
}

bool WaylandVirtualKeyboard::isReady() const
{
    return state == State::Ready && connection.failure().isEmpty();
}

QString WaylandVirtualKeyboard::failure() const
{
    if (!connection.failure().isEmpty()) {
        return connection.failure();
    }
    return reason;
}

std::vector<quint32> WaylandVirtualKeyboard::keycodes(quint32 keysym) const
{
    KeysymSearch search {keysym, {}};
    xkb_keymap_key_for_each(keymap, &searchKey, &search);
    std::stable_sort(search.found.begin(), search.found.end(),
        [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<quint32> codes;
    for (const auto &[level, keycode] : search.found) {
        codes.push_back(keycode);
    }
    return codes;
}

void WaylandVirtualKeyboard::key(quint32 keycode, bool pressed)
{
    zwp_virtual_keyboard_v1_key(keyboard, quint32(clock.elapsed()), keycode - evdevOffset,
        pressed ? keyPressed : keyReleased);
}

QCoro::Task<KeySendResult> WaylandVirtualKeyboard::send(KeyChord chord)
{
    if (!isReady()) {
        co_return KeySendResult {false, failure()};
    }
    if (sinceCreated.elapsed() < settleMs) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(settleMs - sinceCreated.elapsed()));
    }
    const std::vector<quint32> target = keycodes(chord.keysym);
    if (target.empty()) {
        co_return KeySendResult {false,
            QStringLiteral("no key of the keyboard map gives ")
                + ShortcutKeyTable::keysymName(chord.keysym)};
    }
    std::vector<quint32> modifierKeys;
    xkb_mod_mask_t depressed = 0;
    const struct
    {
        quint16 mask;
        quint32 keysym;
        const char *modifier;
    } modifierKeysyms[] = {{ShortcutKeyTable::xControl, XKB_KEY_Control_L, XKB_MOD_NAME_CTRL},
        {ShortcutKeyTable::xShift, XKB_KEY_Shift_L, XKB_MOD_NAME_SHIFT},
        {ShortcutKeyTable::xAlt, XKB_KEY_Alt_L, XKB_MOD_NAME_ALT},
        {ShortcutKeyTable::xSuper, XKB_KEY_Super_L, XKB_MOD_NAME_LOGO}};
    for (const auto &modifier : modifierKeysyms) {
        if (chord.modifiers & modifier.mask) {
            const std::vector<quint32> codes = keycodes(modifier.keysym);
            const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, modifier.modifier);
            if (codes.empty() || index == XKB_MOD_INVALID) {
                co_return KeySendResult {false,
                    QStringLiteral("no key of the keyboard map gives ")
                        + ShortcutKeyTable::keysymName(modifier.keysym)};
            }
            modifierKeys.push_back(codes.front());
            depressed |= xkb_mod_mask_t(1) << index;
        }
    }
    // The compositor takes a virtual keyboard's modifier state as told, not from its keys
    // (sway 1.7 typed a bare "v" for Control_L, v): the keys go down for clients that track
    // them, the state for everything else.
    for (quint32 code : modifierKeys) {
        key(code, true);
    }
    zwp_virtual_keyboard_v1_modifiers(keyboard, depressed, 0, 0, 0);
    key(target.front(), true);
    key(target.front(), false);
    for (auto it = modifierKeys.rbegin(); it != modifierKeys.rend(); ++it) {
        key(*it, false);
    }
    zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, 0);
    auto handled = std::make_shared<bool>(false);
    connection.sync([handled] { *handled = true; });
    connection.flush();
    QElapsedTimer waited;
    waited.start();
    while (!*handled) {
        if (!connection.failure().isEmpty()) {
            co_return KeySendResult {false, connection.failure()};
        }
        if (waited.elapsed() >= handledWaitMs) {
            co_return KeySendResult {
                false, QStringLiteral("the compositor did not take the keys within 2 s")};
        }
        co_await QCoro::sleepFor(5ms);
    }
    co_return KeySendResult {true, {}};
}

void WaylandVirtualKeyboard::fail(const QString &why)
{
    reason = why;
    state = State::Failed;
    emit changed();
}
