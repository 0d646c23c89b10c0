/*
 * Drives the edit popup's view with simulated mouse and key events and checks what it shows and
 * what it does to the model. ViewFixture puts the view under a themed host on top of PopupFixture,
 * whose model, fake AI answers and recorded chats the tests use. A test sets a state on the model
 * or presses a widget, lets pending events run, then reads the visible widgets back as marked
 * strings or samples pixels from a rendered image. Requests finish later than the click or key
 * that starts them, so those tests wait with settle() before looking at the result.
 */
#include "app/editpopup/EditPopupView.h"
#include "tests/app/editpopup/EditPopupFixture.h"

#include "HaldenKit/Components/ActionListItem.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Flash.h"
#include "HaldenKit/Components/IconButton.h"
#include "HaldenKit/Components/Spinner.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/TextInput.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Case = EditPopupState::Case;

// The ids are fresh on every call, so two lists from here never compare equal by id. The prompts
// differ in their first word so that a sent message shows which shortcut ran.
QList<AIShortcut> twoShortcuts()
{
    return {AIShortcut {QUuid::createUuid(), QStringLiteral("Fix Grammar"),
                QStringLiteral("Fix: {{selectedText}}"), QStringLiteral("✅"), std::nullopt},
        AIShortcut {QUuid::createUuid(), QStringLiteral("Make Shorter"),
            QStringLiteral("Short: {{selectedText}}"), QStringLiteral("✂️"), std::nullopt}};
}

// Owns the list the view reads and the host that owns the view. The view's callback captures this
// fixture's address, so the fixture has to stay where it was built.
struct ViewFixture : PopupFixture
{
    explicit ViewFixture(
        QList<AIShortcut> list = twoShortcuts(), const Theme &theme = Theme::light())
        : shortcuts(std::move(list))
    {
        // The theme goes onto the host before the view is created as its child, so the view is
        // built under the colours it is checked against.
        HUI::withTheme(&host, theme);
        HUI::withThemeColorScheme(&host);
        // The callback returns the member as it is at the time of the call, so a test can append
        // to shortcuts and have the view pick it up later.
        view = new EditPopupView(
            *model, [this] { return shortcuts; }, &host);
        host.show();
        QCoreApplication::processEvents();
    }

    // Collects the descendants that are not hidden relative to the view, in object tree order.
    // isVisibleTo() also leaves out widgets inside a hidden parent, and still works when the view
    // itself is hidden.
    template<typename T>
    QList<T *> all() const
    {
        QList<T *> found;
        for (T *w : view->findChildren<T *>()) {
            if (w->isVisibleTo(view)) {
                found << w;
            }
        }
        return found;
    }
    // Sums up the layout as strings: plain for texts, [x] for buttons, (x) for icon buttons. The
    // order is by kind, not by place on screen, so expected lists must put texts first, then
    // buttons, then icon buttons.
    QStringList labels() const
    {
        QStringList list;
        for (auto *text : all<HUI::Text>()) {
            list << text->text();
        }
        for (auto *button : all<HUI::Button>()) {
            list << QStringLiteral("[%1]").arg(button->label());
        }
        for (auto *button : all<HUI::IconButton>()) {
            list << QStringLiteral("(%1)").arg(button->accessibleName());
        }
        return list;
    }
    // Finds the first visible button with exactly this label, or null, which callers must check
    // before clicking.
    HUI::Button *button(const QString &label) const
    {
        for (auto *b : all<HUI::Button>()) {
            if (b->label() == label) {
                return b;
            }
        }
        return nullptr;
    }
    HUI::IconButton *iconButton(const QString &name) const
    {
        for (auto *b : all<HUI::IconButton>()) {
            if (b->accessibleName() == name) {
                return b;
            }
        }
        return nullptr;
    }
    // Renders the view at its preferred size, saves the picture and returns it for pixel checks.
    // Pending events run first so that a state just set has reached the layout before the size is
    // taken.
    QImage shot(const QString &name)
    {
        QCoreApplication::processEvents();
        view->resize(view->sizeHint());
        QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground leaves whatever the view does not paint itself
        // transparent, so an opaque pixel proves that something was drawn there.
        view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QString dir = QStringLiteral(TAVRIN_SCREENSHOT_DIR "/editpopup");
        QDir().mkpath(dir);
        image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        return image;
    }

    // Declared before host because members are destroyed in reverse: the host deletes the view
    // while the list behind its callback still exists.
    QList<AIShortcut> shortcuts;
    QWidget host;
    // Owned by host as its child; not to be deleted here.
    EditPopupView *view;
};

