/*
 * Pins the numbers of the size, spacing, typography and motion token tables, so a change to a
 * published value shows up as a failing check. The first test goes through Theme::dark() with a
 * size variant provider installed and shows that the provider is asked again on each access while
 * the values stay the same. The later tests read the normal and primer tables directly and need no
 * provider. The provider is shared state, so the first test has to take it out again before it
 * ends.
 */
#include "HaldenKit/Theme/ControlSizeToken.h"
#include "HaldenKit/Theme/SizeVariant.h"
#include "HaldenKit/Theme/Spacing.h"
#include "HaldenKit/Theme/Theme.h"

#include <QFontInfo>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Installs a provider for one test and puts an empty one back on destruction, even when the test
// leaves early. It does not restore an earlier provider, so two scopes must not be nested.
struct ProviderScope
{
    explicit ProviderScope(HUI::SizeVariantProvider provider)
    {
        HUI::setSizeVariantProvider(std::move(provider));
    }
    ~ProviderScope() { HUI::setSizeVariantProvider({}); }
};

} // namespace

TEST(Scales, EveryVariantNameGivesTheNormalTables)
{
    int calls = 0;
    QString stored;
    bool set = false;
    // Declared after the three locals it captures by reference, so it is destroyed first and the
    // provider can't outlive them.
    ProviderScope scope([&] {
        ++calls;
        return set ? stored : QString();
    });
    // "(unset)" is only a marker for this loop: it keeps set false, and the provider then returns
    // a null string instead of a name.
    for (const char *variant : {"(unset)", "normal", "", "Normal", "compact"}) {
        set = QString::fromLatin1(variant) != "(unset)";
        stored = QString::fromLatin1(variant);
        SCOPED_TRACE(variant);
        const Theme &theme = Theme::dark();
        EXPECT_EQ(theme.size().control.medium.size, 32);
        EXPECT_EQ(theme.spacing().xlarge, 28);
        EXPECT_EQ(theme.typography().display().size, 40);
        EXPECT_EQ(theme.typography().display().weight, FontWeight::medium);
    }
    // Each pass makes four accesses, size() and spacing() once and typography() twice, so five
    // names give 20 calls. Another check through theme inside the loop changes this number.
    EXPECT_EQ(calls, 5 * 4); // read anew on every access, never cached
    EXPECT_EQ(SizeTokens::all().size(), 1u);
    EXPECT_EQ(SizeTokens::all().front().first, "normal");
}

TEST(Scales, NormalTableSamples)
{
    const SizeTokens &size = SizeTokens::normal();
    EXPECT_EQ(size.control.minTarget.fine, 16);
    EXPECT_EQ(size.control.minTarget.coarse, 44);
    EXPECT_EQ(size.control.minTarget.auto_, 16);
    EXPECT_EQ(size.control.xsmall.paddingInline.spacious, 12);
    EXPECT_EQ(size.control.small.paddingInline.normal, 12);
    EXPECT_EQ(size.control.large.paddingInline.spacious, 16);
    EXPECT_EQ(size.control.xlarge.paddingBlock, 14);
    EXPECT_EQ(size.control.large.lineBoxHeight, 20);
    EXPECT_EQ(size.controlStack.large.gap.auto_, 8);
    EXPECT_EQ(size.controlStack.small.gap.spacious, 16);
    EXPECT_EQ(size.overlay.width.xlarge, 960);
    EXPECT_EQ(size.overlay.height.large, 432);
    EXPECT_EQ(size.overlay.padding.condensed, 8);
    EXPECT_EQ(size.overlay.paddingBlock.normal, 12);
    EXPECT_EQ(size.spinner.size.large, 64);
    EXPECT_EQ(size.spinner.strokeWidth.default_, 2);
    // Shadows are optional values, and these two are absent rather than zero.
    EXPECT_FALSE(size.boxShadow.thin.has_value());
    EXPECT_FALSE(size.boxShadow.thicker.has_value());
    EXPECT_EQ(size.borderRadius.full, 9999);
    // Compared with medium instead of a number, so the two must change together.
    EXPECT_EQ(size.borderRadius.default_, size.borderRadius.medium);
    EXPECT_EQ(size.borderWidth.thicker, 4);
    EXPECT_EQ(size.outline.focus.offset, -2);

    const SpacingTokens &spacing = SpacingTokens::normal();
    // Listed in the same order as expected; a failure prints the index, so 6 points at xlarge and
    // 28.
    const double steps[] = {spacing.none, spacing.xxsmall, spacing.xsmall, spacing.small,
        spacing.medium, spacing.large, spacing.xlarge, spacing.xxlarge};
    const double expected[] = {0, 4, 8, 12, 16, 20, 28, 36};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(steps[i], expected[i]) << i;
    }
    // The Spacing constants are a scale of their own: they agree with the tokens at large (20) but
    // give 24 and 32 where the tokens give 28 and 36.
    EXPECT_EQ(Spacing::xlarge, 24);
    EXPECT_EQ(Spacing::xxlarge, 32);
    EXPECT_EQ(Spacing::large, spacing.large);
    EXPECT_EQ(BaseSize::s112, 112);
}

