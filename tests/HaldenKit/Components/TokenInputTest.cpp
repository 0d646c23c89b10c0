/*
 * Checks an input that turns typed text into removable chips, and the standalone token widget with
 * its click and remove actions. Pure functions for splitting, removal, metrics and border colour
 * are run through tables first; live widgets then show the same rules through keys, mouse and
 * focus. The bound token list is the shared state: typing, Delete and the cross change it, and the
 * chips are read back from the input after it changes. The layout cases at the end add tokens one
 * at a time and check that the typing field stays reachable, whether the box grows or scrolls.
 */
#include "ComponentTestSupport.h"

#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/PrimerToken.h"
#include "HaldenKit/Components/TextInputWithTokens.h"
#include "HaldenKit/Components/TokenInputChip.h"
#include "HaldenKit/Components/TokenRemoveButton.h"

#include <QAccessible>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace HUI;

namespace {

// Builds tokens from text alone. The known-id row of the split table relies on such a token having
// the same id as a typed piece with that text.
QList<Token> named(const QStringList &texts)
{
    QList<Token> tokens;
    for (const QString &text : texts) {
        tokens.append(Token(text));
    }
    return tokens;
}

QStringList texts(const QList<Token> &tokens)
{
    QStringList out;
    for (const Token &token : tokens) {
        out << token.text;
    }
    return out;
}

// Each pass picks the first separator in list order that occurs in the text, not the one that
// occurs earliest. "x;y,z" with {",", ";"} is cut at the comma into "x;y" and "z", and the token
// keeps its semicolon. In "a,b;c" the comma gives "a", and the next pass cuts the remaining "b;c"
// at the semicolon, leaving "c".
TEST(TokenInput, SeparatorsSplitUntilNoneIsLeft)
{
    struct Case
    {
        const char *name;
        QStringList separators;
        QStringList before;
        QString typed;
        QStringList after;
        QString remaining;
    };
    const QString composed = QStringLiteral("caf\u00e9");
    const Case cases[] = {
        {"a comma splits", {","}, {}, "a,b", {"a"}, "b"},
        {"the first listed that occurs wins", {",", ";"}, {}, "x;y,z", {"x;y"}, "z"},
        {"another one is split on the next pass", {",", ";"}, {}, "x;y", {"x"}, "y"},
        {"a paste gives several", {",", ";"}, {}, "a,b;c", {"a", "b"}, "c"},
        {"spaces and tabs trimmed", {","}, {}, " \ta ,\t b ", {"a"}, "b"},
        {"a line break stays", {","}, {}, "a\n,b", {"a\n"}, "b"},
        {"empty pieces skipped", {","}, {}, ",, ,a,", {"a"}, ""},
        {"a known id is not added again", {","}, {"a"}, "a,b", {"a"}, "b"},
        {"ids compare composed", {","}, {composed}, "cafe\u0301,x", {composed}, "x"},
        {"no separators: Return only", {}, {}, "a,b", {}, "a,b"},
        {"longer separators", {"::"}, {}, "a::b:c", {"a"}, "b:c"},
        {"nothing to split leaves the text as typed", {","}, {}, " a ", {}, " a "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TokenSplit split = splitTypedTokens(named(c.before), c.typed, c.separators);
        EXPECT_EQ(texts(split.tokens), c.after);
        EXPECT_EQ(split.remaining, c.remaining);
    }
}

TEST(TokenInput, RemovingTakesEveryTokenOfThatId)
{
    // The first and last tokens share an id but differ in text, and the middle one shares its text
    // with the first. Only "two" surviving under "one" proves that the id decides.
    const QList<Token> tokens {Token("1", "one"), Token("2", "one"), Token("1", "uno")};
    EXPECT_EQ(withoutToken(tokens, "1"), QList<Token> {Token("2", "one")});
    EXPECT_EQ(withoutToken(tokens, "3"), tokens);
}

TEST(TokenInput, SizesGivePaddingsFontsAndChips)
{
    const Theme &t = Theme::default_();
    struct Case
    {
        TokenSize size;
        double horizontal, vertical, font, chipHeight, chipPadding, innerSpacing, cross;
    };
    // Medium and small differ only in the chip and its cross; the outer padding and font change
    // from large on. The gap between chips is 4 at every size, so it has no column.
    const Case cases[] = {
        {TokenSize::small, 12, 4, 12, 24, 4, 4, 12},
        {TokenSize::medium, 12, 4, 12, 28, 8, 4, 16},
        {TokenSize::large, 16, 8, 14, 32, 8, 4, 16},
        {TokenSize::xlarge, 16, 12, 14, 40, 12, 8, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.size));
        const TokenInputMetrics m = tokenInputMetrics(t, c.size);
        EXPECT_EQ(m.horizontalPadding, c.horizontal);
        EXPECT_EQ(m.verticalPadding, c.vertical);
        EXPECT_EQ(m.typography.size, c.font);
        EXPECT_EQ(m.tokenHeight, c.chipHeight);
        EXPECT_EQ(m.tokenHorizontalPadding, c.chipPadding);
        EXPECT_EQ(m.tokenInnerSpacing, c.innerSpacing);
        EXPECT_EQ(m.removeButtonSize, c.cross);
        EXPECT_EQ(m.tokenSpacing, 4);
    }
}

TEST(TokenInput, FocusTakesTheBorderOverTheStatus)
{
    const Theme &t = Theme::default_();
    using S = TextInputValidationStatus;
    struct Case
    {
        const char *name;
        bool enabled, focused;
        S status;
        Color border;
    };
    // Disabled outranks an error, and so does focus; the status colours show only on an enabled
    // box at rest.
    const Case cases[] = {
        {"at rest", true, false, S::default_, t.borderColor.default_},
        {"error", true, false, S::error, t.borderColor.danger.emphasis},
        {"success", true, false, S::success, t.borderColor.success.emphasis},
        {"focused error", true, true, S::error, t.borderColor.accent.emphasis},
        {"focused", true, true, S::default_, t.borderColor.accent.emphasis},
        {"disabled", false, false, S::error, t.borderColor.disabled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textInputBorderColor(t, c.enabled, c.status, c.focused, true), c.border);
    }

    // The table calls the colour function directly. Here a real widget with an error gets the
    // focus, to check that it passes its own focus state on.
    QWidget host;
    auto *input = new TextInputWithTokens(Binding<QList<Token>>(), &host);
    input->validationStatus(S::error);
    host.resize(320, 60);
    host.show();
    QApplication::setActiveWindow(&host);
    input->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(input->borderColor(), t.borderColor.accent.emphasis);
}

// The whole keyboard path: typed tokens, the walk onto the chips and back, removal with the
// focus going on to a neighbour. The chips never lie on the Tab chain.
TEST(TokenInput, KeyboardAddsWalksAndRemovesTokens)
{
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *before = new QLineEdit;
    Binding<QList<Token>> tokens;
    int writes = 0;
    // The observer counts changes to the list, which lets a later step prove that blank text
    // causes none.
    tokens.observe(&host, [&] { ++writes; });
    auto *input = new TextInputWithTokens(tokens);
    input->placeholder(QStringLiteral("Add labels"));
    layout->addWidget(before);
    layout->addWidget(input);
    host.resize(400, 120);
    host.show();
    QApplication::setActiveWindow(&host);
    QLineEdit *field = input->editor();
    field->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Add labels"));

    QTest::keyClicks(field, QStringLiteral("alpha"));
    QTest::keyClick(field, Qt::Key_Return);
    // The comma makes a token as it is typed, without Return. "gam" stays in the field until the
    // next Return.
    QTest::keyClicks(field, QStringLiteral("beta,gam"));
    EXPECT_EQ(texts(tokens.get()), (QStringList {"alpha", "beta"}));
    EXPECT_EQ(field->text(), QStringLiteral("gam"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(texts(tokens.get()), (QStringList {"alpha", "beta", "gam"}));
    EXPECT_EQ(field->placeholderText(), QString()) << "no placeholder once there are tokens";
    const int written = writes;
    QTest::keyClicks(field, QStringLiteral("  "));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(writes, written) << "blank text makes no token";
    EXPECT_EQ(field->text(), QStringLiteral("  "));
    // The two blanks are still in the field and must go, because Backspace moves to the chips only
    // from an empty field.
    field->clear();

    // These pointers are used up to the first removal; after that the chips are fetched from the
    // input again.
    const QList<TokenInputChip *> chips = input->chips();
    ASSERT_EQ(chips.size(), 3);
    for (TokenInputChip *chip : chips) {
        // NoFocus keeps chips and crosses off the Tab chain and out of click focus. Code can still
        // focus them with setFocus(), which is what the arrow keys depend on.
        EXPECT_EQ(chip->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(chip->removeButton()->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(chip->removeButton()->accessibleName(), QStringLiteral("Remove token"));
    }
    EXPECT_EQ(chips[0]->accessibleName(), QStringLiteral("alpha, removable"));

    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_TRUE(chips[2]->hasFocus()) << "Backspace in the empty field moves onto the last chip";
    EXPECT_EQ(tokens.get().size(), 3) << "and removes nothing";
    EXPECT_TRUE(input->isFocused());
    QTest::keyClick(chips[2], Qt::Key_Left);
    EXPECT_TRUE(chips[1]->hasFocus());
    // Two presses of Left: the first goes from chip 1 to chip 0, the second has nowhere to go and
    // must not wrap round.
    QTest::keyClick(chips[1], Qt::Key_Left);
    QTest::keyClick(chips[0], Qt::Key_Left);
    EXPECT_TRUE(chips[0]->hasFocus()) << "Left stops at the first chip";
    QTest::keyClick(chips[0], Qt::Key_Right);
    QTest::keyClick(chips[1], Qt::Key_Right);
    QTest::keyClick(chips[2], Qt::Key_Right);
    EXPECT_TRUE(field->hasFocus()) << "Right past the last chip is the field again";

    QTest::keyClicks(field, QStringLiteral("x"));
    // With text in the field, Left leaves it only when the cursor is at position 0, hence Home
    // first.
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClick(field, Qt::Key_Left);
    EXPECT_TRUE(chips[2]->hasFocus()) << "Left at the field's start";
    QTest::keyClick(chips[2], Qt::Key_Delete);
    EXPECT_EQ(texts(tokens.get()), (QStringList {"alpha", "beta"}));
    ASSERT_EQ(input->chips().size(), 2);
    EXPECT_TRUE(input->chips()[1]->hasFocus()) << "the neighbour takes the focus";
    // From two chips, the first Backspace removes "beta" and the second removes "alpha". The "x"
    // in the field must survive both, so the keys act on the chip alone.
    QTest::keyClick(input->chips()[1], Qt::Key_Backspace);
    QTest::keyClick(input->chips()[0], Qt::Key_Backspace);
    EXPECT_TRUE(tokens.get().isEmpty());
    EXPECT_TRUE(field->hasFocus()) << "with no chip left the field takes it";
    EXPECT_EQ(field->text(), QStringLiteral("x"));

    field->clear();
    QTest::keyClick(field, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
}

TEST(TokenInput, CrossRemovesAndDisabledOrHiddenCrossesDoNot)
{
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    Binding<QList<Token>> tokens(named({"one", "two"}));
    auto *input = new TextInputWithTokens(tokens);
    layout->addWidget(input);
    host.resize(400, 80);
    host.show();
    QCoreApplication::processEvents();
    TokenRemoveButton *cross = input->chips()[0]->removeButton();
    ASSERT_TRUE(cross->isVisible());
    QTest::mouseClick(cross, Qt::LeftButton);
    // The event loop runs before the list is read and the chips are fetched again, so queued work
    // from the click is finished.
    QCoreApplication::processEvents();
    EXPECT_EQ(texts(tokens.get()), QStringList {"two"});

    input->hideRemoveButtons();
    EXPECT_FALSE(input->chips()[0]->removeButton()->isVisible());
    EXPECT_EQ(input->chips()[0]->accessibleName(), QStringLiteral("two"));
    // The crosses are switched on again first, so that their absence below can come only from the
    // disabled host.
    input->hideRemoveButtons(false);
    host.setEnabled(false);
    EXPECT_FALSE(input->chips()[0]->removeButton()->isVisible());
    QTest::keyClicks(input->editor(), QStringLiteral("three,"));
    EXPECT_EQ(texts(tokens.get()), QStringList {"two"}) << "a disabled field takes no input";
}

TEST(TokenInput, ChipsWrapAtTheOfferedWidthAndMaxHeightCapsTheArea)
{
    QStringList many;
    for (int i = 0; i < 12; ++i) {
        many << QStringLiteral("label-%1").arg(i);
    }
    TextInputWithTokens input(Binding<QList<Token>>(named(many)));
    const TokenInputMetrics m = input.metrics();
    // One row is the vertical padding twice, 2 × 4, and one chip. With the medium figures from the
    // size table that would be 8 + 8 + 28 = 44. An input without tokens must have this height as
    // well.
    const int oneRow = int(2 * m.verticalPadding + 2 * 4 + m.tokenHeight);
    EXPECT_LE(input.sizeHint().width(), 300 + 8 + 2 * int(m.horizontalPadding))
        << "the ideal row is 300 wide";
    EXPECT_GT(input.sizeHint().height(), oneRow) << "so a dozen chips wrap";
    // A narrower width needs more rows, so the height must rise as the width falls.
    EXPECT_GT(input.heightForWidth(200), input.heightForWidth(600));
    EXPECT_EQ(TextInputWithTokens(Binding<QList<Token>>()).heightForWidth(300), oneRow);

    input.maxHeight(60);
    // The cap applies to the area inside the vertical padding, so the whole box is taller than 60;
    // with a vertical padding of 4 it is 68.
    EXPECT_EQ(input.heightForWidth(200), int(2 * m.verticalPadding) + 60);
}

TEST(PrimerToken, SizesGiveHeightPaddingGapAndFont)
{
    const Theme &t = Theme::default_();
    struct Case
    {
        PrimerTokenSize size;
        double height, padding, spacing, font;
        bool leading;
    };
    // The small size is the one that drops the leading visual. The icon is still handed over and
    // visual() still returns it, but it is not shown.
    const Case cases[] = {
        {PrimerTokenSize::small, 16, 4, 4, 12, false},
        {PrimerTokenSize::medium, 20, 6, 4, 12, true},
        {PrimerTokenSize::large, 24, 8, 6, 14, true},
        {PrimerTokenSize::xlarge, 32, 12, 6, 14, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.size));
        const PrimerTokenMetrics m = primerTokenMetrics(t, c.size);
        EXPECT_EQ(m.height, c.height);
        EXPECT_EQ(m.horizontalPadding, c.padding);
        EXPECT_EQ(m.contentSpacing, c.spacing);
        EXPECT_EQ(m.typography.size, c.font);
        EXPECT_EQ(m.textFont().weight(), QFont::DemiBold);
        EXPECT_EQ(m.showsLeadingVisual, c.leading);

        PrimerToken token(QStringLiteral("tag"));
        token.size(c.size).leadingVisual(new Icon(QStringLiteral("star")));
        showLaidOut(&token);
        EXPECT_EQ(token.height(), int(c.height));
        EXPECT_EQ(token.visual()->isVisible(), c.leading);
    }
}

TEST(PrimerToken, ConfigurationGivesWhatAssistiveTechnologyReads)
{
    struct Case
    {
        const char *name;
        std::function<void(PrimerToken &)> configure;
        bool removable;
        QString accessibleName;
        QString description;
        QAccessible::Role role;
        bool selected;
        bool crossShown;
        Qt::FocusPolicy focus;
    };
    const QString hint = QStringLiteral("Press Delete or Backspace to remove");
    auto nothing = [](PrimerToken &) {};
    // Passing a remove callback makes a token removable, which adds ", removable" to its name, a
    // key hint and a Tab stop. Hiding the remove button withdraws all three. A trailing visual
    // takes just the cross away: the token can still be removed by key, so the name, hint and Tab
    // stop remain.
    const Case cases[] = {
        {"plain", nothing, false, "tag", "", QAccessible::StaticText, false, false, Qt::NoFocus},
        {"removable", nothing, true, "tag, removable", hint, QAccessible::StaticText, false, true,
            Qt::TabFocus},
        {"removable and selected", [](PrimerToken &t) { t.isSelected(true); }, true,
            "tag, removable, selected", hint, QAccessible::StaticText, true, true, Qt::TabFocus},
        {"remove hidden", [](PrimerToken &t) { t.hideRemoveButton(true); }, true, "tag", "",
            QAccessible::StaticText, false, false, Qt::NoFocus},
        {"clickable", [](PrimerToken &t) { t.onClick([] {}); }, false, "tag", "",
            QAccessible::Button, false, false, Qt::TabFocus},
        {"trailing visual wins over the cross",
            [](PrimerToken &t) { t.trailingVisual(new Icon(QStringLiteral("star"))); }, true,
            "tag, removable", hint, QAccessible::StaticText, false, false, Qt::TabFocus},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both constructors go through unique_ptr because a widget cannot be copied out of a
        // conditional expression.
        auto token = c.removable ? std::make_unique<PrimerToken>(QStringLiteral("tag"), [] {})
                                 : std::make_unique<PrimerToken>(QStringLiteral("tag"));
        c.configure(*token);
        QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(token.get());
        ASSERT_TRUE(a11y);
        EXPECT_EQ(a11y->text(QAccessible::Name), c.accessibleName);
        EXPECT_EQ(a11y->text(QAccessible::Description), c.description);
        EXPECT_EQ(a11y->role(), c.role);
        EXPECT_EQ(a11y->state().selected, c.selected);
        // With no cross to show, removeButton() returns null, so callers must check it before use.
        EXPECT_EQ(token->removeButton() != nullptr, c.crossShown);
        EXPECT_EQ(token->focusPolicy(), c.focus);
    }
}

TEST(PrimerToken, ColoursHoverKeysAndTheDisabledState)
{
    const Theme &t = Theme::default_();
    int removed = 0;
    int clicked = 0;
    PrimerToken token(QStringLiteral("design"), [&] { ++removed; });
    const QImage rest = render(&token);
    // x = 3 lies in the left padding, before the text, so the pixel shows the plain background.
    // The colours are translucent or may be, hence the comparison over white; the thin border gets
    // a wider tolerance than the fill.
    EXPECT_LE(
        colourDistance(rest.pixelColor(3, rest.height() / 2), overWhite(t.bgColor.neutral.muted)),
        4);
    EXPECT_LE(
        colourDistance(rest.pixelColor(rest.width() / 2, 0), overWhite(t.borderColor.muted)), 12);
    EXPECT_EQ(token.colors().foreground, t.fgColor.muted);
    hover(&token, true);
    EXPECT_EQ(token.colors().foreground, t.fgColor.muted)
        << "hover shows only on a clickable token";

    token.onClick([&] { ++clicked; }).isSelected(true);
    // The pointer leaves and enters again, so the hover is delivered afresh now that the token is
    // clickable.
    hover(&token, false);
    hover(&token, true);
    EXPECT_EQ(token.colors().foreground, t.fgColor.default_);
    EXPECT_EQ(token.colors().border, t.borderColor.emphasis);
    EXPECT_EQ(token.colors().background, t.bgColor.neutral.muted);

    // Space runs the click action, while Delete and Backspace each run the remove action: one
    // click and two removals.
    QTest::keyClick(&token, Qt::Key_Space);
    QTest::keyClick(&token, Qt::Key_Delete);
    QTest::keyClick(&token, Qt::Key_Backspace);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(removed, 2);

    token.disabled(true);
    hover(&token, false);
    EXPECT_EQ(token.colors().foreground, t.fgColor.default_) << "hover stands still while disabled";
    QTest::keyClick(&token, Qt::Key_Space);
    showLaidOut(&token);
    // The point is 4 from the left edge, well away from the cross, so the press lands on the token
    // itself. Disabling blocks the click action but not removal, which brings the count from 2 to
    // 3.
    QTest::mouseClick(&token, Qt::LeftButton, {}, QPoint(4, token.height() / 2));
    EXPECT_EQ(clicked, 1) << "a disabled token runs no click";
    QTest::mouseClick(token.removeButton(), Qt::LeftButton);
    EXPECT_EQ(removed, 3) << "the cross still removes";
}

} // namespace

TEST(TokenInput, TheBoxGrowsAsChipsAndTypingWrapSoTheFieldStaysInside)
{
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    Binding<QList<Token>> tokens;
    auto *input = new TextInputWithTokens(tokens);
    layout->addWidget(input);
    // The stretch takes up the spare height of the 400 high host. Without it the layout could give
    // that height to the input, and its growth could not be measured.
    layout->addStretch(1);
    showLaidOut(&host, QSize(260, 400));
    auto fieldInside = [&] {
        // The editor's corner is mapped into the input's coordinates, since its own position is
        // relative to its direct parent. A field cut off at any edge fails the check.
        const QRect field(input->editor()->mapTo(input, QPoint()), input->editor()->size());
        return QRect(0, 0, input->width(), input->height()).contains(field)
            && input->editor()->isVisibleTo(input);
    };
    const int oneRow = input->height();
    QStringList words;
    for (int i = 0; i < 8; ++i) {
        words << QStringLiteral("label-%1").arg(i);
        // The list is set from outside, so the box must follow a change that did not come from its
        // own field. The event loop then lets the layout settle before measuring.
        tokens.set(named(words));
        QCoreApplication::processEvents();
        EXPECT_TRUE(fieldInside()) << words.size() << " chips";
    }
    EXPECT_GT(input->height(), oneRow) << "the chips wrapped and the box grew";

    // Typing a long word moves the field onto a row of its own: the box follows.
    const int before = input->height();
    input->editor()->setFocus();
    QTest::keyClicks(input->editor(), QStringLiteral("a-rather-long-label-being-typed"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(fieldInside()) << "the caret stays in the box";
    EXPECT_GE(input->height(), before);
    // The real height must equal what heightForWidth() asks for at the current width; a stale
    // height would leave the last row cut off.
    EXPECT_EQ(input->height(), input->heightForWidth(input->width()));
    for (const QScrollBar *bar : input->findChildren<QScrollBar *>()) {
        EXPECT_FALSE(bar->isVisible()) << "nothing to scroll uncapped";
    }
}

// Capped, the area scrolls: whatever is added while the user types, the field stays in view.
TEST(TokenInput, ACappedBoxScrollsToTheFieldAsTokensAreAdded)
{
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    Binding<QList<Token>> tokens;
    auto *input = new TextInputWithTokens(tokens);
    input->maxHeight(60);
    layout->addWidget(input);
    layout->addStretch(1);
    showLaidOut(&host, QSize(260, 400));
    QScrollArea *area = input->findChild<QScrollArea *>();
    ASSERT_TRUE(area);
    auto fieldInView = [&] {
        // Mapping to the viewport takes the scroll offset into account: a field scrolled out of
        // sight gets coordinates outside the viewport's rectangle.
        const QRect field(
            input->editor()->mapTo(area->viewport(), QPoint()), input->editor()->size());
        return area->viewport()->rect().contains(field);
    };
    input->editor()->setFocus();
    for (int i = 0; i < 12; ++i) {
        QTest::keyClicks(input->editor(), QStringLiteral("label-%1").arg(i));
        QTest::keyClick(input->editor(), Qt::Key_Return);
        QCoreApplication::processEvents();
        // Checked after every token, because the scroll position has to follow each new row and
        // not just the final one.
        ASSERT_TRUE(fieldInView()) << i + 1 << " tokens";
    }
    EXPECT_EQ(tokens.get().size(), 12);
    // A value above 0 shows that scrolling really took place; if all twelve chips fitted under the
    // cap, the checks in the loop would prove nothing.
    EXPECT_GT(area->verticalScrollBar()->value(), 0) << "the chips overflow the cap";
    // A long word typed there wraps the field onto a row of its own, still in view.
    QTest::keyClicks(input->editor(), QStringLiteral("a-rather-long-label-being-typed"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(fieldInView());
}