TEST(EditPopupView, EachStateHasItsLayoutAt260Wide)
{
    ViewFixture f;
    struct Row
    {
        const char *name;
        EditPopupState state;
        QStringList labels;
    };
    // 45 characters repeated 20 times make 900, enough to pass the height limit checked at the
    // end.
    const QString longAnswer
        = QStringLiteral("The quick brown fox jumps over the lazy dog. ").repeated(20);
    // The answer text is absent from the two result rows because it sits in a plain QLabel, which
    // labels() does not collect. The order matters: the long result is picked again below by its
    // index, 4.
    const Row rows[] = {
        {"idle", EditPopupState::idle(), {"(Start voice instruction)"}},
        {"recording", EditPopupState::recording(), {"(Stop recording)"}},
        {"processing", EditPopupState::processing(), {"Processing...", "(Cancel)"}},
        {"result", EditPopupState::result(QStringLiteral("The quick brown fox.")),
            {"[Discard]", "[Apply]"}},
        {"long result", EditPopupState::result(longAnswer), {"[Discard]", "[Apply]"}},
        {"error", EditPopupState::error(QStringLiteral("AI processing failed: Rate limited")),
            {"AI processing failed: Rate limited", "[Try again]"}},
    };
    for (const Row &row : rows) {
        f.model->setState(row.state);
        // Spaces become dashes for the file name, so "long result" is saved as long-result.png.
        const QImage image = f.shot(QString::fromUtf8(row.name).replace(' ', '-'));
        EXPECT_EQ(image.width(), EditPopupView::popupWidth) << row.name;
        EXPECT_EQ(f.labels(), row.labels) << row.name;
        // x = 130 is the middle of a 260 wide popup. The image starts out transparent, so alpha
        // 255 there means the card is filled in this state.
        EXPECT_EQ(image.pixelColor(130, image.height() / 2 + 1).alpha(), 255) << row.name;
    }
    // The long answer scrolls inside at most 150.
    f.model->setState(rows[4].state);
    // The loop ended on the error row, so the long result was set again, and its layout has to
    // settle before the scroll area is measured.
    QCoreApplication::processEvents();
    auto scrollers = f.all<QScrollArea>();
    ASSERT_EQ(scrollers.size(), 1);
    EXPECT_EQ(scrollers.first()->height(), EditPopupView::answerMaxHeight);
    auto *answer = f.view->findChild<QLabel *>(QStringLiteral("answer"));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Plain text shows an answer containing markup as it was written instead of rendering it.
    EXPECT_EQ(answer->textFormat(), Qt::PlainText);
}

TEST(EditPopupView, TheIdleLayoutListsShortcutsByNameAndRunsThem)
{
    ViewFixture f;
    f.ai.answerAlways(PopupFixture::answer(QStringLiteral("Fixed.")));
    auto rows = f.all<HUI::ActionListItem>();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->item().label, QStringLiteral("Fix Grammar"));
    EXPECT_EQ(rows[1]->item().label, QStringLiteral("Make Shorter"));
    const QImage idle = f.shot(QStringLiteral("idle-light"));
    // Four pixels above the bottom edge, at mid width, lies bare card below the last shortcut.
    EXPECT_EQ(idle.pixelColor(idle.width() / 2, idle.height() - 4),
        Theme::light().bgColor.default_.toQColor());

    // A shortcut added meanwhile shows at the next showing.
    f.shortcuts.append(AIShortcut {QUuid::createUuid(), QStringLiteral("Translate"),
        QStringLiteral("{{selectedText}}"), {}, {}});
    f.view->hide();
    f.view->show();
    EXPECT_EQ(f.all<HUI::ActionListItem>().size(), 3);

    QTest::mouseClick(f.all<HUI::ActionListItem>().at(0), Qt::LeftButton);
    // The click switches to processing at once, before any answer arrives; only the result has to
    // be waited for.
    EXPECT_EQ(f.model->state().kind, Case::processing);
    ASSERT_TRUE(f.settle([&] { return f.model->state().kind == Case::result; }));
    // The first shortcut's prompt is "Fix: {{selectedText}}", and the fixture's selected text
    // takes the placeholder's place.
    EXPECT_EQ(
        PopupFixture::userMessage(f.chats().at(0)), QStringLiteral("Fix: teh quick brown fox"));
    EXPECT_EQ(f.labels(), QStringList({"[Discard]", "[Apply]"}));
}

