/*
 * Runs AutomatedColorTest in each theme and checks its verdicts, its log and its summary against
 * the theme's tokens. run() shows the view, starts it from the keyboard and copies the results and
 * log, while keeping the view alive so that a test can run it again or search its child widgets.
 * The remaining tests need no full run: one feeds single images to judgeRendering(), the other
 * reads a fresh view's texts before and after its theme changes.
 */
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Testing/AutomatedColorTest.h"
#include "HaldenKit/Testing/DiagnosticStyle.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include "tests/HaldenKit/Gallery/GalleryTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using HUI::AutomatedColorTest;
using Case = AutomatedColorTest::TestCase;
using Result = ColorSampler::ColorTestResult;

// What the tokens predict at (50, 20) of the image and shape renderings: the colour over the
// standard blue.
QColor predicted(const Color &color)
{
    return gallery_support::over(color, HUI::DiagnosticStyle::blue());
}

// The results and log are copies from the first run, so they stay as they were when the view runs
// again.
struct ColorRun
{
    std::unique_ptr<AutomatedColorTest> view;
    std::vector<Case> results;
    QString log;
};

ColorRun run(const Theme &theme)
{
    ColorRun r;
    r.view = std::make_unique<AutomatedColorTest>();
    HUI::withTheme(r.view.get(), theme);
    HUI::withThemeColorScheme(r.view.get());
    r.view->resize(r.view->sizeHint());
    r.view->show();
    QCoreApplication::processEvents();
    // The keyboard path a developer takes: Space on the focused button.
    r.view->runButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(r.view->runButton(), Qt::Key_Space);
    // Read straight after the key press with no event processing in between, so the run has to be
    // finished when keyClick() returns.
    r.results = r.view->testResults();
    r.log = r.view->testLog();
    return r;
}

class AutomatedColorRun : public ::testing::TestWithParam<QString>
{
};

TEST_P(AutomatedColorRun, VerdictsFollowTheTokens)
{
    // The pointer from find() is used unchecked, so each parameter must name an existing theme.
    const Theme &theme = *Theme::find(GetParam());
    const ColorRun r = run(theme);
    // A fatal check, because the loop and the comparisons with entry 1 index into these lists.
    ASSERT_EQ(r.results.size(), 8u) << r.log.toStdString();
    const auto paths = AutomatedColorTest::colorPaths(theme);

    // All paths are judged against white, but the first takes its colour from the theme's
    // onEmphasis token. Its verdict is therefore worked out from the token, with the same
    // tolerance as the view uses, while the other seven must match in every theme.
    const bool onEmphasisIsWhite
        = ColorSampler::colorDistance(predicted(theme.fgColor.onEmphasis), Qt::white)
        <= AutomatedColorTest::tolerance;
    std::optional<bool> fixedWhiteText;
    for (size_t i = 0; i < r.results.size(); ++i) {
        const Case &c = r.results[i];
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(c.name, paths[i].name);
        // The three results are optional and dereferenced below, so a missing one ends the test
        // here.
        ASSERT_TRUE(c.textResult && c.imageResult && c.shapeResult);
        const bool expected = i == 0 ? onEmphasisIsWhite : true;
        EXPECT_EQ(c.imageResult->matches, expected);
        EXPECT_EQ(c.shapeResult->matches, expected);
        // The circle's centre is the colour itself, within a step of rounding.
        EXPECT_LE(gallery_support::distance(*c.shapeResult->actualColor, predicted(c.color)), 2);
        EXPECT_LE(gallery_support::distance(*c.imageResult->actualColor, predicted(c.color)), 2);
        // Pointers to the stored results let one loop check all three without copying them.
        for (const Result *result : {&*c.textResult, &*c.imageResult, &*c.shapeResult}) {
            EXPECT_EQ(result->expectedColor, QColor(Qt::white));
            EXPECT_EQ(result->samplingPoint, QPointF(50, 20));
            EXPECT_NEAR(result->colorDistance,
                ColorSampler::colorDistance(Qt::white, *result->actualColor), 1e-9);
        }
        if (i > 0) {
            // Seven identical whites give one text verdict, whatever the glyphs put at (50, 20):
            // with Inter at 20 px that is the gap between the "E" and the "S" of "TEST".
            if (!fixedWhiteText) {
                fixedWhiteText = c.textResult->matches;
            }
            EXPECT_EQ(c.textResult->matches, *fixedWhiteText);
            EXPECT_EQ(*c.textResult->actualColor, *r.results[1].textResult->actualColor);
        }
    }
}

