/*
 * Covers controls that offer a choice: Radio, RadioGroup with its items, and ToggleSwitch. The
 * style functions are checked first as plain tables, from state to colours, without building a
 * widget. The other tests send clicks and keys to live widgets and read the outcome from the
 * Binding, which is the one place where the choice is kept; the widgets follow it, whether the
 * write came from a tap or from outside. Host windows are shown and laid out before input, since
 * clicks need real geometry.
 */
#include "ComponentTestSupport.h"

#include "HaldenKit/Components/Radio.h"
#include "HaldenKit/Components/RadioCircle.h"
#include "HaldenKit/Components/RadioGroup.h"
#include "HaldenKit/Components/Spinner.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/ToggleSwitch.h"

#include <QAccessible>
#include <QLayout>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <memory>

using namespace HUI;

TEST(Radio, CircleTablesDifferBetweenTheStandaloneRadioAndTheGroupItem)
{
    const Theme &t = Theme::default_();
    const double thin = t.size().borderWidth.thin, thicker = t.size().borderWidth.thicker;
    // Selection decides the border width and whether there is a dot; the kind matters for fill and
    // border. A disabled selected standalone circle is muted in both, while a group item in the
    // same state takes the control's resting fill and the disabled border. The dot is the same for
    // the two.
    const struct
    {
        const char *name;
        RadioKind kind;
        bool enabled, selected;
        Color background, border;
        double width;
        // Empty for an unselected circle, which has no dot at all rather than one in the fill's
        // colour.
        std::optional<Color> dot;
    } cases[] = {
        {"selected", RadioKind::standalone, true, true, t.control.fgColor.rest,
            t.bgColor.accent.emphasis, thicker, t.fgColor.onEmphasis},
        {"unselected", RadioKind::groupItem, true, false, t.bgColor.default_,
            t.borderColor.emphasis, thin, {}},
        {"radio disabled selected", RadioKind::standalone, false, true, t.fgColor.muted,
            t.fgColor.muted, thicker, t.fgColor.disabled},
        {"item disabled selected", RadioKind::groupItem, false, true, t.control.bgColor.rest,
            t.borderColor.disabled, thicker, t.fgColor.disabled},
        {"disabled unselected", RadioKind::standalone, false, false, t.control.bgColor.rest,
            t.borderColor.disabled, thin, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const RadioCircleStyle s = radioCircleStyle(t, c.kind, c.enabled, c.selected);
        EXPECT_EQ(s.background, c.background);
        EXPECT_EQ(s.border, c.border);
        EXPECT_EQ(s.borderWidth, c.width);
        EXPECT_EQ(s.dot, c.dot);
    }
}

// The radios have no group and do not know each other. They hold the same Binding, and a radio
// counts as selected while the bound value equals its own, so writing "c" deselects "b" without
// any message between them.
TEST(Radio, SharedBindingSelectsOneAndAClickWritesAlsoTheSameValue)
{
    const Theme &t = Theme::default_();
    Binding<QString> choice(QStringLiteral("b"));
    int writes = 0;
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    QList<Radio<QString> *> radios;
    for (const char *v : {"a", "b", "c"}) {
        radios << new Radio<QString>(QString::fromLatin1(v), choice);
        layout->addWidget(radios.last());
    }
    // Counts writes, not changes: the first click takes "b" to "c", the second writes "c" over
    // "c", and both are counted.
    choice.observe(&host, [&] { ++writes; });
    showLaidOut(&host);
    EXPECT_FALSE(radios[0]->isSelected());
    EXPECT_TRUE(radios[1]->isSelected());
    const QImage ring = render(radios[1]);
    // Column 8 is the middle of the circle: row 1 falls in the ring at the top, row 8 in the dot
    // at the centre.
    EXPECT_LE(colourDistance(ring.pixelColor(8, 1), overWhite(t.bgColor.accent.emphasis)), 20)
        << "4 px accent ring";
    EXPECT_LE(colourDistance(ring.pixelColor(8, 8), overWhite(t.fgColor.onEmphasis)), 20) << "dot";
    showLaidOut(&host);
    QTest::mouseClick(radios[2], Qt::LeftButton);
    EXPECT_EQ(choice.get(), QStringLiteral("c"));
    QTest::mouseClick(radios[2], Qt::LeftButton);
    EXPECT_EQ(choice.get(), QStringLiteral("c"));
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(radios[2])->role(), QAccessible::RadioButton);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(radios[2])->state().checked);
}

