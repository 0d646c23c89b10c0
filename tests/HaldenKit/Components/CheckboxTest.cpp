/*
 * Checks a Checkbox from both ends: the colours it reports and the pixels it paints, then how
 * input and outside writes move through its Binding. The indeterminate flag is kept apart from the
 * bound value: it wins in painting and in the accessible state, and it makes a tap write true.
 * Painting is judged by sampling single pixels of a 16 × 16 image, with a tolerance for blended
 * edges. Input tests show the box first and then read the Binding, not the box, to see what was
 * written.
 */
#include "ComponentTestSupport.h"

#include "HaldenKit/Components/Checkbox.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace HUI;

namespace {

// Stops at the first match. QRect::bottom() and right() are inclusive, hence the <= in both loops:
// QRect(8, 6, 3, 3) covers columns 8 to 10 and rows 6 to 8. An empty area gives false. The area
// must lie inside the image, since pixelColor has no valid colour outside it.
bool anyPixelNear(const QImage &image, const QRect &area, QColor colour, int tolerance)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (colourDistance(image.pixelColor(x, y), colour) <= tolerance) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

TEST(Checkbox, ColoursByStateAreTheTokensOfTheTable)
{
    const Theme &t = Theme::default_();
    struct Case
    {
        const char *name;
        bool enabled, checked, mixed;
        Color background, border;
        // Empty means that neither dash nor check mark is drawn; together with `mixed` it picks
        // the pixel checks below.
        std::optional<Color> mark;
    };
    // Checked and mixed share all three colours, and the two disabled rows share fill and border,
    // so colours() alone cannot tell the shapes apart. The pixel checks do that.
    const Case cases[] = {
        {"unchecked", true, false, false, t.bgColor.default_, t.borderColor.emphasis, {}},
        {"checked", true, true, false, t.bgColor.accent.emphasis, t.bgColor.accent.emphasis,
            t.fgColor.onEmphasis},
        {"mixed over false", true, false, true, t.bgColor.accent.emphasis,
            t.bgColor.accent.emphasis, t.fgColor.onEmphasis},
        {"disabled unchecked", false, false, false, t.bgColor.disabled, t.borderColor.disabled, {}},
        {"disabled checked", false, true, false, t.bgColor.disabled, t.borderColor.disabled,
            t.fgColor.disabled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *box = new Checkbox(Binding<bool>(c.checked));
        // Frees the box at the end of each round, and also when the ASSERT below leaves the test
        // early.
        std::unique_ptr<Checkbox> owner(box);
        box->indeterminate(c.mixed);
        box->setEnabled(c.enabled);
        const CheckboxColors colours = box->colors();
        EXPECT_EQ(colours.background, c.background);
        EXPECT_EQ(colours.border, c.border);
        EXPECT_EQ(colours.mark, c.mark);

        const QImage image = render(box);
        ASSERT_EQ(image.size(), QSize(16, 16));
        EXPECT_LE(colourDistance(image.pixelColor(8, 0), overWhite(c.border)), 16) << "1 px border";
        EXPECT_LE(colourDistance(image.pixelColor(0, 0), QColor(Qt::white)), 12)
            << "rounded corner";
        // Clear of the border and left of and above the mark, so only the fill is seen here.
        EXPECT_LE(colourDistance(image.pixelColor(3, 3), overWhite(c.background)), 8);
        if (c.mixed) {
            // The 8 × 2 dash, square, centred: rows 7 and 8, columns 4 to 11.
            EXPECT_LE(colourDistance(image.pixelColor(4, 7), overWhite(*c.mark)), 8);
            EXPECT_LE(colourDistance(image.pixelColor(11, 8), overWhite(*c.mark)), 8);
            // Row 6 lies just above the dash, so a thicker dash or a check mark passing here would
            // fail.
            EXPECT_GT(colourDistance(image.pixelColor(8, 6), overWhite(*c.mark)), 60);
        } else if (c.mark) {
            // The slanted stroke has blended edges, so no single pixel is sure to carry its full
            // colour; one close match among nine is enough.
            EXPECT_TRUE(anyPixelNear(image, QRect(8, 6, 3, 3), overWhite(*c.mark), 30))
                << "check mark's long stroke";
        } else {
            EXPECT_LE(colourDistance(image.pixelColor(9, 7), overWhite(c.background)), 8)
                << "no mark";
        }
    }
}

// The value alone would give a check mark here, so this shows that the flag replaces the mark
// instead of adding to it.
TEST(Checkbox, MixedBoxShowsTheDashAlsoWhenTheValueIsTrue)
{
    const Theme &t = Theme::default_();
    Checkbox box(Binding<bool>(true));
    box.indeterminate(true);
    const QImage image = render(&box);
    EXPECT_LE(colourDistance(image.pixelColor(4, 7), overWhite(t.fgColor.onEmphasis)), 8);
    EXPECT_LE(colourDistance(image.pixelColor(9, 10), overWhite(t.bgColor.accent.emphasis)), 8)
        << "no check mark under the dash";
}

TEST(Checkbox, ClicksAndSpaceWriteTheValueAndAMixedBoxOnlyEverWritesTrue)
{
    struct Case
    {
        const char *name;
        bool initial, mixed;
        bool afterFirst, afterSecond;
    };
    // Each case is one click, then one Space. Without the flag the value flips twice, as false,
    // true, false; with it both taps write true, so the last case gets two writes without any
    // change.
    const Case cases[] = {
        {"unchecked toggles", false, false, true, false},
        {"checked toggles", true, false, false, true},
        {"mixed writes true", false, true, true, true},
        {"mixed and true stays true", true, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Binding<bool> value(c.initial);
        int writes = 0;
        Checkbox box(value);
        // Registered before the flag is set, so the count of 2 also proves that indeterminate()
        // itself writes nothing to the Binding.
        value.observe(&box, [&] { ++writes; });
        box.indeterminate(c.mixed);
        showLaidOut(&box);
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(8, 8));
        EXPECT_EQ(value.get(), c.afterFirst);
        // The box takes focus by Tab and not by click, so the click above has not focused it for
        // the key press.
        box.setFocus(Qt::TabFocusReason);
        QTest::keyClick(&box, Qt::Key_Space);
        EXPECT_EQ(value.get(), c.afterSecond);
        EXPECT_EQ(writes, 2) << "every tap writes, also an equal value";
        EXPECT_TRUE(box.isIndeterminate() == c.mixed) << "the caller's flag is never cleared";
    }
}

TEST(Checkbox, DisabledAncestorIgnoresTapsAndKeys)
{
    QWidget parent;
    Binding<bool> value(false);
    auto *box = new Checkbox(value, &parent);
    parent.setEnabled(false);
    showLaidOut(&parent, QSize(20, 20));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, 8));
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_FALSE(value.get());
}

