/*
 * Pins down how colours are compared, described and read back from images. The comparison cases
 * work on bare colours, the description cases check whole lines built from one shared helper, and
 * the sampling cases read pixels of a small hand-made image. The last test joins the parts: it
 * renders a widget into an image and samples that image. The locale test changes process-wide
 * settings, so it resets them as soon as its line is built.
 */
#include "HaldenKit/Testing/ColorSampler.h"
#include "HaldenKit/Testing/DiagnosticBox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QWidget>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace {

// Serves below both as a tolerance and as a coordinate. Every ordered comparison with it is false,
// so it must never count as being within a limit.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Fixes both strings, the white expected colour and the point, so the cases differ only in the
// values passed here. The verdict is handed in and not computed, which lets a case pair a distance
// of 0 with a failure.
ColorSampler::ColorTestResult result(std::optional<QColor> actual, bool matches, double distance)
{
    return {QStringLiteral("2. QColor(Qt::white)"), QStringLiteral("text"), QColor(Qt::white),
        actual, QPointF(50, 20), matches, distance};
}

TEST(ColorSampler, DistanceAndMatchAtTheirBounds)
{
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    // Each of the three channels differs by 1, so the distance is sqrt(1 + 1 + 1) = 1.7320508.
    EXPECT_NEAR(ColorSampler::colorDistance(white, black), 1.7320508, 1e-6);
    // No tolerance is passed, so this covers the default one, which has to lie below 1.73.
    EXPECT_FALSE(ColorSampler::colorsMatch(white, black));
    EXPECT_EQ(ColorSampler::colorDistance(white, white), 0);
    EXPECT_TRUE(ColorSampler::colorsMatch(white, white, 0));

    // A distance exactly at the tolerance matches.
    const QColor grey = QColor::fromRgbF(0.5, 0.5, 0.5);
    // About sqrt(3 * 0.25) = 0.866. It is computed and not written out because the boundary checks
    // need the exact double.
    const double d = ColorSampler::colorDistance(white, grey);
    EXPECT_TRUE(ColorSampler::colorsMatch(white, grey, d));
    // The nearest double below d already has to fail, so slack added to the comparison would show
    // here.
    EXPECT_FALSE(ColorSampler::colorsMatch(white, grey, std::nextafter(d, 0.0)));
    EXPECT_FALSE(ColorSampler::colorsMatch(white, white, nan));

    // Alpha takes no part.
    EXPECT_EQ(ColorSampler::colorDistance(white, QColor(255, 255, 255, 0)), 0);
    // An invalid colour is 1.0 away from anything, so it matches only at a tolerance of 1.
    EXPECT_EQ(ColorSampler::colorDistance(QColor(), white), 1.0);
    // An invalid QColor holds the RGB values of black, so a plain channel comparison would give
    // 1.73 here instead of 1.0.
    EXPECT_EQ(ColorSampler::colorDistance(white, QColor()), 1.0);
    EXPECT_TRUE(ColorSampler::colorsMatch(QColor(), black, 1.0));
    // Other colour models are compared in RGB.
    EXPECT_NEAR(ColorSampler::colorDistance(QColor::fromHsv(0, 0, 255), white), 0, 1e-4);
}

TEST(ColorSampler, DescriptionLines)
{
    // The mark and the word follow the flag alone. Channels are scaled to 255 and truncated: 0.999
    // gives 254.7 and so FE, 0.5 gives 127.5 and so 7F. The distance is rounded instead: 0.4999
    // reads 0.50 and 1.234 reads 1.23.
    const struct
    {
        const char *name;
        ColorSampler::ColorTestResult result;
        // Truncation must not cost an 8-bit channel a step on its way through a fraction: 254, 1
        // and 16 have to read FE, 01 and 10.
        QString line;
    } cases[] = {
        {"pass", result(QColor(Qt::white), true, 0),
            QStringLiteral("✅ PASS 2. QColor(Qt::white) [text] - Expected: #FFFFFF, Actual: "
                           "#FFFFFF, Distance: 0.00")},
        {"fail whatever the distance", result(QColor(Qt::white), false, 0),
            QStringLiteral("❌ FAIL 2. QColor(Qt::white) [text] - Expected: #FFFFFF, Actual: "
                           "#FFFFFF, Distance: 0.00")},
        {"nothing sampled", result(std::nullopt, false, 1.0),
            QStringLiteral("❌ FAIL 2. QColor(Qt::white) [text] - Expected: #FFFFFF, Actual: none, "
                           "Distance: 1.00")},
        {"channels truncate", result(QColor::fromRgbF(0.999, 0.5, 0.0), false, 0.4999),
            QStringLiteral("❌ FAIL 2. QColor(Qt::white) [text] - Expected: #FFFFFF, Actual: "
                           "#FE7F00, Distance: 0.50")},
        {"eight-bit channels keep their step", result(QColor(254, 1, 16), false, 1.234),
            QStringLiteral("❌ FAIL 2. QColor(Qt::white) [text] - Expected: #FFFFFF, Actual: "
                           "#FE0110, Distance: 1.23")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.result.description(), c.line) << c.name;
    }
}

