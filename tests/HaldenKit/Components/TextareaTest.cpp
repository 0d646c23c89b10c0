/*
 * Checks a multi-line text box from the outside: its height limits, border colour, placeholder,
 * keyboard focus, and how edits reach a bound string. The editing cases drive the inner editor
 * with synthetic key or input-method events and then read the Binding, where a caller sees the
 * result. Cases about focus show and activate a host window and run the event loop first, because
 * a Qt widget has focus only inside the active window. The Unicode cases count in UTF-16 code
 * units, where one visible character can fill several cursor positions.
 */
#include "ComponentTestSupport.h"

#include "HaldenKit/Components/Textarea.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace HUI;

TEST(Textarea, DefaultsGiveTheBoxAndAnExplicitMinimumReplacesThem)
{
    struct Case
    {
        const char *name;
        std::optional<double> min, max;
        int minimumHeight, maximumHeight;
    };
    // The default minimum comes to 14 × 1.5 × 7 = 147, plus 24, so 171. QWIDGETSIZE_MAX is Qt's
    // value for "no maximum".
    const Case cases[] = {
        {"default 14 × 1.5 × 7 + 24", {}, {}, 171, QWIDGETSIZE_MAX},
        {"smaller minimum wins", 100, {}, 100, QWIDGETSIZE_MAX},
        {"maximum alone keeps the default", {}, 300, 171, 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Textarea area(QString {}, Binding<QString> {});
        // An unset optional leaves the setter uncalled, so the row sees the built-in limit and not
        // an explicit one.
        if (c.min) {
            area.minHeight(*c.min);
        }
        if (c.max) {
            area.maxHeight(*c.max);
        }
        EXPECT_EQ(area.minimumHeight(), c.minimumHeight);
        EXPECT_EQ(area.maximumHeight(), c.maximumHeight);
    }
}

TEST(Textarea, BorderByStatusFocusNeverChangesIt)
{
    const Theme &t = Theme::default_();
    using S = TextInputValidationStatus;
    const struct
    {
        const char *name;
        bool enabled;
        S status;
        Color border;
    } cases[] = {
        {"default", true, S::default_, t.borderColor.default_},
        {"success", true, S::success, t.borderColor.success.emphasis},
        {"disabled error", false, S::error, t.borderColor.disabled},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto area = std::make_unique<Textarea>(QStringLiteral("Placeholder"), Binding<QString>());
        // The default minimum of 171 would not fit the 200 × 60 picture, so it is lowered first.
        area->validationStatus(c.status).minHeight(60);
        area->setEnabled(c.enabled);
        area->editor()->setFocus();
        EXPECT_EQ(area->borderColor(), c.border);
        const QImage image = render(area.get(), QSize(200, 60));
        // A disabled box is painted at half opacity, while borderColor() reports the undimmed
        // colour. Pixel (100, 0) is the middle of the top edge, away from the corners.
        const Color shown = c.enabled ? c.border : c.border.opacity(0.5);
        EXPECT_LE(colourDistance(image.pixelColor(100, 0), overWhite(shown)), 12);
    }
}

TEST(Textarea, FirstTypedLineStartsWhereThePlaceholderStood)
{
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *other = new QLineEdit;
    Binding<QString> text;
    auto *area = new Textarea(QStringLiteral("Write here"), text);
    layout->addWidget(other);
    layout->addWidget(area);
    host.resize(300, 250);
    host.show();
    QApplication::setActiveWindow(&host);
    // The focus starts elsewhere, since a focused box shows no placeholder even when it is empty.
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(area->showsPlaceholder());
    EXPECT_EQ(area->textOrigin(), QPointF(12, 16));

    area->editor()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(area->showsPlaceholder()) << "focus hides the placeholder before typing";
    QTest::keyClicks(area->editor(), QStringLiteral("Hello"));
    EXPECT_EQ(text.get(), QStringLiteral("Hello"));
    // A cursor made from the document stands at position 0, so this is where "Hello" begins and
    // not the caret after it. The rectangle is in viewport coordinates and must be mapped to the
    // box before it compares with textOrigin().
    const QRect caret = area->editor()->cursorRect(QTextCursor(area->editor()->document()));
    const QPoint inBox = area->editor()->viewport()->mapTo(area, caret.topLeft());
    EXPECT_EQ(inBox.x(), 12);
    EXPECT_EQ(inBox.y(), 16);

    // The focus has to leave as well as the text: either one alone would keep the placeholder
    // hidden.
    other->setFocus();
    text.set(QString());
    QCoreApplication::processEvents();
    EXPECT_TRUE(area->showsPlaceholder());
}

TEST(Textarea, TabIsTextAndCtrlTabLeavesTheBox)
{
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *before = new QLineEdit;
    Binding<QString> text;
    auto *area = new Textarea(QString(), text);
    auto *after = new QLineEdit;
    layout->addWidget(before);
    layout->addWidget(area);
    layout->addWidget(after);
    host.show();
    QApplication::setActiveWindow(&host);
    area->editor()->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(area->editor(), Qt::Key_Tab);
    EXPECT_EQ(text.get(), QStringLiteral("\t"));
    QTest::keyClick(area->editor(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(after->hasFocus());
    area->editor()->setFocus();
    // Shift turns Tab into Backtab, so the way back needs that key with both modifiers. The text
    // must still be the single tab typed earlier.
    QTest::keyClick(area->editor(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
    EXPECT_EQ(text.get(), QStringLiteral("\t"));
}

TEST(Textarea, AutoFocusOnEveryShow)
{
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *other = new QLineEdit;
    auto *area = new Textarea(QString(), Binding<QString>());
    area->autoFocus();
    layout->addWidget(other);
    layout->addWidget(area);
    host.show();
    QApplication::setActiveWindow(&host);
    QCoreApplication::processEvents();
    EXPECT_TRUE(area->editor()->hasFocus());
    // The focus is moved away first, so that finding it in the editor after the second show proves
    // it was taken again.
    other->setFocus();
    area->hide();
    area->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(area->editor()->hasFocus()) << "again after coming back";
}

TEST(Textarea, CompositionEchoUndoPasteAndFlags)
{
    int writes = 0;
    QString value;
    // The getter and setter work on local variables, so every write to the caller's string can be
    // counted.
    Binding<QString> text([&] { return value; },
        [&](const QString &v) {
            value = v;
            ++writes;
        });
    Textarea area(QString {}, text);
    showLaidOut(&area, QSize(300, 200));
    area.editor()->setFocus();
    QPlainTextEdit *editor = area.editor();

    QInputMethodEvent preedit(QStringLiteral("にほんご"), {});
    QCoreApplication::sendEvent(editor, &preedit);
    // At this point the bound value is still empty, because preedit text lives in the block's
    // layout and not in the document. Copying that empty value into the editor here would wipe out
    // the composition.
    text.notifyChanged(); // an outside echo mid-composition
    EXPECT_EQ(editor->textCursor().block().layout()->preeditAreaText(), QStringLiteral("にほんご"));
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("日本語"));
    QCoreApplication::sendEvent(editor, &commit);
    QCoreApplication::processEvents();
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(value, QStringLiteral("日本語"));

    QTest::keyClicks(editor, QStringLiteral("ab"));
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    // How many characters one undo takes back is left open; a single redo must restore them all.
    EXPECT_NE(value, QStringLiteral("日本語ab"));
    QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(value, QStringLiteral("日本語ab"));

    auto *mime = new QMimeData;
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    mime->setHtml(QStringLiteral("<b>bold</b>"));
    mime->setText(QStringLiteral("bold"));
    QGuiApplication::clipboard()->setMimeData(mime);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(value, QStringLiteral("日本語abbold")) << "HTML pastes as its text";

    const QString flagged = QStringLiteral("👍🇩🇪");
    text.set(flagged);
    QTextCursor start = editor->textCursor();
    // The thumb takes units 0 to 1 and the flag, two regional indicators of two units each, takes
    // 2 to 5. One step right from 2 must therefore land on 6.
    start.setPosition(2);
    editor->setTextCursor(start);
    QTest::keyClick(editor, Qt::Key_Right);
    EXPECT_EQ(editor->textCursor().position(), flagged.size()) << "the flag is one step";
}

// However an edit splits or joins a surrogate pair, the caller's string never holds half of one.
TEST(Textarea, TheBindingNeverHoldsHalfACharacter)
{
    const QString face = QStringLiteral("\U0001F600");
    Binding<QString> text(QStringLiteral("ab") + face + QStringLiteral("cd"));
    Textarea area(QString(), text);
    QTextDocument *document = area.editor()->document();
    QTextCursor inside(document);
    // The units are a0 b1, the face at 2 and 3, c4 d5, so position 3 lies between its two halves.
    // With the "x" there the document holds two lone halves, and the binding receives neither.
    inside.setPosition(3);
    inside.insertText(QStringLiteral("x"));
    EXPECT_EQ(text.get(), QStringLiteral("abxcd"));
    // Removing the "x" brings the halves together again, and the whole face returns to the
    // binding.
    inside.setPosition(3);
    inside.setPosition(4, QTextCursor::KeepAnchor);
    inside.removeSelectedText();
    EXPECT_EQ(text.get(), QStringLiteral("ab") + face + QStringLiteral("cd"));
    // Position 5 lies between "c" and "d" and counts both units of the face. An edit after the
    // pair must land correctly once it has been split and rejoined.
    inside.setPosition(5);
    inside.insertText(QStringLiteral("!"));
    EXPECT_EQ(text.get(), QStringLiteral("ab") + face + QStringLiteral("c!d"));
}
