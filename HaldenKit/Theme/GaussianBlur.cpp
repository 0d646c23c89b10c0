/*
 * Approximates a Gaussian blur by running three box averages one after another over a plane of
 * floats. gaussianBlurred() splits an image into four channel planes, blurs each with
 * gaussianBlur() and packs them again. gaussianBlur() gets its box widths from gaussianBoxWidths()
 * and, for each box, goes along the rows into a scratch plane and along the columns back. Both
 * passes add the sample entering the window and subtract the one leaving it, so a wide box needs
 * no more work per sample than a narrow one.
 */
#include "HaldenKit/Theme/GaussianBlur.h"

#include <algorithm>
#include <cmath>

namespace {

using HUI::BlurEdges;

// One box pass of half-width r along each row of in, into out.
void boxRows(const std::vector<float> &in, std::vector<float> &out, int width, int height, int r,
    BlurEdges edges)
{
    const double scale = 1.0 / (2 * r + 1);
    for (int y = 0; y < height; ++y) {
        const float *row = in.data() + size_t(y) * size_t(width);
        float *target = out.data() + size_t(y) * size_t(width);
        const auto at = [&](int x) -> double {
            if (x >= 0 && x < width) {
                return row[x];
            }
            return edges == BlurEdges::repeated ? row[std::clamp(x, 0, width - 1)] : 0.0;
        };
        double sum = 0;
        for (int x = -r; x <= r; ++x) {
            sum += at(x);
        }
        // sum covers x - r to x + r here and moves one sample on after each write. With r = 1 and
        // a row of 0 0 3 0 0 the output is 0 1 1 1 0.
        for (int x = 0; x < width; ++x) {
            target[x] = float(sum * scale);
            sum += at(x + r + 1) - at(x - r);
        }
    }
}

// One box pass of half-width r along each column of in, into out: row by row, with one running
// sum per column, so the plane is read in memory order.
void boxColumns(const std::vector<float> &in, std::vector<float> &out, int width, int height, int r,
    BlurEdges edges)
{
    const double scale = 1.0 / (2 * r + 1);
    std::vector<double> sums(size_t(width), 0.0);
    const auto add = [&](int y, double sign) {
        if (y < 0 || y >= height) {
            // Rows outside the plane add nothing when transparent; otherwise the nearest edge row
            // stands in, on leaving as well as on entering, so that the sums stay balanced.
            if (edges == BlurEdges::transparent) {
                return;
            }
            y = std::clamp(y, 0, height - 1);
        }
        const float *row = in.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            sums[size_t(x)] += sign * row[x];
        }
    };
    for (int y = -r; y <= r; ++y) {
        add(y, 1);
    }
    for (int y = 0; y < height; ++y) {
        float *target = out.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            target[x] = float(sums[size_t(x)] * scale);
        }
        add(y + r + 1, 1);
        add(y - r, -1);
    }
}

} // namespace

// The widths are odd so that each box has a middle sample. For sigma 2, ideal is about 4.12, so
// lower is 3 and upper 5; m is -24 / -16 = 1.5, which rounds to 2, and the result is 3, 3, 5.
std::array<int, 3> HUI::gaussianBoxWidths(double sigma)
{
    constexpr int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    const double m
        = (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4 * lower - 4);
    const long lowerCount = std::lround(m);
    std::array<int, 3> widths {};
    for (int i = 0; i < n; ++i) {
        widths[size_t(i)] = i < lowerCount ? lower : upper;
    }
    return widths;
}

void HUI::gaussianBlur(
    std::vector<float> &plane, int width, int height, double sigma, BlurEdges edges)
{
    if (sigma < 0.5 || width <= 0 || height <= 0) {
        return;
    }
    // plane must hold width × height samples. The passes need separate input and output, because
    // the running sum still subtracts samples whose places have already been written.
    std::vector<float> scratch(plane.size());
    for (const int box : gaussianBoxWidths(sigma)) {
        const int r = (box - 1) / 2;
        boxRows(plane, scratch, width, height, r, edges);
        boxColumns(scratch, plane, width, height, r, edges);
    }
}

QImage HUI::gaussianBlurred(const QImage &image, double sigma, BlurEdges edges)
{
    if (image.isNull()) {
        return {};
    }
    // Premultiplied channels weight each colour by its alpha, so transparent pixels do not tint
    // their neighbours in the blur.
    QImage work = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = work.width();
    const int height = work.height();
    const size_t count = size_t(width) * size_t(height);
    // Alpha, red, green, blue.
    std::vector<float> channels[4];
    for (std::vector<float> &channel : channels) {
        channel.resize(count);
    }
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(work.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            channels[0][i] = float(qAlpha(line[x]));
            channels[1][i] = float(qRed(line[x]));
            channels[2][i] = float(qGreen(line[x]));
            channels[3][i] = float(qBlue(line[x]));
        }
    }
    for (std::vector<float> &channel : channels) {
        gaussianBlur(channel, width, height, sigma, edges);
    }
    const auto level = [](float v) { return int(std::lround(std::clamp(v, 0.f, 255.f))); };
    for (int y = 0; y < height; ++y) {
        // convertToFormat() may return an image that shares its pixels with the argument;
        // scanLine() detaches it, so the caller's picture stays as it was.
        auto *line = reinterpret_cast<QRgb *>(work.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            const int alpha = level(channels[0][i]);
            // Premultiplied: no colour above its alpha.
            line[x] = qRgba(std::min(level(channels[1][i]), alpha),
                std::min(level(channels[2][i]), alpha), std::min(level(channels[3][i]), alpha),
                alpha);
        }
    }
    work.setDevicePixelRatio(image.devicePixelRatio());
    return work;
}
