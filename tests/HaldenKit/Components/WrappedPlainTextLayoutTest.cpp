/*
 * Holds WrappedPlainTextLayout against Qt's own plain text layout. editor() makes a QPlainTextEdit
 * with either layout and the same text, size and wrapping. The first test applies one edit to both
 * and compares their text, line geometry, pixels and scroll ranges, so Qt's result serves as the
 * expected value and no numbers are written down. The second counts size announcements while
 * typing, a cost that such a comparison of results would not reveal.
 */
#include "HaldenKit/Components/WrappedPlainTextLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace HUI;

namespace {

// Five blocks, numbered from 0: a short line, thirty words that wrap, a line starting with a tab,
// one mixing right-to-left text with an emoji, and a last short one. The tests address them by
// these numbers.
const QString sample = QStringLiteral("short\n") + QStringLiteral("word ").repeated(30)
    + QStringLiteral("\n\ttabbed\n\u05e9\u05dc\u05d5\u05dd hello \U0001F600 mixed\nlast");

std::unique_ptr<QPlainTextEdit> editor(bool ours, QPlainTextEdit::LineWrapMode wrap)
{
    auto edit = std::make_unique<QPlainTextEdit>();
    if (ours) {
        auto *document = new QTextDocument(edit.get());
        // The layout has to be in place before setDocument(), because QPlainTextEdit refuses a
        // document whose layout is not a QPlainTextDocumentLayout.
        document->setDocumentLayout(new WrappedPlainTextLayout(document));
        edit->setDocument(document);
    }
    edit->setLineWrapMode(wrap);
    edit->document()->setDocumentMargin(0);
    edit->setPlainText(sample);
    edit->resize(320, 300);
    edit->show();
    // Painting lays the visible blocks out, as on screen.
    edit->grab();
    return edit;
}

// A caret at the end of a block makes typed text extend that block, and Backspace shorten it.
void putCaret(QPlainTextEdit &edit, int blockNumber)
{
    QTextCursor cursor(edit.document()->findBlockByNumber(blockNumber));
    cursor.movePosition(QTextCursor::EndOfBlock);
    edit.setTextCursor(cursor);
}

// Keys typed one by one, whatever script they are in.
void type(QPlainTextEdit &edit, const QString &text)
{
    // One event goes out per UTF-16 unit. The strings typed here have one unit per character; the
    // emoji, which needs two, is part of the sample and is not typed.
    for (const QChar c : text) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&edit, &key);
    }
}

// Every block's lines, where they stand and what they hold, and the document's size in lines.
QString geometry(QPlainTextEdit &edit)
{
    QString out;
    QAbstractTextDocumentLayout *layout = edit.document()->documentLayout();
    for (QTextBlock block = edit.document()->firstBlock(); block.isValid(); block = block.next()) {
        // The box is asked for before the lines are read, because Qt's layout lays out a block on
        // this call if that is still to be done. Blocks outside the visible area might otherwise
        // report no lines.
        const QRectF box = layout->blockBoundingRect(block);
        out += QStringLiteral("%1: %2 lines, %3 high\n")
                   .arg(block.blockNumber())
                   .arg(block.lineCount())
                   .arg(box.height());
        for (int i = 0; i < block.layout()->lineCount(); ++i) {
            const QTextLine line = block.layout()->lineAt(i);
            out += QStringLiteral("  %1+%2 at %3,%4 width %5\n")
                       .arg(line.textStart())
                       .arg(line.textLength())
                       .arg(line.position().x())
                       .arg(line.position().y())
                       .arg(line.naturalTextWidth());
        }
    }
    return out + QStringLiteral("%1 lines").arg(layout->documentSize().height());
}

} // namespace

