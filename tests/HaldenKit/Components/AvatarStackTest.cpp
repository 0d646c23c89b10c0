/*
 * Checks how a row of overlapping avatars is placed, faded and mirrored, and how timeline items
 * and breaks are measured. The expected numbers are worked out by hand for avatars 20 wide, and
 * the free functions for offset and opacity are compared with what the stack widget and its
 * avatars report. Some tests also draw to an image, since correct numbers alone do not show that
 * anything is painted.
 */
#include "ComponentTestSupport.h"

#include "HaldenKit/Components/Avatar.h"
#include "HaldenKit/Components/AvatarStack.h"
#include "HaldenKit/Components/Timeline.h"

#include <gtest/gtest.h>

using namespace HUI;

namespace {

// Gives each avatar its own letter, A, B, C and so on, which stays within the alphabet up to a
// count of 26.
QList<QWidget *> avatars(int count)
{
    QList<QWidget *> list;
    for (int i = 0; i < count; ++i) {
        list << Avatar::initials(QString(QChar('A' + i)));
    }
    return list;
}

} // namespace

TEST(AvatarStack, FiveAvatarsOfTwentyFollowTheWorkedExample)
{
    struct Case
    {
        AvatarStackVariant variant;
        std::vector<int> offsets;
        std::vector<int> leadingEdges;
        std::vector<double> opacities;
    };
    // An avatar's leading edge is its place in a row without overlap plus its offset. In the
    // cascade the second moves back 0.55 of the width, 11, and each later one another 0.85, 17:
    // the third is at 40 - 28 = 12. In the stack every step is 11, which gives 40 - 22 = 18.
    // Opacity in the cascade drops by 0.15 from the third avatar on.
    const Case cases[] = {{AvatarStackVariant::cascade, {0, -11, -28, -45, -62}, {0, 9, 12, 15, 18},
                              {1, 1, 0.85, 0.70, 0.55}},
        {AvatarStackVariant::stack, {0, -11, -22, -33, -44}, {0, 9, 18, 27, 36}, {1, 1, 1, 1, 1}}};
    for (const Case &c : cases) {
        // Two more than are shown, to check that the stack stops at five.
        const QList<QWidget *> list = avatars(7);
        AvatarStack stack(list);
        stack.variant(c.variant);
        EXPECT_EQ(stack.visibleCount(), 5);
        // The width asked for is five full slots of 20, although the overlapping avatars take
        // less.
        EXPECT_EQ(stack.sizeHint(), QSize(100, 20));
        for (int p = 0; p < 5; ++p) {
            EXPECT_DOUBLE_EQ(avatarStackOffset(p, 5, 20, c.variant, false), c.offsets[size_t(p)]);
            EXPECT_EQ(stack.avatarGeometry(p).x(), c.leadingEdges[size_t(p)]) << p;
            EXPECT_NEAR(stack.opacityAt(p), c.opacities[size_t(p)], 1e-9) << p;
            // The avatar has to draw with the same opacity that the stack computes for its
            // position.
            EXPECT_NEAR(static_cast<Avatar *>(list[p])->drawOpacity(), c.opacities[size_t(p)], 1e-9)
                << p;
        }
    }
    // Two in a cascade: one 0.55 step, both opaque.
    EXPECT_DOUBLE_EQ(avatarStackOffset(1, 2, 20, AvatarStackVariant::cascade, false), -11);
    EXPECT_EQ(avatarStackOpacity(1, 2, AvatarStackVariant::cascade), 1);
}

TEST(AvatarStack, FadedAvatarsStillDrawInPictures)
{
    // Each avatar has a shadow effect; an opacity effect around it would leave it blank here.
    AvatarStack stack(avatars(4));
    const QImage image = render(&stack, QSize(100, 20));
    for (int p = 0; p < 4; ++p) {
        const QRect slot = stack.avatarGeometry(p);
        // What shows of an avatar: the part after the one above it.
        const int from = p == 0 ? slot.left() : stack.avatarGeometry(p - 1).right() + 1;
        int inked = 0;
        // Columns under the avatar above are left out, as its ink would count for this one. With
        // 20 wide slots at 0 and 9, the second avatar is read from 20 to 28.
        for (int x = from; x <= slot.right(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                inked += colourDistance(image.pixelColor(x, y), Qt::white) > 20 ? 1 : 0;
            }
        }
        EXPECT_GT(inked, 2) << p;
    }
}

TEST(AvatarStack, RightAlignedRowsReverseTheSlots)
{
    AvatarStack stack(avatars(3));
    stack.variant(AvatarStackVariant::stack).alignRight();
    // The row is 60 wide and mirrored: the left-aligned edges 0, 9 and 18 become 60 - 20 - 0 = 40,
    // then 31, then 22.
    EXPECT_EQ(stack.avatarGeometry(2).x(), 22);
    EXPECT_EQ(stack.avatarGeometry(1).x(), 31);
    EXPECT_EQ(stack.avatarGeometry(0).x(), 40);
    // The larger size changes the height the stack asks for, while an avatar's slot stays 20 wide.
    stack.size(AvatarSize::s32);
    EXPECT_EQ(stack.sizeHint().height(), 32);
    EXPECT_EQ(stack.avatarGeometry(0).width(), 20);
}

TEST(Timeline, BadgesAndBreaks)
{
    TimelineItem item(QStringLiteral("Opened"));
    const TimelineItemGeometry normal = item.geometry_();
    EXPECT_EQ(normal.badgeSize, 32);
    EXPECT_EQ(normal.badgeAreaWidth, 36);
    // The badge is centred in its area, (36 - 32) / 2 = 2, after a leading space of 16.
    EXPECT_EQ(item.badgeRect().left(), 16 + 2);
    const TimelineItemGeometry condensed = timelineItemGeometry(true, item.theme());
    EXPECT_EQ(condensed.badgeSize, 24);
    EXPECT_EQ(condensed.verticalPadding, 0);
    EXPECT_EQ(condensed.condensedMargin, 8);
    EXPECT_EQ(condensed.iconSize, 12);
    // The line runs 24.5 to 26.5 after the column's leading edge.
    EXPECT_DOUBLE_EQ(item.lineRect().left() - 16, 24.5);

    // The badge spans 18 to 50, so x = 34 is its centre, and y = 32 is half the height of the
    // image.
    const QImage image = render(&item, QSize(300, 64));
    const Theme &theme = item.theme();
    EXPECT_LE(
        colourDistance(image.pixelColor(34, 32), overWhite(theme.components.timelineBadge.bgColor)),
        3);

    auto *first = new TimelineItem(QStringLiteral("One"));
    auto *rule = new TimelineBreak;
    auto *second = new TimelineItem(QStringLiteral("Two"));
    Timeline timeline({first, rule, second});
    showLaidOut(&timeline, QSize(300, timeline.heightForWidth(300)));
    // With the first item at the top, what lies between its height and the second item's position
    // is the room the break takes.
    EXPECT_EQ(second->y() - first->height(), 4);
}
