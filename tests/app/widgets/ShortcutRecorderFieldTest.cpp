/*
 * Drives a field that records a hot key with real key presses and clicks on an X11 desktop, while
 * the app's own hot keys are grabbed. During recording the shortcut service is suspended, so that
 * keys reach the field instead of firing; accepting keys, Escape, a click in another window and
 * closing the window must all lift that again. The tests follow this through the service, the
 * stored settings and two counters raised by hot keys. A last test hands keys straight to the
 * field to see what happens when another program holds them.
 */
#include "app/widgets/ShortcutRecorderField.h"
#include "app/services/HotkeyNames.h"
#include "app/settings/SettingsWindow.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/NotesWindowController.h"
#include "platform/core/UserDefaults.h"
#include "platform/x11/GlobalShortcutService.h"
#include "platform/x11/X11DesktopBackend.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/NotificationServiceStandIn.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/TextFieldProcess.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The keys go through the X server to whatever has the focus or a grab, so the right window must
// be active first.
bool press(const char *keys)
{
    return DesktopTools::xdotool({QStringLiteral("key"), QString::fromLatin1(keys)});
}

// The app as it runs: the five hot keys grabbed and handled by the delegate, and a recorder
// field for "toggleRecording" in a window of its own, driven by real X input.
class ShortcutRecorderFieldDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!DesktopTools::hasX11Desktop()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session (X11)";
        }
        ASSERT_TRUE(notifications.start()) << "the session bus has no other notification server";
        defaults.set(AppDelegate::onboardingCompletedKey, true);
        backend = std::make_unique<X11DesktopBackend>();
        shortcuts = std::make_unique<GlobalShortcutService>(*backend, defaults);
        AppDelegate::Environment env;
        env.defaults = &defaults;
        env.shortcuts = shortcuts.get();
        // Fixed answers, so that the launch does not depend on the permissions of the machine.
        env.accessibilityTrusted = [] { return true; };
        env.microphoneAuthorized = [] { return true; };
        // With a tray no settings window opens at launch, so one opened by a key shows.
        env.trayAvailable = [] { return true; };
        // Takes the place of a real capture, which makes the screenshot key harmless enough to
        // serve as the marker in typeMarker().
        env.startScreenshotCapture = [this] { ++screenshots; };
        env.startServices = false;
        env.createRecordingViewModel = false;
        delegate = std::make_unique<AppDelegate>(env);
        delegate->applicationDidFinishLaunching();
        // A key pressed before its grab is active would go to the focused window and fire nothing,
        // so the tests start only once each hot key reports Active.
        for (const HotkeyNames::Definition &definition : HotkeyNames::all()) {
            ASSERT_TRUE(waitUntil(
                [&] {
                    return shortcuts->status(definition.name)
                        == GlobalShortcutService::Status::Active;
                },
                5000))
                << definition.name.toStdString();
        }
        // Stands for the dictation handler: it counts every toggle the hot key fires.
        shortcuts->onKeyUp(HotkeyNames::toggleRecording, [this] { ++toggles; });

        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Recorder field"));
        auto *layout = new QVBoxLayout(window.get());
        // The layout hands the field to the window, which then owns it; this pointer must not be
        // used once the window is gone.
        field = new ShortcutRecorderField(HotkeyNames::toggleRecording, *shortcuts);
        layout->addWidget(field);
        window->resize(320, 64);
        window->show();
        ASSERT_TRUE(DesktopTools::activate(quint32(window->winId())));
    }

    void TearDown() override
    {
        // Also runs when SetUp() skipped or stopped early, and resetting an empty pointer does
        // nothing. The order goes from user to used: the field and the delegate both work with the
        // shortcut service, so it goes after them.
        window.reset();
        delegate.reset();
        shortcuts.reset();
        // The controller is shared by the whole process, so a notes window left open would carry
        // over into the next test.
        if (QWidget *notes = NotesWindowController::shared().window()) {
            delete notes;
        }
    }

    void clickField()
    {
        const QPoint at = field->mapToGlobal(field->rect().center());
        ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
            QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}));
    }
    void startRecording()
    {
        clickField();
        // Both states are awaited or checked before a key is sent: with the grabs still in place,
        // a hot key would fire its handler and not reach the field.
        ASSERT_TRUE(waitUntil([&] { return field->isRecording(); }, 5000));
        ASSERT_TRUE(shortcuts->isSuspended());
    }
    // Only for keys the field accepts. A refused key leaves it recording, and the wait would fail
    // after 5 seconds.
    void record(const char *keys)
    {
        startRecording();
        ASSERT_TRUE(press(keys));
        ASSERT_TRUE(waitUntil([&] { return !field->isRecording(); }, 5000))
            << keys << " was not recorded";
        EXPECT_FALSE(shortcuts->isSuspended());
    }
    // The screenshot key as a marker: once it has counted, keys typed before it have had every
    // effect they will have.
    void typeMarker()
    {
        // Compares with the count at the start, so the marker can be used several times in one
        // test.
        const int before = screenshots;
        ASSERT_TRUE(press("ctrl+shift+2"));
        ASSERT_TRUE(waitUntil([&] { return screenshots > before; }, 5000))
            << "the marker key never arrived";
    }
    QJsonObject stored()
    {
        // Writes out pending changes first, because the file is read here and not the store in
        // memory.
        EXPECT_TRUE(defaults.sync());
        QFile file(dir.filePath("settings.json"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    void screenshot(const QString &name)
    {
        // Lets pending repaints happen first, since the picture is taken from the screen and not
        // from the widget.
        QCoreApplication::processEvents();
        const QPoint at = field->mapToGlobal(QPoint(0, 0));
        const QImage image = QGuiApplication::primaryScreen()
                                 ->grabWindow(0, at.x(), at.y(), field->width(), field->height())
                                 .toImage();
        QDir().mkpath(QStringLiteral(TAVRIN_SCREENSHOT_DIR));
        image.save(QStringLiteral(TAVRIN_SCREENSHOT_DIR "/shortcut-recorder-") + name
            + QStringLiteral(".png"));
    }
    bool waitForText(const QString &text)
    {
        return waitUntil([&] { return field->display().text == text; }, 5000);
    }

    NotificationServiceStandIn notifications;
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath("settings.json")};
    // Members are destroyed from the bottom up, so the backend outlives the service built on it,
    // even where TearDown() did not get to it.
    std::unique_ptr<X11DesktopBackend> backend;
    std::unique_ptr<GlobalShortcutService> shortcuts;
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<QWidget> window;
    ShortcutRecorderField *field = nullptr;
    int screenshots = 0;
    int toggles = 0;
};

TEST_F(ShortcutRecorderFieldDesktop, RecordsKeysTheAppHasGrabbedWithoutFiringThem)
{
    EXPECT_EQ(field->display().text, QStringLiteral("Ctrl + Alt + Space"));
    screenshot(QStringLiteral("idle"));

    // Ctrl+Alt+Space is the hot key itself: recording it must not toggle dictation.
    startRecording();
    EXPECT_EQ(field->display().text, QStringLiteral("Press shortcut..."));
    screenshot(QStringLiteral("recording"));
    ASSERT_TRUE(press("ctrl+alt+space"));
    ASSERT_TRUE(waitUntil([&] { return !field->isRecording(); }, 5000));
    // Nothing can be awaited for a key that should do nothing. Once the marker has counted, a
    // toggle from the earlier keys would have counted too.
    typeMarker();
    EXPECT_EQ(toggles, 0) << "recording a key fires nothing, nor does its release";

    record("ctrl+alt+r");
    // The setting is a JSON text kept as a string inside the JSON file, hence the escaped quotes.
    EXPECT_EQ(stored().value(QStringLiteral("KeyboardShortcuts_toggleRecording")).toString(),
        QStringLiteral("{\"carbonKeyCode\":15,\"carbonModifiers\":2304}"));
    EXPECT_EQ(field->display().text, QStringLiteral("Ctrl + Alt + R"));
    screenshot(QStringLiteral("recorded"));
    typeMarker();
    EXPECT_EQ(toggles, 0);
    ASSERT_TRUE(press("ctrl+alt+r"));
    ASSERT_TRUE(waitUntil([&] { return toggles == 1; }, 5000));
    ASSERT_TRUE(press("ctrl+alt+space"));
    typeMarker();
    EXPECT_EQ(toggles, 1) << "the old keys are free again";

    // Qt calls this key NumberSign; the key under it is the 3 key.
    record("ctrl+shift+3");
    // Ctrl is held as the Command flag, so Ctrl+Shift+3 is key 20 with Command and Shift.
    EXPECT_EQ(shortcuts->shortcut(HotkeyNames::toggleRecording),
        KeyboardShortcut::fromFlags(
            20, KeyboardShortcut::flagCommand | KeyboardShortcut::flagShift));
    EXPECT_EQ(field->display().text, QStringLiteral("Ctrl + Shift + 3"));

    // Ctrl+comma opens the settings everywhere else in the app; here it is the keys recorded.
    record("ctrl+comma");
    EXPECT_EQ(field->display().text, QStringLiteral("Ctrl + ,"));
    typeMarker();
    // A window that was never made and one that is hidden both mean that the keys did not open the
    // settings.
    EXPECT_TRUE(!delegate->settingsWindow() || !delegate->settingsWindow()->isVisible());
}

// After each way out the hot key is pressed and must fire once more: toggles is 1 after Escape, 2
// after the click elsewhere and 3 after closing.
TEST_F(ShortcutRecorderFieldDesktop, RefusesKeysAndGivesTheGrabsBackOnEveryWayOut)
{
    // Kept to show at the end that neither the refusals nor the cancelled recordings changed the
    // shortcut.
    const std::optional<KeyboardShortcut> before
        = shortcuts->shortcut(HotkeyNames::toggleRecording);
    startRecording();
    // A letter without a modifier is refused, but recording goes on, so the next key can be tried
    // without another click.
    ASSERT_TRUE(press("a"));
    ASSERT_TRUE(waitForText(QStringLiteral("Use Ctrl, Alt or Super with this key")));
    EXPECT_EQ(field->display().color, field->theme().fgColor.danger);
    screenshot(QStringLiteral("refused"));
    ASSERT_TRUE(press("ctrl+shift+2"));
    ASSERT_TRUE(waitForText(QStringLiteral("Already used by another Tavrin hot key")));
    EXPECT_TRUE(field->isRecording());
    EXPECT_EQ(screenshots, 0) << "the screenshot key is not grabbed while recording";

    ASSERT_TRUE(press("Escape"));
    ASSERT_TRUE(waitUntil([&] { return !field->isRecording(); }, 5000));
    EXPECT_EQ(shortcuts->shortcut(HotkeyNames::toggleRecording), before);
    ASSERT_TRUE(press("ctrl+alt+space"));
    ASSERT_TRUE(waitUntil([&] { return toggles == 1; }, 5000)) << "Escape gives the grabs back";

    // Runs as a process of its own, so the click below lands in a window this app does not own.
    TextFieldProcess other(QStringLiteral(TAVRIN_TEXT_FIELD));
    ASSERT_TRUE(other.start());
    // The new window may have taken the focus, and recording has to begin in ours.
    ASSERT_TRUE(DesktopTools::activate(quint32(window->winId())));
    startRecording();
    // With --window, the position 20, 20 counts from the corner of the other window and not from
    // that of the screen.
    ASSERT_TRUE(DesktopTools::xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"),
        QString::number(other.windowId()), QStringLiteral("20"), QStringLiteral("20"),
        QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(waitUntil([&] { return !field->isRecording(); }, 5000))
        << "a click in another window cancels";
    ASSERT_TRUE(press("ctrl+alt+space"));
    ASSERT_TRUE(waitUntil([&] { return toggles == 2; }, 5000));

    ASSERT_TRUE(DesktopTools::activate(quint32(window->winId())));
    startRecording();
    window->close();
    // Checked without waiting: recording must have ended by the time close() returns. Closing only
    // hides the window, so the field can still be asked.
    EXPECT_FALSE(field->isRecording());
    EXPECT_FALSE(shortcuts->isSuspended());
    ASSERT_TRUE(press("ctrl+alt+space"));
    ASSERT_TRUE(waitUntil([&] { return toggles == 3; }, 5000))
        << "closing the window gives the grabs back";
    EXPECT_EQ(shortcuts->shortcut(HotkeyNames::toggleRecording), before);
}

} // namespace

namespace {

// Keys another program holds are refused after the fact: what was there before comes back, a
// default staying a default (not written down as if the user had chosen it). Such keys never
// reach the field while the other program holds them, so the keys are stored straight.
class StoringField : public ShortcutRecorderField
{
public:
    using ShortcutRecorderField::ShortcutRecorderField;
    // Enters where a finished combination is stored, past the key handling and its checks during
    // recording.
    void storeKeys(quint16 key, quint32 modifiers)
    {
        HUI::KeyCombo combo;
        combo.key = key;
        combo.modifiers = modifiers;
        store(combo);
    }
};

TEST_F(ShortcutRecorderFieldDesktop, KeysHeldByAnotherProgramPutBackWhatWasThere)
{
    // Plays the other program: it takes Ctrl+Alt+K first, so the app's own attempt to grab the
    // same keys fails.
    X11DesktopBackend other;
    const KeyboardShortcut held = KeyboardShortcut::fromFlags(
        40, KeyboardShortcut::flagCommand | KeyboardShortcut::flagOption); // Ctrl+Alt+K
    ASSERT_EQ(other.grabHotKey(1, held), GrabResult::Grabbed);
    StoringField storing(HotkeyNames::toggleRecording, *shortcuts);
    QList<KeyboardShortcut> told;
    QObject::connect(&storing, &ShortcutRecorderField::takenByAnotherProgram,
        [&](const KeyboardShortcut &shortcut) { told.append(shortcut); });
    const QString key = QStringLiteral("KeyboardShortcuts_toggleRecording");
    const quint32 ctrlAlt = HUI::KeyCombo::command | HUI::KeyCombo::option;

    // First round, starting from the default: after the refusal there must still be no user
    // choice, neither in the service nor in the file.
    storing.storeKeys(40, ctrlAlt);
    EXPECT_EQ(told, QList {held});
    EXPECT_FALSE(shortcuts->hasUserChoice(HotkeyNames::toggleRecording));
    EXPECT_FALSE(stored().contains(key)) << "the default is not pinned as a choice";
    EXPECT_EQ(field->display().text, QStringLiteral("Ctrl + Alt + Space"));
    ASSERT_TRUE(press("ctrl+alt+space"));
    ASSERT_TRUE(waitUntil([&] { return toggles == 1; }, 5000));

    // Second round, starting from a real choice: Ctrl+Alt+R is accepted and stored, and the
    // refusal that follows must bring back that choice, not the default.
    storing.storeKeys(15, ctrlAlt); // Ctrl+Alt+R
    storing.storeKeys(40, ctrlAlt);
    // One report for each refusal of Ctrl+Alt+K and none for Ctrl+Alt+R.
    EXPECT_EQ(told.size(), 2);
    EXPECT_EQ(stored().value(key).toString(),
        QStringLiteral("{\"carbonKeyCode\":15,\"carbonModifiers\":2304}"));
    EXPECT_EQ(field->display().text, QStringLiteral("Ctrl + Alt + R"));
}

} // namespace
