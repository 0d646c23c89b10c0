/*
 * Tests a key combination's wording and the fallback table that names keys, then the widget that
 * records a combination. The recorder tests go through a fixture that replaces the field's clock
 * and its source of recording guards, and counts writes to the bound value. A recording starts by
 * click, Space or Return and holds a guard until it ends, by accepting a key, clearing or
 * cancelling; a refused key leaves it running. Clock and guard source are set for the whole field
 * class, so they have to be reset after each fixture.
 */
#include "ComponentTestSupport.h"

#include "HaldenKit/Components/HotkeyRecorder.h"
#include "HaldenKit/Components/ThemedHotkeyField.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace HUI;

namespace {

// The key called Ctrl here is stored as the command bit and Super as the control bit. Expected
// values below use these names, so swapping the two would change what they all mean.
constexpr quint32 ctrl = KeyCombo::command;
constexpr quint32 alt = KeyCombo::option;
constexpr quint32 shift = KeyCombo::shift;
constexpr quint32 super = KeyCombo::control;

// A recorder in a window with a second focusable widget, on a clock the test moves, counting
// the guards handed out and the writes to the caller's value.
struct RecorderFixture
{
    // Installs the hooks before the recorder exists, so no field in this fixture runs without
    // them. Both capture this, which ties them to the fixture's lifetime.
    RecorderFixture()
    {
        ThemedHotkeyField::setClock([this] { return clock; });
        ThemedHotkeyField::setRecordingGuardProvider([this] {
            auto token = std::make_shared<int>(0);
            // Just a weak pointer is kept, so the guard handed out is the token's sole owner and
            // the pointer expires when that guard is dropped.
            lastGuard = token;
            ++guards;
            return RecordingGuard(token);
        });
        auto *layout = new QVBoxLayout(&window);
        recorder = new HotkeyRecorder(binding);
        other = new QLineEdit;
        layout->addWidget(recorder);
        layout->addWidget(other);
        window.resize(320, 120);
        window.show();
        window.activateWindow();
        // An EXPECT because GoogleTest's ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        field = recorder->field();
    }
    // The hooks would otherwise outlive the fixture they point into.
    ~RecorderFixture()
    {
        ThemedHotkeyField::setClock({});
        ThemedHotkeyField::setRecordingGuardProvider({});
    }

    // A failed ASSERT leaves this helper, not the test that called it.
    void startRecording()
    {
        QTest::mouseClick(field, Qt::LeftButton);
        ASSERT_TRUE(field->isRecording());
    }
    bool guardHeld() const { return !lastGuard.expired(); }
    // Moves the clock first, so press and release both happen at that reading. The value is
    // absolute, not a step from the last tap.
    void tap(Qt::Key modifier, qint64 at)
    {
        clock = at;
        QTest::keyPress(field, modifier);
        QTest::keyRelease(field, modifier);
    }

    qint64 clock = 1000;
    int guards = 0;
    std::weak_ptr<void> lastGuard;
    std::optional<KeyCombo> value;
    // Counts every write through the binding, including those a test makes itself.
    int writes = 0;
    Binding<std::optional<KeyCombo>> binding {[this] { return value; },
        [this](const std::optional<KeyCombo> &v) {
            value = v;
            ++writes;
        }};
    // Owns the recorder and the line edit through its layout; the pointers below do not own.
    // Declared after the value and the binding, it is destroyed before them.
    QWidget window;
    HotkeyRecorder *recorder = nullptr;
    ThemedHotkeyField *field = nullptr;
    QLineEdit *other = nullptr;
};

} // namespace

// The words come in a fixed order, Ctrl, Alt, Shift, Super, however the bits were combined. A
// double tap adds the key's word once more, and with no words at all the text is empty.
TEST(KeyCombo, DescribesInTheDesktopsWords)
{
    struct Case
    {
        const char *name;
        KeyCombo combo;
        const char *text;
    };
    const Case cases[] = {
        {"ctrl shift k", {40, shift | ctrl, "K"}, "Ctrl + Shift + K"},
        {"lone f5", {96, 0, "F5"}, "F5"},
        {"alt space", {49, alt, "Space"}, "Alt + Space"},
        {"every modifier in order", {123, super | shift | alt | ctrl, "Left"},
            "Ctrl + Alt + Shift + Super + Left"},
        {"double tap repeats the last word", {0, ctrl, "Ctrl", true}, "Ctrl + Ctrl"},
        {"double tap without modifiers", {0, 0, "", true}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.combo.description(), QString::fromUtf8(c.text));
    }
}

