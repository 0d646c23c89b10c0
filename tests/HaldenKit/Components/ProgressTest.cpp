/*
 * Checks the components shown while something loads: the value, painted fill and animation of a
 * progress bar, the size a placeholder reserves, and the spacing of skeleton containers. What a
 * screen reader would hear is read through Qt's accessibility interface on the live widget.
 * Animations are either frozen or moved to a chosen time by hand, so no test waits for a clock.
 */
#include "ComponentTestSupport.h"

#include "HaldenKit/Components/Placeholder.h"
#include "HaldenKit/Components/ProgressBar.h"
#include "HaldenKit/Components/Skeleton.h"
#include "HaldenKit/Theme/ReduceMotion.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace HUI;

TEST(ProgressBar, StoresAClampedPercentageAndReadsItTruncated)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *name;
        double progress;
        std::optional<double> total;
        double stored;
        const char *reads;
    };
    // With a total, the stored value is progress / total * 100, so 1 of 3 gives 33.33. A total of
    // zero needs its own rule: 5 / 0 is infinity, which would clamp to 100 as the infinity row
    // does, yet 0 is expected. Infinity over infinity is not a number and also ends at 0.
    const Case cases[] = {{"negative", -5, std::nullopt, 0, "0%"},
        {"a half percent", 0.5, std::nullopt, 0.5, "0%"},
        {"above 100", 150, std::nullopt, 100, "100%"}, {"infinity", inf, std::nullopt, 100, "100%"},
        {"not a number", nan, std::nullopt, 0, "0%"}, {"one third", 1, 3.0, 100.0 / 3, "33%"},
        {"two thirds", 2, 3.0, 200.0 / 3, "66%"}, {"total zero", 5, 0.0, 0, "0%"},
        {"negative total", 5, -1.0, 0, "0%"}, {"infinity over infinity", inf, inf, 0, "0%"}};
    for (const Case &c : cases) {
        // Both branches build a temporary of the same type, so the bar is constructed in place; a
        // QObject could not be copied here.
        ProgressBar bar = c.total ? ProgressBar(c.progress, *c.total) : ProgressBar(c.progress);
        EXPECT_DOUBLE_EQ(bar.progress(), c.stored) << c.name;
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&bar);
        // Fatal, unlike the checks after it, because they dereference the pointer.
        ASSERT_NE(element, nullptr) << c.name;
        EXPECT_EQ(element->role(), QAccessible::ProgressBar) << c.name;
        EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Progress")) << c.name;
        EXPECT_EQ(element->text(QAccessible::Value), QString::fromLatin1(c.reads)) << c.name;
        ASSERT_NE(element->valueInterface(), nullptr) << c.name;
        EXPECT_EQ(element->valueInterface()->maximumValue().toDouble(), 100) << c.name;
        // The accessible number is cut, not rounded: 200 / 3 is 66.67 and reads as 66, where
        // rounding would give 67. The full value stays in progress().
        EXPECT_EQ(element->valueInterface()->currentValue().toDouble(), std::trunc(c.stored))
            << c.name;
    }
}

TEST(ProgressBar, FillCoversItsShareOfTheTrack)
{
    // Keeps the render from catching the fill on its way. It is lifted right after the image is
    // taken, since the animation test below expects a running animation.
    setAnimationsFrozen(true);
    ProgressBar bar(50);
    bar.variant(ProgressBarVariant::accent).barSize(ProgressBarSize::large);
    const QImage image = render(&bar, QSize(200, 10));
    setAnimationsFrozen(false);
    const Theme &theme = bar.theme();
    const QColor fill = overWhite(theme.components.progressBar.bgColor.accent);
    const QColor track = overWhite(theme.components.progressBar.track.bgColor);
    // Half of 200 pixels puts the edge at x = 100. The samples at 98 and 102 sit close on either
    // side but clear of the edge itself, where colours may blend; 60 and 160 lie well inside each
    // part. Row 5 is the middle of the 10 pixel height.
    EXPECT_LE(colourDistance(image.pixelColor(60, 5), fill), 2);
    EXPECT_LE(colourDistance(image.pixelColor(98, 5), fill), 2);
    EXPECT_LE(colourDistance(image.pixelColor(102, 5), track), 2);
    EXPECT_LE(colourDistance(image.pixelColor(160, 5), track), 2);
    const std::pair<ProgressBarSize, double> heights[] = {
        {ProgressBarSize::small, 5}, {ProgressBarSize::default_, 8}, {ProgressBarSize::large, 10}};
    for (auto [size, height] : heights) {
        EXPECT_EQ(progressBarHeight(size), height);
    }
}

TEST(ProgressBar, ChangesAnimateOverAThirdOfASecond)
{
    ProgressBar bar(10);
    showLaidOut(&bar, QSize(200, 8));
    bar.setProgress(2, 4);
    // progress() gives the new target at once, 2 of 4 being 50, while the painted share follows
    // with the animation.
    EXPECT_DOUBLE_EQ(bar.progress(), 50);
    EXPECT_EQ(bar.fillAnimation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(bar.fillAnimation()->duration(), 300);
    EXPECT_EQ(bar.fillAnimation()->easingCurve().type(), QEasingCurve::InOutQuad);
    // Jumps to the end of the 300 ms run instead of waiting for it. shownFraction runs from 0 to
    // 1, so 50 percent is 0.5.
    bar.fillAnimation()->setCurrentTime(300);
    EXPECT_DOUBLE_EQ(bar.shownFraction(), 0.5);
}

TEST(Placeholder, ReservesItsSizeAndReadsAsLoading)
{
    Placeholder fixed(120, 40);
    EXPECT_EQ(fixed.sizeHint(), QSize(120, 40));
    EXPECT_EQ(fixed.maximumWidth(), 120);
    // With no width given the placeholder stretches sideways and only its height is capped.
    Placeholder full(std::nullopt, 40);
    EXPECT_EQ(full.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(full.maximumHeight(), 40);

    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&fixed);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Loading placeholder"));
    EXPECT_TRUE(element->state().busy);
    fixed.label(QStringLiteral("Chart"));
    // The interface was fetched before the label changed, so the name must be looked up on each
    // call and not kept from the first one. Clearing the label brings the default name back.
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Chart"));
    fixed.label(std::nullopt);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Loading placeholder"));
}

TEST(Skeleton, ContainerReadsAsOneElementWithTokenSpacing)
{
    const SkeletonPatterns patterns(Theme::default_());
    std::unique_ptr<Skeleton> row(patterns.tableRow());
    EXPECT_EQ(row->insets(), QMarginsF(16, 16, 16, 16));
    EXPECT_EQ(row->effectiveSpacing(), 12);
    std::unique_ptr<Skeleton> item(patterns.listItem());
    EXPECT_EQ(item->insets(), QMarginsF());
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(item.get());
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Loading content"));
    // No children are exposed, so a reader announces the container once and not each grey block in
    // it.
    EXPECT_EQ(element->childCount(), 0);

    Skeleton sized({});
    // An explicit spacing wins over the one the theme would supply.
    sized.spacing(4).height(80).width(120);
    EXPECT_EQ(sized.effectiveSpacing(), 4);
    EXPECT_EQ(sized.maximumHeight(), 80);
    // Clearing the height lifts its cap to QWIDGETSIZE_MAX, Qt's value for no limit, and must
    // leave the width of 120 alone.
    sized.height(std::nullopt);
    EXPECT_EQ(sized.maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(sized.maximumWidth(), 120);
}
