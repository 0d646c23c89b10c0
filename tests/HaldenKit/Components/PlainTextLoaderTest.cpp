#include "ComponentTestSupport.h"

#include "HaldenKit/Components/PlainTextLoader.h"
#include "HaldenKit/Components/Textarea.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace HUI;

namespace {

// About length characters of numbered lines, each ending in ending.
QString lines(
    qsizetype length, const QString &ending = QStringLiteral("\n"), const QString &extra = {})
{
    QString text;
    for (int i = 0; text.size() < length; ++i) {
        text += QStringLiteral("%1 a line of a long note").arg(i) + extra + ending;
    }
    return text;
}

bool loaded(QPlainTextEdit *editor, const QString &plain)
{
    return editor->document()->characterCount() - 1 == plain.size();
}

} // namespace

// A long text ends exactly as setPlainText() leaves it, with no undo history, whatever its line
// ends and characters; only the slicing is new.
TEST(PlainTextLoader, EndsWithWhatSetPlainTextGives)
{
    // Just past the length loaded at once: three or four slices.
    const qsizetype length = PlainTextLoader::wholeLength + 2 * PlainTextLoader::sliceLength;
    struct Case
    {
        const char *name;
        QString text;
        bool sliced;
    };
    const Case cases[] = {
        {"short text at once", lines(2000), false},
        {"line feeds", lines(length), true},
        {"CR LF pairs are never split", lines(length, QStringLiteral("\r\n")), true},
        {"lone CRs", lines(length, QStringLiteral("\r")), false},
        {"one line without a break", QString(length, QLatin1Char('x')), false},
        {"no break at the end", lines(length) + QStringLiteral("tail"), true},
        {"emoji, paragraph separators, nbsp",
            lines(length, QString(QChar::ParagraphSeparator) + QStringLiteral("\n"),
                QStringLiteral(" 👨‍👩‍👧 🇩🇪\u00a0")),
            true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QPlainTextEdit reference;
        reference.setPlainText(c.text);
        QPlainTextEdit editor;
        editor.setPlainText(QStringLiteral("old"));
        editor.resize(300, 200);
        editor.show();
        PlainTextLoader loader(&editor);
        QSignalSpy finished(&loader, &PlainTextLoader::finished);
        loader.load(c.text);
        EXPECT_EQ(loader.isLoading(), c.sliced);
        if (c.sliced) {
            EXPECT_LT(editor.document()->characterCount(), reference.document()->characterCount());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !loader.isLoading(); }));
            EXPECT_EQ(finished.count(), 1);
        }
        EXPECT_EQ(editor.toPlainText(), reference.toPlainText());
        EXPECT_EQ(editor.blockCount(), reference.blockCount());
        EXPECT_EQ(editor.textCursor().position(), 0);
        EXPECT_FALSE(editor.document()->isUndoAvailable());
        EXPECT_TRUE(editor.document()->isUndoRedoEnabled());
    }
}

// The lines shown at once are the lines shown once everything is in.
TEST(PlainTextLoader, FirstScreenIsTheFinalOne)
{
    const QString text = lines(PlainTextLoader::wholeLength + PlainTextLoader::sliceLength);
    Binding<QString> body;
    Textarea area(QString {}, body);
    showLaidOut(&area, QSize(400, 300));
    QPlainTextEdit *editor = area.editor();
    // A blinking caret would differ between the two pictures.
    editor->setCursorWidth(0);
    body.set(text);
    ASSERT_FALSE(loaded(editor, text)) << "the text went in whole";
    const QImage first = editor->viewport()->grab().toImage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded(editor, text); }));
    const QImage last = editor->viewport()->grab().toImage();
    ASSERT_EQ(first.size(), last.size());
    EXPECT_TRUE(first == last);
}

// While a text goes in, the binding already holds it: nothing is written back, a second text
// replaces the first, and the user's first key lands in the whole text with its own undo step.
TEST(PlainTextLoader, BindingAndInputWhileLoading)
{
    const QString first = lines(PlainTextLoader::wholeLength + PlainTextLoader::sliceLength);
    const QString second = lines(PlainTextLoader::wholeLength + 2 * PlainTextLoader::sliceLength,
        QStringLiteral("\n"), QStringLiteral("!"));
    int writes = 0;
    QString value;
    Binding<QString> text([&] { return value; },
        [&](const QString &v) {
            value = v;
            ++writes;
        });
    Textarea area(QString {}, text);
    showLaidOut(&area, QSize(400, 300));
    QPlainTextEdit *editor = area.editor();
    editor->setFocus();

    text.set(first);
    text.set(second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded(editor, second); }));
    EXPECT_EQ(editor->toPlainText(), second);
    EXPECT_EQ(writes, 2) << "only the two outside sets";

    text.set(first);
    ASSERT_FALSE(loaded(editor, first));
    QTest::keyClick(editor, Qt::Key_X);
    EXPECT_EQ(writes, 4);
    EXPECT_EQ(value, QLatin1Char('x') + first);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(value, first);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(value, first) << "the loaded text is not an undo step";
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(value, QLatin1Char('x') + first);
}