TEST(Scales, TypographyRoles)
{
    const TypographyTokens &type = TypographyTokens::normal();
    struct Row
    {
        TypographyToken token;
        double size;
        FontWeight weight;
    };
    const Row rows[] = {
        {type.display(), 40, FontWeight::medium},
        {type.titleLarge(), 32, FontWeight::semibold},
        {type.titleMedium(), 20, FontWeight::semibold},
        {type.titleSmall(), 16, FontWeight::semibold},
        {type.subtitle(), 20, FontWeight::regular},
        {type.bodyLarge(), 16, FontWeight::regular},
        {type.bodyMedium(), 14, FontWeight::regular},
        {type.bodySmall(), 12, FontWeight::regular},
        {type.caption(), 12, FontWeight::regular},
        {type.codeBlock(), 13, FontWeight::regular},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(row.token.size, row.size);
        EXPECT_EQ(row.token.weight, row.weight);
        // The code block is recognised by its position, the tenth row, so the index must follow if
        // rows are added or moved. The loop has to take rows by reference, since the address of a
        // copy would never match.
        EXPECT_EQ(
            row.token.design, &row == &rows[9] ? FontDesign::monospaced : FontDesign::default_);
    }
    const TypographyToken plain {15};
    EXPECT_EQ(plain.weight, FontWeight::regular);
    EXPECT_EQ(plain.design, FontDesign::default_);

    const QFont body = type.bodyMedium().font();
    EXPECT_EQ(body.pixelSize(), 14);
    // QFontInfo reports the font actually matched, not the one asked for, so Inter must be
    // available to the test program.
    EXPECT_EQ(QFontInfo(body).family(), "Inter");
    EXPECT_EQ(type.titleSmall().font().weight(), QFont::DemiBold);
    const QFont code = type.codeBlock().font();
    EXPECT_EQ(code.pixelSize(), 13);
    EXPECT_TRUE(QFontInfo(code).fixedPitch());
}

TEST(Motion, EasingTokens)
{
    EXPECT_EQ(EasingToken(std::vector<double> {0.3, 0.8, 0.6, 1}), EasingToken(0.3, 0.8, 0.6, 1));
    // No points, one too few and one too many.
    for (const std::vector<double> &points : {std::vector<double> {}, std::vector<double> {1, 2, 3},
             std::vector<double> {1, 2, 3, 4, 5}}) {
        try {
            EasingToken token(points);
            // Reached only when the constructor didn't throw; the failure is recorded without
            // stopping, so the other lengths are still tried.
            ADD_FAILURE() << "accepted " << points.size() << " points";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "Cubic bezier requires exactly 4 control points");
        }
    }
    const Animation animation = MotionTokens::primer().easing.easeInOut.animation();
    EXPECT_EQ(animation.durationMs, 350);
    EXPECT_EQ(animation.curve.type(), QEasingCurve::BezierSpline);
    EXPECT_NEAR(animation.curve.valueForProgress(0), 0, 1e-6);
    EXPECT_NEAR(animation.curve.valueForProgress(1), 1, 1e-6);
    // Ease-in-out is slow at the start: a quarter of the time covers well under a quarter.
    EXPECT_LT(animation.curve.valueForProgress(0.25), 0.25);
    EXPECT_NEAR(
        MotionTokens::primer().easing.linear.easingCurve().valueForProgress(0.3), 0.3, 1e-3);
}
