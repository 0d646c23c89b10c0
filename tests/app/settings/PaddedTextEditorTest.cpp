/*
 * Puts text into a PaddedTextEditor that has a length limit and checks three things together: the
 * editor's text, the HUI::Binding behind it and the number of limitReached signals. The first test
 * makes one insertion per table row at a limit of 5. The second types single keys, undoes, and
 * then sets the binding from outside to see the text and caret follow.
 */
#include "app/settings/PaddedTextEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Edit
{
    const char *name;
    QString before;
    int caret; // -1: the end
    QString typed; // inserted as one edit (a paste), not per key
    QString after;
    int beeps;
};

TEST(PaddedTextEditorTest, AnEditPastTheLimitKeepsWhatFitsAndBeepsOnce)
{
    // Three emoji with two joiners between them: eight UTF-16 units but one character to a reader.
    // A limit counted with QString::size() would see 12 units after "abcd" and cut it.
    const QString family = QStringLiteral("👨‍👩‍👧");
    const Edit edits[] {
        {"at the limit", QStringLiteral("abcd"), -1, QStringLiteral("e"), QStringLiteral("abcde"),
            0},
        {"one past at the end", QStringLiteral("abcde"), -1, QStringLiteral("f"),
            QStringLiteral("abcde"), 1},
        {"one past in the middle pushes nothing out", QStringLiteral("abcde"), 2,
            QStringLiteral("X"), QStringLiteral("abcde"), 1},
        {"a long paste keeps its head", QStringLiteral("ab"), 1, QStringLiteral("123456"),
            QStringLiteral("a123b"), 1},
        {"a family emoji is one character", QStringLiteral("abcd"), -1, family,
            QStringLiteral("abcd") + family, 0},
        {"quotes and dashes stay as typed", QString(), -1, QStringLiteral("\"a--\""),
            QStringLiteral("\"a--\""), 0},
    };
    // In the long paste "ab" leaves room for three of the six characters, so "123" goes in at the
    // caret and the "b" behind it stays: "a123b".
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.name);
        HUI::Binding<QString> text(edit.before);
        PaddedTextEditor editor(text, 5);
        QSignalSpy beeps(&editor, &PaddedTextEditor::limitReached);
        QTextCursor cursor = editor.textCursor();
        // Positions count UTF-16 units, so size() is the place after the last character.
        cursor.setPosition(edit.caret < 0 ? int(edit.before.size()) : edit.caret);
        editor.setTextCursor(cursor);
        // One call is one edit, so three characters too many still beep once.
        editor.insertPlainText(edit.typed);
        EXPECT_EQ(editor.toPlainText(), edit.after);
        EXPECT_EQ(text.get(), edit.after) << "the binding gets the cut text";
        EXPECT_EQ(beeps.count(), edit.beeps);
    }
}

TEST(PaddedTextEditorTest, TypedKeysAndOutsideValuesKeepTheCaret)
{
    HUI::Binding<QString> text(QStringLiteral("hello"));
    PaddedTextEditor editor(text, 6);
    EXPECT_EQ(editor.font().family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(editor.font().pixelSize(), 13);
    EXPECT_EQ(editor.document()->documentMargin(), PaddedTextEditor::margin);
    QSignalSpy beeps(&editor, &PaddedTextEditor::limitReached);
    editor.moveCursor(QTextCursor::End);
    // The limit is 6 and "hello" has 5: the "!" fits and the "?" is refused with the one beep.
    QTest::keyClicks(&editor, QStringLiteral("!?"));
    EXPECT_EQ(text.get(), QStringLiteral("hello!"));
    EXPECT_EQ(beeps.count(), 1);
    editor.undo();
    EXPECT_FALSE(editor.toPlainText().contains(QLatin1Char('?'))) << "the cut undoes with its edit";

    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(2);
    editor.setTextCursor(cursor);
    // Writes back the text that the editor already shows; replacing the document here would throw
    // the caret to another place.
    text.set(editor.toPlainText());
    EXPECT_EQ(editor.textCursor().position(), 2) << "an unchanged value leaves the caret";
    text.set(QStringLiteral("new"));
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("new"));
}

} // namespace
