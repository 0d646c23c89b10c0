/*
 * Checks the contrast of colour pairs in each theme, together with the arithmetic and the
 * bookkeeping behind it. One parameterised test measures the pair table and judges it against the
 * recorded baseline. The other builds components and looks their colours up in the same table, so
 * that a pair they draw cannot go unmeasured. The remaining tests need no theme: they feed fixed
 * colours to the ratio and made-up findings to the verdict.
 */
#include "HaldenKit/Testing/ContrastCheck.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/CounterLabel.h"
#include "HaldenKit/Components/KeybindingHint.h"
#include "HaldenKit/Components/Label.h"
#include "HaldenKit/Components/StateLabel.h"
#include "HaldenKit/Components/StatusStyle.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"
#include "HaldenKit/Theme/ThemeLeaves.h"

#include "tests/HaldenKit/Gallery/GalleryTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

// The parameter is a theme name, so each theme passes or fails as a test of its own.
class Contrast : public ::testing::TestWithParam<QString>
{
};

// The CI check: every pair under the theme meets its minimum or is a known shortfall at its
// recorded ratio. Known rows are printed on every run, so they stay in sight.
TEST_P(Contrast, EveryPairMeetsItsMinimumOrIsKnown)
{
    // The result is dereferenced at once, so each name given to the suite must be one that find
    // knows.
    const Theme &theme = *Theme::find(GetParam());
    const auto findings = ContrastCheck::measure(theme);
    // Splits the shortfalls in two: the failures decide the test, the known ones are only printed.
    const ContrastCheck::Verdict verdict
        = ContrastCheck::judge(findings, ContrastCheck::baseline());
    for (const QString &line : verdict.known) {
        std::printf("%s\n", qPrintable(line));
    }
    for (const QString &line : verdict.failures) {
        ADD_FAILURE() << line.toStdString();
    }
    for (const auto &finding : findings) {
        // Once anything has failed, a row is printed for each pair below its minimum, known ones
        // included, so the output covers all of the theme's shortfalls. The fields are separated
        // by tabs and the ratio has two decimals, as in the text parseBaseline reads below.
        if (!verdict.passed() && !finding.passes()) {
            // The rows that would record the shortfalls, for a reviewed palette change.
            std::printf("baseline row: %s\t%s\t%s\t%.2f\n", qPrintable(finding.theme),
                finding.pair.foreground, finding.pair.background, finding.ratio);
        }
    }
}