// Both groups hold QString values under one parent, so neither type nor parent can tell them
// apart. An item has to find the group it was added to.
TEST(RadioGroup, TwoStringGroupsSideBySideNeverSwapChoices)
{
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    Binding<QString> first(QStringLiteral("a")), second(QStringLiteral("x"));
    auto *one = new RadioGroup<QString>(first, QStringLiteral("First"));
    auto *two = new RadioGroup<QString>(second, QStringLiteral("Second"));
    auto *b = new RadioGroupItem(QStringLiteral("b"), QStringLiteral("B"));
    auto *y = new RadioGroupItem(QStringLiteral("y"), QStringLiteral("Y"));
    one->addItem(new RadioGroupItem(QStringLiteral("a"), QStringLiteral("A"))).addItem(b);
    two->addItem(new RadioGroupItem(QStringLiteral("x"), QStringLiteral("X"))).addItem(y);
    // An int in a group of QString. It can be added and clicked, but its value does not fit the
    // group's Binding, so the click must leave the choice alone.
    auto *wrongType = new RadioGroupItem(7, QStringLiteral("Seven"));
    one->addItem(wrongType);
    layout->addWidget(one);
    layout->addWidget(two);
    showLaidOut(&host);

    QTest::mouseClick(b->labelView(), Qt::LeftButton);
    EXPECT_EQ(first.get(), QStringLiteral("b")) << "a click on the label chooses";
    EXPECT_EQ(second.get(), QStringLiteral("x"));
    // Without a position mouseClick aims at the middle of the widget, so the circle is named here
    // to test it as a target beside the label.
    QTest::mouseClick(y, Qt::LeftButton, {}, y->circleRect().center().toPoint());
    EXPECT_EQ(second.get(), QStringLiteral("y"));
    EXPECT_EQ(first.get(), QStringLiteral("b"));
    QTest::mouseClick(wrongType, Qt::LeftButton);
    EXPECT_EQ(first.get(), QStringLiteral("b")) << "a value of another type is not the group's";
    EXPECT_TRUE(b->isSelected());
    // One selected item in each group at the same time: choosing in one has not cleared the other.
    EXPECT_TRUE(y->isSelected());
}

// Focus and choice move together. Tab enters at the chosen item, and an arrow key both focuses the
// next item and writes its value.
TEST(RadioGroup, OneTabStopArrowsMoveAndSelectDisabledIgnoresClicks)
{
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *field = new QLineEdit;
    Binding<QString> choice(QStringLiteral("b"));
    auto *group = new RadioGroup<QString>(choice, QStringLiteral("Pick"));
    auto *a = new RadioGroupItem(QStringLiteral("a"), QStringLiteral("A"));
    auto *b = new RadioGroupItem(QStringLiteral("b"), QStringLiteral("B"));
    auto *c = new RadioGroupItem(QStringLiteral("c"), QStringLiteral("C"));
    group->addItem(a).addItem(b).addItem(c);
    layout->addWidget(field);
    layout->addWidget(group);
    host.show();
    // Without an active window the field would not hold focus, and Tab would have nowhere to start
    // from. The events are processed before the key is sent so that the focus change has taken
    // effect.
    QApplication::setActiveWindow(&host);
    field->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(b->hasFocus()) << "the chosen item is the group's Tab stop";
    QTest::keyClick(b, Qt::Key_Down);
    EXPECT_TRUE(c->hasFocus());
    EXPECT_EQ(choice.get(), QStringLiteral("c"));
    // From the last of three items Down goes round to the first, so the choice runs "b", "c", "a".
    QTest::keyClick(c, Qt::Key_Down);
    EXPECT_EQ(choice.get(), QStringLiteral("a")) << "wraps";
    // The item that was the Tab stop gives up its focus policy once the choice has moved on;
    // otherwise Tab would stop more than once inside the group.
    EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);

    // Disabling the group is enough: the items count as disabled, their labels turn muted, and the
    // click on "C" leaves "a" chosen.
    group->setEnabled(false);
    QTest::mouseClick(c, Qt::LeftButton);
    EXPECT_EQ(choice.get(), QStringLiteral("a"));
    EXPECT_TRUE(c->isItemDisabled());
    EXPECT_EQ(c->labelView()->resolvedColor(), Theme::default_().fgColor.muted);
}

TEST(ToggleSwitch, ColoursGeometryAndLabelByState)
{
    const Theme &t = Theme::default_();
    // When input is not accepted the track loses its accent although the switch is on, but its
    // border stays clear as in the on state. An off track shows a border in its place.
    const struct
    {
        const char *name;
        bool accepting, on;
        Color track, trackBorder, knobBorder, label;
    } cases[] = {
        {"on", true, true, t.bgColor.accent.emphasis, Color::clear(), t.borderColor.default_,
            t.fgColor.default_},
        {"off", true, false, t.bgColor.neutral.muted, t.borderColor.default_,
            t.borderColor.default_, t.fgColor.default_},
        {"not accepting", false, true, t.bgColor.disabled, Color::clear(), t.borderColor.disabled,
            t.fgColor.muted},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ToggleSwitchColors colours = toggleSwitchColors(t, c.accepting, c.on);
        EXPECT_EQ(colours.trackBackground, c.track);
        EXPECT_EQ(colours.trackBorder, c.trackBorder);
        EXPECT_EQ(colours.knobBorder, c.knobBorder);
        EXPECT_EQ(colours.statusText, c.label);
        // Exactly one of the two icons exists at a time, the line for on and the circle for off.
        // This depends on the value alone, also when input is not accepted.
        EXPECT_EQ(colours.lineIcon.has_value(), c.on);
        EXPECT_EQ(colours.circleIcon.has_value(), !c.on);
    }
    ToggleSwitch medium(Binding<bool>(false));
    EXPECT_EQ(medium.track()->sizeHint(), QSize(64, 32));
    // The same switch is resized in place, and the track's hint follows at once. Small is three
    // quarters of medium in both directions: 64 × 32 becomes 48 × 24.
    medium.size(ToggleSwitchSize::small);
    EXPECT_EQ(medium.track()->sizeHint(), QSize(48, 24));
    EXPECT_EQ(medium.statusLabel()->resolvedFont().pixelSize(), 12);
}

