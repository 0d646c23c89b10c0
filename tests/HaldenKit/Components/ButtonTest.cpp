/*
 * Checks a push button from its measurements and colours to its behaviour under mouse and
 * keyboard, and a group that joins buttons. Sizes are compared with fixed numbers and colours with
 * the theme's tokens, so a changed token does not break the tests but a wrong choice of token
 * does. Interaction is sent as events, and the outcome is read from the button's state, from the
 * number of times its action ran and from the lines it logged. Tests that depend on focus need a
 * shown and active window; several others get by with a resized widget.
 */
#include "ComponentTestSupport.h"

#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/ButtonGroup.h"
#include "HaldenKit/Components/KeybindingHint.h"
#include "HaldenKit/Components/PressIndicator.h"
#include "HaldenKit/Components/Text.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

using namespace HUI;

TEST(Button, SizesPaddingsAndGapsFollowTheControlTable)
{
    struct Case
    {
        ButtonSize size;
        int height, padding, gap, font;
        KeybindingHintSize hint;
    };
    // Padding, gap and font grow with the size, while the icon stays at 16. Small and medium
    // differ in the gap, 4 against 8, and the small button also takes a smaller hint.
    const Case cases[] = {
        {ButtonSize::small, 28, 8, 4, 12, KeybindingHintSize::small},
        {ButtonSize::medium, 32, 12, 8, 14, KeybindingHintSize::normal},
        {ButtonSize::large, 40, 16, 8, 16, KeybindingHintSize::normal},
    };
    for (const Case &c : cases) {
        Button button(QStringLiteral("Save"), [] {});
        button.size(c.size)
            .leadingVisual(QStringLiteral("doc.on.doc"))
            .keybindingHint(QStringLiteral("mod+s"));
        EXPECT_EQ(button.sizeHint().height(), c.height);
        EXPECT_EQ(button.textFont().pixelSize(), c.font);
        EXPECT_EQ(button.hint()->hintSize(), c.hint);
        // Icon, label and hint have their places once the button is laid out, so the rectangles
        // are read after this.
        showLaidOut(&button);
        const QRectF icon = button.leadingIconRect();
        const QRectF label = button.labelRect();
        EXPECT_DOUBLE_EQ(icon.left(), c.padding);
        EXPECT_DOUBLE_EQ(icon.width(), 16) << "symbol icons in a button are 16 px";
        EXPECT_DOUBLE_EQ(label.left() - icon.right(), c.gap);
        EXPECT_EQ(button.hint()->geometry().left() - int(label.right()), c.gap);
        // QRect::right() is the last column inside the rectangle, one less than left plus width,
        // hence the extra 1. The QRectF rectangles above need no such correction.
        EXPECT_EQ(button.width() - button.hint()->geometry().right() - 1, c.padding);
    }
}

TEST(Button, PlainButtonIsMediumDefaultWithARoundedOutlineAndTheRestingShadow)
{
    const ButtonTokens &tokens = Theme::default_().components.button;
    Button button(QStringLiteral("Label"), [] {});
    EXPECT_EQ(button.buttonVariant(), ButtonVariant::default_);
    EXPECT_EQ(button.buttonSize(), ButtonSize::medium);
    const QFontMetricsF metrics(button.textFont());
    // The width is the text rounded up to whole pixels plus two paddings of 12, with 32 as the
    // height of a medium button.
    EXPECT_EQ(button.sizeHint(),
        QSize(int(std::ceil(metrics.horizontalAdvance(QStringLiteral("Label")))) + 24, 32));
    EXPECT_NE(button.graphicsEffect(), nullptr) << "resting shadow";
    const QImage image = render(&button);
    const int mid = image.height() / 2;
    // The point x = 4 lies within the padding of 12, so it shows plain fill and no letter.
    EXPECT_LE(colourDistance(image.pixelColor(4, mid), overWhite(tokens.default_.bgColor.rest)), 2);
    // A one-point outline: the edge pixel is border, the next one fill.
    const QColor border = image.pixelColor(image.width() / 2, 0);
    EXPECT_LE(colourDistance(border, overWhite(tokens.default_.borderColor.rest)), 12);
    EXPECT_LE(colourDistance(
                  image.pixelColor(image.width() / 2, 1), overWhite(tokens.default_.bgColor.rest)),
        2);
    // Radius 6: the corner pixel stays clear, six pixels in along the edge is border.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_LE(colourDistance(image.pixelColor(0, 6), border), 40);
}

