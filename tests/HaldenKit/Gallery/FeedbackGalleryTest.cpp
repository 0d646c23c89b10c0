/*
 * Draws the "feedback" page per theme with animations held, then compares pixels of the spinner
 * and the skeleton loaders with exact blends. Holding the animations matters because both
 * components change with time, and the expected opacities are those of the resting state. As in
 * the other page tests, SetUp renders and the tests only read the finished image.
 */
#include "GalleryTestSupport.h"

#include "HaldenKit/Theme/ReduceMotion.h"

#include <gtest/gtest.h>

namespace {

using namespace gallery_support;

class FeedbackGallery : public ::testing::TestWithParam<QString>
{
protected:
    void SetUp() override
    {
        theme = Theme::find(GetParam());
        ASSERT_NE(theme, nullptr);
        // Comes before renderPage, which builds the page and grabs it in one go. TearDown lifts
        // the freeze for later tests, also after a failed SetUp.
        HUI::setAnimationsFrozen(true);
        rendered = renderPage(QStringLiteral("feedback"), *theme);
        ASSERT_NE(rendered.page, nullptr);
    }
    void TearDown() override { HUI::setAnimationsFrozen(false); }

    QColor at(const QString &probe, QPoint offset) const { return rendered.at(probe, offset); }
    QColor ground(const Color &token) const { return over(token, theme->bgColor.default_); }
    void expectNear(
        const QString &probe, QPoint offset, QColor expected, int tolerance, const char *what) const
    {
        EXPECT_LE(distance(at(probe, offset), expected), tolerance)
            << what << " at " << probe.toStdString() << " in " << theme->name.toStdString();
    }

    const Theme *theme = nullptr;
    RenderedPage rendered;
};

TEST_P(FeedbackGallery, SpinnerTrackIsMutedAtAQuarter)
{
    // For an opaque token a quarter of it mixes with three quarters of the page: a black channel
    // on white gives 0 * 0.25 + 255 * 0.75, about 191.
    const QColor track = ground(theme->fgColor.muted.opacity(0.25));
    // The large spinner at rest: the top and left of the ring are track only.
    expectNear(QStringLiteral("spinner.large"), QPoint(32, 1), track, 10, "track");
    expectNear(QStringLiteral("spinner.large"), QPoint(1, 32), track, 10, "track");
    // Lower right on the same ring: from a centre at (32, 32) this point is about 29.7 away, the
    // track points 31. Here the arc covers the track, so the full token is expected.
    expectNear(
        QStringLiteral("spinner.large"), QPoint(53, 53), ground(theme->fgColor.muted), 30, "arc");
}

TEST_P(FeedbackGallery, SkeletonsShowTheirExactComposite)
{
    const Color bar = theme->components.skeletonLoader.bgColor;
    // Faint on purpose: compared with the exact blend at rest (0.4), not by standing out.
    expectNear(QStringLiteral("skeletonText.lines"), QPoint(100, 7), ground(bar.opacity(0.4)), 2,
        "first bar");
    // A clear colour counts as alpha 0 in the blend, so this expects the bare page. Together with
    // the next check it brackets the end of the last line between x = 120 and x = 150.
    expectNear(QStringLiteral("skeletonText.lines"), QPoint(150, 43), ground(Color::clear()), 2,
        "beyond the short last line");
    expectNear(QStringLiteral("skeletonText.lines"), QPoint(120, 43), ground(bar.opacity(0.4)), 2,
        "short last line");
    // The sweep centred on a 96-point square: 0.65 in its middle.
    expectNear(QStringLiteral("skeletonAvatar.square.96"), QPoint(48, 48),
        ground(bar.opacity(0.65)), 2, "avatar middle");
}

INSTANTIATE_TEST_SUITE_P(
    AllThemes, FeedbackGallery, ::testing::ValuesIn(themeNames()), themeTestName);

} // namespace