// The table names real tokens, and what the components paint at rest is a pair of the table in
// this theme: a component that changes its colours without the table fails here.
TEST_P(Contrast, TableCoversWhatComponentsPaint)
{
    const Theme &theme = *Theme::find(GetParam());
    // A path without a colour gives an empty optional, which equals no colour. Its pair could then
    // never match in the lookup below, and the cause would be hard to see.
    for (const ContrastPair &pair : ContrastCheck::pairs()) {
        for (const char *path : {pair.foreground, pair.background, pair.surface}) {
            EXPECT_TRUE(ThemeLeaves::color(theme, path).has_value()) << path;
        }
    }
    // All three colours have to match within one pair. Values are compared and not token names, so
    // two tokens that share a value in this theme are interchangeable here, and a wrong token may
    // show up only under another theme.
    auto covered = [&](const Color &fg, const Color &bg, const Color &surface) {
        for (const ContrastPair &pair : ContrastCheck::pairs()) {
            if (ThemeLeaves::color(theme, pair.foreground) == fg
                && ThemeLeaves::color(theme, pair.background) == bg
                && ThemeLeaves::color(theme, pair.surface) == surface) {
                return true;
            }
        }
        return false;
    };
    const Color page = theme.bgColor.default_;
    // Parent of the components created below: it hands them the theme and deletes them when the
    // test ends.
    QWidget scope;
    HUI::withTheme(&scope, theme);

    for (auto variant : {HUI::ButtonVariant::default_, HUI::ButtonVariant::primary,
             HUI::ButtonVariant::invisible, HUI::ButtonVariant::danger}) {
        auto *button = new HUI::Button(
            QStringLiteral("Save"), [] {}, &scope);
        button->variant(variant).keybindingHint(QStringLiteral("mod+s"));
        const HUI::ButtonColors colors = button->colors();
        EXPECT_TRUE(covered(colors.foreground, colors.background, page))
            << "button " << int(variant);
        // The hint lies on the button, so its surface is the button's background and not the page.
        const auto hint = button->hint()->colors();
        EXPECT_TRUE(covered(hint.foreground, hint.background, colors.background))
            << "hint on button " << int(variant);
    }
    // Walks the enum by number, which relies on closed being the last status and on values without
    // gaps. A status added after it would go unchecked.
    for (int status = 0; status <= int(HUI::StateLabelStatus::closed); ++status) {
        auto *label = new HUI::StateLabel(QStringLiteral("Open"), &scope);
        label->status(HUI::StateLabelStatus(status));
        EXPECT_TRUE(covered(label->foregroundColor(), label->backgroundColor(), page))
            << "state label " << status;
    }
    for (auto variant : {HUI::CounterLabelVariant::primary, HUI::CounterLabelVariant::secondary}) {
        auto *counter = new HUI::CounterLabel(5, &scope);
        counter->variant(variant);
        EXPECT_TRUE(covered(counter->foregroundColor(), counter->backgroundColor(), page))
            << "counter " << int(variant);
    }
    // Relies in the same way on danger being the last variant.
    for (int variant = 0; variant <= int(HUI::LabelVariant::danger); ++variant) {
        const auto colors
            = HUI::Label::colorsFor(theme, HUI::LabelVariant(variant), HUI::LabelState::rest);
        // A variant without a fill shows the page behind its text, so the page stands in as the
        // background before the lookup.
        const Color background = colors.background.isClear() ? page : colors.background;
        EXPECT_TRUE(covered(colors.foreground, background, page)) << "label " << variant;
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, Contrast, ::testing::ValuesIn(gallery_support::themeNames()),
    gallery_support::themeTestName);

TEST(ContrastCheck, RatioCompositesBeforeMeasuring)
{
    const Color white = Color::rgba(1, 1, 1);
    const Color black = Color::rgba(0, 0, 0);
    // White has luminance 1 and black 0, so the ratio is (1 + 0.05) / (0 + 0.05) = 21, the highest
    // possible. Equal colours give 1.
    EXPECT_NEAR(ContrastCheck::ratio(black, white, white, white), 21.0, 1e-6);
    EXPECT_NEAR(ContrastCheck::ratio(white, white, white, white), 1.0, 1e-6);
    // A clear background shows the surface, a translucent one a mix.
    EXPECT_NEAR(ContrastCheck::ratio(white, Color::clear(), black, white), 21.0, 1e-6);
    // Half-transparent black over white mixes to 0.5 in each channel, so it has to measure like
    // opaque half grey. The wider tolerance leaves room for the rounding of QColor's integer
    // channels.
    const double half = ContrastCheck::ratio(white, black.opacity(0.5), white, white);
    EXPECT_NEAR(half, HUI::contrastRatio(Qt::white, QColor::fromRgbF(0.5, 0.5, 0.5)), 1e-3);
    // Translucent text is judged as it shows over its background.
    EXPECT_NEAR(ContrastCheck::ratio(black.opacity(0), white, white, white), 1.0, 1e-6);
}

TEST(ContrastCheck, JudgesAgainstTheBaseline)
{
    // The two pairs share their background and differ in foreground and minimum, so a baseline row
    // for this one does not cover the other.
    static const ContrastPair accent {"fgColor.accent", "bgColor.default", "bgColor.default",
        ContrastCheck::textMinimum, "Text accent"};
    static const ContrastPair icon {
        "fgColor.muted", "bgColor.default", "bgColor.default", ContrastCheck::largeMinimum, "icon"};
    // The theme is fixed to that of the first baseline row, so whether a row applies depends on
    // the pair alone.
    auto finding = [](const ContrastPair &pair, double ratio) {
        return ContrastCheck::Finding {QStringLiteral("dark-tavrin"), pair, ratio};
    };
    // The comment and the blank line are skipped, which leaves two rows. No case measures the
    // light theme, and yet its row causes no failure: a row counts only when its theme is among
    // the findings.
    const auto baseline = ContrastCheck::parseBaseline(
        QStringLiteral("# "
                       "comment\n\ndark-tavrin\tfgColor.accent\tbgColor.default\t2."
                       "70\nlight\tfgColor.accent\tbgColor.default\t1.00\n"));
    ASSERT_EQ(baseline.size(), 2u);

    // A ratio within 0.01 of the recorded one is the same shortfall: 2.7049 and 2.71 agree with
    // 2.70, while 2.75 has moved.
    const struct
    {
        const char *name;
        // A change for the better fails too. Both 2.75 and 4.60 improve on 2.70, but the recorded
        // row no longer tells the truth and has to be updated or removed.
        std::vector<ContrastCheck::Finding> findings;
        // With no rows, each shortfall is new. A ratio equal to the minimum is none, so 3.0 for
        // the icon yields no line at all.
        std::vector<ContrastCheck::BaselineRow> baseline;
        // A NaN ratio meets no minimum and reads as an unknown token. A row that lacks its ratio
        // is kept with NaN: it still finds its pair, but no measured ratio comes close to NaN, so
        // it is reported as moved.
        QStringList failures;
        // A shortfall reported as a failure is not listed here as well.
        QStringList known;
    } cases[] = {
        {"a new shortfall fails with tokens and ratio", {finding(accent, 2.7012)}, {},
            {QStringLiteral("❌ FAIL contrast dark-tavrin: fgColor.accent on bgColor.default = "
                            "2.70:1 (needs 4.5:1)")},
            {}},
        {"a known shortfall at its ratio is printed", {finding(accent, 2.7049)}, baseline, {},
            {QStringLiteral(
                "⚠️ KNOWN contrast dark-tavrin: fgColor.accent on bgColor.default = "
                "2.70:1 (needs 4.5:1)")}},
        {"a drift of 0.01 is the same shortfall", {finding(accent, 2.71)}, baseline, {},
            {QStringLiteral(
                "⚠️ KNOWN contrast dark-tavrin: fgColor.accent on bgColor.default = "
                "2.71:1 (needs 4.5:1)")}},
        {"a known row that moved fails", {finding(accent, 2.75)}, baseline,
            {QStringLiteral("❌ FAIL contrast baseline dark-tavrin: fgColor.accent on "
                            "bgColor.default recorded at 2.70:1 moved: dark-tavrin: fgColor.accent "
                            "on bgColor.default = 2.75:1 (needs 4.5:1)")},
            {}},
        {"a known row that now passes fails", {finding(accent, 4.6)}, baseline,
            {QStringLiteral("❌ FAIL contrast baseline dark-tavrin: fgColor.accent on "
                            "bgColor.default recorded at 2.70:1 now passes: dark-tavrin: "
                            "fgColor.accent on bgColor.default = 4.60:1 (needs 4.5:1)")},
            {}},
        {"a row for a pair no longer measured fails", {finding(icon, 3.5)}, baseline,
            {QStringLiteral("❌ FAIL contrast baseline dark-tavrin: fgColor.accent on "
                            "bgColor.default recorded at 2.70:1, a pair no component draws")},
            {}},
        {"icons need 3:1", {finding(icon, 3.0)}, {}, {}, {}},
        {"an unknown token fails", {finding(icon, std::nan(""))}, {},
            {QStringLiteral("❌ FAIL contrast dark-tavrin: fgColor.muted on bgColor.default = "
                            "unknown token (needs 3:1)")},
            {}},
        {"a malformed row matches nothing", {finding(accent, 2.7)},
            ContrastCheck::parseBaseline(
                QStringLiteral("dark-tavrin\tfgColor.accent\tbgColor.default\n")),
            {QStringLiteral("❌ FAIL contrast baseline dark-tavrin: fgColor.accent on "
                            "bgColor.default recorded at nan:1 moved: dark-tavrin: fgColor.accent "
                            "on bgColor.default = 2.70:1 (needs 4.5:1)")},
            {}},
    };
    for (const auto &c : cases) {
        const ContrastCheck::Verdict verdict = ContrastCheck::judge(c.findings, c.baseline);
        // Whole lists are compared, so a surplus line fails just like a missing one.
        EXPECT_EQ(verdict.failures, c.failures) << c.name;
        EXPECT_EQ(verdict.known, c.known) << c.name;
    }
}

} // namespace
