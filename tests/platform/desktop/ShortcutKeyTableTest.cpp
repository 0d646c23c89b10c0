/*
 * Checks the conversions between the forms a shortcut takes: key code and modifier flags, the
 * stored Carbon mask, X keysym and X modifiers, and display text. A parameterised test takes each
 * shortcut through all of them. The remaining tests cover the JSON form and show that key codes
 * and modifier masks survive the way to X and back.
 */
#include "platform/desktop/ShortcutKeyTable.h"
#include "platform/desktop/KeyboardShortcut.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

namespace {

struct DefaultCase
{
    const char *name;
    int keyCode;
    quint32 flags;
    int carbonModifiers;
    quint32 keysym;
    quint16 xModifiers;
    const char *display;
};

// GoogleTest finds this by argument type, so it must stay in the namespace of DefaultCase; without
// it a failure would print the struct as raw bytes.
void PrintTo(const DefaultCase &c, std::ostream *os)
{
    *os << c.name;
}

class DefaultShortcuts : public testing::TestWithParam<DefaultCase>
{
};

TEST_P(DefaultShortcuts, MapToLinuxKeysAndTheStoredCarbonMask)
{
    const DefaultCase &c = GetParam();
    const KeyboardShortcut shortcut = KeyboardShortcut::fromFlags(c.keyCode, c.flags);
    EXPECT_EQ(shortcut.carbonKeyCode, c.keyCode);
    EXPECT_EQ(shortcut.carbonModifiers, c.carbonModifiers);
    // The flags must be recoverable from the Carbon mask, as only that mask is stored.
    EXPECT_EQ(shortcut.modifierFlags(), c.flags);
    EXPECT_EQ(ShortcutKeyTable::keysymForKeyCode(c.keyCode), c.keysym);
    EXPECT_EQ(ShortcutKeyTable::xModifiers(shortcut.carbonModifiers), c.xModifiers);
    EXPECT_EQ(shortcut.displayText(), QString::fromLatin1(c.display));
}

using namespace ShortcutKeyTable;
// Each modifier has one bit in each form: 0x180000 is 0x100000 (Ctrl) plus 0x80000 (Alt), which
// gives 0x0100 + 0x0800 = 0x0900. Shift is 0x20000 and 0x0200, Super 0x40000 and 0x1000. The last
// row shows that key code 0 is a real key, A, and not "no key". The row names become part of the
// test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(HotKeys, DefaultShortcuts,
    testing::Values(DefaultCase {"toggleRecording", 49, 0x180000, 0x0900, XK_space,
                        quint16(xControl | xAlt), "Ctrl + Alt + Space"},
        DefaultCase {"cancelRecording", 8, 0x180000, 0x0900, XK_c, quint16(xControl | xAlt),
            "Ctrl + Alt + C"},
        DefaultCase {
            "showOmnibar", 31, 0x180000, 0x0900, XK_o, quint16(xControl | xAlt), "Ctrl + Alt + O"},
        DefaultCase {"takeScreenshot", 19, 0x120000, 0x0300, XK_2, quint16(xControl | xShift),
            "Ctrl + Shift + 2"},
        DefaultCase {
            "openNotes", 4, 0x180000, 0x0900, XK_h, quint16(xControl | xAlt), "Ctrl + Alt + H"},
        DefaultCase {"altD", 2, 0x80000, 0x0800, XK_d, xAlt, "Alt + D"},
        DefaultCase {"ctrlEsc", 53, 0x100000, 0x0100, XK_Escape, xControl, "Ctrl + Esc"},
        DefaultCase {"altSpace", 49, 0x80000, 0x0800, XK_space, xAlt, "Alt + Space"},
        DefaultCase {"superModifier", 0, 0x40000, 0x1000, XK_a, xSuper, "Super + A"}),
    [](const testing::TestParamInfo<DefaultCase> &info) { return std::string(info.param.name); });

TEST(KeyboardShortcut, StoresTheTwoCarbonFieldsAsJson)
{
    const KeyboardShortcut shortcut {2, 0x0800};
    // The mask is written in decimal: 0x0800 is 2048.
    EXPECT_EQ(shortcut.toJson(), QByteArray(R"({"carbonKeyCode":2,"carbonModifiers":2048})"));
    EXPECT_EQ(KeyboardShortcut::fromJson(shortcut.toJson()), shortcut);
}

TEST(KeyboardShortcut, RejectsJsonWithoutBothIntegerFields)
{
    // Covers text that is no JSON, JSON that is no object, a missing field, and a number given as
    // a string, which must not be converted.
    for (const char *json : {"", "false", "[]", R"({"carbonKeyCode":2})",
             R"({"carbonKeyCode":"2","carbonModifiers":0})"}) {
        EXPECT_FALSE(KeyboardShortcut::fromJson(json).has_value()) << json;
    }
}

TEST(ShortcutKeyTable, EveryKeysymMapsBackToItsKeyCode)
{
    // Codes without a keysym are skipped. The way back also proves that no two codes share a
    // keysym, since one of them would then return the other's code.
    for (int code = 0; code < 128; ++code) {
        if (const std::optional<quint32> keysym = keysymForKeyCode(code)) {
            EXPECT_EQ(keyCodeForKeysym(*keysym), code) << code;
            EXPECT_FALSE(keyName(code).isEmpty()) << code;
        }
    }
    EXPECT_EQ(keyCodeForKeysym(XK_D), 2) << "upper case names the same key";
    EXPECT_FALSE(keysymForKeyCode(10).has_value()) << "no key of the ANSI layout";
}

TEST(ShortcutKeyTable, ModifiersRoundTripBetweenCarbonAndX)
{
    // The 16 masks cover every combination of the four modifiers; mask 5, for example, gives
    // 0x0100 | 0x0800 = 0x0900.
    for (int mask = 0; mask < 16; ++mask) {
        const int carbon = ((mask & 1) ? 0x0100 : 0) | ((mask & 2) ? 0x0200 : 0)
            | ((mask & 4) ? 0x0800 : 0) | ((mask & 8) ? 0x1000 : 0);
        EXPECT_EQ(carbonModifiers(xModifiers(carbon)), carbon);
    }
}

} // namespace
