#include "app/screenshot/GaussianBlur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {
// Widths of three box filters whose succession approximates a Gaussian of sigma.
std::array<int, 3> boxWidths(qreal sigma)
{
    constexpr int n = 3;
    const qreal ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    const qreal m
        = (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4 * lower - 4);
    const int lowerCount = int(std::lround(m));
    std::array<int, 3> widths {};
    for (int i = 0; i < n; ++i) {
        widths[i] = i < lowerCount ? lower : upper;
    }
    return widths;
}

// One box pass along rows, edge pixels repeated. `in` and `out` are width × height pixels of four
// 8-bit channels.
void boxRows(const quint32 *in, quint32 *out, int width, int height, int radius)
{
    const int size = 2 * radius + 1;
    const quint64 scale = (quint64(1) << 32) / size;
    for (int y = 0; y < height; ++y) {
        const quint32 *row = in + qsizetype(y) * width;
        quint32 *target = out + qsizetype(y) * width;
        quint32 sum[4] = {0, 0, 0, 0};
        auto add = [&sum](quint32 p, int sign) {
            for (int c = 0; c < 4; ++c) {
                sum[c] += quint32(sign) * ((p >> (8 * c)) & 0xff);
            }
        };
        for (int i = -radius; i <= radius; ++i) {
            add(row[std::clamp(i, 0, width - 1)], 1);
        }
        for (int x = 0; x < width; ++x) {
            quint32 p = 0;
            for (int c = 0; c < 4; ++c) {
                p |= quint32((sum[c] * scale + (quint64(1) << 31)) >> 32) << (8 * c);
            }
            target[x] = p;
            add(row[std::min(x + radius + 1, width - 1)], 1);
            add(row[std::max(x - radius, 0)], -1);
        }
    }
}

// One box pass along columns, row by row with one running sum per column and channel.
void boxColumns(const quint32 *in, quint32 *out, int width, int height, int radius)
{
    const int size = 2 * radius + 1;
    const quint64 scale = (quint64(1) << 32) / size;
    std::vector<quint32> sums(size_t(width) * 4, 0);
    auto addRow = [&](int y, int sign) {
        const quint32 *row = in + qsizetype(std::clamp(y, 0, height - 1)) * width;
        quint32 *s = sums.data();
        for (int x = 0; x < width; ++x, s += 4) {
            const quint32 p = row[x];
            s[0] += quint32(sign) * (p & 0xff);
            s[1] += quint32(sign) * ((p >> 8) & 0xff);
            s[2] += quint32(sign) * ((p >> 16) & 0xff);
            s[3] += quint32(sign) * (p >> 24);
        }
    };
    for (int i = -radius; i <= radius; ++i) {
        addRow(i, 1);
    }
    for (int y = 0; y < height; ++y) {
        quint32 *target = out + qsizetype(y) * width;
        const quint32 *s = sums.data();
        for (int x = 0; x < width; ++x, s += 4) {
            quint32 p = 0;
            for (int c = 0; c < 4; ++c) {
                p |= quint32((s[c] * scale + (quint64(1) << 31)) >> 32) << (8 * c);
            }
            target[x] = p;
        }
        addRow(y + radius + 1, 1);
        addRow(y - radius, -1);
    }
}
} // namespace

QImage GaussianBlur::blurred(const QImage &image, qreal sigma)
{
    if (image.isNull()) {
        return {};
    }
    QImage work = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (sigma <= 0) {
        return work;
    }
    const int width = work.width();
    const int height = work.height();
    QImage scratch(width, height, QImage::Format_ARGB32_Premultiplied);
    // Both images are tightly packed rows of 32-bit pixels.
    auto *a = reinterpret_cast<quint32 *>(work.bits());
    auto *b = reinterpret_cast<quint32 *>(scratch.bits());
    for (int w : boxWidths(sigma)) {
        boxRows(a, b, width, height, (w - 1) / 2);
        boxColumns(b, a, width, height, (w - 1) / 2);
    }
    work.setDevicePixelRatio(image.devicePixelRatio());
    return work;
}

QImage GaussianBlur::blurredRegion(const QImage &source, const QRect &region, qreal sigma)
{
    const QRect clipped = region.intersected(source.rect());
    if (clipped.isEmpty()) {
        return {};
    }
    return blurred(source.copy(clipped), sigma);
}
