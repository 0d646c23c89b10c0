/*
 * Presses the default hot keys with xdotool on a real X11 desktop and checks that the matching
 * handler, and no other, runs once when the keys are released. The parameterised test takes one
 * row per hot key and compares it with its definition before registering all names with the
 * shortcut service. A separate test, which needs no desktop, fixes the order of the definitions.
 */
#include "app/services/HotkeyNames.h"
#include "platform/core/UserDefaults.h"
#include "platform/x11/GlobalShortcutService.h"
#include "platform/x11/X11DesktopBackend.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/TextFieldProcess.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char *name;
    const char *keys; // as xdotool names them
    const char *display;
    bool changeable;
};

// GoogleTest finds this by argument lookup and prints the row's name instead of its raw bytes.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// Waits on a condition that is never true, so the full time passes.
void settle(int ms)
{
    waitUntil([] { return false; }, ms);
}

class DefaultHotkeys : public testing::TestWithParam<Case>
{
};

TEST_P(DefaultHotkeys, FireOnceOnReleaseOnly)
{
    if (!DesktopTools::hasX11Desktop()) {
        TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session (X11)";
    }
    const Case &c = GetParam();
    const QString name = QString::fromLatin1(c.name);
    const HotkeyNames::Definition *definition = HotkeyNames::find(name);
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition->defaultShortcut.displayText(), QString::fromLatin1(c.display));
    EXPECT_EQ(definition->changeable, c.changeable);

    // Settings in a fresh folder hold no stored shortcuts, so the defaults are what gets
    // registered.
    QTemporaryDir dir;
    X11DesktopBackend backend;
    UserDefaults defaults(dir.filePath(QStringLiteral("settings.json")));
    GlobalShortcutService service(backend, defaults);
    HotkeyNames::define(service);
    QMap<QString, int> fired;
    // Handlers are set for all the names, not just the one under test, so that a wrong hot key
    // firing is noticed. The name is copied into the handler.
    for (const HotkeyNames::Definition &each : HotkeyNames::all()) {
        service.onKeyUp(each.name, [&fired, n = each.name] { ++fired[n]; });
    }
    EXPECT_TRUE(service.takenNames().isEmpty());
    EXPECT_EQ(service.status(name), GlobalShortcutService::Status::Active);

    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("keydown"), QString::fromLatin1(c.keys)}));
    settle(800); // past the auto-repeat delay
    EXPECT_EQ(fired.value(name), 0) << "nothing while the keys are held";
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("keyup"), QString::fromLatin1(c.keys)}));
    EXPECT_TRUE(waitUntil([&] { return fired.value(name) > 0; }, 5000));
    // The wait above ends at the first call; these 300 ms leave time for an unwanted second one.
    settle(300);
    EXPECT_EQ(fired.value(name), 1);
    // An entry appears in the map only when a handler runs, since value() does not insert, so the
    // size is the number of different hot keys that fired.
    EXPECT_EQ(fired.size(), 1) << "no other hot key fired";
}

// The row's name becomes part of the test's name, where GoogleTest accepts only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Names, DefaultHotkeys,
    testing::Values(Case {"toggleRecording", "ctrl+alt+space", "Ctrl + Alt + Space", true},
        Case {"cancelRecording", "ctrl+alt+c", "Ctrl + Alt + C", true},
        Case {"showOmnibar", "ctrl+alt+o", "Ctrl + Alt + O", true},
        Case {"takeScreenshot", "ctrl+shift+2", "Ctrl + Shift + 2", true},
        Case {"openNotes", "ctrl+alt+h", "Ctrl + Alt + H", false}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(HotkeyNames, AreDefinedInRegistrationOrder)
{
    QStringList names;
    for (const HotkeyNames::Definition &definition : HotkeyNames::all()) {
        names.append(definition.name);
    }
    EXPECT_EQ(names,
        (QStringList {QStringLiteral("toggleRecording"), QStringLiteral("cancelRecording"),
            QStringLiteral("showOmnibar"), QStringLiteral("takeScreenshot"),
            QStringLiteral("openNotes")}));
}

} // namespace
