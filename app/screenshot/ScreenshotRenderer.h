#pragma once

#include "app/screenshot/Annotation.h"

#include <QImage>

#include <vector>

class QPainter;

// Flattens a capture and its annotations into one image at the capture's native pixels.
namespace ScreenshotRenderer {
// Blur regions first (they blur the capture, never other annotations), then every other
// annotation in list order. Null without a capture.
QImage renderAnnotatedImage(const QImage &capture, const std::vector<Annotation> &annotations);
// Draws one blurred region of source into the painter, whose world space is the image's y-up
// space in points. A region that misses the image draws nothing.
void bakeBlur(QPainter &painter, const BlurAnnotation &blur, const QImage &source);
// The pixel rectangle of source under a y-up rectangle in image points.
QRect pixelRegion(const QImage &source, const QRectF &rect);
} // namespace ScreenshotRenderer
