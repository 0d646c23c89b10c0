/*
 * Records hot keys in the real settings window and checks that the X11 grabs, the stored shortcuts
 * and the messages in the rows agree. Two X11 backends take part: one grabs Ctrl+Shift+2 first, as
 * a foreign program would, and the service on the other then finds those keys taken. Handlers
 * count how often a hot key fires. Since a key that does nothing leaves no trace to wait for, the
 * tests press a marker key after it and read the counts once the marker has fired.
 */
#include "SettingsFixture.h"

#include "app/settings/HotkeysView.h"
#include "app/settings/SettingsView.h"
#include "app/settings/SettingsWindow.h"
#include "app/widgets/ShortcutRecorderField.h"
#include "platform/x11/X11DesktopBackend.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/SessionFacility.h"

#include "HaldenKit/Components/FormControl.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/ValidationMessage.h"
#include "tests/support/lib/WaitUntil.h"

#include <QDir>
#include <QScreen>
#include <QTest>

namespace {

const QString marker = QStringLiteral("testMarker");
// Carbon key codes and flags, as the store keeps them.
constexpr quint32 ctrl = KeyboardShortcut::flagCommand;
// Option stands for Alt as Command does for Ctrl, so code 46 with ctrl | alt is Ctrl+Alt+M.
constexpr quint32 alt = KeyboardShortcut::flagOption;
constexpr quint32 shift = KeyboardShortcut::flagShift;

// Reports only that the tool ran; the key's effect comes later and has to be waited for.
bool press(const char *keys)
{
    return DesktopTools::xdotool({QStringLiteral("key"), QString::fromLatin1(keys)});
}

// The Hotkeys pane of the real window over the real grabs: another client holds the screenshot
// keys before the app starts, as a desktop's own shortcut would.
class SettingsHotkeysDesktopTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        if (!DesktopTools::hasX11Desktop()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session (X11)";
        }
        QDir().mkpath(QStringLiteral(TAVRIN_SCREENSHOT_DIR));
        // Must come before the names are defined below: X11 gives a key combination to one client
        // at a time, so the first to grab it keeps it. Code 19 is the 2 key.
        ASSERT_EQ(otherProgram.grabHotKey(1, KeyboardShortcut::fromFlags(19, ctrl | shift)),
            GrabResult::Grabbed);
        // The base SetUp defined the names on the offscreen service; this one makes real grabs.
        HotkeyNames::define(grabs);
        grabs.define(marker, KeyboardShortcut::fromFlags(46, ctrl | alt)); // Ctrl+Alt+M
        grabs.onKeyUp(marker, [this] { ++markers; });
        grabs.onKeyUp(HotkeyNames::showOmnibar, [this] { ++omnibars; });
        grabs.onKeyUp(HotkeyNames::toggleRecording, [this] { ++toggles; });
        grabs.onKeyUp(HotkeyNames::takeScreenshot, [] {});
        // Both are needed: Active shows that this program's grabs work at all, and Taken that the
        // clash was noticed.
        ASSERT_TRUE(waitUntil([&] {
            return grabs.status(marker) == GlobalShortcutService::Status::Active
                && grabs.status(HotkeyNames::takeScreenshot)
                == GlobalShortcutService::Status::Taken;
        }));

        SettingsStores real = stores();
        // Replaces the fixture's offscreen service, so a recording in the pane changes the real
        // grabs.
        real.shortcuts = &grabs;
        window = std::make_unique<SettingsWindow>(SettingsWindow::Options {false, real});
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(DesktopTools::activate(quint32(window->winId())));
        window->view()->selectTab(QStringLiteral("Hotkeys"));
        pane = qobject_cast<HotkeysView *>(window->view()->currentPane());
        ASSERT_TRUE(pane);
    }
    void TearDown() override { window.reset(); }

    // The recorder in the row of that hot key. The row must exist, since it is used without a
    // check.
    ShortcutRecorderField *field(const QString &name) const
    {
        return pane->row(name)->findChild<ShortcutRecorderField *>();
    }
    QString message(const QString &name) const
    {
        HUI::ValidationMessage *shown = pane->row(name)->validationView();
        // Empty both when the row has no message view and when that view is hidden.
        // isVisibleTo(pane) asks about the row's own state, whether or not the window is on
        // screen.
        return shown && shown->isVisibleTo(pane) ? shown->message()->text() : QString();
    }
    // Clicks the field as a person would and returns once it records; keys sent earlier would go
    // to the window or fire a hot key.
    void startRecording(ShortcutRecorderField *recorder)
    {
        const QPoint at = recorder->mapToGlobal(recorder->rect().center());
        ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
            QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}));
        ASSERT_TRUE(waitUntil([&] { return recorder->isRecording(); }));
    }
    // Once the marker key has fired, every key pressed before it has had its effect.
    void typeMarker()
    {
        // Compared with the count before, not with a fixed number, so this can be called
        // repeatedly.
        const int before = markers;
        ASSERT_TRUE(press("ctrl+alt+m"));
        ASSERT_TRUE(waitUntil([&] { return markers > before; })) << "the marker key never fired";
    }
    void screenshot(const QString &name)
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
        QTest::qWait(50); // the compositor draws the new frame
        const QRect at(window->mapToGlobal(QPoint()), window->size());
        window->screen()
            ->grabWindow(0, at.x(), at.y(), at.width(), at.height())
            .toImage()
            .save(
                QStringLiteral(TAVRIN_SCREENSHOT_DIR "/settings-") + name + QStringLiteral(".png"));
    }

    X11DesktopBackend otherProgram;
    X11DesktopBackend backend;
    // Declared after the backend it uses, so it is built later and destroyed first.
    GlobalShortcutService grabs {backend, defaults};
    std::unique_ptr<SettingsWindow> window;
    // Belongs to the window and is valid only as long as the window lives.
    HotkeysView *pane = nullptr;
    int markers = 0;
    int omnibars = 0;
    int toggles = 0;
};

