/*
 * Shows the component gallery under one theme, grabs it as an image and checks the pixels. SetUp
 * repeats this for every test, so tests of a theme share nothing but the PNG they write. One test
 * compares chosen points with blended tokens, one searches text for its colour, and one walks
 * through all probes looking for parts that are missing, outside or cut. Probe rectangles are in
 * gallery coordinates, which serve directly as image coordinates.
 */
#include "HaldenKit/Testing/Gallery.h"
#include "GalleryTestSupport.h"
#include "HaldenKit/Components/Button.h"
#include "HaldenKit/Theme/ThemeEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QSaveFile>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace gallery_support;

// A fatal failure in SetUp makes the test body be skipped, so the tests can use the theme and the
// image without checking them.
class GalleryTheme : public ::testing::TestWithParam<QString>
{
protected:
    void SetUp() override
    {
        theme = Theme::find(GetParam());
        ASSERT_NE(theme, nullptr);
        // Applied before show(), so that the gallery is laid out and painted in the theme from the
        // start; the events are then processed before the grab.
        HUI::withTheme(&gallery, *theme);
        HUI::withThemeColorScheme(&gallery);
        gallery.show();
        QCoreApplication::processEvents();
        // A format without alpha, so each sampled pixel is the final colour on screen and can be
        // compared with an opaque blend.
        image = gallery.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString folder = QStringLiteral(GALLERY_OUTPUT_DIR);
        QDir().mkpath(folder);
        // Every test of a theme writes the same file, possibly at the same time: replace it whole.
        QSaveFile file(QDir(folder).filePath(theme->name + QStringLiteral(".png")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(image.save(&file, "PNG"));
        ASSERT_TRUE(file.commit());
    }

    QColor at(const QString &probe, QPoint offset) const
    {
        const QRect rect = gallery.probeRect(probe);
        // Not fatal, as a fatal assertion can't be used in a function that returns a value. An
        // unknown probe is reported and a pixel is still returned.
        EXPECT_FALSE(rect.isEmpty()) << probe.toStdString();
        return image.pixelColor(rect.topLeft() + offset);
    }

    QColor ground(const Color &token) const { return over(token, theme->bgColor.default_); }
    // An outline drawn over its own fill.
    QColor outline(const Color &border, const Color &fill) const
    {
        // The fill goes over the page first, then the border over that. On an opaque black fill, a
        // white border of alpha 0.2 gives 255 * 0.2 + 0 * 0.8 = 51 in each channel.
        return over(border, Color::fromQColor(ground(fill)));
    }

    const Theme *theme = nullptr;
    HUI::Gallery gallery;
    QImage image;
};

TEST_P(GalleryTheme, SurfacesShowTheirTokens)
{
    const ButtonTokens &button = theme->components.button;
    const QSize medium = gallery.probeRect(QStringLiteral("button.default.medium")).size();
    // The button rows share one middle line taken from this size, 32 / 2 = 16. Stopping here gives
    // one clear failure instead of many wrong samples when the height changes.
    ASSERT_EQ(medium.height(), 32);
    struct Case
    {
        const char *name;
        QString probe;
        QPoint offset;
        QColor expected;
    };
    const int mid = medium.height() / 2;
    // These sizes also place samples on sibling probes: the accent label's width locates the
    // danger label's outline, and the closed state label's size serves the other two states. The
    // offsets therefore have to fall inside the siblings as well.
    const QSize label = gallery.probeRect(QStringLiteral("label.accent")).size();
    const QSize badge = gallery.probeRect(QStringLiteral("badge.success")).size();
    const QSize state = gallery.probeRect(QStringLiteral("stateLabel.closed")).size();
    // Some rows expect a token other than their probe name suggests: the disabled danger button
    // takes its outline from the default button, and the closed state label uses neutral. The
    // traffic light has a fixed colour in every theme.
    const Case cases[] = {
        {"gallery background", {}, {}, ground(theme->bgColor.default_)},
        {"default button fill", "button.default.medium", {4, mid},
            ground(button.default_.bgColor.rest)},
        {"default button outline", "button.default.medium", {medium.width() / 2, 0},
            outline(button.default_.borderColor.rest, button.default_.bgColor.rest)},
        {"primary button fill", "button.primary.medium", {4, mid},
            ground(button.primary.bgColor.rest)},
        {"danger button fill", "button.danger.medium", {4, mid},
            ground(button.danger.bgColor.rest)},
        {"disabled danger outline", "button.danger.disabled", {20, 0},
            outline(button.default_.borderColor.disabled, button.danger.bgColor.disabled)},
        {"disabled primary fill", "button.primary.disabled", {4, mid},
            ground(button.primary.bgColor.disabled)},
        {"primary icon button fill", "iconButton.primary.medium", {3, mid},
            ground(button.primary.bgColor.rest)},
        {"accent label fill", "label.accent", {label.width() / 2, 2},
            ground(theme->bgColor.accent.muted)},
        {"danger label outline", "label.danger", {label.width() / 2, 0},
            outline(theme->borderColor.danger.muted, theme->bgColor.danger.muted)},
        {"primary counter fill", "counter.primary", {3, 3},
            ground(theme->components.counter.bgColor.emphasis)},
        {"open state label fill", "stateLabel.issueOpened", {state.height() / 2, 2},
            ground(theme->bgColor.open.emphasis)},
        {"closed state label falls back to neutral", "stateLabel.closed", {state.width() / 2, 2},
            ground(theme->bgColor.neutral.emphasis)},
        {"pull-closed state label fill", "stateLabel.pullClosed", {state.width() / 2, 2},
            ground(theme->bgColor.closed.emphasis)},
        {"normal hint fill", "hint.normal", {3, 3},
            ground(theme->components.buttonKeybindingHint.default_.bgColor.rest)},
        {"success badge fill", "badge.success", {badge.width() / 2, 6},
            ground(theme->bgColor.success.emphasis)},
        {"default badge fill", "badge.default", {badge.width() / 2, 6},
            ground(theme->bgColor.default_)},
        {"branch name fill", "branch.plain", {2, 2}, ground(theme->bgColor.accent.muted)},
        {"success icon", "icon.color.success", {12, 12}, ground(theme->fgColor.success)},
        {"close traffic light", "trafficLights", {18, 6}, QColor::fromRgbF(1.0f, 0.38f, 0.33f)},
    };
    for (const Case &c : cases) {
        // The row without a probe reads the gallery's own background near its corner.
        const QColor actual = c.probe.isEmpty() ? image.pixelColor(2, 2) : at(c.probe, c.offset);
        // The distance is the largest difference in one channel, not a sum: (100, 50, 20) against
        // (103, 48, 20) passes with 3, while (104, 50, 20) fails.
        EXPECT_LE(distance(actual, c.expected), 3) << c.name << ": " << actual.name().toStdString()
                                                   << " vs " << c.expected.name().toStdString();
    }
}

// Glyph edges are blended with what lies behind them and their positions depend on the font, so
// this looks for one matching pixel anywhere in the text instead of sampling a fixed point.
TEST_P(GalleryTheme, TextsDrawInTheirColours)
{
    struct Case
    {
        const char *probe;
        Color token;
    };
    const Case cases[] = {
        {"text.variant.danger", theme->fgColor.danger},
        {"text.variant.accent", theme->fgColor.accent},
        {"text.variant.muted", theme->fgColor.muted},
        {"text.plain", HUI::defaultTextColor(theme->colorScheme())},
        {"branch.link", theme->fgColor.link},
    };
    for (const Case &c : cases) {
        const QRect rect = gallery.probeRect(QString::fromLatin1(c.probe));
        ASSERT_FALSE(rect.isEmpty()) << c.probe;
        // Taken from the image rather than from a token, since a text can sit on a fill of its
        // own. This relies on the probe's top left corner being free of glyphs.
        const QColor background = image.pixelColor(rect.topLeft());
        const QColor expected = over(c.token, Color::fromQColor(background));
        EXPECT_TRUE(anyPixelNear(image, rect, expected, 24))
            << c.probe << " has no pixel near " << expected.name().toStdString();
    }
}

// Goes through every probe the gallery offers, so a newly added one is covered without a change
// here.
TEST_P(GalleryTheme, NoComponentIsInvisibleOrClipped)
{
    const QColor background = ground(theme->bgColor.default_);
    for (const QString &name : gallery.probeNames()) {
        const QRect rect = gallery.probeRect(name);
        // Fatal, so one empty probe ends the test and the names after it are not checked.
        ASSERT_FALSE(rect.isEmpty()) << name.toStdString();
        EXPECT_TRUE(gallery.rect().contains(rect))
            << name.toStdString() << " lies outside the gallery";
        bool drawn = false;
        // Both loops stop at the first pixel that stands out. QRect's bottom() and right() are the
        // last row and column inside it, hence <=: a width of 100 from x = 0 ends at 99.
        for (int y = rect.top(); y <= rect.bottom() && !drawn; ++y) {
            for (int x = rect.left(); x <= rect.right() && !drawn; ++x) {
                // One channel has to differ by more than 24; fainter drawing counts as background.
                drawn = distance(image.pixelColor(x, y), background) > 24;
            }
        }
        EXPECT_TRUE(drawn) << name.toStdString()
                           << " draws nothing that stands out from the background";
        // A widget narrower than its own size hint is cut.
        QWidget *widget = gallery.probe(name);
        // A widget with a maximum width may be narrower than its hint: with a hint of 300 and a
        // maximum of 200, a width of 200 passes.
        EXPECT_GE(widget->width(), qMin(widget->sizeHint().width(), widget->maximumWidth()))
            << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(AllThemes, GalleryTheme, ::testing::ValuesIn(themeNames()), themeTestName);

} // namespace
