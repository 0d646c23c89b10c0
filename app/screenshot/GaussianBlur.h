#pragma once

#include <QImage>
#include <QRect>

// Our Gaussian blur: three box passes per direction, whose widths are chosen so that together
// they approximate a Gaussian of the given standard deviation. Cost per pixel does not depend on
// the radius. Works on premultiplied pixels; beyond the image's edges its edge pixels repeat, so
// an opaque image stays opaque to its borders.
namespace GaussianBlur {
// Radius of screenshot blur regions, as a standard deviation in image pixels.
inline constexpr qreal screenshotSigma = 15;

QImage blurred(const QImage &image, qreal sigma);
// The blurred pixels of source's region (in pixels; clipped to the image). Null when the region
// misses the image.
QImage blurredRegion(const QImage &source, const QRect &region, qreal sigma);
} // namespace GaussianBlur