// Whatever the edit, the text is laid out and drawn exactly as by Qt's own layout.
TEST(WrappedPlainTextLayout, LaysOutAndDrawsAsQtDoes)
{
    struct Case
    {
        const char *name;
        QPlainTextEdit::LineWrapMode wrap;
        std::function<void(QPlainTextEdit &)> edit;
    };
    const Case cases[] = {
        {"typing that wraps onto new lines", QPlainTextEdit::WidgetWidth,
            [](QPlainTextEdit &e) {
                putCaret(e, 1);
                type(e, QStringLiteral("typing wraps lines over and over again"));
            }},
        {"erasing that joins lines", QPlainTextEdit::WidgetWidth,
            [](QPlainTextEdit &e) {
                putCaret(e, 1);
                // Forty characters are eight of the thirty words, enough to pull text back and
                // drop lines.
                for (int i = 0; i < 40; ++i) {
                    QTest::keyClick(&e, Qt::Key_Backspace);
                }
            }},
        {"right-to-left text and an emoji", QPlainTextEdit::WidgetWidth,
            [](QPlainTextEdit &e) {
                putCaret(e, 3);
                type(e, QStringLiteral("\u05d0\u05d1 more text here and here and here"));
            }},
        {"a paste inside a block, then undo", QPlainTextEdit::WidgetWidth,
            [](QPlainTextEdit &e) {
                QTextCursor cursor(e.document()->findBlockByNumber(2));
                // One character in is just behind the tab, so the paste lands between the tab and
                // the word after it.
                cursor.movePosition(QTextCursor::NextCharacter);
                cursor.insertText(QStringLiteral("pasted words pasted words pasted words pasted"));
                // Undo takes the paste out and redo puts it back, so the compared text contains
                // the pasted words after three changes to the layout.
                e.undo();
                e.redo();
            }},
        {"a new line and typing after it", QPlainTextEdit::WidgetWidth,
            [](QPlainTextEdit &e) {
                putCaret(e, 0);
                // Return adds a block after block 0, so the wrapping block and those behind it
                // move down by one number.
                QTest::keyClick(&e, Qt::Key_Return);
                type(e, QStringLiteral("new block"));
            }},
        {"text that does not wrap", QPlainTextEdit::NoWrap,
            [](QPlainTextEdit &e) {
                putCaret(e, 1);
                type(e, QStringLiteral("longer"));
                // Removes the six letters just typed and fourteen characters of the original text.
                // This line is the widest, so the horizontal scroll range has to shrink with it.
                for (int i = 0; i < 20; ++i) {
                    QTest::keyClick(&e, Qt::Key_Backspace);
                }
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto qt = editor(false, c.wrap);
        const auto ours = editor(true, c.wrap);
        c.edit(*qt);
        c.edit(*ours);
        EXPECT_EQ(ours->toPlainText(), qt->toPlainText());
        // Both pictures are taken before geometry() runs, since its questions can themselves cause
        // blocks to be laid out and would hide a block that painting had left stale.
        const QImage expected = qt->grab().toImage();
        const QImage shown = ours->grab().toImage();
        EXPECT_EQ(geometry(*ours), geometry(*qt));
        EXPECT_TRUE(shown == expected) << "the pictures differ";
        EXPECT_EQ(ours->verticalScrollBar()->maximum(), qt->verticalScrollBar()->maximum());
        EXPECT_EQ(ours->horizontalScrollBar()->maximum(), qt->horizontalScrollBar()->maximum());
    }
}

// Keys typed at the end of the widest, wrapping block: the document's size changes only when a
// word wraps onto a new line (each other announcement is a search through every block).
TEST(WrappedPlainTextLayout, TypingInTheWidestBlockAnnouncesOnlyNewLines)
{
    const auto ours = editor(true, QPlainTextEdit::WidgetWidth);
    putCaret(*ours, 1);
    // Counting begins after the editor is filled and shown, so announcements from setting it up
    // are left out.
    int announced = 0;
    QObject::connect(ours->document()->documentLayout(),
        &QAbstractTextDocumentLayout::documentSizeChanged, ours.get(), [&] { ++announced; });
    int newLines = 0;
    for (const QChar c : QStringLiteral("typing wraps lines over and over again until long")) {
        const int lines = ours->document()->lineCount();
        type(*ours, QString(c));
        // Compares the line count around a single key, so a key that wraps a word counts once,
        // however many lines it adds.
        newLines += ours->document()->lineCount() != lines ? 1 : 0;
    }
    // Without a wrap both counters could be 0 and the comparison below would pass without testing
    // anything.
    EXPECT_GT(newLines, 0);
    EXPECT_EQ(announced, newLines);
}
