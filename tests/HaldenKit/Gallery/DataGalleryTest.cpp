/*
 * Draws the "data" page anew for each test and theme, then reads single pixels at fixed offsets
 * inside named probes. The expected colours are the theme's tokens blended over its default
 * background, since a translucent token shows on screen only as a mix. SetUp has to succeed before
 * a probe can be read.
 */
#include "GalleryTestSupport.h"

#include "HaldenKit/Theme/ReduceMotion.h"

#include <gtest/gtest.h>

namespace {

using namespace gallery_support;

class DataPage : public ::testing::TestWithParam<QString>
{
protected:
    void SetUp() override
    {
        theme = Theme::find(GetParam());
        ASSERT_NE(theme, nullptr);
        // Set before the page is created, so it is in force while the widgets are built and
        // grabbed. TearDown clears it even when an assertion here ends SetUp early.
        HUI::setAnimationsFrozen(true);
        rendered = renderPage(QStringLiteral("data"), *theme);
        ASSERT_NE(rendered.page, nullptr);
    }
    void TearDown() override { HUI::setAnimationsFrozen(false); }

    QColor ground(const Color &token) const { return over(token, theme->bgColor.default_); }
    void expectNear(
        const QString &probe, QPoint offset, QColor expected, int tolerance, const char *what) const
    {
        EXPECT_LE(distance(rendered.at(probe, offset), expected), tolerance)
            << what << " at " << probe.toStdString() << " in " << theme->name.toStdString();
    }

    const Theme *theme = nullptr;
    RenderedPage rendered;
};

TEST_P(DataPage, TableHeaderBorderAvatarsAndBadgesShowTheirTokens)
{
    const QString grid = QStringLiteral("table.shortcuts.grid");
    // Header band, its bottom line and the table's outer border.
    expectNear(grid, QPoint(200, 10), ground(theme->bgColor.muted), 3, "header");
    // Two blends in paint order: the muted header over the page, then the border over that result.
    // Blending the border straight over the page would give another colour wherever it is
    // translucent.
    expectNear(grid, QPoint(200, 0),
        over(theme->borderColor.default_, Color::fromQColor(ground(theme->bgColor.muted))), 3,
        "border");
    expectNear(QStringLiteral("avatar.initials.square"), QPoint(3, 20),
        ground(theme->components.avatar.bgColor), 4, "avatar background");
    expectNear(QStringLiteral("timeline.badge"), QPoint(34, 24),
        ground(theme->components.timelineBadge.bgColor), 4, "timeline badge");
    // The picture comes from the cache the page filled: no network.
    expectNear(QStringLiteral("avatar.image.96"), QPoint(48, 48), QColor(0x5c, 0x60, 0xf9), 30,
        "avatar picture");
}

INSTANTIATE_TEST_SUITE_P(AllThemes, DataPage, ::testing::ValuesIn(themeNames()), themeTestName);

} // namespace