TEST(ColorSampler, DistanceKeepsAPointUnderACommaLocale)
{
    // Both the default QLocale and the C library's numeric locale are switched, since formatting
    // through either could turn 0.00 into 0,00.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const char *cLocale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const QString line = result(QColor(Qt::white), true, 0).description();
    // setlocale returns null and changes nothing when the system lacks the German locale. There is
    // then nothing to reset, and the QLocale half of the test still counts.
    if (cLocale) {
        std::setlocale(LC_NUMERIC, "C");
    }
    QLocale::setDefault(saved);
    EXPECT_TRUE(line.endsWith(QStringLiteral("Distance: 0.00"))) << line.toStdString();
}

TEST(ColorSampler, SamplesInsideTheImageOnly)
{
    // Two opposite corners differ from the red rest, so swapped axes or an index off by one give a
    // wrong colour or none.
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    image.setPixelColor(0, 0, Qt::green);
    image.setPixelColor(3, 2, Qt::blue);
    // Columns 0 to 3 and rows 0 to 2 are inside, judged after truncation toward zero: (3.9, 2.9)
    // reads pixel (3, 2). NaN, infinity and 1e12 do not fit an int, and C++ leaves their
    // conversion undefined, so they have to be turned down before it.
    const struct
    {
        const char *name;
        QPointF point;
        std::optional<QColor> colour;
    } cases[] = {
        {"origin", {0, 0}, QColor(Qt::green)},
        {"-0.5 truncates to column 0", {-0.5, 0}, QColor(Qt::green)},
        {"fractions truncate", {3.9, 2.9}, QColor(Qt::blue)},
        {"last column and row", {3, 2}, QColor(Qt::blue)},
        {"-1 is outside", {-1, 0}, std::nullopt},
        {"x at the width", {4, 0}, std::nullopt},
        {"y at the height", {0, 3}, std::nullopt},
        {"not a number", {nan, 0}, std::nullopt},
        {"infinite", {0, std::numeric_limits<double>::infinity()}, std::nullopt},
        {"past int", {0, 1e12}, std::nullopt},
        {"far below int", {-1e12, 0}, std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ColorSampler::sampleColor(image, c.point), c.colour) << c.name;
    }
    EXPECT_EQ(ColorSampler::sampleColor(QImage(), {0, 0}), std::nullopt);
}

TEST(ColorSampler, RendersOnePixelPerPointWithoutTheEventLoop)
{
    // A circle centred in a blue frame, as the automated test draws it: the centre pixel is the
    // circle's only when the image has one pixel per logical pixel.
    HUI::DiagnosticBox frame;
    frame.fill(Color::rgba(0, 0, 1)).centred();
    auto *circle = new HUI::DiagnosticBox;
    circle->fill(Color::rgba(1, 1, 1)).circle();
    // Centred in 100 by 40, the circle spans x 35 to 65 and y 5 to 35. So (50, 20) is its middle
    // and (5, 5) is bare frame.
    circle->setFixedSize(30, 30);
    frame.add(circle);

    // A marker event posted first: it is still waiting after the render when the render turned
    // no event loop.
    int delivered = 0;
    struct Counter : QObject
    {
        int *count;
        explicit Counter(int *count) : count(count) { }
        bool event(QEvent *e) override
        {
            // Only the marker is counted, so other events sent to this object cannot disturb the
            // result.
            if (e->type() == QEvent::User) {
                ++*count;
                return true;
            }
            return QObject::event(e);
        }
    } counter(&delivered);
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));

    const QImage image = ColorSampler::renderView(frame, QSizeF(100, 40));
    EXPECT_EQ(delivered, 0);
    // Delivering the marker by hand proves that it was still queued, and that the 0 above was not
    // a lost event.
    QCoreApplication::sendPostedEvents(&counter, QEvent::User);
    EXPECT_EQ(delivered, 1);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(100, 40));
    // With a ratio of 1, positions in the view serve directly as pixel positions in the samples
    // below.
    EXPECT_EQ(image.devicePixelRatio(), 1.0);
    EXPECT_EQ(ColorSampler::sampleColor(image, {50, 20}), QColor(Qt::white));
    EXPECT_EQ(ColorSampler::sampleColor(image, {5, 5}), QColor(Qt::blue));
    EXPECT_FALSE(frame.isVisible());

    // A width of 0 leaves nothing to draw, and the answer is a null image.
    EXPECT_TRUE(ColorSampler::renderView(frame, QSizeF(0, 40)).isNull());
}

} // namespace