TEST(Checkbox, FollowsOutsideWritesAndTellsAssistiveTechnologyItsState)
{
    Binding<bool> value(false);
    Checkbox box(value);
    // One interface serves the whole test: state() is asked anew after each change and must
    // reflect the box at that moment.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&box);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::CheckBox);
    EXPECT_TRUE(face->state().checkable);
    EXPECT_FALSE(face->state().checked);
    value.set(true);
    EXPECT_TRUE(face->state().checked);
    EXPECT_TRUE(box.isChecked());
    box.indeterminate(true);
    // The value is still true here, yet mixed and checked are not reported together.
    EXPECT_TRUE(face->state().checkStateMixed);
    EXPECT_FALSE(face->state().checked);
    EXPECT_EQ(box.focusPolicy(), Qt::TabFocus) << "one Tab stop, not focused by clicks";
}

TEST(Checkbox, KeyboardFocusDrawsTheRingInsideTheBox)
{
    const Theme &t = Theme::default_();
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *field = new QLineEdit;
    auto *box = new Checkbox(Binding<bool>(false));
    layout->addWidget(field);
    layout->addWidget(box);
    host.show();
    // A widget has keyboard focus only in the active window, and the ring is asked for after a
    // real Tab press, so the window is activated and the field focused first.
    QApplication::setActiveWindow(&host);
    field->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(box->showsFocusRing());
    const QImage image = box->grab().toImage();
    const QColor ring = t.borderColor.accent.emphasis.toQColor();
    // Row 1 is ring and row 3 is already the plain fill, so the ring must end by row 2. The box is
    // unchecked, which keeps a mark out of the sampled column.
    EXPECT_LE(colourDistance(image.pixelColor(8, 1), ring), 10);
    EXPECT_LE(colourDistance(image.pixelColor(8, 3), t.bgColor.default_.toQColor()), 8)
        << "2 px wide";
}
