#include "app/screenshot/PngEncoder.h"

#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>
#include <zlib.h>

namespace {
struct Band
{
    int firstRow = 0;
    int rowCount = 0;
    QByteArray compressed;
    uLong adler = 1;
    uLong rawLength = 0;
    bool ok = false;
};

inline int paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) {
        return a;
    }
    return pb <= pc ? b : c;
}

// One row of the image as PNG samples: RGB or RGBA, 8 bits each.
void samples(const QImage &image, int y, bool alpha, uchar *out)
{
    const auto *pixel = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    const int width = image.width();
    for (int x = 0; x < width; ++x) {
        const QRgb p = pixel[x];
        *out++ = uchar(qRed(p));
        *out++ = uchar(qGreen(p));
        *out++ = uchar(qBlue(p));
        if (alpha) {
            *out++ = uchar(qAlpha(p));
        }
    }
}

// The filter whose output has the smallest sum of absolute values, as libpng chooses.
void filterRow(const uchar *row, const uchar *previous, int length, int bpp, uchar *out)
{
    static thread_local std::vector<uchar> trial[5];
    long best = -1;
    int bestType = 0;
    for (int type = 0; type < 5; ++type) {
        std::vector<uchar> &f = trial[type];
        f.resize(size_t(length));
        long sum = 0;
        for (int i = 0; i < length; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0;
            const int b = previous ? previous[i] : 0;
            const int c = (previous && i >= bpp) ? previous[i - bpp] : 0;
            int value = row[i];
            switch (type) {
            case 1:
                value -= a;
                break;
            case 2:
                value -= b;
                break;
            case 3:
                value -= (a + b) / 2;
                break;
            case 4:
                value -= paeth(a, b, c);
                break;
            default:
                break;
            }
            const uchar v = uchar(value);
            f[size_t(i)] = v;
            sum += v < 128 ? v : 256 - v;
        }
        if (best < 0 || sum < best) {
            best = sum;
            bestType = type;
        }
    }
    out[0] = uchar(bestType);
    std::copy(trial[bestType].begin(), trial[bestType].end(), out + 1);
}

void compressBand(const QImage &image, bool alpha, bool last, Band &band)
{
    const int bpp = alpha ? 4 : 3;
    const int length = image.width() * bpp;
    std::vector<uchar> previous(static_cast<size_t>(length));
    std::vector<uchar> current(static_cast<size_t>(length));
    QByteArray filtered(qsizetype(band.rowCount) * (length + 1), Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(filtered.data());
    if (band.firstRow > 0) {
        samples(image, band.firstRow - 1, alpha, previous.data());
    }
    for (int r = 0; r < band.rowCount; ++r) {
        const int y = band.firstRow + r;
        samples(image, y, alpha, current.data());
        filterRow(current.data(), y > 0 ? previous.data() : nullptr, length, bpp, out);
        out += length + 1;
        std::swap(previous, current);
    }
    band.rawLength = uLong(filtered.size());
    band.adler
        = adler32(1, reinterpret_cast<const Bytef *>(filtered.constData()), uInt(filtered.size()));

    z_stream stream {};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY)
        != Z_OK) {
        return;
    }
    band.compressed.resize(qsizetype(deflateBound(&stream, uLong(filtered.size())) + 16));
    stream.next_in = reinterpret_cast<Bytef *>(filtered.data());
    stream.avail_in = uInt(filtered.size());
    stream.next_out = reinterpret_cast<Bytef *>(band.compressed.data());
    stream.avail_out = uInt(band.compressed.size());
    // All but the last band end byte-aligned and not final, so the bands join into one stream.
    const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    band.ok = last ? result == Z_STREAM_END : (result == Z_OK && stream.avail_in == 0);
    band.compressed.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
}

void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    uchar length[4];
    qToBigEndian(quint32(data.size()), length);
    png.append(reinterpret_cast<const char *>(length), 4);
    const qsizetype start = png.size();
    png.append(type, 4);
    png.append(data);
    uchar crc[4];
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(png.constData() + start),
                     uInt(png.size() - start))),
        crc);
    png.append(reinterpret_cast<const char *>(crc), 4);
}
} // namespace

QByteArray PngEncoder::encode(const QImage &source)
{
    if (source.isNull()) {
        return {};
    }
    const bool alpha = source.hasAlphaChannel();
    const QImage image
        = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int height = image.height();
    const int threads = std::clamp(QThread::idealThreadCount(), 1, 8);
    const int rowsPerBand = std::max(64, (height + threads - 1) / threads);
    std::vector<Band> bands;
    for (int row = 0; row < height; row += rowsPerBand) {
        bands.push_back({row, std::min(rowsPerBand, height - row), {}, 1, 0, false});
    }
    std::vector<std::thread> workers;
    for (size_t i = 1; i < bands.size(); ++i) {
        workers.emplace_back([&image, alpha, &bands, i] {
            compressBand(image, alpha, i + 1 == bands.size(), bands[i]);
        });
    }
    compressBand(image, alpha, bands.size() == 1, bands[0]);
    for (std::thread &worker : workers) {
        worker.join();
    }

    QByteArray stream("\x78\x9c", 2);
    uLong adler = 1;
    for (const Band &band : bands) {
        if (!band.ok) {
            return {};
        }
        stream.append(band.compressed);
        adler = adler32_combine(adler, band.adler, z_off_t(band.rawLength));
    }
    uchar trailer[4];
    qToBigEndian(quint32(adler), trailer);
    stream.append(reinterpret_cast<const char *>(trailer), 4);

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header(13, '\0');
    qToBigEndian(quint32(image.width()), reinterpret_cast<uchar *>(header.data()));
    qToBigEndian(quint32(height), reinterpret_cast<uchar *>(header.data() + 4));
    header[8] = 8;
    header[9] = alpha ? 6 : 2;
    appendChunk(png, "IHDR", header);
    constexpr qsizetype chunkSize = 1 << 20;
    for (qsizetype offset = 0; offset < stream.size(); offset += chunkSize) {
        appendChunk(png, "IDAT", stream.mid(offset, chunkSize));
    }
    appendChunk(png, "IEND", {});
    return png;
}
