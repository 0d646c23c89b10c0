#pragma once

#include <QImage>
#include <QRect>

// The screenshot editor's blur: HaldenKit's Gaussian blur with the region's edge pixels repeated
// beyond it, so an opaque region stays opaque to its borders.
namespace GaussianBlur {
// Radius of screenshot blur regions, as a standard deviation in image pixels.
inline constexpr qreal screenshotSigma = 15;

QImage blurred(const QImage &image, qreal sigma);
// The blurred pixels of source's region (in pixels; clipped to the image). Null when the region
// misses the image.
QImage blurredRegion(const QImage &source, const QRect &region, qreal sigma);
} // namespace GaussianBlur
