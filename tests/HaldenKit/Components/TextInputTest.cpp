#include "ComponentTestSupport.h"

#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/TextInput.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace HUI;

namespace {

// A caller's string that counts the component's writes.
struct CountedString
{
    QString value;
    int writes = 0;
    QStringList written;
    Binding<QString> binding {[this] { return value; },
        [this](const QString &v) {
            value = v;
            ++writes;
            written << v;
        }};
};

void sendPreedit(QWidget *editor, const QString &preedit)
{
    QInputMethodEvent event(preedit, {});
    QCoreApplication::sendEvent(editor, &event);
}

void sendCommit(QWidget *editor, const QString &commit)
{
    QInputMethodEvent event;
    event.setCommitString(commit);
    QCoreApplication::sendEvent(editor, &event);
}

// Types text the way a keyboard layout of another script does (QTest knows only ASCII keys).
void typeText(QWidget *editor, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text.at(i).isHighSurrogate() ? 2 : 1;
        const QString unit = text.mid(i, n);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, unit);
        QCoreApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, unit);
        QCoreApplication::sendEvent(editor, &release);
        i += n - 1;
    }
}

} // namespace

TEST(TextInput, SizesGiveFontPaddingsGapAndHeight)
{
    struct Case
    {
        const char *name;
        TextInputSize size;
        int font, gap, inline_, block;
    };
    const Case cases[] = {
        {"small", TextInputSize::small, 12, 4, 12, 4},
        {"medium", TextInputSize::medium, 14, 8, 12, 6},
        {"large", TextInputSize::large, 16, 8, 12, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TextInput input(QStringLiteral("Name"), Binding<QString>());
        input.size(c.size).leadingVisual(QStringLiteral("magnifyingglass"));
        EXPECT_EQ(input.editor()->font().pixelSize(), c.font);
        const int line = int(std::ceil(QFontMetricsF(input.editor()->font()).height()));
        const int tallest = std::max(line, 16);
        EXPECT_EQ(input.sizeHint().height(), tallest + 2 * c.block);
        showLaidOut(&input);
        EXPECT_EQ(input.leading()->x(), c.inline_);
        EXPECT_EQ(input.editor()->x() - input.leading()->geometry().right() - 1, c.gap);
        EXPECT_EQ(input.width() - input.editor()->geometry().right() - 1, c.inline_);
    }
}

TEST(TextInput, BorderByStatusAndEnabledFocusLeavesItAlone)
{
    const Theme &t = Theme::default_();
    using S = TextInputValidationStatus;
    struct Case
    {
        const char *name;
        bool enabled;
        S status;
        Color border;
    };
    const Case cases[] = {
        {"default", true, S::default_, t.borderColor.default_},
        {"error", true, S::error, t.borderColor.danger.emphasis},
        {"success", true, S::success, t.borderColor.success.emphasis},
        {"disabled error", false, S::error, t.borderColor.disabled},
        {"disabled success", false, S::success, t.borderColor.disabled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *input = new TextInput(QString(), Binding<QString>());
        std::unique_ptr<TextInput> owner(input);
        input->validationStatus(c.status);
        input->setEnabled(c.enabled);
        EXPECT_EQ(input->borderColor(), c.border);
        input->setFocus();
        EXPECT_EQ(input->borderColor(), c.border) << "focus changes nothing";
        const QImage image = render(input);
        const Color shown = c.enabled ? c.border : c.border.opacity(0.5);
        EXPECT_LE(colourDistance(image.pixelColor(image.width() / 2, 0), overWhite(shown)), 10);
        const Color fill = c.enabled ? t.bgColor.inset : t.bgColor.inset.opacity(0.5);
        EXPECT_LE(colourDistance(image.pixelColor(4, image.height() / 2), overWhite(fill)), 4);
    }
}

TEST(TextInput, BlockTakesTheOfferedWidthAndDisabledTakesNoInput)
{
    TextInput input(QString {}, Binding<QString> {});
    EXPECT_EQ(input.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    input.block();
    EXPECT_TRUE(input.isBlock());
    EXPECT_EQ(input.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

    QWidget host;
    Binding<QString> text(QStringLiteral("kept"));
    auto *disabled = new TextInput(QString(), text, &host);
    host.setEnabled(false);
    showLaidOut(&host, QSize(200, 40));
    QTest::keyClicks(disabled->editor(), QStringLiteral("x"));
    EXPECT_EQ(text.get(), QStringLiteral("kept"));
}

TEST(TextInput, TypingWritesEachEditAndAnEchoingCallerKeepsUndoAndRedo)
{
    CountedString caller;
    TextInput input(QString(), caller.binding);
    // The caller writes each value back, as a two-way store does.
    bool echoing = false;
    caller.binding.observe(&input, [&] {
        if (!echoing) {
            echoing = true;
            caller.binding.notifyChanged();
            echoing = false;
        }
    });
    showLaidOut(&input);
    input.setFocus();
    QTest::keyClicks(input.editor(), QStringLiteral("abc"));
    EXPECT_EQ(caller.written, QStringList({"a", "ab", "abc"}));
    QTest::keyClick(input.editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(caller.value, QStringLiteral("abc")) << "undo history survived the echoes";
    QTest::keyClick(input.editor(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(caller.value, QStringLiteral("abc"));
    QTest::keyClick(input.editor(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(input.editor(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(caller.value, QStringLiteral("abc")) << "Ctrl+Y redoes too";

    caller.value = QStringLiteral("outside");
    caller.binding.notifyChanged();
    EXPECT_EQ(input.editor()->text(), QStringLiteral("outside"));
}

TEST(TextInput, CompositionWritesOnlyTheCommitAndSurvivesAnOutsideSet)
{
    struct Case
    {
        const char *name;
        QString outsideMidComposition; // null: an echo of the current value
    };
    const Case cases[] = {{"echo", QString()}, {"different value", QStringLiteral("late")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CountedString caller;
        TextInput input(QString(), caller.binding);
        showLaidOut(&input);
        input.setFocus();
        QLineEdit *editor = input.editor();
        sendPreedit(editor, QStringLiteral("にほんご"));
        if (c.outsideMidComposition.isNull()) {
            caller.binding.notifyChanged();
        } else {
            caller.value = c.outsideMidComposition;
            caller.binding.notifyChanged();
        }
        EXPECT_EQ(editor->inputMethodQuery(Qt::ImSurroundingText).toString(), QString())
            << "nothing committed yet";
        EXPECT_EQ(caller.writes, 0) << "preedit is not text";
        sendCommit(editor, QStringLiteral("日本語"));
        QCoreApplication::processEvents();
        EXPECT_EQ(caller.written, QStringList({QStringLiteral("日本語")}));
        EXPECT_EQ(editor->text(), QStringLiteral("日本語")) << "the user's commit wins";
    }
}

TEST(TextInput, RightToLeftPutsTheLeadingVisualOnTheRight)
{
    const QString words[] = {QStringLiteral("שלום"), QStringLiteral("مرحبا")};
    for (const QString &word : words) {
        Binding<QString> text;
        TextInput input(QString(), text);
        input.leadingVisual(QStringLiteral("magnifyingglass"));
        input.setLayoutDirection(Qt::RightToLeft);
        showLaidOut(&input, QSize(200, input.sizeHint().height()));
        EXPECT_GT(input.leading()->x(), input.editor()->x());
        EXPECT_EQ(input.width() - input.leading()->geometry().right() - 1, 12);
        input.setFocus();
        typeText(input.editor(), word);
        EXPECT_EQ(text.get(), word);
    }
}

TEST(TextInput, EmojiSequencesAreOneCursorStepAndCopyBackWhole)
{
    const QString family = QStringLiteral("👨‍👩‍👧");
    const QString flag = QStringLiteral("🇩🇪");
    Binding<QString> text(family + flag);
    TextInput input(QString(), text);
    showLaidOut(&input);
    input.setFocus();
    QLineEdit *editor = input.editor();
    editor->setCursorPosition(0);
    QTest::keyClick(editor, Qt::Key_Right);
    EXPECT_EQ(editor->cursorPosition(), family.size());
    QTest::keyClick(editor, Qt::Key_Right);
    EXPECT_EQ(editor->cursorPosition(), family.size() + flag.size());
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(text.get(), family) << "a flag goes whole";
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toUtf8(), family.toUtf8());
}

TEST(TextInput, BindingNeverHoldsHalfACharacter)
{
    CountedString caller;
    TextInput input(QString(), caller.binding);
    showLaidOut(&input);
    input.setFocus();
    sendCommit(input.editor(), QString(QChar(0xD83D)) + QStringLiteral("x"));
    EXPECT_EQ(caller.value, QStringLiteral("x"));
}

TEST(TextInput, AccessibleNameReachesTheEditor)
{
    TextInput input(QStringLiteral("Search"), Binding<QString>());
    EXPECT_EQ(input.editor()->accessibleName(), QStringLiteral("Search"));
    input.setAccessibleName(QStringLiteral("Title"));
    EXPECT_EQ(input.editor()->accessibleName(), QStringLiteral("Title"));
    EXPECT_EQ(input.focusProxy(), input.editor());
}