TEST(ToggleSwitch, ClickFlipsOnceAnimatesAndIgnoresInputWhileLoading)
{
    const Theme &t = Theme::default_();
    Binding<bool> on(false);
    ToggleSwitch toggle(on);
    showLaidOut(&toggle);
    // Input goes to the track, not to the ToggleSwitch around it, which only arranges label, track
    // and spinner.
    ToggleSwitchTrack *track = toggle.track();
    EXPECT_EQ(toggle.statusLabel()->text(), QStringLiteral("Off"));
    EXPECT_LT(toggle.statusLabel()->geometry().right(), track->geometry().left()) << "label first";
    const QImage off = track->grab().toImage();
    // The track is 64 wide, so columns 0 to 31 hold the knob when off and column 42 lies in the
    // free half. The wide tolerance allows for a thin ring whose pixels are largely blended.
    EXPECT_LE(colourDistance(off.pixelColor(42, 16), t.fgColor.muted.toQColor()), 90)
        << "ring in the right half";
    EXPECT_LE(colourDistance(off.pixelColor(16, 16), t.bgColor.default_.toQColor()), 8)
        << "knob on the left";

    QTest::mouseClick(track, Qt::LeftButton);
    EXPECT_TRUE(on.get());
    // The text follows the value at once and does not wait for the knob to arrive.
    EXPECT_EQ(toggle.statusLabel()->text(), QStringLiteral("On"));
    EXPECT_EQ(track->animation()->duration(), 80);
    EXPECT_EQ(track->animation()->easingCurve().type(), QEasingCurve::Linear);
    // The clock is set by hand, so the test does not wait or depend on timing. With a linear curve
    // 40 of 80 ms gives 40 / 80 = 0.5, and 80 gives 1, which also ends the animation.
    track->animation()->setCurrentTime(40);
    EXPECT_NEAR(track->knobPosition(), 0.5, 0.01);
    track->animation()->setCurrentTime(80);
    EXPECT_DOUBLE_EQ(track->knobPosition(), 1);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(track);
    EXPECT_EQ(face->role(), QAccessible::Button);
    // The state is offered as the button's value text. It stays "On" further down, after
    // statusLabels has changed the visible word to "Yes".
    EXPECT_EQ(face->text(QAccessible::Value), QStringLiteral("On"));
    EXPECT_TRUE(face->state().checked);

    toggle.loading(true).statusLabels(QStringLiteral("Yes"), QStringLiteral("No"));
    // While loading, both ways in are closed, mouse and keyboard. One that got through would turn
    // the value to false.
    QTest::mouseClick(track, Qt::LeftButton);
    QTest::keyClick(track, Qt::Key_Space);
    EXPECT_TRUE(on.get());
    EXPECT_EQ(toggle.statusLabel()->text(), QStringLiteral("Yes"));
    EXPECT_EQ(face->text(QAccessible::Value), QStringLiteral("On"));
    EXPECT_EQ(toggle.statusLabel()->resolvedColor(), t.fgColor.muted);
    // The small spinner leads the row, before the label, and says nothing.
    QLayout *row = toggle.layout();
    // Spinner, label, track, in that order.
    ASSERT_EQ(row->count(), 3);
    EXPECT_EQ(row->itemAt(0)->widget(), toggle.loadingSpinner());
    EXPECT_EQ(row->itemAt(1)->widget(), toggle.statusLabel());
    EXPECT_FALSE(toggle.loadingSpinner()->isHidden());
    EXPECT_EQ(toggle.loadingSpinner()->spinnerSize(), HUI::SpinnerSize::small);
    EXPECT_TRUE(toggle.loadingSpinner()->srText().isEmpty());

    toggle.loading(false);
    // Hiding alone would not do: the spinner also leaves the layout, so the row is back to label
    // and track. The widget itself lives on and can still be asked for.
    EXPECT_EQ(row->count(), 2);
    EXPECT_TRUE(toggle.loadingSpinner()->isHidden());
    on.set(false); // from outside: the knob still slides
    // The first slide had finished at 80 ms, so a running animation here can only come from this
    // outside write.
    EXPECT_EQ(track->animation()->state(), QAbstractAnimation::Running);
}
