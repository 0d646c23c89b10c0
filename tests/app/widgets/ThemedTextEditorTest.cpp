/*
 * Puts a real ThemedTextEditor in an active window and checks its selection colours, caret
 * geometry and text binding, partly by reading the painted pixels. A fresh fixture per test
 * supplies a binding backed by a plain string and counts the writes to it, so a test can tell an
 * edit that reached the string from one still being composed. Giving the focus to the sibling line
 * edit brings about the unfocused state.
 */
#include "app/widgets/ThemedTextEditor.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

struct EditorFixture
{
    EditorFixture()
    {
        auto *layout = new QVBoxLayout(&window);
        editor = new ThemedTextEditor(binding, Theme::dark());
        other = new QLineEdit;
        layout->addWidget(editor);
        layout->addWidget(other);
        window.resize(300, 200);
        window.show();
        window.activateWindow();
        // A widget has the focus only while its window is active, so setFocus() comes after this
        // wait. EXPECT, as gtest's fatal assertions cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        editor->setFocus();
    }
    QImage grab()
    {
        QCoreApplication::processEvents();
        return editor->viewport()->grab().toImage();
    }

    QString value = QStringLiteral("first line");
    int writes = 0;
    HUI::Binding<QString> binding {[this] { return value; },
        [this](const QString &v) {
            value = v;
            ++writes;
        }};
    // Declared after the binding and the fields it captures, so destroyed before them: the editor,
    // a child of the window, goes while its binding is still valid.
    QWidget window;
    ThemedTextEditor *editor = nullptr;
    QLineEdit *other = nullptr;
};

bool anyPixel(const QImage &image, QColor colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // An exact match without alpha: blended glyph edges do not count, one solid pixel
            // does.
            if (image.pixelColor(x, y).rgb() == colour.rgb()) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

TEST(ThemedTextEditor, SelectionIsABackgroundThatFollowsTheFocus)
{
    EditorFixture f;
    const Theme &t = Theme::dark();
    ASSERT_TRUE(f.editor->hasFocus());
    f.editor->selectAll();
    EXPECT_EQ(f.editor->selectionColor(), QColor(t.selection.bgColor));
    EXPECT_TRUE(anyPixel(f.grab(), QColor(t.selection.bgColor).rgb()));

    f.other->setFocus();
    EXPECT_EQ(f.editor->selectionColor(), QColor(t.bgColor.muted));
    EXPECT_TRUE(anyPixel(f.grab(), QColor(t.bgColor.muted).rgb()));
    EXPECT_EQ(f.editor->palette().color(QPalette::Active, QPalette::HighlightedText),
        QColor(t.fgColor.default_));

    // Changed while unfocused, so the new theme's muted colour must come out, not its focused one.
    f.editor->setTheme(Theme::light());
    EXPECT_EQ(f.editor->selectionColor(), QColor(Theme::light().bgColor.muted));
}

TEST(ThemedTextEditor, CaretInTheAccentColourAlsoInsideAComposition)
{
    EditorFixture f;
    const Theme &t = Theme::dark();
    QTextCursor end = f.editor->textCursor();
    end.movePosition(QTextCursor::End);
    f.editor->setTextCursor(end);
    const QRect atEnd = f.editor->caretRect();
    ASSERT_FALSE(atEnd.isEmpty());
    const QImage image = f.grab();
    EXPECT_EQ(
        image.pixelColor(atEnd.x(), atEnd.center().y()).rgb(), QColor(t.fgColor.accent).rgb());

    // Two characters with the cursor at position 1, between them; an attribute length of 0 would
    // hide the cursor.
    QInputMethodEvent preedit(
        QStringLiteral("日本"), {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, 1, 1)});
    QCoreApplication::sendEvent(f.editor, &preedit);
    const QRect inside = f.editor->caretRect();
    EXPECT_GT(inside.x(), atEnd.x()) << "one character into the preedit";
    QInputMethodEvent wholePreedit(
        QStringLiteral("日本"), {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, 2, 1)});
    QCoreApplication::sendEvent(f.editor, &wholePreedit);
    EXPECT_GT(f.editor->caretRect().x(), inside.x());
    EXPECT_EQ(f.writes, 0) << "preedit is not text yet";

    f.other->setFocus();
    EXPECT_TRUE(f.editor->caretRect().isEmpty());
}

TEST(ThemedTextEditor, EditsReachTheBindingAndEchoesKeepUndo)
{
    EditorFixture f;
    f.editor->moveCursor(QTextCursor::End);
    // A caller that hands every keystroke back, as bound views do.
    for (const char *key : {"!", "?"}) {
        QTest::keyClicks(f.editor, QString::fromLatin1(key));
        // The echo returns text the editor already holds; loading it as new text would clear the
        // undo history.
        f.binding.notifyChanged();
    }
    EXPECT_EQ(f.value, QStringLiteral("first line!?"));
    EXPECT_EQ(f.writes, 2);
    QTest::keyClick(f.editor, Qt::Key_Z, Qt::ControlModifier);
    // Checks just for a difference, since one undo may take back one key or both.
    EXPECT_NE(f.value, QStringLiteral("first line!?")) << "undo history survives the echoes";

    f.value = QStringLiteral("from outside");
    f.binding.notifyChanged();
    EXPECT_EQ(f.editor->toPlainText(), QStringLiteral("from outside"));
}
