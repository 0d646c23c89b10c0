#include "HaldenKit/Theme/ShadowPainter.h"

#include "HaldenKit/Theme/GaussianBlur.h"

#include <QCache>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Plane
{
    int width = 0;
    int height = 0;
    std::vector<float> values;

    Plane(int w, int h) : width(w), height(h), values(size_t(w) * size_t(h), 0.f) { }
    float &at(int x, int y) { return values[size_t(y) * size_t(width) + size_t(x)]; }
    float at(int x, int y) const { return values[size_t(y) * size_t(width) + size_t(x)]; }
};

Plane gaussian(const Plane &source, double sigma)
{
    Plane blurred = source;
    HUI::gaussianBlur(
        blurred.values, blurred.width, blurred.height, sigma, HUI::BlurEdges::transparent);
    return blurred;
}

// Shadows only (premultiplied RGBA planes) for a content alpha plane at `scale` device pixels
// per point.
QImage renderShadows(const Plane &content, const ShadowToken &token, double scale)
{
    const int w = content.width, h = content.height;
    Plane red(w, h), green(w, h), blue(w, h), alpha(w, h);
    Plane silhouette(w, h);
    for (const ShadowLayer &layer : token.layers) {
        for (size_t i = 0; i < silhouette.values.size(); ++i) {
            const float c = content.values[i];
            silhouette.values[i] = c + alpha.values[i] * (1 - c);
        }
        const Plane blurred = gaussian(silhouette, layer.blur / 2 * scale);
        const int dx = int(std::lround(layer.offsetX * scale));
        const int dy = int(std::lround(layer.offsetY * scale));
        const QColor colour = layer.color.toQColor();
        const float ca = float(colour.alphaF());
        const float cr = float(colour.redF()) * ca, cg = float(colour.greenF()) * ca,
                    cb = float(colour.blueF()) * ca;
        for (int y = 0; y < h; ++y) {
            const int sy = y - dy;
            for (int x = 0; x < w; ++x) {
                const int sx = x - dx;
                const float s = (sx < 0 || sy < 0 || sx >= w || sy >= h) ? 0.f : blurred.at(sx, sy);
                if (s <= 0) {
                    continue;
                }
                // The new layer goes beneath the layers drawn so far.
                const float under = 1 - alpha.at(x, y);
                red.at(x, y) += cr * s * under;
                green.at(x, y) += cg * s * under;
                blue.at(x, y) += cb * s * under;
                alpha.at(x, y) += ca * s * under;
            }
        }
    }
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    auto channel = [](float v) { return int(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            line[x] = qRgba(channel(red.at(x, y)), channel(green.at(x, y)), channel(blue.at(x, y)),
                channel(alpha.at(x, y)));
        }
    }
    return image;
}

Plane alphaPlane(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Plane plane(argb.width(), argb.height());
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            plane.at(x, y) = float(qAlpha(line[x])) / 255.f;
        }
    }
    return plane;
}

} // namespace

QMargins HUI::shadowMargins(const ShadowToken &token)
{
    int left = 0, top = 0, right = 0, bottom = 0;
    for (const ShadowLayer &layer : token.layers) {
        // Three sigmas hold all but 0.3 % of a blur; the nested repeats of earlier faint
        // layers fade below one level of 255 within the same reach.
        const double reach = std::ceil(3 * layer.blur / 2);
        left = std::max(left, int(std::ceil(reach - layer.offsetX)));
        right = std::max(right, int(std::ceil(reach + layer.offsetX)));
        top = std::max(top, int(std::ceil(reach - layer.offsetY)));
        bottom = std::max(bottom, int(std::ceil(reach + layer.offsetY)));
    }
    return QMargins(left, top, right, bottom);
}

void HUI::primerShadow(QPainter &painter, const QPainterPath &shape, const ShadowToken &token)
{
    if (token.layers.empty() || shape.isEmpty()) {
        return;
    }
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QMargins m = shadowMargins(token);
    const QRectF area = shape.boundingRect().adjusted(-m.left(), -m.top(), m.right(), m.bottom());
    const QRectF aligned(QPointF(std::floor(area.left()), std::floor(area.top())),
        QPointF(std::ceil(area.right()), std::ceil(area.bottom())));
    QImage mask(int(std::ceil(aligned.width() * scale)), int(std::ceil(aligned.height() * scale)),
        QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        maskPainter.scale(scale, scale);
        maskPainter.translate(-aligned.topLeft());
        maskPainter.fillPath(shape, Qt::black);
    }
    QImage shadows = renderShadows(alphaPlane(mask), token, scale);
    shadows.setDevicePixelRatio(scale);
    painter.drawImage(aligned.topLeft(), shadows);
}