TEST(KeyCombo, FallbackTableNamesUsKeysAndShiftedPunctuation)
{
    struct Case
    {
        const char *name;
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        std::optional<ResolvedKey> key;
    };
    // Shift with 2 arrives from Qt as the At key and has to lead back to the key 2. Modifier keys
    // carry their bit in the third field, and nullopt means the table has no name for the key: the
    // keypad's 1 differs from the main one by the keypad modifier alone.
    const Case cases[] = {
        {"letter", Qt::Key_K, Qt::NoModifier, ResolvedKey {40, "K"}},
        {"shifted 2 is the 2 key", Qt::Key_At, Qt::ShiftModifier, ResolvedKey {19, "2"}},
        {"shifted 3 is the 3 key", Qt::Key_NumberSign, Qt::ShiftModifier, ResolvedKey {20, "3"}},
        {"backtab is tab", Qt::Key_Backtab, Qt::ShiftModifier, ResolvedKey {48, "Tab"}},
        {"escape", Qt::Key_Escape, Qt::NoModifier, ResolvedKey {53, "Esc"}},
        {"delete is forward delete", Qt::Key_Delete, Qt::NoModifier, ResolvedKey {117, "Delete"}},
        {"page down", Qt::Key_PageDown, Qt::NoModifier, ResolvedKey {121, "Page Down"}},
        {"keypad digit is no main-block digit", Qt::Key_1, Qt::KeypadModifier, std::nullopt},
        {"left control", Qt::Key_Control, Qt::NoModifier, ResolvedKey {0, "Ctrl", ctrl}},
        {"super", Qt::Key_Super_L, Qt::NoModifier, ResolvedKey {0, "Super", super}},
        {"altgr picks characters", Qt::Key_AltGr, Qt::NoModifier, std::nullopt},
        {"media key", Qt::Key_VolumeUp, Qt::NoModifier, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fallbackKey(c.qtKey, c.modifiers), c.key);
    }
    // Pins the size of the table, so adding or removing an entry means changing this number too.
    EXPECT_EQ(fallbackKeyTable().size(), 76u);
}

TEST(HotkeyRecorder, RecordsTheNextKeyWithItsModifiers)
{
    struct Case
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        KeyCombo recorded;
    };
    // For Ctrl + Shift + 2 the label goes back to "2" while Shift stays among the modifiers.
    // Escape and Tab are ordinary keys once Ctrl is held. The group switch modifier leaves no
    // trace in the result.
    const Case cases[] = {
        {"ctrl shift k", Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier,
            {40, shift | ctrl, "K"}},
        {"lone f5", Qt::Key_F5, Qt::NoModifier, {96, 0, "F5"}},
        {"ctrl shift 2 as qt reports it", Qt::Key_At, Qt::ControlModifier | Qt::ShiftModifier,
            {19, shift | ctrl, "2"}},
        {"super keypad-free left", Qt::Key_Left, Qt::MetaModifier, {123, super, "Left"}},
        {"ctrl escape is recorded", Qt::Key_Escape, Qt::ControlModifier, {53, ctrl, "Esc"}},
        {"ctrl tab is recorded, not a focus move", Qt::Key_Tab, Qt::ControlModifier,
            {48, ctrl, "Tab"}},
        {"group switch dropped", Qt::Key_F6, Qt::GroupSwitchModifier, {97, 0, "F6"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecorderFixture f;
        f.startRecording();
        EXPECT_TRUE(f.guardHeld());
        QTest::keyClick(f.field, c.key, c.modifiers);
        EXPECT_FALSE(f.field->isRecording());
        EXPECT_EQ(f.value, c.recorded);
        // One write for the whole combination; a second would tell the owner twice.
        EXPECT_EQ(f.writes, 1);
        EXPECT_FALSE(f.guardHeld()) << "the guard goes with the recording";
        const HotkeyFieldDisplay shown = f.field->display();
        EXPECT_EQ(shown.text, c.recorded.description());
        EXPECT_EQ(shown.color, f.field->theme().fgColor.default_);
    }
}

// Escape ends the recording and leaves the value alone, with Shift as well; Backspace and Delete
// end it and write an empty value.
TEST(HotkeyRecorder, EscapeCancelsBackspaceAndDeleteClear)
{
    struct Case
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool cleared;
    };
    const Case cases[] = {
        {"escape", Qt::Key_Escape, Qt::NoModifier, false},
        {"shift escape", Qt::Key_Escape, Qt::ShiftModifier, false},
        {"backspace", Qt::Key_Backspace, Qt::NoModifier, true},
        {"delete", Qt::Key_Delete, Qt::NoModifier, true},
    };
    const KeyCombo before {2, alt, "D"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecorderFixture f;
        f.binding.set(before);
        // The line above went through the counting setter, so the count starts afresh here.
        f.writes = 0;
        EXPECT_EQ(f.field->display().text, QStringLiteral("Alt + D")) << "an outside value shows";
        f.startRecording();
        EXPECT_EQ(f.field->display().text, QStringLiteral("Recording..."));
        EXPECT_EQ(f.field->display().color, f.field->theme().fgColor.accent);
        QTest::keyClick(f.field, c.key, c.modifiers);
        EXPECT_FALSE(f.field->isRecording());
        EXPECT_FALSE(f.guardHeld());
        if (c.cleared) {
            EXPECT_EQ(f.writes, 1);
            EXPECT_EQ(f.value, std::nullopt);
            EXPECT_EQ(f.field->display().text, QStringLiteral("Click to record..."));
            EXPECT_EQ(f.field->display().color, f.field->theme().fgColor.muted);
        } else {
            // Cancelling must not even write the old value back.
            EXPECT_EQ(f.writes, 0);
            EXPECT_EQ(f.field->display().text, QStringLiteral("Alt + D"));
        }
    }
}