TEST(Button, ColoursPerVariantAndState)
{
    const ButtonTokens &b = Theme::default_().components.button;
    using S = InteractionState;
    struct Case
    {
        const char *name;
        ButtonVariant variant;
        S state;
        Color fg, bg, border;
        bool shadow;
    };
    // The expected values name a token, and the cases that look odd are the ones to keep: some
    // states borrow from another state, as the pressed default button does with the resting text
    // colour, and the disabled danger button takes its outline from the default variant.
    const Case cases[] = {
        {"default rest", ButtonVariant::default_, S::rest, b.default_.fgColor.rest,
            b.default_.bgColor.rest, b.default_.borderColor.rest, true},
        {"default disabled keeps its text colour", ButtonVariant::default_, S::disabled,
            b.default_.fgColor.rest, b.default_.bgColor.disabled, b.default_.borderColor.disabled,
            false},
        {"default pressed", ButtonVariant::default_, S::pressed, b.default_.fgColor.rest,
            b.default_.bgColor.active, b.default_.borderColor.active, true},
        {"primary hovered keeps its text colour", ButtonVariant::primary, S::hovered,
            b.primary.fgColor.rest, b.primary.bgColor.hover, b.primary.borderColor.hover, false},
        {"primary pressed has no shadow", ButtonVariant::primary, S::pressed,
            b.primary.fgColor.rest, b.primary.bgColor.active, b.primary.borderColor.active, false},
        {"primary disabled", ButtonVariant::primary, S::disabled, b.primary.fgColor.disabled,
            b.primary.bgColor.disabled, b.primary.borderColor.disabled, false},
        {"invisible pressed shows the hover outline", ButtonVariant::invisible, S::pressed,
            b.invisible.fgColor.active, b.invisible.bgColor.active, b.invisible.borderColor.hover,
            false},
        {"invisible hovered", ButtonVariant::invisible, S::hovered, b.invisible.fgColor.hover,
            b.invisible.bgColor.hover, b.invisible.borderColor.hover, false},
        {"danger disabled takes the default disabled outline", ButtonVariant::danger, S::disabled,
            b.danger.fgColor.disabled, b.danger.bgColor.disabled, b.default_.borderColor.disabled,
            false},
        {"danger rest", ButtonVariant::danger, S::rest, b.danger.fgColor.rest,
            b.danger.bgColor.rest, b.danger.borderColor.rest, true},
    };
    for (const Case &c : cases) {
        const ButtonColors colors = buttonColors(Theme::default_(), c.variant, c.state);
        EXPECT_EQ(colors.foreground, c.fg) << c.name;
        EXPECT_EQ(colors.background, c.bg) << c.name;
        EXPECT_EQ(colors.border, c.border) << c.name;
        // No layers means no shadow.
        EXPECT_EQ(!colors.shadow.layers.empty(), c.shadow) << c.name;
    }
    const ButtonColors dangerPressed
        = buttonColors(Theme::default_(), ButtonVariant::danger, S::pressed);
    // The first layer is read next, so a different number of layers ends the test here.
    ASSERT_EQ(dangerPressed.shadow.layers.size(), b.danger.shadow.selected.layers.size());
    EXPECT_EQ(dangerPressed.shadow.layers[0].color, b.danger.shadow.selected.layers[0].color);
    const ButtonColors dangerHover
        = buttonColors(Theme::default_(), ButtonVariant::danger, S::hovered);
    // A hovered danger button borrows the resting shadow of the default variant, and gets its own
    // shadow when pressed.
    EXPECT_EQ(dangerHover.shadow.layers[0].color, b.default_.shadow.resting.layers[0].color);

    // Disabled wins over pressed, and pressed over hovered: with all three flags true the answer
    // is pressed, because the first flag says enabled.
    EXPECT_EQ(interactionState(false, true, true), S::disabled);
    EXPECT_EQ(interactionState(true, true, true), S::pressed);
    EXPECT_EQ(interactionState(true, false, true), S::hovered);
    EXPECT_EQ(interactionState(true, false, false), S::rest);
}

