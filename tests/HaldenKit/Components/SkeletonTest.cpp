/*
 * Checks loading placeholders, text bars and avatars, at three levels: pure functions for geometry
 * and opacity, the state of the running animation, and pixels of the painted widget. Reduced
 * motion is set through a ReducedMotion object before a widget is shown, because showing is when
 * the animation starts or stays at rest, and some tests switch it again afterwards. Pixel checks
 * multiply the expected opacity by the alpha of the theme's colour, since both end up in the
 * painted pixel. The size type shared with real avatars is tested at the end.
 */
#include "ComponentTestSupport.h"

#include "HaldenKit/Components/AvatarSize.h"
#include "HaldenKit/Components/SkeletonAvatar.h"
#include "HaldenKit/Components/SkeletonText.h"
#include "HaldenKit/Theme/ReduceMotion.h"

#include <QAccessible>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace HUI;

namespace {

// The widget drawn alone onto a transparent image, so pixel alpha is the drawing's opacity.
QImage paintAlone(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the window's own background out of the
    // image; with it, the alpha would no longer be that of the drawing.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

TEST(SkeletonText, BarsFillTheBlockAndOnlyACappedLastLineIsShorter)
{
    struct Case
    {
        const char *name;
        int lines;
        std::optional<double> maxWidth;
        double offered;
        std::vector<double> widths;
    };
    // A bar is as wide as the smaller of cap and offer, and the capped last one is 0.65 of the
    // cap: 200 × 0.65 = 130. The shortening is taken from the cap and not from the offer, so at
    // 100 offered the last bar keeps the full 100, which is less than 130.
    const Case cases[] = {
        {"three lines capped at 200 in 300", 3, 200.0, 300, {200, 200, 130}},
        {"three lines capped at 200 in 100", 3, 200.0, 100, {100, 100, 100}},
        {"three lines without a cap", 3, std::nullopt, 300, {300, 300, 300}},
        {"one capped line is never shortened", 1, 200.0, 300, {200}},
        {"negative count is one line", -3, std::nullopt, 80, {80}},
    };
    for (const Case &c : cases) {
        const std::vector<QRectF> bars = skeletonTextBars(c.lines, c.maxWidth, c.offered, 14, 4);
        // This has to stop the test on a mismatch, as the loop below indexes the expected widths
        // by the bar's number.
        ASSERT_EQ(bars.size(), c.widths.size()) << c.name;
        for (size_t i = 0; i < bars.size(); ++i) {
            EXPECT_DOUBLE_EQ(bars[i].width(), c.widths[i]) << c.name << " bar " << i;
            EXPECT_DOUBLE_EQ(bars[i].left(), 0) << c.name;
            EXPECT_DOUBLE_EQ(bars[i].top(), double(i) * 18) << c.name;
        }
    }
}

TEST(SkeletonText, HeightIsFontSizedBarsAndGaps)
{
    struct Case
    {
        const char *name;
        SkeletonTextSize size;
        int lines;
        int height;
        double radius;
    };
    // The height is the bars plus the gaps between them: three body lines give 3 × 14 + 2 × 4 =
    // 50. Zero lines still measure as one bar, 12 high.
    const Case cases[] = {{"default body line", SkeletonTextSize::bodyMedium, 1, 14, 3},
        {"three body lines", SkeletonTextSize::bodyMedium, 3, 50, 3},
        {"display", SkeletonTextSize::display, 1, 40, 6},
        {"title medium", SkeletonTextSize::titleMedium, 1, 20, 3},
        {"zero lines", SkeletonTextSize::bodySmall, 0, 12, 3}};
    for (const Case &c : cases) {
        SkeletonText text;
        text.size(c.size).lines(c.lines);
        EXPECT_EQ(text.sizeHint().height(), c.height) << c.name;
        EXPECT_EQ(skeletonLineCornerRadius(c.size, text.theme()), c.radius) << c.name;
    }
    SkeletonText capped;
    capped.maxWidth(200);
    EXPECT_EQ(capped.maximumWidth(), 200);
    // Clearing the cap must restore Qt's own "no limit" value; otherwise the earlier 200 would go
    // on holding the widget back.
    capped.maxWidth(std::nullopt);
    EXPECT_EQ(capped.maximumWidth(), QWIDGETSIZE_MAX);
}

TEST(SkeletonText, PulsesBetweenRestAndPeakUnlessMotionIsReduced)
{
    // Phase 0 is rest and phase 1 the peak. The way down mirrors the way up, so 1.5 has to equal
    // 0.5.
    EXPECT_DOUBLE_EQ(skeletonPulseOpacity(0), 0.4);
    EXPECT_DOUBLE_EQ(skeletonPulseOpacity(1), 0.8);
    EXPECT_NEAR(skeletonPulseOpacity(1.5), skeletonPulseOpacity(0.5), 1e-9);

    ReducedMotion motion(false);
    SkeletonText text;
    showLaidOut(&text, QSize(100, 14));
    EXPECT_EQ(text.pulse()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(text.pulse()->loopCount(), -1);
    EXPECT_EQ(text.pulse()->duration(), 2000);

    motion.set(true);
    // Reduced while shown, the text holds 0.6, halfway between 0.4 and 0.8, whatever phase the
    // pulse had reached.
    EXPECT_DOUBLE_EQ(text.currentOpacity(), 0.6);
    const QImage image = paintAlone(&text);
    const double colourAlpha = text.theme().components.skeletonLoader.bgColor.alpha();
    EXPECT_NEAR(image.pixelColor(50, 7).alphaF(), 0.6 * colourAlpha, 0.01);

    // Shown while reduced: no pulse starts, and switching motion back on leaves it at rest.
    SkeletonText still;
    showLaidOut(&still, QSize(100, 14));
    EXPECT_EQ(still.pulse()->state(), QAbstractAnimation::Stopped);
    motion.set(false);
    EXPECT_EQ(still.pulse()->state(), QAbstractAnimation::Stopped);
    EXPECT_DOUBLE_EQ(still.currentOpacity(), 0.4);
    EXPECT_EQ(text.pulse()->state(), QAbstractAnimation::Running);
}

TEST(SkeletonAvatar, SquareCornersFollowTheSizeTokens)
{
    // These radii are the placeholder's own and differ from squareCornerRadius() at the small end:
    // size 16 gives 3 here and 4 there.
    const std::pair<AvatarSize::Case, double> cases[] = {{AvatarSize::s16, 3}, {AvatarSize::s20, 3},
        {AvatarSize::s24, 3}, {AvatarSize::s28, 4}, {AvatarSize::s32, 6}, {AvatarSize::s96, 6}};
    for (auto [size, radius] : cases) {
        EXPECT_EQ(skeletonAvatarCornerRadius(size, Theme::default_()), radius) << int(size);
    }
}

TEST(SkeletonAvatar, StillBandWithReducedMotionFadesFromTheMiddle)
{
    ReducedMotion motion(true);
    SkeletonAvatar avatar;
    // A square covers its edge columns fully. A circle would barely touch x = 0, and antialiasing
    // would thin the alpha sampled there.
    avatar.size(AvatarSize::s96).square();
    showLaidOut(&avatar);
    EXPECT_EQ(avatar.sweep()->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(avatar.bandWidth(), 100);
    const QImage image = paintAlone(&avatar);
    const double colourAlpha = avatar.theme().components.skeletonLoader.bgColor.alpha();
    // The still band is 100 wide and centred, falling from 0.65 in the middle to 0.3 at its ends,
    // 50 away. The outer pixels lie about 48 away: 0.65 - 0.35 × 48 / 50 = 0.314.
    EXPECT_NEAR(image.pixelColor(48, 48).alphaF(), 0.65 * colourAlpha, 0.02);
    EXPECT_NEAR(image.pixelColor(0, 48).alphaF(), 0.31 * colourAlpha, 0.02);
    EXPECT_NEAR(image.pixelColor(95, 48).alphaF(), 0.31 * colourAlpha, 0.02);

    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&avatar);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Loading avatar"));
}

TEST(SkeletonAvatar, SweepMovesTheBandPastTheShape)
{
    // A 20-point shape under a 200-point band is hidden from phase 110 on.
    EXPECT_DOUBLE_EQ(skeletonAvatarBandOpacity(0, 200, 0), 0.65);
    EXPECT_DOUBLE_EQ(skeletonAvatarBandOpacity(-100, 200, 0), 0.3);
    // The first argument is the distance from the shape's middle, so 10 and -10 are its edges. At
    // phase 109 the band's trailing end is at 109 - 100 = 9 and still covers the edge at 10; at
    // 111 it is at 11 and has left both edges.
    EXPECT_GT(skeletonAvatarBandOpacity(10, 200, 109), 0);
    EXPECT_EQ(skeletonAvatarBandOpacity(10, 200, 111), 0);
    EXPECT_EQ(skeletonAvatarBandOpacity(-10, 200, 111), 0);

    ReducedMotion motion(false);
    SkeletonAvatar avatar;
    showLaidOut(&avatar);
    EXPECT_EQ(avatar.sweep()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(avatar.sweep()->duration(), 1500);
    EXPECT_EQ(avatar.sweep()->endValue().toDouble(), 400);
    EXPECT_EQ(avatar.sizeHint(), QSize(20, 20));
    // Reduced while shown: the band narrows at once, the running sweep is left alone.
    motion.set(true);
    EXPECT_EQ(avatar.bandWidth(), 100);
}

TEST(AvatarSize, RawValuesMatchExactly)
{
    EXPECT_EQ(AvatarSize::fromRawValue(40), AvatarSize(AvatarSize::s40));
    // A number between two sizes gives nothing and is not rounded to a neighbour: 36 does not
    // become 40, nor 16.5 become 16.
    EXPECT_EQ(AvatarSize::fromRawValue(36), std::nullopt);
    EXPECT_EQ(AvatarSize::fromRawValue(16.5), std::nullopt);
    const Theme &theme = Theme::default_();
    const std::pair<AvatarSize::Case, double> radii[]
        = {{AvatarSize::s16, 4}, {AvatarSize::s28, 4}, {AvatarSize::s32, 6}, {AvatarSize::s96, 6}};
    for (auto [size, radius] : radii) {
        EXPECT_EQ(AvatarSize(size).squareCornerRadius(theme), radius) << int(size);
    }
    EXPECT_EQ(AvatarSize(AvatarSize::s32).iconPadding(theme), 12);
    EXPECT_EQ(AvatarSize(AvatarSize::s16).iconPadding(theme), 4);
    // Both scales equal the size divided by 40: 96 / 40 = 2.4 and 20 / 40 = 0.5.
    EXPECT_DOUBLE_EQ(AvatarSize(AvatarSize::s96).loadingScale(theme), 2.4);
    EXPECT_DOUBLE_EQ(AvatarSize(AvatarSize::s20).loadingScale(theme), 0.5);
}