// Shift does not make a letter acceptable, since Shift with a letter is still typing. A refusal
// shows its reason in the field and keeps both the recording and the guard.
TEST(HotkeyRecorder, RefusesKeysThatWouldSwallowTypingAndGoesOnRecording)
{
    struct Case
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"plain letter", Qt::Key_A, Qt::NoModifier},
        {"shift letter", Qt::Key_A, Qt::ShiftModifier},
        {"plain tab stays in the field", Qt::Key_Tab, Qt::NoModifier},
        {"space", Qt::Key_Space, Qt::NoModifier},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecorderFixture f;
        f.startRecording();
        QString told;
        QObject::connect(f.field, &ThemedHotkeyField::refused, [&](const QString &t) { told = t; });
        QTest::keyClick(f.field, c.key, c.modifiers);
        EXPECT_TRUE(f.field->isRecording());
        EXPECT_TRUE(f.guardHeld());
        EXPECT_EQ(f.writes, 0);
        EXPECT_EQ(told, QStringLiteral("Use Ctrl, Alt or Super with this key"));
        EXPECT_EQ(f.field->display().text, told);
        EXPECT_EQ(f.field->display().color, f.field->theme().fgColor.danger);
        // Matters most for Tab, which would normally move the focus to the line edit.
        EXPECT_EQ(f.window.focusWidget(), f.field);
        // The next good key is still taken.
        QTest::keyClick(f.field, Qt::Key_A, Qt::AltModifier);
        EXPECT_EQ(f.value, (KeyCombo {0, alt, "A"}));
    }
    RecorderFixture plain;
    // With this option the A refused above is recorded, with no modifiers.
    plain.recorder->allowsPlainKeys();
    plain.startRecording();
    QTest::keyClick(plain.field, Qt::Key_A);
    EXPECT_EQ(plain.value, (KeyCombo {0, 0, "A"})) << "plain keys as an option";
}