TEST(Button, HoverAndPressDriveTheWidgetState)
{
    Button button(QStringLiteral("Go"), [] {});
    button.variant(ButtonVariant::invisible);
    // The button is not shown, so it gets its size by hand; the press at (4, 4) has to fall
    // inside.
    button.resize(button.sizeHint());
    hover(&button, true);
    EXPECT_EQ(button.state(), InteractionState::hovered);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(button.state(), InteractionState::pressed);
    EXPECT_EQ(
        button.colors().border, Theme::default_().components.button.invisible.borderColor.hover);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(4, 4));
    // The pointer has not left, so a release goes back to hovered and not to rest.
    EXPECT_EQ(button.state(), InteractionState::hovered);
    hover(&button, false);
    button.setEnabled(false);
    EXPECT_EQ(button.state(), InteractionState::disabled);
    Button primary(QStringLiteral("Go"), [] {});
    primary.variant(ButtonVariant::primary);
    EXPECT_EQ(primary.graphicsEffect(), nullptr) << "a primary button has no shadow";
}

TEST(Button, PressReleaseInsideAndOutsideRunTheActionWithTheDebugLines)
{
    struct Case
    {
        const char *name;
        QList<QPoint> moves;
        QPoint release;
        bool enabled;
        int runs;
        QStringList lines;
    };
    const QString changed = PressIndicator::changedLine;
    const QString ended = PressIndicator::endedLine;
    const QString completed = PressIndicator::completedLine;
    // The press logs one changed line and so does each move, which makes three for the drag with
    // two moves. A release far outside still ends and completes the press and runs the action
    // once.
    const Case cases[] = {
        {"click inside", {}, {10, 10}, true, 1, {changed, ended, completed}},
        {"drag outside and release there", {{20, 10}, {400, 300}}, {400, 300}, true, 1,
            {changed, changed, changed, ended, completed}},
        {"disabled never runs", {}, {10, 10}, false, 0, {}},
    };
    for (const Case &c : cases) {
        int runs = 0;
        bool pressedDuringAction = true;
        // The action asks the button for its state, but the lambda is written before the button
        // exists. The pointer is filled in before the first press.
        Button *self = nullptr;
        Button button(QStringLiteral("Go"), [&] {
            ++runs;
            pressedDuringAction = self->isPressed();
        });
        self = &button;
        button.resize(button.sizeHint());
        button.setEnabled(c.enabled);
        // Created anew for each case, so the lines of one case do not show up in the next.
        LibraryLogCapture log;
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
        for (const QPoint &point : c.moves) {
            // During a drag no button changes, so the event names none as its cause but lists the
            // left one as held down.
            QMouseEvent move(QEvent::MouseMove, point, button.mapToGlobal(point), Qt::NoButton,
                Qt::LeftButton, {});
            QApplication::sendEvent(&button, &move);
        }
        QTest::mouseRelease(&button, Qt::LeftButton, {}, c.release);
        EXPECT_EQ(runs, c.runs) << c.name;
        // The flag starts as true and is set by the action alone, so it says nothing when the
        // action did not run.
        if (c.runs) {
            EXPECT_FALSE(pressedDuringAction)
                << c.name << ": already released when the action runs";
        }
        EXPECT_EQ(log.lines, c.lines) << c.name;
        EXPECT_FALSE(button.isPressed()) << c.name;
    }
}

TEST(Button, DisablingDuringAPressCancelsIt)
{
    int runs = 0;
    Button button(QStringLiteral("Go"), [&] { ++runs; });
    button.resize(button.sizeHint());
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    // The press is dropped at this moment; the release that follows finds nothing to complete.
    button.setEnabled(false);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(button.isPressed());
}

TEST(Button, HintVariantFollowsTheButtonVariant)
{
    const std::pair<ButtonVariant, KeybindingHintVariant> cases[]
        = {{ButtonVariant::default_, KeybindingHintVariant::normal},
            {ButtonVariant::primary, KeybindingHintVariant::onPrimary},
            {ButtonVariant::invisible, KeybindingHintVariant::onInvisible},
            {ButtonVariant::danger, KeybindingHintVariant::onEmphasis}};
    for (auto [variant, hint] : cases) {
        Button button(QStringLiteral("Go"), [] {});
        // The hint is made before the variant changes, so the button has to pass the new variant
        // on to a hint it already has.
        button.keybindingHint(QStringLiteral("enter")).variant(variant);
        EXPECT_EQ(button.hint()->hintVariant(), hint);
    }
}