QImage HUI::primerShadowLayer(const QImage &content, const ShadowToken &token)
{
    const double scale = content.devicePixelRatio();
    const QMargins m = shadowMargins(token);
    const int left = int(std::ceil(m.left() * scale)), top = int(std::ceil(m.top() * scale));
    QImage grown(content.width() + left + int(std::ceil(m.right() * scale)),
        content.height() + top + int(std::ceil(m.bottom() * scale)),
        QImage::Format_ARGB32_Premultiplied);
    grown.fill(Qt::transparent);
    {
        QPainter p(&grown);
        QImage plain = content;
        plain.setDevicePixelRatio(1);
        p.drawImage(left, top, plain);
    }
    QImage result = renderShadows(alphaPlane(grown), token, scale);
    result.setDevicePixelRatio(scale);
    return result;
}

namespace {

// The token's layers as bytes, for telling shadows apart.
QByteArray tokenBytes(const ShadowToken &token)
{
    QByteArray bytes;
    for (const ShadowLayer &layer : token.layers) {
        const QRgba64 color = layer.color.toQColor().rgba64();
        const double numbers[] = {layer.offsetX, layer.offsetY, layer.blur, layer.spread};
        bytes.append(reinterpret_cast<const char *>(&color), sizeof(color));
        bytes.append(reinterpret_cast<const char *>(numbers), sizeof(numbers));
        bytes.append(char(layer.inset));
    }
    return bytes;
}

int blurredLayers = 0;

} // namespace

QByteArray HUI::alphaChannel(const QImage &content)
{
    const QImage pixels = content.depth() == 32
        ? content
        : content.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray alpha(qsizetype(pixels.width()) * pixels.height(), Qt::Uninitialized);
    char *out = alpha.data();
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            *out++ = char(qAlpha(line[x]));
        }
    }
    return alpha;
}

QImage HUI::sharedShadowLayer(
    const QImage &content, const QByteArray &alpha, const ShadowToken &token)
{
    struct Entry
    {
        QByteArray alpha;
        QImage layer;
    };
    // Small controls' and avatars' shadows: a few hundred kilobytes each at most.
    static QCache<QByteArray, Entry> layers(16 << 20);
    QByteArray key = tokenBytes(token);
    const qreal ratio = content.devicePixelRatio();
    const int size[] = {content.width(), content.height()};
    key.append(reinterpret_cast<const char *>(&ratio), sizeof(ratio));
    key.append(reinterpret_cast<const char *>(size), sizeof(size));
    key.append(QByteArray::number(qHash(alpha)));
    // The hash names the alpha; the whole alpha tells it apart from another of the same hash.
    if (const Entry *found = layers.object(key); found && found->alpha == alpha) {
        return found->layer;
    }
    ++blurredLayers;
    QImage layer = primerShadowLayer(content, token);
    const qsizetype cost = layer.sizeInBytes() + alpha.size();
    layers.insert(key, new Entry {alpha, layer}, cost);
    return layer;
}

int HUI::sharedShadowLayersBlurred()
{
    return blurredLayers;
}

QImage HUI::primerShadow(const QImage &content, const ShadowToken &token)
{
    if (token.layers.empty()) {
        return content;
    }
    return primerShadow(content, token, primerShadowLayer(content, token));
}

QImage HUI::primerShadow(const QImage &content, const ShadowToken &token, const QImage &layer)
{
    if (token.layers.empty()) {
        return content;
    }
    const double scale = content.devicePixelRatio();
    const QMargins m = shadowMargins(token);
    QImage result = layer;
    result.setDevicePixelRatio(1);
    {
        QPainter p(&result);
        QImage plain = content;
        plain.setDevicePixelRatio(1);
        p.drawImage(int(std::ceil(m.left() * scale)), int(std::ceil(m.top() * scale)), plain);
    }
    result.setDevicePixelRatio(scale);
    return result;
}