// An empty list must not take the instruction field with it, since typing is then the way left to
// give a written instruction.
TEST(EditPopupView, WithNoShortcutsTheFieldAndRuleStandAboveAnEmptyList)
{
    ViewFixture f(QList<AIShortcut> {});
    EXPECT_TRUE(f.all<HUI::ActionListItem>().isEmpty());
    EXPECT_TRUE(f.view->instructionField());
    f.shot(QStringLiteral("idle-no-shortcuts"));
}

TEST(EditPopupView, TypingWritesTheInstructionAndReturnSubmitsIt)
{
    ViewFixture f;
    f.ai.answerAlways(PopupFixture::answer(QStringLiteral("Formal.")));
    QLineEdit *editor = f.view->instructionField()->editor();
    QTest::keyClicks(editor, QStringLiteral("be formal"));
    EXPECT_EQ(f.model->promptText(), QStringLiteral("be formal"));
    // An outside reset reaches the field.
    f.model->setPromptText(QStringLiteral("be brief"));
    // The binding runs both ways: typing changed the model above, and here a change to the model
    // replaces the typed text. Return must then send "be brief", not "be formal".
    EXPECT_EQ(editor->text(), QStringLiteral("be brief"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(f.settle([&] { return f.model->state().kind == Case::result; }));
    EXPECT_EQ(f.chats().size(), 1u);
    // The trailing line break in the expected text makes the match cover the end of the
    // instruction, so leftovers of the typed text after it would fail.
    EXPECT_TRUE(PopupFixture::userMessage(f.chats()[0])
                    .contains(QStringLiteral("Instruction: be brief\n")));
}

TEST(EditPopupView, ButtonsDriveTheModel)
{
    struct Row
    {
        const char *name;
        EditPopupState from;
        // Written with the marks of labels(), which tell whether to look for a button or an icon
        // button.
        QString press;
        EditPopupState to;
        QStringList calls;
    };
    const Row rows[] = {
        {"Cancel", EditPopupState::processing(), QStringLiteral("(Cancel)"), EditPopupState::idle(),
            {}},
        {"Discard", EditPopupState::result(QStringLiteral("x")), QStringLiteral("[Discard]"),
            EditPopupState::idle(), {}},
        {"Try again", EditPopupState::error(QStringLiteral("x")), QStringLiteral("[Try again]"),
            EditPopupState::idle(), {}},
        {"Apply", EditPopupState::result(QStringLiteral("answer")), QStringLiteral("[Apply]"),
            EditPopupState::result(QStringLiteral("answer")), {"replace:answer", "dismiss"}},
    };
    for (const Row &row : rows) {
        ViewFixture f;
        QStringList calls;
        // Both callbacks write into one list, so the Apply row also checks their order: the text
        // is replaced before the popup is dismissed.
        f.model->onReplaceText
            = [&](const QString &text) { calls << QStringLiteral("replace:") + text; };
        f.model->onDismiss = [&] { calls << QStringLiteral("dismiss"); };
        f.model->setState(row.from);
        QCoreApplication::processEvents();
        // Strips the marks: "[Discard]" becomes "Discard]" by mid(1), then "Discard" by
        // chopped(1). The cast gives both branches the common type QWidget *.
        QWidget *target = row.press.startsWith('[')
            ? static_cast<QWidget *>(f.button(row.press.mid(1).chopped(1)))
            : f.iconButton(row.press.mid(1).chopped(1));
        ASSERT_TRUE(target) << row.name;
        QTest::mouseClick(target, Qt::LeftButton);
        QCoreApplication::processEvents();
        // Apply is the one row whose state stays as it was; it acts through the callbacks, while
        // the other three return to idle and call neither.
        EXPECT_EQ(f.model->state(), row.to) << row.name;
        EXPECT_EQ(calls, row.calls) << row.name;
    }
}

TEST(EditPopupView, ThemesColourTheCardAndItsBorder)
{
    for (const Theme &theme : Theme::all()) {
        ViewFixture f(twoShortcuts(), theme);
        f.model->setState(EditPopupState::error(
            QStringLiteral("AI processing failed: No OpenRouter API key configured.")));
        const QImage image = f.shot(QStringLiteral("error-") + theme.name);
        // Three pixels above the bottom edge is past the border but still below the content, so
        // the card's own background is sampled.
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() - 3),
            theme.bgColor.default_.toQColor())
            << theme.name.toStdString();
    }
}

} // namespace
