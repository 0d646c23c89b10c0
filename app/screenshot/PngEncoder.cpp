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

// libpng's measure of how well a filtered row will compress: the sum of its bytes read as signed.
unsigned rowCost(const uchar *filtered, int length)
{
    unsigned sum = 0;
    for (int i = 0; i < length; ++i) {
        sum += unsigned(std::abs(int(static_cast<signed char>(filtered[i]))));
    }
    return sum;
}

// The filter whose output costs least, as libpng chooses. Each filter runs as its own loop over
// the row (the compiler vectorises them); one loop deciding the filter per byte took most of the
// export's time. `previous` is a row of zeros above the first.
void filterRow(const uchar *row, const uchar *previous, int length, int bpp, uchar *out)
{
    static thread_local std::vector<uchar> trial[4];
    for (std::vector<uchar> &f : trial) {
        f.resize(size_t(length));
    }
    uchar *sub = trial[0].data();
    uchar *up = trial[1].data();
    uchar *average = trial[2].data();
    uchar *paeth = trial[3].data();
    const int head = std::min(bpp, length);
    // No left neighbour: a = c = 0, so Paeth predicts b.
    for (int i = 0; i < head; ++i) {
        sub[i] = row[i];
        average[i] = uchar(row[i] - (previous[i] >> 1));
        paeth[i] = uchar(row[i] - previous[i]);
    }
    for (int i = 0; i < length; ++i) {
        up[i] = uchar(row[i] - previous[i]);
    }
    for (int i = head; i < length; ++i) {
        sub[i] = uchar(row[i] - row[i - bpp]);
    }
    for (int i = head; i < length; ++i) {
        average[i] = uchar(row[i] - ((row[i - bpp] + previous[i]) >> 1));
    }
    for (int i = head; i < length; ++i) {
        const int a = row[i - bpp];
        const int b = previous[i];
        const int c = previous[i - bpp];
        const int pa = std::abs(b - c);
        const int pb = std::abs(a - c);
        const int pc = std::abs(a + b - 2 * c);
        const int predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        paeth[i] = uchar(row[i] - predicted);
    }
    const uchar *best = row;
    unsigned bestCost = rowCost(row, length);
    int bestType = 0;
    for (int type = 1; type < 5; ++type) {
        const uchar *candidate = trial[type - 1].data();
        const unsigned cost = rowCost(candidate, length);
        if (cost < bestCost) {
            bestCost = cost;
            best = candidate;
            bestType = type;
        }
    }
    out[0] = uchar(bestType);
    std::copy(best, best + length, out + 1);
}

// Runs deflate over the input until it is all taken (and, when flushing, all given out), growing
// the output as it goes.
bool deflateAll(z_stream &stream, QByteArray &compressed, int flush)
{
    for (;;) {
        if (stream.avail_out == 0) {
            const qsizetype used = compressed.size();
            compressed.resize(std::max<qsizetype>(used * 2, 1 << 16));
            stream.next_out = reinterpret_cast<Bytef *>(compressed.data() + used);
            stream.avail_out = uInt(compressed.size() - used);
        }
        const int result = deflate(&stream, flush);
        if (result == Z_STREAM_END) {
            return flush == Z_FINISH;
        }
        if (result != Z_OK && result != Z_BUF_ERROR) {
            return false;
        }
        if (stream.avail_in == 0 && stream.avail_out > 0) {
            return flush != Z_FINISH;
        }
    }
}

void compressBand(const QImage &image, bool alpha, bool last, Band &band)
{
    const int bpp = alpha ? 4 : 3;
    const int length = image.width() * bpp;
    // Zeros: the row above the first.
    std::vector<uchar> previous(static_cast<size_t>(length), 0);
    std::vector<uchar> current(static_cast<size_t>(length));
    // Rows go to deflate one by one: a band's filtered rows in one buffer were tens of megabytes
    // of fresh pages, and faulting them in cost as much as compressing them.
    std::vector<uchar> filtered(static_cast<size_t>(length) + 1);
    if (band.firstRow > 0) {
        samples(image, band.firstRow - 1, alpha, previous.data());
    }
    z_stream stream {};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY)
        != Z_OK) {
        return;
    }
    band.compressed.clear();
    bool ok = true;
    for (int r = 0; r < band.rowCount && ok; ++r) {
        samples(image, band.firstRow + r, alpha, current.data());
        filterRow(current.data(), previous.data(), length, bpp, filtered.data());
        band.adler = adler32(band.adler, filtered.data(), uInt(filtered.size()));
        stream.next_in = filtered.data();
        stream.avail_in = uInt(filtered.size());
        ok = deflateAll(stream, band.compressed, Z_NO_FLUSH);
        std::swap(previous, current);
    }
    band.rawLength = uLong(band.rowCount) * uLong(length + 1);
    // All but the last band end byte-aligned and not final, so the bands join into one stream.
    band.ok = ok && deflateAll(stream, band.compressed, last ? Z_FINISH : Z_SYNC_FLUSH);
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
