/*
 * Drives the hot-key service against a real X server: xdotool types the keys and counters in the
 * handlers show what fired. The fixture builds a backend, a settings file in a temporary folder
 * and the service on top of both, and defines a marker shortcut. pressAndRelease() holds keys,
 * checks that nothing fires before the release, and uses the marker to know when later effects can
 * no longer arrive. Where a test needs a rival program, a second backend grabs keys of its own,
 * since the server lets one client at a time hold a combination.
 */
#include "platform/x11/GlobalShortcutService.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/x11/X11DesktopBackend.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/TextFieldProcess.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The condition never holds, so the full time passes. It goes through waitUntil() rather than a
// plain sleep because events must be handled meanwhile: a handler that fires too early has to show
// in its counter.
void settle(int ms)
{
    waitUntil([] { return false; }, ms);
}

class GlobalShortcutServiceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!DesktopTools::hasX11Desktop()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session (X11)";
        }
        backend = std::make_unique<X11DesktopBackend>();
        ASSERT_TRUE(backend->isAvailable());
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("settings.json")));
        // Both arguments are used by the service afterwards, so they have to outlive it. The
        // marker is defined before the tests add their own shortcuts and must not share its keys
        // with them.
        service = std::make_unique<GlobalShortcutService>(*backend, *defaults);
        // Ctrl+Alt+K (key code 40 is K).
        service->define(markerName,
            KeyboardShortcut {
                40, KeyboardShortcut::carbonCommand | KeyboardShortcut::carbonOption});
        service->onKeyUp(markerName, [this] { ++markers; });
    }

    // Keys reach the service in the order they were typed: once a marker key typed after the
    // keys under test has fired, those have had every effect they will have.
    void typeMarker()
    {
        // Compared with a snapshot rather than a fixed number, since one test types the marker
        // several times.
        const int before = markers;
        EXPECT_TRUE(DesktopTools::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k")}));
        EXPECT_TRUE(waitUntil([&] { return markers > before; }, 5000))
            << "the marker key never fired";
    }

    // Presses and holds the keys, checks nothing fired, releases them and counts the calls.
    int pressAndRelease(const QString &keys, int &counter)
    {
        const int before = counter;
        EXPECT_TRUE(DesktopTools::xdotool({QStringLiteral("keydown"), keys}));
        // Held past the server's auto-repeat delay, which only real time brings: repeats must
        // not fire it.
        settle(800);
        EXPECT_EQ(counter, before) << "fired before the release: " << keys.toStdString();
        EXPECT_TRUE(DesktopTools::xdotool({QStringLiteral("keyup"), keys}));
        // The result is not checked here: if nothing fires, the difference returned below is 0 and
        // the caller's expectation fails. The marker typed next gives a second, unwanted call time
        // to arrive, so a double fire returns 2 instead of 1.
        waitUntil([&] { return counter > before; }, 5000);
        typeMarker();
        return counter - before;
    }

    const QString markerName = QStringLiteral("marker");
    int markers = 0;
    QTemporaryDir dir;
    // Declaration order matters: members are destroyed in reverse, so the service goes before the
    // settings and the backend it was built on.
    std::unique_ptr<X11DesktopBackend> backend;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<GlobalShortcutService> service;
};

