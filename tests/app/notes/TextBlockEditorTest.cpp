/*
 * Drives a visible text editor with simulated keys and checks the bound string, the caret, the
 * layout and how often the commit and cancel callbacks ran. Text flows both ways: typing writes to
 * the binding, and setting the binding rewrites the widget. A new Editor is built for each test
 * and each table row, so the counts start at zero.
 */
#include "app/notes/views/TextBlockEditor.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

struct Editor
{
    // Tests that type need the caret at the end, so that new text follows "First line".
    Editor()
    {
        widget.resize(300, 120);
        widget.show();
        widget.textView()->setFocus();
        widget.textView()->moveCursor(QTextCursor::End);
    }
    HUI::Binding<QString> text = QStringLiteral("First line");
    int commits = 0;
    int cancels = 0;
    // Must stay below text and the counters: members are built in the order they are declared, and
    // the widget takes the binding and callbacks that change the counters.
    TextBlockEditor widget {text, [this] { ++commits; }, [this] { ++cancels; }};
    QWidget *keys() const { return widget.textView()->viewport(); }
};

TEST(TextBlockEditorTest, ReturnCommitsShiftReturnBreaksEscapeCancels)
{
    struct Row
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        int commits;
        int cancels;
    };
    // The keypad's Enter arrives with KeypadModifier set, so a check for no modifiers at all would
    // miss it. Shift+Return must reach the binding as a plain \n and commit nothing.
    const Row rows[] {
        {"Return", Qt::Key_Return, Qt::NoModifier, QStringLiteral("First line"), 1, 0},
        {"Enter", Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("First line"), 1, 0},
        {"Shift+Return", Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("First line\n"), 0, 0},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, QStringLiteral("First line"), 0, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Editor editor;
        QTest::keyClick(editor.keys(), row.key, row.modifiers);
        EXPECT_EQ(editor.text.get(), row.text);
        EXPECT_EQ(editor.commits, row.commits);
        EXPECT_EQ(editor.cancels, row.cancels);
    }
}

TEST(TextBlockEditorTest, TypingWritesThePlainTextAsTypedAndUndoes)
{
    Editor editor;
    QTest::keyClicks(editor.keys(), QStringLiteral(" \"quoted\" -- 'a'"));
    EXPECT_EQ(editor.text.get(), QStringLiteral("First line \"quoted\" -- 'a'"))
        << "quotes or dashes were replaced";
    // The typed keys merge into one undo step, so a single Ctrl+Z takes them all back, and the
    // binding has to follow.
    QTest::keyClick(editor.keys(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.text.get(), QStringLiteral("First line")) << "undo did not take it back";
}

TEST(TextBlockEditorTest, AnOutsideChangeReplacesTheTextAndAnEchoKeepsTheCaret)
{
    Editor editor;
    QTextCursor caret = editor.widget.textView()->textCursor();
    // Position 5 is neither the start nor the end, so rewriting the document and resetting the
    // caret would be noticed.
    caret.setPosition(5);
    editor.widget.textView()->setTextCursor(caret);
    editor.text.set(QStringLiteral("First line")); // the same text: nothing moves
    EXPECT_EQ(editor.widget.textView()->textCursor().position(), 5);
    editor.text.set(QStringLiteral("Other"));
    EXPECT_EQ(editor.widget.textView()->toPlainText(), QStringLiteral("Other"));
}

TEST(TextBlockEditorTest, FourteenPixelTextInsetByEightWithoutABackground)
{
    Editor editor;
    QPlainTextEdit *view = editor.widget.textView();
    EXPECT_EQ(view->font().pixelSize(), 14);
    EXPECT_EQ(view->document()->documentMargin(), 8);
    // At position 0 the caret's rectangle measures the inset from the viewport's corner; 6 to 10
    // pixels are accepted on both axes.
    QTextCursor start = view->textCursor();
    start.setPosition(0);
    view->setTextCursor(start);
    const QRect caret = view->cursorRect();
    EXPECT_NEAR(caret.left(), 8, 2);
    EXPECT_NEAR(caret.top(), 8, 2);
    EXPECT_FALSE(view->viewport()->autoFillBackground());
    EXPECT_FALSE(view->backgroundVisible());
}

} // namespace