TEST_F(SettingsHotkeysDesktopTest, ARecordedHotKeyWorksAtOnceAndRefusedOnesKeepTheOld)
{
    screenshot(QStringLiteral("hotkeys-taken"));
    EXPECT_EQ(message(HotkeyNames::takeScreenshot),
        HotkeysView::takenMessage(QStringLiteral("Ctrl + Shift + 2")));
    EXPECT_TRUE(message(HotkeyNames::showOmnibar).isEmpty());

    ShortcutRecorderField *omnibar = field(HotkeyNames::showOmnibar);
    startRecording(omnibar);
    ASSERT_TRUE(press("ctrl+alt+k"));
    // The recorder ends by itself when it accepts keys, so the end of recording is the sign that
    // the store can be read.
    ASSERT_TRUE(waitUntil([&] { return !omnibar->isRecording(); }));
    // Code 40 is the K key, so this is the Ctrl+Alt+K pressed above.
    const KeyboardShortcut recorded = KeyboardShortcut::fromFlags(40, ctrl | alt);
    EXPECT_EQ(grabs.shortcut(HotkeyNames::showOmnibar), recorded);
    // The grabs are suspended while a field records, so that the keys reach the field. Left
    // suspended, no hot key would work any more.
    EXPECT_FALSE(grabs.isSuspended()) << "the grabs were not given back after recording";
    ASSERT_TRUE(press("ctrl+alt+k"));
    ASSERT_TRUE(waitUntil([&] { return omnibars == 1; })) << "the new keys do not open the omnibar";
    // The omnibar's keys from before the recording. Nothing should happen, so the marker is typed
    // to know when the count can be trusted.
    ASSERT_TRUE(press("ctrl+alt+o"));
    typeMarker();
    EXPECT_EQ(omnibars, 1) << "the old keys still open the omnibar";

    // Keys the recorder refuses leave it recording; Escape then keeps what was stored.
    struct Refused
    {
        const char *name;
        const char *keys;
        QString shown;
    };
    // The first lacks a modifier; the second already belongs to toggleRecording.
    const Refused refused[] = {
        {"a plain key", "k", QStringLiteral("Use Ctrl, Alt or Super with this key")},
        {"another row's keys", "ctrl+alt+space", ShortcutRecorderField::usedRefusal},
    };
    for (const Refused &row : refused) {
        SCOPED_TRACE(row.name);
        startRecording(omnibar);
        ASSERT_TRUE(press(row.keys));
        // EXPECT and not ASSERT, so that Escape below still ends the recording when the text is
        // wrong.
        EXPECT_TRUE(waitUntil([&] { return omnibar->display().text == row.shown; }))
            << omnibar->display().text.toStdString();
        EXPECT_TRUE(omnibar->isRecording());
        screenshot(
            QStringLiteral("hotkeys-refused-") + QString::fromLatin1(row.keys).replace('+', '-'));
        ASSERT_TRUE(press("Escape"));
        ASSERT_TRUE(waitUntil([&] { return !omnibar->isRecording(); }));
        // The last accepted keys must survive each refusal, not the ones from before the test.
        EXPECT_EQ(grabs.shortcut(HotkeyNames::showOmnibar), recorded);
    }
    // Had the refused Ctrl+Alt+Space also fired as a hot key, its handler would have run before
    // the marker's.
    typeMarker();
    EXPECT_EQ(toggles, 0) << "Ctrl+Alt+Space pressed into a recorder started dictation";
    ASSERT_TRUE(press("ctrl+alt+k"));
    // Two in all: one press after the recording and this one. The stored value was checked above;
    // this shows that the grab itself came back.
    ASSERT_TRUE(waitUntil([&] { return omnibars == 2; })) << "a refusal lost the recorded keys";
}

} // namespace
