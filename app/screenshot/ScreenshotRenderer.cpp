/*
 * Paints annotations into a copy of the capture that keeps its pixel size. Annotations use points
 * with y up while image rows run down, so the painter is flipped once for drawing, and blur
 * rectangles are converted to pixels instead. The blurs read from a second copy that is never
 * painted on, so overlapping blurs do not blur each other's result.
 */
#include "app/screenshot/ScreenshotRenderer.h"

#include "app/screenshot/GaussianBlur.h"

#include <QPainter>

QRect ScreenshotRenderer::pixelRegion(const QImage &source, const QRectF &rect)
{
    const QSizeF points = source.deviceIndependentSize();
    // A null image has no size in points, and the scales below would divide by zero.
    if (points.isEmpty()) {
        return {};
    }
    const qreal sx = source.width() / points.width();
    const qreal sy = source.height() / points.height();
    const QRectF r = rect.normalized();
    // Bitmap rows run from the top of the picture.
    const QRectF pixels(
        r.left() * sx, (points.height() - r.bottom()) * sy, r.width() * sx, r.height() * sy);
    // Rounds outward to take in partly covered pixels, then clips to the image. At ratio 2, 200 by
    // 100 pixels are 100 by 50 points, and the y-up rectangle (10, 5, 20, 10) becomes the pixels
    // (20, 70, 40, 20).
    return pixels.toAlignedRect().intersected(source.rect());
}

void ScreenshotRenderer::bakeBlur(
    QPainter &painter, const BlurAnnotation &blur, const QImage &source)
{
    const QRect region = pixelRegion(source, blur.rect);
    if (region.isEmpty()) {
        return;
    }
    const QImage blurred
        = GaussianBlur::blurredRegion(source, region, GaussianBlur::screenshotSigma);
    if (blurred.isNull()) {
        return;
    }
    const qreal dpr = source.devicePixelRatio();
    // The caller's flip must come back afterwards, because the remaining annotations are drawn
    // through it.
    painter.save();
    // Upright, in the image's top-down points; source-over like the canvas, and opaque anyway.
    painter.setWorldTransform(QTransform());
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(
        QRectF(region.x() / dpr, region.y() / dpr, region.width() / dpr, region.height() / dpr),
        blurred);
    painter.restore();
}

QImage ScreenshotRenderer::renderAnnotatedImage(
    const QImage &capture, const std::vector<Annotation> &annotations)
{
    if (capture.isNull()) {
        return {};
    }
    // An opaque capture stays opaque, and encodes without an alpha channel.
    const QImage::Format format
        = capture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage source = capture.convertToFormat(format);
    QImage image = source.copy();
    if (image.isNull()) {
        return {};
    }
    // Set before the painter opens, which takes its scale from points to pixels from the image.
    image.setDevicePixelRatio(capture.devicePixelRatio());
    source.setDevicePixelRatio(capture.devicePixelRatio());
    QPainter painter(&image);
    if (!painter.isActive()) {
        return {};
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // One flip into the annotations' y-up space.
    painter.translate(0, image.deviceIndependentSize().height());
    // In an image 50 points high, an annotation at y = 10 now lands 40 points below the top.
    painter.scale(1, -1);
    for (const Annotation &annotation : annotations) {
        if (const auto *blur = annotation.as<BlurAnnotation>()) {
            bakeBlur(painter, *blur, source);
        }
    }
    for (const Annotation &annotation : annotations) {
        if (!annotation.as<BlurAnnotation>()) {
            annotation.draw(painter);
        }
    }
    painter.end();
    return image;
}
