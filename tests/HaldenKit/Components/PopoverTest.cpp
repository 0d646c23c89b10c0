/*
 * Tests a popover in three steps: where its caret goes, how large it is and what it paints, and
 * which clicks count as outside. caretGeometry() is called directly with a plain rectangle, so the
 * first test needs no widget. The widget itself is larger than its visible box, since it includes
 * room for the shadow and 16 px for the caret, so the later tests subtract that room or measure
 * from boxRect().
 */
#include "ComponentTestSupport.h"

#include "HaldenKit/Components/Popover.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace HUI;

TEST(Popover, CaretStandsOnTheBoxEdgeAtItsPosition)
{
    // Spans 20 to 220 across and 20 to 120 down, with its centre at 120, 70.
    const QRectF box(20, 20, 200, 100);
    const double shift = 20; // spacing.large
    struct Case
    {
        const char *name;
        PopoverCaretPosition position;
        PopoverCaretDirection direction;
        QRectF slot;
    };
    // The slot is a 16 px square touching the box from outside. For top that is x 120 - 8 = 112
    // and y 20 - 16 = 4. The left and top variants move by half the shift, 10 px, giving x 122 or
    // y 72; the right and bottom variants do not move.
    const Case cases[] = {
        {"top: centred above", PopoverCaretPosition::top, PopoverCaretDirection::up,
            {112, 4, 16, 16}},
        {"topRight draws like top", PopoverCaretPosition::topRight, PopoverCaretDirection::up,
            {112, 4, 16, 16}},
        {"topLeft: half the shift right of centre", PopoverCaretPosition::topLeft,
            PopoverCaretDirection::up, {122, 4, 16, 16}},
        {"bottom: centred below", PopoverCaretPosition::bottom, PopoverCaretDirection::down,
            {112, 120, 16, 16}},
        {"bottomLeft", PopoverCaretPosition::bottomLeft, PopoverCaretDirection::down,
            {122, 120, 16, 16}},
        {"left: centred beside", PopoverCaretPosition::left, PopoverCaretDirection::left,
            {4, 62, 16, 16}},
        {"leftBottom draws like left", PopoverCaretPosition::leftBottom,
            PopoverCaretDirection::left, {4, 62, 16, 16}},
        {"leftTop: half the shift below centre", PopoverCaretPosition::leftTop,
            PopoverCaretDirection::left, {4, 72, 16, 16}},
        {"rightTop", PopoverCaretPosition::rightTop, PopoverCaretDirection::right,
            {220, 72, 16, 16}},
        {"rightBottom draws like right", PopoverCaretPosition::rightBottom,
            PopoverCaretDirection::right, {220, 62, 16, 16}},
    };
    for (const Case &c : cases) {
        const PopoverCaretGeometry g = caretGeometry(c.position, box, shift);
        EXPECT_EQ(g.direction, c.direction) << c.name;
        EXPECT_EQ(g.slot, c.slot) << c.name;
        EXPECT_EQ(g.border.boundingRect(), c.slot) << c.name;
        // The fill triangle's base lies on the box edge too: no gap between caret and box.
        const QRectF fill = g.fill.boundingRect();
        // Comparing the area works for upright and sideways carets alike, whichever way the
        // triangle points.
        EXPECT_EQ(fill.width() * fill.height(), 12 * 12) << c.name;
        // Rectangles that merely share an edge do not count as intersecting, so the box is grown
        // by half a pixel to detect contact. The next check shrinks it by the same amount to prove
        // that the fill does not reach inside.
        EXPECT_TRUE(fill.intersects(box.adjusted(-0.5, -0.5, 0.5, 0.5))) << c.name;
        EXPECT_FALSE(fill.intersects(box.adjusted(0.5, 0.5, -0.5, -0.5))) << c.name;
    }
}

TEST(Popover, DefaultsSizeAndPaintFromTheTheme)
{
    const Theme &theme = Theme::default_();
    auto *content = new QWidget;
    content->setFixedSize(100, 40);
    Popover popover(content);
    EXPECT_EQ(popover.caretPosition(), PopoverCaretPosition::top);
    EXPECT_EQ(popover.popoverWidth(), HUI::OverlayWidth::small);
    EXPECT_EQ(popover.popoverHeight(), HUI::OverlayHeight::auto_);
    EXPECT_EQ(popover.overflowMode(), Popover::Overflow::auto_);
    const QMargins room = popover.shadowRoom();
    EXPECT_GT(room.bottom(), 0) << "the shadow needs room below the box";
    // The height is 40 for the content, 20 of padding above and below, and 16 for the caret; the
    // shadow room comes on top.
    EXPECT_EQ(popover.sizeHint(), QSize(320, 40 + 40 + 16).grownBy(room));

    popover.width(HUI::OverlayWidth::auto_);
    EXPECT_EQ(popover.sizeHint().width() - room.left() - room.right(), 140)
        << "the content plus 20 px padding each side";
    popover.height(HUI::OverlayHeight::small);
    EXPECT_EQ(popover.sizeHint().height() - room.top() - room.bottom(), 256 + 16);
    // Returns to the content's height before painting, so the picture does not show the taller box
    // set just above.
    popover.height(fitContent);

    EXPECT_EQ(popover.box()->graphicsEffect(), nullptr)
        << "an effect renders the box again at every repaint";
    const QImage image = render(&popover);
    const QRectF box = popover.boxRect();
    bool shaded = false;
    // Walks down the middle column from below the box and stops at the first pixel darker than
    // near-white.
    for (int y = int(box.bottom()) + 1; y < popover.height() && !shaded; ++y) {
        shaded = image.pixelColor(int(box.center().x()), y).lightness() < 250;
    }
    EXPECT_TRUE(shaded) << "no shadow under the box";
    // Four pixels above the bottom edge is within the 20 px padding, so the box's background is
    // read and not the content.
    EXPECT_LE(colourDistance(image.pixelColor(int(box.left()) + 30, int(box.bottom()) - 4),
                  overWhite(theme.bgColor.default_)),
        2);
    // The caret's apex is 16 px above the box, so this point is 2 px below it, where the triangle
    // is only about 2 px wide. Blending at its edges calls for the wide tolerance of 40.
    const QPointF apexBand(box.center().x(), box.top() - 14);
    EXPECT_LE(
        colourDistance(image.pixelColor(apexBand.toPoint()), overWhite(theme.borderColor.default_)),
        40)
        << "the border triangle's tip shows beyond the fill";
    EXPECT_LE(colourDistance(image.pixelColor(QPoint(int(box.center().x()), int(box.top()) - 3)),
                  overWhite(theme.bgColor.default_)),
        2)
        << "the fill triangle meets the box";
}

TEST(Popover, AClickAwayFromTheBoxRunsTheActionOnce)
{
    auto *content = new QWidget;
    content->setFixedSize(100, 40);
    int outside = 0;
    QWidget host;
    // The host owns the popover. The counter is declared before the host and so outlives the
    // action that refers to it.
    auto *popover = new Popover(
        content, PopoverCaretPosition::top, [&] { ++outside; }, &host);
    host.resize(600, 400);
    // No layout is involved, so the popover is stretched over the host by hand; the area around
    // its box then receives the outside click.
    popover->resize(600, 400);
    host.show();
    QCoreApplication::processEvents();
    QTest::mouseClick(popover, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(outside, 1);
    // The position is relative to the box: 5, 5 is in its padding, beside the content.
    QTest::mouseClick(popover->box(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(outside, 1) << "the box, its padding included, keeps its clicks";
}
