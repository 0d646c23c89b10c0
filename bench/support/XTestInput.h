#pragma once

// Synthetic input through XTest from the benchmark's own connection, each call returning the
// steady-clock moment its requests left for the X server: the start of what a user would feel.
//
//   bench::XTestInput input;
//   const auto sent = input.chord({XK_Control_L, XK_Shift_L, XK_2}).released;
//   probe.mark(sent);
//
// Keys are keysyms of the unshifted key (XK_2, not XK_at); modifiers are keys of their own.

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>

namespace bench {

class XTestInput
{
public:
    using Clock = std::chrono::steady_clock;
    struct Chord
    {
        Clock::time_point pressed; // the last key went down
        Clock::time_point released; // the last key came up
    };

    XTestInput();
    ~XTestInput();
    XTestInput(const XTestInput &) = delete;
    XTestInput &operator=(const XTestInput &) = delete;

    bool ok() const;

    Clock::time_point press(xcb_keysym_t key);
    Clock::time_point release(xcb_keysym_t key);
    // Pressed in order, released in reverse.
    Chord chord(std::initializer_list<xcb_keysym_t> keys);
    Clock::time_point tap(xcb_keysym_t key) { return chord({key}).released; }

    Clock::time_point moveTo(int x, int y);
    // Drags: the button goes down (or up) where the pointer is.
    Clock::time_point buttonDown(int button = 1);
    Clock::time_point buttonUp(int button = 1);
    // A press and release of the button where the pointer is; the press's moment.
    Clock::time_point click(int button = 1);

    // Waits until the server has handled everything sent so far.
    void sync();

private:
    void fake(uint8_t type, uint8_t detail, int16_t x = 0, int16_t y = 0);
    Clock::time_point send();
    xcb_keycode_t keycode(xcb_keysym_t key);

    xcb_connection_t *connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_key_symbols_t *symbols = nullptr;
};

} // namespace bench
