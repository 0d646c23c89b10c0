/*
 * Checks the blur from its parts up to whole images: first the box widths that approximate a
 * Gaussian, then the blur of a single float plane, then that of a QImage. The plane test runs one
 * table of inputs, each with its own check on the values before and after. Both edge modes are
 * covered, as they differ most at the borders.
 */
#include "HaldenKit/Theme/GaussianBlur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>

using HUI::BlurEdges;

namespace {

// One channel of floats stored row by row, the layout that gaussianBlur takes.
struct Plane
{
    int width;
    int height;
    std::vector<float> values;

    // Row y starts at y * width. There is no range check, so callers must stay within the plane.
    float at(int x, int y) const { return values[size_t(y) * size_t(width) + size_t(x)]; }
};

// Builds a plane by asking the function for the value at each x and y.
Plane filled(int width, int height, const std::function<float(int x, int y)> &value)
{
    Plane plane {width, height, std::vector<float>(size_t(width) * size_t(height))};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            plane.values[size_t(y) * size_t(width) + size_t(x)] = value(x, y);
        }
    }
    return plane;
}

} // namespace

// Three boxes of these widths have about the variance of the Gaussian they stand for, at the
// shadows' small radii and the screenshot blur's large one.
TEST(GaussianBlur, BoxWidthsAddUpToTheGaussiansVariance)
{
    for (const double sigma : {1.0, 2.0, 4.5, 8.0, 15.0, 30.0}) {
        double variance = 0;
        for (const int width : HUI::gaussianBoxWidths(sigma)) {
            // An odd box has a middle pixel, so it doesn't shift the picture by half a pixel.
            EXPECT_EQ(width % 2, 1) << sigma;
            variance += (double(width) * width - 1) / 12;
        }
        // A box of width w has the variance (w * w - 1) / 12. For sigma 15 the widths 29, 29 and
        // 31 give 70 + 70 + 80 = 220 against 225. Small sigmas need the wide tolerance, since
        // widths move in steps of two.
        EXPECT_NEAR(variance, sigma * sigma, 0.35 * sigma * sigma) << sigma;
    }
    EXPECT_EQ(HUI::gaussianBoxWidths(15), (std::array<int, 3> {29, 29, 31}));
}

// The shadows' case (nothing beyond the edges: a shape's blur fades out) and the screenshot's
// (edges repeated: a blurred region stays opaque to its borders), in one table.
TEST(GaussianBlur, EachEdgeModeKeepsWhatItPromises)
{
    struct Case
    {
        const char *name;
        Plane plane;
        double sigma;
        BlurEdges edges;
        std::function<void(const Plane &before, const Plane &after)> check;
    };
    // The dot lies 20 pixels from each border, over six sigmas at sigma 3, so no weight is lost
    // past the edges and the total can be held to 1.
    const auto dot = filled(41, 41, [](int x, int y) { return x == 20 && y == 20 ? 1.f : 0.f; });
    const auto even = filled(30, 20, [](int, int) { return 200.f; });
    // Four columns of 0 and four of 255 alternate, so the mean is 127.5.
    const auto stripes = filled(120, 40, [](int x, int) { return (x / 4) % 2 ? 255.f : 0.f; });
    const Case cases[] = {
        {"a dot spreads evenly and keeps its weight", dot, 3, BlurEdges::transparent,
            [](const Plane &, const Plane &after) {
                const double total = std::accumulate(after.values.begin(), after.values.end(), 0.0);
                EXPECT_NEAR(total, 1, 1e-4);
                // A Gaussian of sigma 3 peaks at about 1 / (2 * pi * 9), or 0.018.
                EXPECT_LT(after.at(20, 20), 0.1);
                EXPECT_GT(after.at(20, 20), after.at(23, 20));
                EXPECT_FLOAT_EQ(after.at(23, 20), after.at(17, 20));
                EXPECT_FLOAT_EQ(after.at(20, 23), after.at(23, 20));
                EXPECT_LT(after.at(20, 35), 1e-4) << "five sigmas out";
            }},
        {"an even field fades into nothing beyond its edges", even, 3, BlurEdges::transparent,
            [](const Plane &, const Plane &after) {
                EXPECT_NEAR(after.at(15, 10), 200, 0.5);
                // Roughly half the weight falls outside along each axis, which leaves about a
                // quarter in the corner and about half at the middle of a side.
                EXPECT_LT(after.at(0, 0), 80);
                EXPECT_LT(after.at(29, 10), 130);
            }},
        {"an even field stays even to its edges when they repeat", even, 15, BlurEdges::repeated,
            [](const Plane &, const Plane &after) {
                for (const float value : after.values) {
                    // ASSERT ends the check at the first wrong value instead of reporting up to
                    // 600.
                    ASSERT_NEAR(value, 200, 1e-3);
                }
            }},
        {"narrow stripes turn grey", stripes, 15, BlurEdges::repeated,
            [](const Plane &, const Plane &after) {
                EXPECT_NEAR(after.at(60, 20), 127.5, 2);
                EXPECT_NEAR(after.at(60, 0), after.at(60, 39), 1e-3);
            }},
        {"below half a sigma nothing changes", stripes, 0.4, BlurEdges::transparent,
            [](const Plane &before, const Plane &after) {
                EXPECT_EQ(after.values, before.values);
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The blur works in place, so it gets a copy and the case keeps the original to compare
        // with.
        Plane after = c.plane;
        HUI::gaussianBlur(after.values, after.width, after.height, c.sigma, c.edges);
        c.check(c.plane, after);
    }
}

// An image is blurred channel by channel and stays premultiplied; a region of one colour keeps
// it to its borders when the edges repeat.
TEST(GaussianBlur, ImagesStayPremultipliedAndOpaqueRegionsKeepTheirColour)
{
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(30, 120, 200));
    image.setDevicePixelRatio(2);
    const QImage repeated = HUI::gaussianBlurred(image, 6, BlurEdges::repeated);
    EXPECT_EQ(repeated.devicePixelRatio(), 2);
    EXPECT_EQ(repeated.pixel(0, 0), image.pixel(0, 0));
    EXPECT_EQ(repeated.pixel(39, 29), image.pixel(0, 0));

    const QImage faded = HUI::gaussianBlurred(image, 6, BlurEdges::transparent);
    for (int y = 0; y < faded.height(); ++y) {
        for (int x = 0; x < faded.width(); ++x) {
            const QRgb p = faded.pixel(x, y);
            // In premultiplied pixels no colour channel may exceed alpha; rounding the channels
            // apart from alpha could break that.
            ASSERT_LE(std::max({qRed(p), qGreen(p), qBlue(p)}), qAlpha(p)) << x << "," << y;
        }
    }
    EXPECT_LT(qAlpha(faded.pixel(0, 0)), 128);
    // The centre is 15 pixels, or 2.5 sigmas, from the nearest edge, so it may fall slightly short
    // of 255.
    EXPECT_GT(qAlpha(faded.pixel(20, 15)), 240);
}