TEST(Button, BlockPlacesContentByAlignmentAndPushesTrailingParts)
{
    Button start(QStringLiteral("Label"), [] {});
    start.block().alignContent(ButtonAlignContent::start);
    start.resize(300, 32);
    // A label aligned to the start begins right after the padding of 12.
    EXPECT_DOUBLE_EQ(start.labelRect().left(), 12);
    Button centred(QStringLiteral("Label"), [] {});
    centred.block();
    centred.resize(300, 32);
    // Centring is what a block button does without being told: 150 is half of 300.
    EXPECT_NEAR(centred.labelRect().center().x(), 150, 1);
    // A trailing icon overrides the alignment: in both cases the label sits at 12 and the icon
    // ends at 300 - 12 = 288.
    for (ButtonAlignContent align : {ButtonAlignContent::start, ButtonAlignContent::center}) {
        Button trailing(QStringLiteral("Label"), [] {});
        trailing.block().alignContent(align).trailingVisual(QStringLiteral("arrow.right"));
        trailing.resize(300, 32);
        EXPECT_DOUBLE_EQ(trailing.labelRect().left(), 12);
        EXPECT_DOUBLE_EQ(trailing.trailingIconRect().right(), 300 - 12);
    }
    // Never cut: a long label makes the button wider than asked.
    Button longLabel(QStringLiteral("A label far longer than the space that is offered"), [] {});
    // With the minimum equal to the preferred size, a layout cannot squeeze the button below its
    // text.
    EXPECT_EQ(longLabel.minimumSizeHint(), longLabel.sizeHint());
}

TEST(ButtonGroup, NeighboursOverlapByOneBorderWidth)
{
    auto *one = new Button(QStringLiteral("One"), [] {});
    auto *two = new Button(QStringLiteral("Two"), [] {});
    auto *small = new Button(QStringLiteral("Three"), [] {});
    small->size(ButtonSize::small);
    const int widths
        = one->sizeHint().width() + two->sizeHint().width() + small->sizeHint().width();
    ButtonGroup group({one, two, small});
    // Three buttons have two seams, and each saves one pixel of width; the height is that of the
    // tallest.
    EXPECT_EQ(group.sizeHint(), QSize(widths - 2, 32));
    showLaidOut(&group);
    // right() is the last column of the first button, so starting there means sharing exactly that
    // one column.
    EXPECT_EQ(two->geometry().left(), one->geometry().right());
    EXPECT_EQ(small->geometry().top(), 2) << "a 28-point child is centred against 32";
}

TEST(Button, IsATabStopThatSpaceAndEnterActivateWithARingOnlyFromTheKeyboard)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit;
    int runs = 0;
    auto *button = new Button(QStringLiteral("Run"), [&runs] { ++runs; });
    layout->addWidget(field);
    layout->addWidget(button);
    window.show();
    // Tab moves the focus within an active window, so this comes before the first focus request.
    QApplication::setActiveWindow(&window);
    field->setFocus();
    QCoreApplication::processEvents();

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(field->hasFocus()) << "a click leaves the focus where it was";
    EXPECT_FALSE(button->showsFocusRing());

    // Focus that arrives by Tab shows the ring, unlike the click above, which did not move the
    // focus at all.
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_TRUE(button->showsFocusRing());
    const QImage ringed = button->grab().toImage();
    // Samples the middle of the top edge, one row in, where the ring is drawn.
    EXPECT_LE(colourDistance(ringed.pixelColor(button->width() / 2, 1),
                  Theme::default_().borderColor.accent.emphasis.toQColor()),
        12);
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(button, key);
    }
    // One run from the click and one from each of the three keys.
    EXPECT_EQ(runs, 4);
    QTest::keyClick(button, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(runs, 4) << "a chord is not an activation";

    // A disabled button ignores the key as well as the mouse, so the count stays at 4.
    button->setEnabled(false);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(runs, 4);
}
