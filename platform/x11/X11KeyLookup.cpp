/*
 * Turns an X keycode into the code, name and modifier flag that shortcuts are built from. The
 * server's keyboard map gives the keysym; modifier keysyms are answered by a fixed switch, the
 * others by ShortcutKeyTable. If a step finds nothing, there is no key.
 */
#include "platform/x11/X11KeyLookup.h"

#include "platform/desktop/KeyboardShortcut.h"
#include "platform/desktop/ShortcutKeyTable.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <memory>

namespace X11KeyLookup {

namespace {

// Left and right keys give the same result. The flags do not follow the key names: Ctrl carries
// flagCommand, while flagControl stands for Super.
std::optional<Key> modifierKey(quint32 keysym)
{
    switch (keysym) {
    case XK_Control_L:
    case XK_Control_R:
        return Key {0, QStringLiteral("Ctrl"), KeyboardShortcut::flagCommand};
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
        return Key {0, QStringLiteral("Alt"), KeyboardShortcut::flagOption};
    case XK_Shift_L:
    case XK_Shift_R:
        return Key {0, QStringLiteral("Shift"), KeyboardShortcut::flagShift};
    case XK_Super_L:
    case XK_Super_R:
        return Key {0, QStringLiteral("Super"), KeyboardShortcut::flagControl};
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<Key> keyForKeycode(quint32 keycode)
{
    // X keycodes fit in a byte; without this limit the cast below would turn 293 into 37, another
    // key.
    if (keycode == 0 || keycode > 255) {
        return std::nullopt;
    }
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return std::nullopt;
    }
    // A fresh table per key: recording is rare, and a cached one would miss layout switches.
    const std::unique_ptr<xcb_key_symbols_t, void (*)(xcb_key_symbols_t *)> symbols(
        xcb_key_symbols_alloc(connection), xcb_key_symbols_free);
    if (!symbols) {
        return std::nullopt;
    }
    // Column 0 is the symbol without Shift, so the result is the same whether or not Shift is
    // held.
    const quint32 keysym = xcb_key_symbols_get_keysym(symbols.get(), xcb_keycode_t(keycode), 0);
    if (keysym == XCB_NO_SYMBOL) {
        return std::nullopt;
    }
    if (std::optional<Key> modifier = modifierKey(keysym)) {
        return modifier;
    }
    const std::optional<int> code = ShortcutKeyTable::keyCodeForKeysym(keysym);
    if (!code) {
        return std::nullopt;
    }
    return Key {*code, ShortcutKeyTable::keyName(*code), 0};
}

} // namespace X11KeyLookup
