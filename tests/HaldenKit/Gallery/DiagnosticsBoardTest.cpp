/*
 * Checks the diagnostics board in two ways: as a picture taken after its colour tests have run,
 * and as a live widget inside a themed window. The picture tests find each view through the
 * board's accessors and sample it near its left edge. The live test drives the theme chooser and
 * watches which theme and scheme the views report. It also pins where the board appears in the
 * gallery's page lists.
 */
#include "GalleryTestSupport.h"

#include "HaldenKit/Testing/AutomatedColorTest.h"
#include "HaldenKit/Testing/ColorDiagnostic.h"
#include "HaldenKit/Testing/ComponentBundle.h"
#include "HaldenKit/Testing/ContrastTest.h"
#include "HaldenKit/Testing/DebugTest.h"
#include "HaldenKit/Testing/DiagnosticStyle.h"
#include "HaldenKit/Testing/DiagnosticsBoard.h"
#include "HaldenKit/Testing/Halden2.h"
#include "HaldenKit/Testing/StyleTest.h"

#include <QComboBox>

namespace {

using namespace gallery_support;

class DiagnosticsBoardRender : public ::testing::TestWithParam<QString>
{
};

// The board after a run under each theme, as `haldenkit-gallery --render-diagnostics` writes it,
// sampled where the views draw token and fixed colours.
TEST_P(DiagnosticsBoardRender, ViewsShowTheirColours)
{
    const Theme &theme = *Theme::find(GetParam());
    HUI::DiagnosticsBoard board;
    const QImage image = board.renderAfterRun(theme);
    saveGalleryImage(image, QStringLiteral("diagnostics"), theme);
    QWidget *content = board.content();
    // The image is read in the coordinates of the board's content, so a widget's own point is
    // mapped there first. A widget 20 high at (10, 40) in the content is sampled at (13, 50).
    auto fillAt = [&](const QWidget *widget) {
        return image.pixelColor(widget->mapTo(content, QPoint(3, widget->height() / 2)));
    };
    const QColor page = theme.bgColor.default_.toQColor();
    EXPECT_EQ(image.pixelColor(2, 2), page);

    EXPECT_LE(distance(fillAt(board.styleTest()), theme.bgColor.accent.emphasis), 2);
    EXPECT_LE(distance(fillAt(board.debugTest()->chip()), theme.bgColor.accent.emphasis), 2);
    const QColor blue = HUI::DiagnosticStyle::blue();
    // The element type is spelled out so that the three pointers convert to one type; a bare
    // braced list would need them to be the same type already.
    for (const QWidget *chip : std::initializer_list<const QWidget *> {
             board.hardcodedTest(), board.halden2HardcodedTest(), board.bundleHardcodedTest()}) {
        EXPECT_LE(distance(fillAt(chip), blue), 2) << chip->metaObject()->className();
    }
    const auto rows = HUI::ContrastTest::rows(theme);
    const auto swatches = board.contrastTest()->swatches();
    // Fatal, because the loop below indexes sixteen swatches. They come in pairs, two to a row of
    // the contrast table: swatches 6 and 7 both compare with rows[3].
    ASSERT_EQ(swatches.size(), 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_LE(
            distance(fillAt(swatches[i]), over(rows[i / 2].background, theme.bgColor.default_)), 2)
            << rows[i / 2].label.toStdString();
    }
    // Direct children only, so a box nested inside a tile is not itself taken for a tile.
    for (const HUI::DiagnosticBox *row : board.colorDiagnostic()->rows()) {
        for (const QWidget *tile :
            row->findChildren<HUI::DiagnosticBox *>(Qt::FindDirectChildrenOnly)) {
            EXPECT_LE(distance(fillAt(tile), blue), 2);
        }
    }
    // Read right after renderAfterRun has returned, so the run has to finish within that call; a
    // run still waiting for the event loop would lack the closing line.
    EXPECT_TRUE(
        board.automatedColorTest()->testLog().endsWith(QStringLiteral("✅ Tests complete!")));
    EXPECT_EQ(board.automatedColorTest()->testResults().size(), 8u);
}

INSTANTIATE_TEST_SUITE_P(
    Themes, DiagnosticsBoardRender, ::testing::ValuesIn(themeNames()), themeTestName);

TEST(DiagnosticsBoard, ChooserOffersTheAppThemeThenTheNine)
{
    QWidget window;
    HUI::withTheme(&window, Theme::darkTavrin());
    HUI::withThemeColorScheme(&window);
    // Owned by the window, which deletes it at the end of the test. The window has its theme by
    // then, and the board takes it from there.
    auto *board = new HUI::DiagnosticsBoard(&window);
    QComboBox *chooser = board->themeChooser();
    ASSERT_EQ(chooser->count(), 10);
    EXPECT_EQ(chooser->itemText(0), QStringLiteral("App theme"));
    // Entry 0 is the app theme, so theme i sits at entry i + 1, in the order of Theme::all().
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(chooser->itemText(i + 1), Theme::all()[i].displayName);
    }
    // "App theme" leaves the views to the window's theme and scheme.
    EXPECT_EQ(board->styleTest()->theme().name, QStringLiteral("dark-tavrin"));
    // Takes the theme's name, not the display name shown in the chooser. The scheme must follow
    // the theme, here from dark to light.
    ASSERT_TRUE(board->chooseTheme(QStringLiteral("light.high-contrast")));
    EXPECT_EQ(board->styleTest()->theme().name, QStringLiteral("light.high-contrast"));
    EXPECT_EQ(board->styleTest()->colorScheme(), ColorScheme::light);
    // A null name returns to the app theme, and nothing of the earlier choice may stick: both
    // theme and scheme go back to the window's.
    ASSERT_TRUE(board->chooseTheme(QString()));
    EXPECT_EQ(board->styleTest()->theme().name, QStringLiteral("dark-tavrin"));
    EXPECT_EQ(board->styleTest()->colorScheme(), ColorScheme::dark);
    EXPECT_FALSE(board->chooseTheme(QStringLiteral("solarized")));
    // The board can be opened by name but stays out of the list that rendering walks through.
    EXPECT_TRUE(HUI::Gallery::pageNames().contains(QStringLiteral("diagnostics")));
    EXPECT_FALSE(HUI::Gallery::pageNames(true).contains(QStringLiteral("diagnostics")));
}

} // namespace
