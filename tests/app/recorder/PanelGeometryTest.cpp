#include "app/recorder/PanelGeometry.h"

#include <gtest/gtest.h>

namespace {

const QSizeF panel(300, 200);

TEST(PanelGeometry, DefaultOriginIsCentredAHundredPointsUpAndClampedIntoTheFrame)
{
    struct Case
    {
        const char *name;
        QRectF frame;
        QPointF origin;
    };
    const Case cases[] = {
        {"laptop screen", QRectF(0, 0, 1440, 875), QPointF(570, 100)},
        {"frame above a bottom panel", QRectF(0, 40, 1920, 1040), QPointF(810, 140)},
        {"secondary screen to the right", QRectF(1920, 0, 1280, 1024), QPointF(2410, 100)},
        {"narrower than the panel: left edge wins", QRectF(10, 0, 200, 800), QPointF(10, 100)},
        {"lower than the panel: bottom edge wins", QRectF(0, 20, 1000, 150), QPointF(350, 20)},
        {"low enough that the top clamps", QRectF(0, 0, 1000, 250), QPointF(350, 50)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PanelGeometry::defaultOrigin(c.frame, panel), c.origin) << c.name;
    }
}

TEST(PanelGeometry, APanelQualifiesWithHalfItsWidthAndHalfItsHeightOnAScreen)
{
    const std::vector<QRectF> screens {QRectF(0, 0, 1920, 1080), QRectF(1920, 0, 1280, 1024)};
    // 60 % of width and height on the secondary screen (and none on the first).
    const QRectF mostlySecondary(1920 - 0.4 * 300, 1024 - 0.6 * 200, 300, 200);
    EXPECT_EQ(PanelGeometry::qualifyingScreen(screens, mostlySecondary), 1);
    // Only 40 % of its height on any screen.
    const QRectF mostlyBelow(100, -0.6 * 200, 300, 200);
    EXPECT_FALSE(PanelGeometry::qualifyingScreen(screens, mostlyBelow));
    // Exactly half of each is enough.
    EXPECT_TRUE(
        PanelGeometry::isSufficientlyOn(QRectF(0, 0, 1000, 1000), QRectF(-150, -100, 300, 200)));
    // Half the width but a sliver of the height is not.
    EXPECT_FALSE(
        PanelGeometry::isSufficientlyOn(QRectF(0, 0, 1000, 1000), QRectF(-150, 990, 300, 200)));
    // Straddling two screens, enough of it on neither: no screen qualifies on its own.
    const QRectF straddling(1920 - 140, 1024 - 90, 300, 200);
    EXPECT_FALSE(PanelGeometry::qualifyingScreen(screens, straddling));
    // The first qualifying screen in list order wins.
    const std::vector<QRectF> overlapping {QRectF(0, 0, 800, 600), QRectF(0, 0, 1600, 1200)};
    EXPECT_EQ(PanelGeometry::qualifyingScreen(overlapping, QRectF(10, 10, 300, 200)), 0);
}

TEST(PanelGeometry, FlippingBetweenYUpAndTopLeftIsItsOwnInverse)
{
    // A 1080-high primary screen: the panel 100 points above the bottom has its Qt top at
    // 1080 - 100 - 200.
    const QRectF yUp(810, 100, 300, 200);
    const QRectF qt = PanelGeometry::flipped(yUp, 1080);
    EXPECT_EQ(qt, QRectF(810, 780, 300, 200));
    EXPECT_EQ(PanelGeometry::flipped(qt, 1080), yUp);
}

} // namespace
