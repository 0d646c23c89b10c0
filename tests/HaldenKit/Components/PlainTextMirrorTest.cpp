/*
 * Edits a QPlainTextEdit's document through text cursors and checks that a PlainTextMirror
 * attached to it still holds the same text as toPlainText(). The mirror is created once the
 * starting text is in place and before the edit under test, so it has to take over existing text
 * and then follow changes. One test nests an edit inside the announcement of another, and the last
 * compares the mirror's answer about lone surrogates with a search of the whole text.
 */
#include "HaldenKit/Components/PlainTextMirror.h"

#include "HaldenKit/Components/EditorTextSync.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>

using namespace HUI;

namespace {

// Returns a cursor at position, with a selection when an anchor is given: at(d, 14, 2) selects
// from 2 to 14. Inserting through such a cursor replaces the selection. The default of -1 means no
// selection, since 0 is a valid anchor.
QTextCursor at(QTextDocument *document, int position, int anchor = -1)
{
    QTextCursor cursor(document);
    // The anchor has to be set first; the second move then keeps it in place and stretches the
    // selection to position.
    cursor.setPosition(anchor < 0 ? position : anchor);
    if (anchor >= 0) {
        cursor.setPosition(position, QTextCursor::KeepAnchor);
    }
    return cursor;
}

} // namespace

