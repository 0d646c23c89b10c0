/*
 * Blurs a whole image, or a region cut out of it first, so that pixels outside the region never
 * bleed into the result.
 */
#include "app/screenshot/GaussianBlur.h"

#include "HaldenKit/Theme/GaussianBlur.h"

QImage GaussianBlur::blurred(const QImage &image, qreal sigma)
{
    return HUI::gaussianBlurred(image, sigma, HUI::BlurEdges::repeated);
}

QImage GaussianBlur::blurredRegion(const QImage &source, const QRect &region, qreal sigma)
{
    const QRect clipped = region.intersected(source.rect());
    if (clipped.isEmpty()) {
        return {};
    }
    return blurred(source.copy(clipped), sigma);
}
