#pragma once

// rofi's dmenu mode as the peer of a filtered list: fed lines on standard input, typed into
// through XTest, each key timed to rofi's next drawing through X damage, exactly as our own
// windows are timed.
//
//   std::vector<double> ms = bench::rofiKeystrokeMs(lines, bench::typedThenErased("model-4"), 5);
//
// Empty when rofi is missing or its window never showed.

#include <xcb/xcb.h>

#include <string>
#include <vector>

namespace bench {

// The keysym typing c on a US layout (letters, digits, '-', ' ', '.'); 0 for others.
xcb_keysym_t keysymFor(char c);
// The keys typing text one character at a time, then erasing it with as many BackSpaces.
std::vector<xcb_keysym_t> typedThenErased(const std::string &text);
// Typing text one character at a time.
std::vector<xcb_keysym_t> typed(const std::string &text);

// Runs `rofi -dmenu` (with extraArgs, e.g. "-i") over lines and taps keys rounds times; the
// milliseconds from each key's release to rofi's first drawing after it.
std::vector<double> rofiKeystrokeMs(const std::vector<std::string> &lines,
    const std::vector<xcb_keysym_t> &keys, int rounds,
    const std::vector<std::string> &extraArgs = {});

} // namespace bench
