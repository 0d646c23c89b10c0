/*
 * Sends fake keys, buttons and pointer moves over a connection of its own. The public calls queue
 * a request with fake and push it out with send, whose clock reading they hand back; chord builds
 * on press and release. Keysyms are turned into keycodes through the symbol table allocated in the
 * constructor, so ok() must be true before any key is sent.
 */
#include "bench/support/XTestInput.h"

#include <xcb/xtest.h>

#include <cstdlib>
#include <vector>

namespace bench {

XTestInput::XTestInput()
{
    connection = xcb_connect(nullptr, nullptr);
    // On failure symbols stays null. The connection object still exists and is released by the
    // destructor.
    if (xcb_connection_has_error(connection)) {
        return;
    }
    root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    symbols = xcb_key_symbols_alloc(connection);
}

XTestInput::~XTestInput()
{
    // Fake input the server has not handled yet when the connection closes can be lost: keys
    // pressed and released just before would stay down for every later program.
    if (!xcb_connection_has_error(connection)) {
        sync();
    }
    if (symbols) {
        xcb_key_symbols_free(symbols);
    }
    xcb_disconnect(connection);
}

bool XTestInput::ok() const
{
    return !xcb_connection_has_error(connection) && symbols;
}

xcb_keycode_t XTestInput::keycode(xcb_keysym_t key)
{
    // A key can sit on several keycodes; the first is used. The array is allocated for the caller,
    // hence the free.
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, key);
    const xcb_keycode_t code = codes ? codes[0] : XCB_NO_SYMBOL;
    std::free(codes);
    return code;
}

void XTestInput::fake(uint8_t type, uint8_t detail, int16_t x, int16_t y)
{
    xcb_test_fake_input(connection, type, detail, XCB_CURRENT_TIME, root, x, y, 0);
}

// The clock is read before the flush, so the time spent writing to the socket counts as part of
// the wait.
XTestInput::Clock::time_point XTestInput::send()
{
    const Clock::time_point at = Clock::now();
    xcb_flush(connection);
    return at;
}

XTestInput::Clock::time_point XTestInput::press(xcb_keysym_t key)
{
    fake(XCB_KEY_PRESS, keycode(key));
    return send();
}

XTestInput::Clock::time_point XTestInput::release(xcb_keysym_t key)
{
    fake(XCB_KEY_RELEASE, keycode(key));
    return send();
}

// For Control, Shift, 2 the releases run 2, Shift, Control, so released is the moment of Control's
// release. An empty list leaves both moments at the clock's epoch.
XTestInput::Chord XTestInput::chord(std::initializer_list<xcb_keysym_t> keys)
{
    const std::vector<xcb_keysym_t> list(keys);
    Chord chord;
    for (xcb_keysym_t key : list) {
        chord.pressed = press(key);
    }
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        chord.released = release(*it);
    }
    return chord;
}

XTestInput::Clock::time_point XTestInput::moveTo(int x, int y)
{
    // detail 0: absolute coordinates on the given root window.
    fake(XCB_MOTION_NOTIFY, 0, int16_t(x), int16_t(y));
    return send();
}

XTestInput::Clock::time_point XTestInput::buttonDown(int button)
{
    fake(XCB_BUTTON_PRESS, uint8_t(button));
    return send();
}

XTestInput::Clock::time_point XTestInput::buttonUp(int button)
{
    fake(XCB_BUTTON_RELEASE, uint8_t(button));
    return send();
}

XTestInput::Clock::time_point XTestInput::click(int button)
{
    const Clock::time_point at = buttonDown(button);
    buttonUp(button);
    return at;
}

// The server handles a connection's requests in order, so a reply to this small query means the
// earlier ones are done. The answer itself is unused.
void XTestInput::sync()
{
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

} // namespace bench