TEST_P(AutomatedColorRun, LogHasOneBlockPerPathAndASecondRunReplacesIt)
{
    const Theme &theme = *Theme::find(GetParam());
    ColorRun r = run(theme);
    ASSERT_TRUE(r.log.startsWith(QStringLiteral("Starting tests...\n")));
    ASSERT_TRUE(r.log.endsWith(QStringLiteral("\n✅ Tests complete!")));
    EXPECT_FALSE(r.log.contains(QStringLiteral("SKIPPED")));
    // Rebuilt from the results in path order, with a blank line before each block and text, image
    // and shape always in that sequence. An extra, missing or misplaced line makes the comparison
    // fail.
    QString expected = QStringLiteral("Starting tests...\n");
    for (const Case &c : r.results) {
        expected += QStringLiteral("\nTesting: ") + c.name + QLatin1Char('\n');
        expected += QStringLiteral("  TEXT: ") + c.textResult->description() + QLatin1Char('\n');
        expected += QStringLiteral("  IMAGE: ") + c.imageResult->description() + QLatin1Char('\n');
        expected += QStringLiteral("  SHAPE: ") + c.shapeResult->description() + QLatin1Char('\n');
    }
    expected += QStringLiteral("\n✅ Tests complete!");
    EXPECT_EQ(r.log, expected);
    // The rebuilt log takes its wording from description() and so cannot catch a change in it.
    // This literal line pins the wording, in the light theme alone.
    if (GetParam() == QLatin1String("light")) {
        EXPECT_TRUE(r.log.contains(QStringLiteral(
            "  SHAPE: ✅ PASS 2. QColor(Qt::white) [shape] - Expected: #FFFFFF, Actual: #FFFFFF, "
            "Distance: 0.00\n")));
    }

    // An equal log could also mean that the second key press did nothing. A new id on the first
    // result proves that the tests did run again.
    const QUuid firstId = r.results.front().id;
    QTest::keyClick(r.view->runButton(), Qt::Key_Enter);
    EXPECT_EQ(r.view->testLog(), expected);
    ASSERT_EQ(r.view->testResults().size(), 8u);
    EXPECT_NE(r.view->testResults().front().id, firstId);
    EXPECT_TRUE(r.view->runButton()->isEnabled());
    EXPECT_FALSE(r.view->isRunning());

    // The summary paints each line in its verdict's colour.
    int lines = 0;
    for (const HUI::Text *text : r.view->findChildren<HUI::Text *>()) {
        if (text->text().startsWith(QStringLiteral("✅ PASS"))) {
            EXPECT_EQ(text->resolvedColor(), HUI::DiagnosticStyle::green());
            ++lines;
        } else if (text->text().startsWith(QStringLiteral("❌ FAIL"))) {
            EXPECT_EQ(text->resolvedColor(), HUI::DiagnosticStyle::red());
            ++lines;
        }
    }
    // Eight paths with three renderings each give 24 verdict lines. More would mean that lines
    // from the first run were left behind.
    EXPECT_EQ(lines, 24);
}

INSTANTIATE_TEST_SUITE_P(Themes, AutomatedColorRun,
    ::testing::ValuesIn(gallery_support::themeNames()), gallery_support::themeTestName);

// A rendering without a pixel at the sampling point is reported, not dropped: CI reads the
// "SKIPPED" line as a failure.
TEST(AutomatedColorTest, ARenderingWithoutAPixelIsReportedAsSkipped)
{
    // At 100 by 40 this image contains the sampling point (50, 20), while the 10 by 10 one below
    // does not.
    QImage white(100, 40, QImage::Format_ARGB32);
    white.fill(Qt::white);
    QImage small(10, 10, QImage::Format_ARGB32);
    small.fill(Qt::white);
    const struct
    {
        const char *name;
        QString elementType;
        QImage image;
        QString line;
    } rows[] = {
        {"no image", QStringLiteral("text"), QImage(),
            QStringLiteral(
                "  TEXT: ⚠️ SKIPPED 2. QColor(Qt::white) [text] - nothing rendered\n")},
        {"sampling point outside", QStringLiteral("shape"), small,
            QStringLiteral(
                "  SHAPE: ⚠️ SKIPPED 2. QColor(Qt::white) [shape] - no pixel at (50, 20)\n")},
        {"measured", QStringLiteral("image"), white,
            QStringLiteral("  IMAGE: ✅ PASS 2. QColor(Qt::white) [image] - Expected: #FFFFFF, "
                           "Actual: #FFFFFF, Distance: 0.00\n")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Starts empty for each row, so a value from an earlier row cannot pass for a new
        // measurement.
        std::optional<Result> result;
        EXPECT_EQ(AutomatedColorTest::judgeRendering(
                      QStringLiteral("2. QColor(Qt::white)"), row.elementType, row.image, result),
            row.line);
        // The result is filled only when a pixel was measured, and it must agree with the returned
        // line.
        EXPECT_EQ(result.has_value(), !row.line.contains(QStringLiteral("SKIPPED")));
    }
}

TEST(AutomatedColorTest, StartsReadyAndNamesItsEnvironment)
{
    AutomatedColorTest view;
    EXPECT_EQ(view.testLog(), QStringLiteral("Ready to run tests"));
    EXPECT_TRUE(view.testResults().empty());
    // Lists only the texts that would be seen with the view on screen, so hidden labels do not
    // count.
    auto texts = [&view] {
        QStringList shown;
        for (const HUI::Text *text : view.findChildren<HUI::Text *>()) {
            if (text->isVisibleTo(&view)) {
                shown << text->text();
            }
        }
        return shown;
    };
    view.show();
    // The whole list is compared, so before a run nothing but the title and the environment line
    // may be visible.
    EXPECT_EQ(texts(),
        QStringList({QStringLiteral("Automated Color Test"),
            QStringLiteral("Environment: colorScheme=light, theme.isDark=false")}));
    // A dark theme with the scheme left to the desktop: the two are read apart.
    HUI::withTheme(&view, Theme::darkDimmed());
    EXPECT_TRUE(
        texts().contains(QStringLiteral("Environment: colorScheme=light, theme.isDark=true")));
    // From here the colour scheme follows the theme, so both halves of the line report dark.
    HUI::withThemeColorScheme(&view);
    EXPECT_TRUE(
        texts().contains(QStringLiteral("Environment: colorScheme=dark, theme.isDark=true")));
}

} // namespace
