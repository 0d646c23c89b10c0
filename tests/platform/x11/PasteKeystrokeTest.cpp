/*
 * Checks which chords PasteKeystroke picks for pasting and copying, given the two strings of a
 * window's X11 class. A Case row feeds one run of the single parameterised test, which compares
 * chords by their text, so a failure names the row's label and shows both spellings.
 */
#include "platform/x11/PasteKeystroke.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char *label;
    const char *instance;
    const char *className;
    const char *paste;
    const char *copy; // "" = no copy key
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing row is printed as raw bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.label;
}

class PasteKeys : public testing::TestWithParam<Case>
{
};

TEST_P(PasteKeys, FollowTheWindowClass)
{
    const Case &c = GetParam();
    const PasteKeystroke keystroke = PasteKeystroke::forWindowClass(
        QString::fromLatin1(c.instance), QString::fromLatin1(c.className));
    EXPECT_EQ(keystroke.pasteChord().text(), QString::fromLatin1(c.paste));
    const std::optional<KeyChord> copy = keystroke.copyChord();
    // QString's == treats null and empty as equal, so a missing copy chord matches a row that
    // lists no copy key.
    EXPECT_EQ(copy ? copy->text() : QString(), QString::fromLatin1(c.copy));
}

INSTANTIATE_TEST_SUITE_P(Applications, PasteKeys,
    testing::Values(Case {"editor", "gedit", "Gedit", "Ctrl+V", "Ctrl+C"},
        Case {"noClass", "", "", "Ctrl+V", "Ctrl+C"},
        Case {"gnomeTerminal", "gnome-terminal-server", "Gnome-terminal", "Ctrl+Shift+V",
            "Ctrl+Shift+C"},
        Case {"konsole", "konsole", "konsole", "Ctrl+Shift+V", "Ctrl+Shift+C"},
        Case {"alacritty", "Alacritty", "Alacritty", "Ctrl+Shift+V", "Ctrl+Shift+C"},
        Case {"kitty", "kitty", "kitty", "Ctrl+Shift+V", "Ctrl+Shift+C"},
        Case {"wezterm", "org.wezfurlong.wezterm", "org.wezfurlong.wezterm", "Ctrl+Shift+V",
            "Ctrl+Shift+C"},
        Case {"xterm", "xterm", "XTerm", "Shift+Insert", ""},
        Case {"urxvt", "urxvt", "URxvt", "Shift+Insert", ""},
        Case {"st", "st-256color", "st-256color", "Shift+Insert", ""},
        Case {"notSt", "steam", "Steam", "Ctrl+V", "Ctrl+C"}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.label); });

} // namespace