TEST_F(GlobalShortcutServiceTest, FiresEveryHandlerOnceOnRelease)
{
    service->define(
        QStringLiteral("sample"), KeyboardShortcut {3, KeyboardShortcut::carbonOption}); // Alt+F
    int first = 0;
    int second = 0;
    service->onKeyUp(QStringLiteral("sample"), [&] { ++first; });
    service->onKeyUp(QStringLiteral("sample"), [&] { ++second; });
    EXPECT_EQ(service->status(QStringLiteral("sample")), GlobalShortcutService::Status::Active);

    EXPECT_EQ(pressAndRelease(QStringLiteral("alt+f"), first), 1);
    EXPECT_EQ(second, 1) << "each registration adds one handler";
    // With Caps Lock on the same shortcut still fires.
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")}));
    // X matches a grab's modifiers exactly and counts Caps Lock as one of them, so a grab of Alt+F
    // alone would not match while it is on.
    EXPECT_EQ(pressAndRelease(QStringLiteral("alt+f"), first), 1);
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock")}));
    // Letting go of Alt before F still counts as one release of the shortcut.
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("keydown"), QStringLiteral("alt+f")}));
    // The modifier goes up first here, so F's release arrives without Alt. It must still complete
    // the press; with the two calls before, the count reaches 3.
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("keyup"), QStringLiteral("alt")}));
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("keyup"), QStringLiteral("f")}));
    EXPECT_TRUE(waitUntil([&] { return first == 3; }, 5000));
    // The key without its modifier is not the shortcut.
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("key"), QStringLiteral("f")}));
    // A bare F should change nothing, and absence cannot be waited for. Once the marker has fired,
    // the F typed before it has been dealt with, so a count still at 3 is final.
    typeMarker();
    EXPECT_EQ(first, 3);
}

TEST_F(GlobalShortcutServiceTest, AChangedShortcutFiresAndTheOldOneNoLonger)
{
    const QString name = QStringLiteral("sample");
    service->define(name, KeyboardShortcut {3, KeyboardShortcut::carbonOption});
    int fired = 0;
    service->onKeyUp(name, [&] { ++fired; });
    const KeyboardShortcut changed {
        31, KeyboardShortcut::carbonCommand | KeyboardShortcut::carbonOption}; // Ctrl+Alt+O
    service->setShortcut(name, changed);

    // The modifiers are bit flags added together: 256 for Command, used as Ctrl, plus 2048 for
    // Option, used as Alt, gives 2304.
    EXPECT_EQ(defaults->stringValue(GlobalShortcutService::storageKey(name)),
        QStringLiteral(R"({"carbonKeyCode":31,"carbonModifiers":2304})"));
    EXPECT_EQ(service->shortcut(name), changed);
    EXPECT_EQ(pressAndRelease(QStringLiteral("ctrl+alt+o"), fired), 1);
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("key"), QStringLiteral("alt+f")}));
    typeMarker();
    EXPECT_EQ(fired, 1) << "the old keys are no longer grabbed";

    // Removed by the user: stored as false, nothing grabbed.
    service->setShortcut(name, std::nullopt);
    // A stored false differs from no entry at all: false means the user wants no shortcut, while a
    // missing entry means the default applies. That is why reset() below has to remove the entry.
    EXPECT_EQ(defaults->kind(GlobalShortcutService::storageKey(name)), UserDefaults::Kind::Bool);
    EXPECT_EQ(service->status(name), GlobalShortcutService::Status::Inactive);
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+o")}));
    typeMarker();
    EXPECT_EQ(fired, 1);

    // Back to the default.
    service->reset(name);
    EXPECT_FALSE(defaults->contains(GlobalShortcutService::storageKey(name)));
    EXPECT_EQ(pressAndRelease(QStringLiteral("alt+f"), fired), 1);
}

TEST_F(GlobalShortcutServiceTest, FollowsAChoiceWrittenStraightToTheSettings)
{
    const QString name = QStringLiteral("sample");
    service->define(name, KeyboardShortcut {3, KeyboardShortcut::carbonOption});
    int fired = 0;
    service->onKeyUp(name, [&] { ++fired; });
    // Neither setShortcut() nor apply() is called, so the service has to notice the changed
    // setting itself and move its grab from Alt+F to Alt+K.
    defaults->set(GlobalShortcutService::storageKey(name),
        QStringLiteral(R"({"carbonKeyCode":40,"carbonModifiers":2048})")); // Alt+K
    EXPECT_EQ(pressAndRelease(QStringLiteral("alt+k"), fired), 1);
}

