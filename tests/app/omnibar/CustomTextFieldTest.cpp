/*
 * Sends key presses to a CustomTextField and checks what it keeps, what it passes on and how it is
 * coloured. Most tests use a FieldWindow, which shows the field inside a recording widget, binds
 * its text and counts submits. Keys go in at the field; the results are read from the recorder,
 * the binding, the caret and the log.
 */
#include "app/omnibar/CustomTextField.h"

#include "platform/core/Log.h"

#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QAction>
#include <QKeyEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The field in a shown window whose own widget records the keys the field passes on.
struct FieldWindow
{
    // Qt offers a key event that a widget ignores to its parent. As the field's parent, this
    // widget therefore sees the keys the field did not accept.
    class Recorder : public QWidget
    {
    public:
        QStringList keys;

    protected:
        void keyPressEvent(QKeyEvent *event) override
        {
            // Modifier presses of their own reach here from any line edit.
            const int key = event->key();
            if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt
                && key != Qt::Key_Meta) {
                keys << CustomTextField::keyName(*event);
            }
        }
    };

    FieldWindow()
    {
        // The window owns the field as its child, so the raw pointer needs no delete and is valid
        // as long as the window.
        field = new CustomTextField(
            QStringLiteral("Search apps or calculate..."), text, [this] { ++submits; }, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        window.resize(400, 80);
        window.show();
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window);
        // Focus is set after the wait because a widget gets keyboard focus only in an active
        // window.
        field->setFocus();
    }

    Recorder window;
    HUI::Binding<QString> text {QString()};
    CustomTextField *field;
    int submits = 0;
};

TEST(CustomTextField, UpDownAndEscapeGoToTheWindowWithAnyModifiers)
{
    struct Row
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Empty means the key must stay in the field; otherwise it is the text keyName gives for
        // the passed key.
        QString passed;
    };
    const Row rows[] = {
        {"Up", Qt::Key_Up, Qt::NoModifier, "Up"},
        {"Shift+Down", Qt::Key_Down, Qt::ShiftModifier, "Shift+Down"},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, "Escape"},
        {"Ctrl+Escape", Qt::Key_Escape, Qt::ControlModifier, "Ctrl+Escape"},
        {"Left stays in the field", Qt::Key_Left, Qt::NoModifier, {}},
        {"Shift+Home stays in the field", Qt::Key_Home, Qt::ShiftModifier, {}},
    };
    for (const Row &row : rows) {
        // A new window per row starts with no recorded keys, so the whole list can be compared and
        // a key passed twice would fail.
        FieldWindow f;
        QTest::keyClicks(f.field, QStringLiteral("secret"));
        // Position 3 is the middle of the six letters, so a key that also moved the caret to
        // either end would show up.
        f.field->setCursorPosition(3);
        // Starts after the typing, so the checks below read only what the single key press logs.
        Log::Capture log;
        QTest::keyClick(f.field, row.key, row.modifiers);
        EXPECT_EQ(f.window.keys, row.passed.isEmpty() ? QStringList() : QStringList {row.passed})
            << row.name;
        if (!row.passed.isEmpty()) {
            EXPECT_EQ(f.field->cursorPosition(), 3) << row.name;
            EXPECT_TRUE(log.contains(QStringLiteral("🎹 TextField: Passing key ") + row.passed))
                << row.name;
        }
        EXPECT_FALSE(log.contains(QStringLiteral("secret"))) << row.name;
    }
}

TEST(CustomTextField, AWindowShortcutOnEscapeFiresFromTheField)
{
    FieldWindow f;
    int closes = 0;
    auto *close = new QAction(&f.window);
    close->setShortcut(Qt::Key_Escape);
    close->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(close, &QAction::triggered, [&] { ++closes; });
    // A shortcut is active only once its action belongs to a widget, so creating the action with
    // the window as parent is not enough.
    f.window.addAction(close);
    QTest::keyClicks(f.field, QStringLiteral("abc"));
    QTest::keyClick(f.field, Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    // The text survives, so Escape did not clear the field on its way to the shortcut.
    EXPECT_EQ(f.field->text(), QStringLiteral("abc"));
}

TEST(CustomTextField, EditsReachTheBindingAndOutsideValuesKeepTheCaret)
{
    FieldWindow f;
    QTest::keyClicks(f.field, QStringLiteral("calc"));
    EXPECT_EQ(f.text.get(), QStringLiteral("calc"));
    f.field->setCursorPosition(2);
    // Writing an equal text back must not reset the field, as that would move the caret from 2 to
    // the end, 4.
    f.text.set(QStringLiteral("calc"));
    EXPECT_EQ(f.field->cursorPosition(), 2) << "an equal value changes nothing";
    // Also empties the field for the typing below, which would otherwise be added to "calc".
    f.text.set(QString());
    EXPECT_EQ(f.field->text(), QString());

    QTest::keyClicks(f.field, QStringLiteral("2+2"));
    QTest::keyClick(f.field, Qt::Key_Return);
    // The main Return key and the keypad Enter are different Qt keys; both must submit, which
    // makes two, and leave the text in place.
    QTest::keyClick(f.field, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(f.submits, 2);
    EXPECT_EQ(f.field->text(), QStringLiteral("2+2"));
}

TEST(CustomTextField, ColoursComeFromTheTheme)
{
    for (const Theme &theme : {Theme::light(), Theme::darkDimmed()}) {
        QWidget host;
        // The theme is set on the host before the field is built, so it is in place when the
        // field's constructor runs.
        HUI::withTheme(&host, theme);
        auto *field = new CustomTextField(QStringLiteral("Search"), QString(), {}, &host);
        const QPalette p = field->palette();
        QColor selection = theme.fgColor.default_.toQColor();
        // The selection is the text colour at 20% opacity, which is why selected text can keep its
        // normal colour.
        selection.setAlphaF(0.2);
        EXPECT_EQ(p.color(QPalette::Text), theme.fgColor.default_.toQColor())
            << theme.name.toStdString();
        EXPECT_EQ(p.color(QPalette::PlaceholderText), theme.fgColor.muted.toQColor())
            << theme.name.toStdString();
        EXPECT_EQ(p.color(QPalette::Highlight), selection) << theme.name.toStdString();
        EXPECT_EQ(p.color(QPalette::HighlightedText), theme.fgColor.default_.toQColor())
            << theme.name.toStdString();
        // The theme's size may be fractional while a font's pixel size is an int, hence the
        // rounding.
        EXPECT_EQ(field->font().pixelSize(), qRound(theme.typography().bodyLarge().size))
            << theme.name.toStdString();
        EXPECT_FALSE(field->hasFrame());
    }
}

} // namespace
