/*
 * Checks the diagnostic views through what they show: their text, resolved colours, log lines and
 * rendered pixels. Views compared by pixel pass through one draw helper, which places them in a
 * single long-lived host and switches its theme from call to call; other views are built directly
 * and, where needed, given a theme of their own. Log lines are collected by an object that holds
 * the log handler for as long as it lives. The last suite runs once per theme and compares the
 * contrast measured in the picture with the ratio calculated from the theme's colours.
 */
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/LibraryLog.h"
#include "HaldenKit/Components/StatusStyle.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Testing/ColorSampler.h"
#include "HaldenKit/Testing/ComponentBundle.h"
#include "HaldenKit/Testing/ContrastCheck.h"
#include "HaldenKit/Testing/ContrastTest.h"
#include "HaldenKit/Testing/DebugIntrospection.h"
#include "HaldenKit/Testing/DebugTest.h"
#include "HaldenKit/Testing/DiagnosticStyle.h"
#include "HaldenKit/Testing/EnvironmentOverrideTest.h"
#include "HaldenKit/Testing/Halden2.h"
#include "HaldenKit/Testing/HardcodedTest.h"
#include "HaldenKit/Testing/StyleTest.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include "tests/HaldenKit/Gallery/GalleryTestSupport.h"

#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using gallery_support::distance;
using gallery_support::over;

// A view laid out under theme (none: the default) inside a host that carries the theme and its
// scheme, drawn alone on transparency, so its own pixels are compared and not the window's. The
// view must be destroyed before the next call changes the host's theme.
QImage draw(QWidget &view, const Theme *theme = nullptr)
{
    // Made on the first call and kept for the rest of the run, so all drawn views share this one
    // host.
    static QWidget *host = [] {
        auto *widget = new QWidget;
        // Lets the host count as shown, with layout and show events, while no window appears on
        // the screen.
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        widget->resize(1200, 900);
        widget->show();
        return widget;
    }();
    // Both branches set the theme and the scheme, so nothing is left over from the previous call.
    if (theme) {
        HUI::withTheme(host, *theme);
        HUI::withThemeColorScheme(host);
    } else {
        HUI::clearTheme(host);
        HUI::withThemeColorScheme(host, false);
    }
    // setParent hides a widget, so show has to come after it.
    view.setParent(host);
    view.show();
    // Handling one event can post others, such as layout requests, so a single pass may leave the
    // layout unfinished.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
    }
    // The size hint is read only once the layout has settled. The resize starts another round of
    // layout, which the next pass handles before anything is drawn.
    view.resize(view.sizeHint());
    QCoreApplication::processEvents();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so what the view leaves unpainted would otherwise be
    // noise.
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the window background out of the image, so
    // unpainted parts stay transparent.
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The view stays in the host: leaving it would change its theme and rebuild it.
    return image;
}

// Needs an image rendered from root with one pixel per logical pixel, as draw makes it. Only then
// is a position in root also the position of the pixel.
QColor centreOf(const QImage &image, const QWidget *widget, const QWidget *root)
{
    return image.pixelColor(widget->mapTo(root, widget->rect().center()));
}

TEST(DebugTest, ReadsTheOnEmphasisComponents)
{
    // The expected numbers are the theme's onEmphasis colour at two decimals. It is not white
    // everywhere: under dark.dimmed it is nearly black.
    const struct
    {
        const char *theme;
        QString readout;
    } cases[] = {
        {"light", QStringLiteral("Color RGB: 1.00, 1.00, 1.00")},
        {"light-tavrin", QStringLiteral("Color RGB: 1.00, 1.00, 0.98")},
        {"dark-mintgrove", QStringLiteral("Color RGB: 0.93, 0.93, 0.93")},
        {"dark.dimmed", QStringLiteral("Color RGB: 0.00, 0.02, 0.04")},
    };
    for (const auto &c : cases) {
        HUI::DebugTest view(QStringLiteral("Label"));
        // The theme arrives after construction, so an existing view has to refresh its readout.
        HUI::withTheme(&view, *Theme::find(QLatin1String(c.theme)));
        EXPECT_EQ(view.readout()->text(), c.readout) << c.theme;
        // The chip has to be painted in the same token that the readout spells out, or the numbers
        // would describe another colour.
        EXPECT_EQ(view.chip()->text()->resolvedColor(),
            Theme::find(QLatin1String(c.theme))->fgColor.onEmphasis);
    }
    EXPECT_EQ(HUI::DebugTest::colorString(Color::clear()), QStringLiteral("unknown"));
    // Opacity is never shown.
    EXPECT_EQ(HUI::DebugTest::colorString(Color::rgba(1, 0.5, 0, 0.25)),
        QStringLiteral("1.00, 0.50, 0.00"));
    // With no theme set the view uses the default one, whose onEmphasis colour is white.
    HUI::DebugTest plain(QStringLiteral("Label"));
    EXPECT_EQ(plain.readout()->text(), QStringLiteral("Color RGB: 1.00, 1.00, 1.00"));
}