TEST_F(GlobalShortcutServiceTest, ReportsAKeyThatAnotherClientGrabbedAsTaken)
{
    X11DesktopBackend other;
    const KeyboardShortcut shortcut {
        5, KeyboardShortcut::carbonCommand | KeyboardShortcut::carbonShift}; // Ctrl+Shift+G
    // Grabbed before the service defines the same keys, so the server refuses the service's
    // attempt.
    ASSERT_EQ(other.grabHotKey(1, shortcut), GrabResult::Grabbed);

    // Capture and signal connection are in place before define(), because the grab is tried, and
    // its failure logged and signalled, during that call.
    Log::Capture log;
    QList<GlobalShortcutService::Status> statuses;
    QObject::connect(service.get(), &GlobalShortcutService::statusChanged,
        [&](const QString &, GlobalShortcutService::Status status) { statuses.append(status); });
    service->define(QStringLiteral("sample"), shortcut);
    int fired = 0;
    service->onKeyUp(QStringLiteral("sample"), [&] { ++fired; });

    EXPECT_EQ(service->status(QStringLiteral("sample")), GlobalShortcutService::Status::Taken);
    EXPECT_EQ(service->takenNames(), QStringList {QStringLiteral("sample")});
    EXPECT_EQ(statuses, QList {GlobalShortcutService::Status::Taken});
    EXPECT_TRUE(log.contains(QStringLiteral(
        "⚠️ Hot key Ctrl + Shift + G for sample is taken by another application")));

    // Once the other client lets go, applying again takes it.
    other.ungrabHotKey(1);
    // The X server does not tell a refused client when keys become free, so the grab has to be
    // tried again. The handler added while the keys were taken still counts, as the next key press
    // shows.
    service->apply(QStringLiteral("sample"));
    EXPECT_EQ(service->status(QStringLiteral("sample")), GlobalShortcutService::Status::Active);
    EXPECT_EQ(pressAndRelease(QStringLiteral("ctrl+shift+g"), fired), 1);
}

// A recorder holds a suspension while it records: the keys must reach it, not the grabs. Another
// client's grab tells whether ours is held (the server refuses a second grab of the same keys).
TEST_F(GlobalShortcutServiceTest, SuspensionReleasesEveryGrabUntilTheLastTokenGoes)
{
    const QString name = QStringLiteral("sample");
    const KeyboardShortcut altF {3, KeyboardShortcut::carbonOption};
    const KeyboardShortcut altG {5, KeyboardShortcut::carbonOption};
    service->define(name, altF);
    int fired = 0;
    service->onKeyUp(name, [&] { ++fired; });
    ASSERT_EQ(service->status(name), GlobalShortcutService::Status::Active);
    X11DesktopBackend other;
    // Tries the grab and lets go at once, so the check itself never keeps the keys from the
    // service or from the next check.
    auto freeForOthers = [&](const KeyboardShortcut &keys) {
        const GrabResult result = other.grabHotKey(1, keys);
        other.ungrabHotKey(1);
        return result == GrabResult::Grabbed;
    };

    std::shared_ptr<void> first = service->suspend();
    std::shared_ptr<void> second = service->suspend();
    EXPECT_TRUE(service->isSuspended());
    EXPECT_TRUE(freeForOthers(altF));
    // The status tells what the shortcut will be once the suspension ends, not whether a grab is
    // held at this moment.
    EXPECT_EQ(service->status(name), GlobalShortcutService::Status::Active) << "statuses stay";

    service->setShortcut(name, altG);
    EXPECT_EQ(service->shortcut(name), altG) << "stored at once";
    EXPECT_TRUE(freeForOthers(altG)) << "but not grabbed while suspended";

    // Each suspend() returns its own token, and the grabs come back when the last one is released.
    // Dropping the first while the second lives must change nothing.
    first.reset();
    EXPECT_TRUE(freeForOthers(altG)) << "one token still lives";
    second.reset();
    EXPECT_FALSE(service->isSuspended());
    EXPECT_FALSE(freeForOthers(altG));
    // Resuming grabs the shortcut now stored, Alt+G. Alt+F, which was held when the suspension
    // began, must stay free.
    EXPECT_TRUE(freeForOthers(altF));
    EXPECT_EQ(pressAndRelease(QStringLiteral("alt+g"), fired), 1);
}

} // namespace