// Every kind of edit a text area sees leaves the mirror equal to what toPlainText() builds.
TEST(PlainTextMirror, FollowsEveryKindOfEdit)
{
    struct Case
    {
        const char *name;
        std::function<void(QPlainTextEdit &)> edit;
    };
    // Positions refer to the starting text below, whose line ends sit at 10 and 17 and whose end
    // is 23. So 23 appends, 10 is the end of the first line, and the range from 2 to 14 reaches
    // from the first block into the second.
    const Case cases[] = {
        {"typing at the end", [](QPlainTextEdit &e) { at(e.document(), 23).insertText("x"); }},
        {"typing at the start", [](QPlainTextEdit &e) { at(e.document(), 0).insertText("x"); }},
        {"pasting lines mid-block",
            [](QPlainTextEdit &e) { at(e.document(), 3).insertText("a\nb\r\nc\u2029d"); }},
        {"removing across blocks",
            [](QPlainTextEdit &e) { at(e.document(), 14, 2).removeSelectedText(); }},
        {"backspace joining two blocks",
            [](QPlainTextEdit &e) { at(e.document(), 8).deletePreviousChar(); }},
        {"replacing a selection with lines",
            [](QPlainTextEdit &e) { at(e.document(), 20, 5).insertText("one\ntwo"); }},
        {"a new block", [](QPlainTextEdit &e) { at(e.document(), 10).insertBlock(); }},
        {"no-break space reads as a space",
            [](QPlainTextEdit &e) { at(e.document(), 4).insertText(QString(QChar::Nbsp)); }},
        {"edits in one undo step far apart",
            [](QPlainTextEdit &e) {
                QTextCursor cursor = at(e.document(), 1);
                // The document announces the grouped edits as one change when the block ends, so
                // the mirror gets one range that covers places far apart.
                cursor.beginEditBlock();
                cursor.insertText("A");
                cursor.setPosition(20);
                cursor.insertText("B\nC");
                cursor.setPosition(5);
                cursor.deleteChar();
                cursor.endEditBlock();
            }},
        {"undo and redo of a multi-line paste",
            [](QPlainTextEdit &e) {
                // The sequence finishes on an undo, so the text is the starting one again after
                // the mirror has followed the paste out, in and out.
                at(e.document(), 6).insertText("p\nq\nr");
                e.undo();
                e.redo();
                e.undo();
            }},
        {"the whole text set", [](QPlainTextEdit &e) { e.setPlainText("fresh\ntext"); }},
        {"cleared", [](QPlainTextEdit &e) { e.clear(); }},
        {"everything selected and typed over",
            [](QPlainTextEdit &e) {
                QTextCursor cursor(e.document());
                cursor.select(QTextCursor::Document);
                cursor.insertText("z");
            }},
        {"oldest lines dropped by a block limit",
            [](QPlainTextEdit &e) {
                // Setting the limit removes the oldest of the three blocks at once, a change that
                // no cursor made.
                e.setMaximumBlockCount(2);
                at(e.document(), 23).insertText("\nmore");
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPlainTextEdit editor;
        editor.setPlainText(QStringLiteral("first line\nsecond\nthird"));
        // Declared after the editor, so it is destroyed while the document still exists.
        PlainTextMirror mirror(editor.document());
        c.edit(editor);
        EXPECT_EQ(mirror.text(), editor.toPlainText());
        // A second edit after each case reveals a mirror that had the right text but was left with
        // wrong internal positions.
        at(editor.document(), 0).insertText(QStringLiteral("then "));
        EXPECT_EQ(mirror.text(), editor.toPlainText());
    }
}

// A handler that edits while the document announces a change hides that edit's announcement.
TEST(PlainTextMirror, CatchesAnEditMadeInsideAnotherChange)
{
    QPlainTextEdit editor;
    editor.setPlainText(QStringLiteral("abc"));
    PlainTextMirror mirror(editor.document());
    bool once = true;
    QObject::connect(editor.document(), &QTextDocument::contentsChange, &editor, [&] {
        // The flag is cleared before the insertion, because the insertion can raise this same
        // signal and would otherwise repeat itself without end. The text finishes as ">> abcd".
        if (std::exchange(once, false)) {
            at(editor.document(), 0).insertText(QStringLiteral(">> "));
        }
    });
    at(editor.document(), 3).insertText(QStringLiteral("d"));
    EXPECT_EQ(mirror.text(), editor.toPlainText());
}

// The mirror answers "is half a character anywhere?" from each edit's range alone; after every
// edit the answer must equal a search of the whole text.
TEST(PlainTextMirror, KnowsWhenHalfACharacterIsLeft)
{
    // This character takes two UTF-16 units, and cursor positions count units. In "a" + face + "b"
    // position 2 therefore falls between the two halves.
    const QString face = QStringLiteral("\U0001F600");
    const QString high = face.left(1);
    const QString low = face.mid(1);
    struct Case
    {
        const char *name;
        QString start;
        std::function<void(QTextDocument *)> edit;
        // Whether an unpaired half is expected after the edit.
        bool lone;
    };
    // An edit can create a lone half or repair one: removing the x from 2 to 3 brings a high and a
    // low half together, which then form a pair. With 200 dots after a lone half, typing at 150 is
    // far away from it, so the earlier answer must be carried over.
    const Case cases[] = {
        {"a whole pair typed", "ab", [&](QTextDocument *d) { at(d, 1).insertText(face); }, false},
        {"text typed inside a pair", "a" + face + "b",
            [](QTextDocument *d) { at(d, 2).insertText("x"); }, true},
        {"the text between two halves removed", "a" + high + "x" + low,
            [](QTextDocument *d) { at(d, 3, 2).removeSelectedText(); }, false},
        {"the high half deleted", face + "\nz",
            [](QTextDocument *d) { at(d, 1, 0).removeSelectedText(); }, true},
        {"a lone low half deleted", "a" + low + "b",
            [](QTextDocument *d) { at(d, 2, 1).removeSelectedText(); }, false},
        {"a high half completed by typing its low half", "a" + high,
            [&](QTextDocument *d) { at(d, 2).insertText(low); }, false},
        {"a lone half far from the edit stays", high + QString(200, u'.'),
            [](QTextDocument *d) { at(d, 150).insertText("y"); }, true},
        {"the whole text replaced", "a" + high,
            [](QTextDocument *d) { at(d, 2, 0).insertText("clean"); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPlainTextEdit editor;
        editor.setPlainText(c.start);
        // Several starting texts already contain a lone half, so the mirror must notice those when
        // it is built, before any edit arrives.
        PlainTextMirror mirror(editor.document());
        c.edit(editor.document());
        ASSERT_EQ(mirror.text(), editor.toPlainText());
        EXPECT_EQ(mirror.hasLoneSurrogates(), c.lone);
        // withoutLoneSurrogates() changes a text exactly when it has something to remove, which
        // makes this a check independent of the table.
        EXPECT_EQ(
            mirror.hasLoneSurrogates(), withoutLoneSurrogates(mirror.text()) != mirror.text());
    }
}