TEST(EnvironmentOverrideTest, NamesAndAppliesTheSchemeOfTheThemesDarkFlag)
{
    // Setting a theme alone leaves the surrounding scheme as it was, so the second case has a dark
    // theme in a light scheme. That mismatch is what the five sections deal with.
    const struct
    {
        const char *name;
        const Theme *theme;
        QString status;
        QString word;
        // The scheme that fits the theme's dark flag. Sections 2 and 5 have to apply it and name
        // it in their titles.
        ColorScheme matching;
    } cases[] = {
        {"no theme", nullptr, QStringLiteral("Current: colorScheme=light, theme.isDark=false"),
            QStringLiteral("light"), ColorScheme::light},
        {"dark theme in a light scheme", &Theme::darkDimmed(),
            QStringLiteral("Current: colorScheme=light, theme.isDark=true"), QStringLiteral("dark"),
            ColorScheme::dark},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HUI::EnvironmentOverrideTest view;
        if (c.theme) {
            HUI::withTheme(&view, *c.theme);
        }
        EXPECT_EQ(view.statusLine(), c.status);
        EXPECT_EQ(view.sectionTitles(),
            QStringList({QStringLiteral("Test 1: No environment override (broken case)"),
                QStringLiteral("Test 2: Force colorScheme=") + c.word
                    + QStringLiteral(" (to match theme)"),
                QStringLiteral("Test 3: Force colorScheme=dark (explicit)"),
                QStringLiteral("Test 4: Force colorScheme=light (explicit)"),
                QStringLiteral("Test 5: HUI::withColorScheme(sample, ") + c.word
                    + QStringLiteral(")")}));
        const QList<QWidget *> samples = view.samples();
        ASSERT_EQ(samples.size(), 5);
        // Section 1 keeps the surrounding light scheme, 2 and 5 follow the dark flag, 3 and 4 are
        // fixed. For the dark theme this gives light, dark, dark, light, dark.
        const ColorScheme schemes[]
            = {ColorScheme::light, c.matching, ColorScheme::dark, ColorScheme::light, c.matching};
        const Theme &theme = c.theme ? *c.theme : Theme::default_();
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(HUI::colorSchemeFor(samples[i]), schemes[i]);
            // The scheme changes the words without a colour; the tokens stay the theme's.
            QStringList shown;
            // Text that reads IMG has to follow the scheme, and the colour of SHAPE is left
            // unchecked. Any other text has to keep the token whatever the scheme.
            for (const HUI::Text *text : samples[i]->findChildren<HUI::Text *>()) {
                shown << text->text();
                if (text->text() == QLatin1String("IMG")) {
                    EXPECT_EQ(text->resolvedColor(), HUI::defaultTextColor(schemes[i]));
                } else if (text->text() != QLatin1String("SHAPE")) {
                    EXPECT_EQ(text->resolvedColor(), theme.fgColor.onEmphasis);
                }
            }
            // The loop would also pass on a sample with no text in it, so both words are looked
            // for afterwards.
            EXPECT_TRUE(shown.contains(QStringLiteral("IMG")));
            EXPECT_TRUE(shown.contains(QStringLiteral("SHAPE")));
        }
    }
}

// Holds the log handler from construction to destruction. The handler keeps a pointer to this
// object, so it has to be taken out before the object goes. The destructor sets an empty handler
// and not the earlier one, so two captures cannot be nested.
class LogCapture
{
public:
    LogCapture()
    {
        HUI::setLogHandler([this](const QString &line) { lines << line; });
    }
    ~LogCapture() { HUI::setLogHandler({}); }
    // What was logged up to a marker line sent now: the marker proves nothing else is pending.
    QStringList untilMarker()
    {
        // The marker has to come out last. It is taken off again, so the caller gets only the real
        // lines, and clearing the list makes the next call start from this point.
        HUI::logLine(QStringLiteral("marker"));
        QStringList seen = lines;
        lines.clear();
        EXPECT_EQ(seen.takeLast(), QStringLiteral("marker"));
        return seen;
    }
    QStringList lines;
};