TEST(HotkeyRecorder, DoubleTapsOfModifiersInsideTheWindow)
{
    struct Tap
    {
        Qt::Key key;
        qint64 at;
    };
    struct Case
    {
        const char *name;
        std::vector<Tap> taps;
        std::optional<KeyCombo> recorded;
    };
    // A pair 399 apart counts and one 500 apart does not. In the last case the tap at 900 is too
    // late for the one at 0 but opens a new pair, which the tap at 1000 completes. Ctrl followed
    // by Alt records a double tap of Alt, the second key.
    const std::vector<Case> cases {
        {"ctrl twice quickly", {{Qt::Key_Control, 0}, {Qt::Key_Control, 399}},
            KeyCombo {0, ctrl, "Ctrl", true}},
        {"ctrl then alt is alt", {{Qt::Key_Control, 0}, {Qt::Key_Alt, 100}},
            KeyCombo {0, alt, "Alt", true}},
        {"half a second apart is none", {{Qt::Key_Control, 0}, {Qt::Key_Control, 500}},
            std::nullopt},
        {"a late pair after a lone tap",
            {{Qt::Key_Shift, 0}, {Qt::Key_Shift, 900}, {Qt::Key_Shift, 1000}},
            KeyCombo {0, shift, "Shift", true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecorderFixture f;
        f.startRecording();
        for (const Tap &t : c.taps) {
            // The offset matches the clock's starting value in the fixture.
            f.tap(t.key, 1000 + t.at);
        }
        EXPECT_EQ(f.value, c.recorded);
        // Without a pair the field goes on waiting.
        EXPECT_EQ(f.field->isRecording(), !c.recorded.has_value());
        if (c.recorded) {
            EXPECT_EQ(f.field->display().text, c.recorded->description());
        }
    }
}

TEST(HotkeyRecorder, TapsComeFromTheModifierKeysOwnEvents)
{
    RecorderFixture f;
    f.startRecording();
    // Both Shift keys down, one up: Shift is still held, so no tap has ended.
    QTest::keyPress(f.field, Qt::Key_Shift);
    QTest::keyPress(f.field, Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyRelease(f.field, Qt::Key_Shift, Qt::ShiftModifier);
    // Both keys are up now, which ends the first tap. The press and release 100 later make the
    // second one.
    QTest::keyRelease(f.field, Qt::Key_Shift, Qt::ShiftModifier);
    f.clock += 100;
    QTest::keyPress(f.field, Qt::Key_Shift);
    // The release event's own modifiers are not consulted.
    QTest::keyRelease(f.field, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(f.value, (KeyCombo {0, shift, "Shift", true}));

    // This fixture takes over the clock and the guard source from the first, whose recording is
    // already over.
    RecorderFixture between;
    between.startRecording();
    between.tap(Qt::Key_Control, 1000);
    // The two Ctrl taps are 100 apart and would make a pair, but the refused A between them breaks
    // it.
    QTest::keyClick(between.field, Qt::Key_A);
    between.tap(Qt::Key_Control, 1100);
    EXPECT_TRUE(between.field->isRecording()) << "a refused key between the taps starts over";
    EXPECT_EQ(between.writes, 0);
}

// Walks one field through four recordings: one ends with a key, the others by losing the focus, by
// a second click and by hiding the window.
TEST(HotkeyRecorder, KeyboardStartsAndFocusOrHidingCancels)
{
    RecorderFixture f;
    f.field->setFocus(Qt::TabFocusReason);
    // Space starts a recording here because none is running; during one it is refused.
    QTest::keyClick(f.field, Qt::Key_Space);
    EXPECT_TRUE(f.field->isRecording()) << "Space starts recording";
    QTest::keyClick(f.field, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(f.value, (KeyCombo {40, ctrl, "K"}));
    EXPECT_EQ(f.window.focusWidget(), f.field) << "a keyboard user keeps the focus";
    QTest::keyClick(f.field, Qt::Key_Return);
    EXPECT_TRUE(f.field->isRecording()) << "Return starts recording";

    f.other->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(f.field->isRecording());
    EXPECT_FALSE(f.guardHeld());

    f.startRecording();
    QTest::mouseClick(f.field, Qt::LeftButton);
    EXPECT_FALSE(f.field->isRecording()) << "a click while recording cancels";
    EXPECT_FALSE(f.guardHeld());

    f.startRecording();
    f.window.hide();
    EXPECT_FALSE(f.field->isRecording());
    EXPECT_FALSE(f.guardHeld());
    // The one write is Ctrl + K, so none of the three cancelled recordings wrote anything.
    EXPECT_EQ(f.writes, 1);
    // Space, Return and two clicks through startRecording, one guard each.
    EXPECT_EQ(f.guards, 4);

    // A field without a recorder asks the same class-wide source, so the fixture's guardHeld
    // follows it too. Owning it by pointer lets the test destroy it in the middle of a recording.
    auto field = std::make_unique<ThemedHotkeyField>();
    field->show();
    field->startRecording();
    EXPECT_TRUE(f.guardHeld());
    field.reset();
    EXPECT_FALSE(f.guardHeld()) << "destruction drops the guard";
}

TEST(HotkeyRecorder, PaintsTheInsetBoxThirtyTwoHigh)
{
    HotkeyRecorder recorder(Binding<std::optional<KeyCombo>>(KeyCombo {15, ctrl | alt, "R"}));
    const QImage image = render(&recorder, QSize(200, 32));
    const Theme &t = recorder.field()->theme();
    EXPECT_EQ(recorder.sizeHint().height(), 32);
    // Samples the middle of the top edge for the border, then a point near the left edge for the
    // fill, each with a small tolerance for rounding.
    EXPECT_LE(colourDistance(image.pixelColor(100, 0), overWhite(t.borderColor.default_)), 2);
    EXPECT_LE(colourDistance(image.pixelColor(4, 16), overWhite(t.bgColor.inset)), 2);
}