TEST(DebugIntrospection, LogsItsTypeOnShowAndOneLinePerEvaluation)
{
    // Declared before the host and so destroyed after it: lines logged while the views are torn
    // down still find a live object.
    LogCapture log;
    QWidget host;
    auto *view = new HUI::DebugIntrospection(&host);
    auto *plain = new Halden2::DebugIntrospection(&host);
    host.setAttribute(Qt::WA_DontShowOnScreen);
    host.show();
    QStringList first = log.untilMarker();
    // Counted apart from the rest and then removed, so that exactly one evaluation is proved for
    // the first show.
    EXPECT_EQ(first.count(QStringLiteral("HUI.DebugIntrospection: evaluated (first show)")), 1);
    first.removeAll(QStringLiteral("HUI.DebugIntrospection: evaluated (first show)"));
    QStringList expected {QStringLiteral("🔴 Halden Text rendered with .foregroundColor(.white)"),
        QStringLiteral("🔴 Type: DebugIntrospection"),
        QStringLiteral("🔴 Module: HaldenKit.HUI.DebugIntrospection"),
        QStringLiteral("🔴 Halden Text rendered with .foregroundColor(.red)"),
        QStringLiteral("🔴🔴🔴 Halden.DebugIntrospection appeared"),
        QStringLiteral("🔴 Full type: HaldenKit.HUI.DebugIntrospection")};
    // The order of the lines is not part of the check. Sorting still catches a missing, extra or
    // doubled line.
    std::sort(first.begin(), first.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(first, expected);

    // A theme change is an evaluation without an appearance.
    HUI::withTheme(&host, Theme::dark());
    // The whole list is this one line, so a theme change runs none of the appearance handlers.
    EXPECT_EQ(log.untilMarker(),
        QStringList({QStringLiteral("HUI.DebugIntrospection: evaluated (theme changed)")}));
    // Shown again: the handlers run again, the first-show line does not.
    view->hide();
    view->show();
    // The six lines are as many as expected above without the evaluation line, though only one of
    // the two views is shown again.
    EXPECT_EQ(log.untilMarker().size(), 6);

    QStringList labels;
    for (const QLabel *label : plain->findChildren<QLabel *>()) {
        labels << label->text();
    }
    EXPECT_EQ(labels,
        QStringList({QStringLiteral("🔍 Halden2 Type Debug"),
            QStringLiteral("Type: DebugIntrospection"), QStringLiteral("Children: 0\n")}));
    // A child with an empty name is listed as a question mark, so the number of lines still agrees
    // with the count: two names, two lines.
    EXPECT_EQ(Halden2::DebugIntrospection::mirrorInfo({QStringLiteral("label"), QString()}),
        QStringLiteral("Children: 2\n- label\n- ?\n"));
}

TEST(HardcodedTest, LooksTheSameUnderEveryThemeWhileStyleTestFollowsIt)
{
    const QString label = QStringLiteral("Sample");
    // The first theme's images become the reference for all later themes.
    std::optional<QImage> hardcoded;
    std::optional<QImage> plain;
    for (const Theme &theme : Theme::all()) {
        SCOPED_TRACE(theme.name.toStdString());
        // Made inside the loop, so they are gone before the next pass changes the host's theme.
        // The four draws within a pass use the same theme, so these views may share the host.
        HUI::HardcodedTest hui(label);
        Halden2::HardcodedTest halden2(label);
        ComponentBundle::HardcodedTest bundle(label);
        HUI::StyleTest style(label);
        const QImage huiImage = draw(hui, &theme);
        const QImage halden2Image = draw(halden2, &theme);
        const QImage bundleImage = draw(bundle, &theme);
        const QImage styleImage = draw(style, &theme);
        // These two have to agree in each pixel, text included. The HUI view is compared with them
        // only at its fill.
        EXPECT_EQ(halden2Image, bundleImage);
        if (!hardcoded) {
            hardcoded = huiImage;
            plain = halden2Image;
        }
        EXPECT_EQ(huiImage, *hardcoded);
        EXPECT_EQ(halden2Image, *plain);

        // Four pixels in at half height lies in the side padding, away from the text and from
        // rounded corners, so the sample is pure fill.
        const QPoint fillPoint(4, huiImage.height() / 2);
        EXPECT_LE(distance(huiImage.pixelColor(fillPoint), HUI::DiagnosticStyle::blue()), 1);
        EXPECT_LE(distance(halden2Image.pixelColor(fillPoint), HUI::DiagnosticStyle::blue()), 1);
        // The same box in the theme's two colours.
        EXPECT_EQ(styleImage.size(), huiImage.size());
        EXPECT_LE(distance(styleImage.pixelColor(fillPoint), theme.bgColor.accent.emphasis), 2);
        // This view gets the theme directly and not from the host, so the text colour is checked
        // on that route as well.
        HUI::StyleTest themed(label);
        HUI::withTheme(&themed, theme);
        EXPECT_EQ(themed.text()->resolvedColor(), theme.fgColor.onEmphasis);
        // This view still sits in the themed host and has to keep its literal white all the same.
        EXPECT_EQ(hui.text()->resolvedColor(), HUI::DiagnosticStyle::white());
    }
    // An empty label keeps the padding.
    HUI::HardcodedTest empty(QString {});
    // Called without a theme, draw clears the host's theme, which is allowed here because the
    // loop's views are gone. It leaves the view at its size hint, so the checks below measure the
    // padding alone.
    draw(empty);
    EXPECT_GE(empty.width(), 32);
    EXPECT_GE(empty.height(), 16);
}

class ContrastView : public ::testing::TestWithParam<QString>
{
};

TEST_P(ContrastView, SwatchesShowTheirColoursAndTheirRatio)
{
    const Theme &theme = *Theme::find(GetParam());
    HUI::ContrastTest view;
    const QImage drawn = draw(view, &theme);
    // This format has no alpha, so each pixel read later is the colour as seen, which a contrast
    // ratio needs.
    QImage image(drawn.size(), QImage::Format_RGB32);
    {
        // The view has no background of its own: it shows over the page.
        image.fill(theme.bgColor.default_.toQColor());
        // The painter has to finish before the image is saved and read, and the enclosing block
        // sees to that.
        QPainter painter(&image);
        painter.drawImage(0, 0, drawn);
    }
    gallery_support::saveGalleryImage(image, QStringLiteral("diagnostics-contrast"), theme);
    const auto rows = HUI::ContrastTest::rows(theme);
    const QList<HUI::DiagnosticBox *> swatches = view.swatches();
    ASSERT_EQ(swatches.size(), 16);
    // From the third row on, the ratio is the same under every theme: row 2 expects 8.59 and row 7
    // expects 1.07. The first two rows are checked against the prediction only.
    const double fixedRatios[] = {8.59, 16.01, 4.85, 1.74, 1.16, 1.07};
    for (int row = 0; row < 8; ++row) {
        SCOPED_TRACE(rows[row].label.toStdString());
        const QColor expected = over(rows[row].background, theme.bgColor.default_);
        for (int s = 0; s < 2; ++s) {
            // The swatches come in pairs, row by row: row 3 owns numbers 6 and 7.
            const HUI::DiagnosticBox *swatch = swatches[row * 2 + s];
            // Three pixels in from the left edge shows fill and no content. The position is mapped
            // into the view because the image covers the whole view.
            const QPoint edge = swatch->mapTo(&view, QPoint(3, swatch->height() / 2));
            EXPECT_LE(distance(image.pixelColor(edge), expected), 2);
        }
        const HUI::Icon *star = swatches[row * 2]->findChild<HUI::Icon *>();
        ASSERT_TRUE(star);
        // The middle of the star is fully covered by the shape, so it shows its plain colour and
        // no mix from a smoothed edge.
        const QColor starCentre = centreOf(image, star, &view);
        EXPECT_LE(distance(starCentre, Qt::white), 2);
        const QColor fill = image.pixelColor(swatches[row * 2]->mapTo(&view, QPoint(3, 10)));
        // Both colours come from painted pixels, while the prediction comes from the theme's
        // values. Agreement shows that the view paints what the calculation assumes.
        const double measured = HUI::contrastRatio(starCentre, fill);
        // The relative part of the tolerance takes over above a ratio of 10: at 16.01 it allows
        // about 0.08.
        const double predicted = ContrastCheck::ratio(HUI::DiagnosticStyle::white(),
            rows[row].background, theme.bgColor.default_, theme.bgColor.default_);
        // A translucent fill lands on whole 8-bit steps; near black one step is 0.4 % of a
        // high ratio.
        EXPECT_NEAR(measured, predicted, qMax(0.05, predicted * 0.005));
        if (row >= 2) {
            // Here the limit stays at 0.05, even for 16.01.
            EXPECT_NEAR(measured, fixedRatios[row - 2], 0.05);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, ContrastView, ::testing::ValuesIn(gallery_support::themeNames()),
    gallery_support::themeTestName);

} // namespace
