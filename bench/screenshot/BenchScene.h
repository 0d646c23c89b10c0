#pragma once

#include "app/screenshot/Annotation.h"

#include <QImage>

#include <vector>

// Stand-ins for what users capture and draw.
namespace BenchScene {
// A desktop-like picture: gradient, windows, lines of text-like marks.
QImage capture(int width, int height, qreal devicePixelRatio = 1);
// `count` annotations cycling through every kind (one in ten a blur), spread over the image.
std::vector<Annotation> annotations(int count, QSizeF imageSize, int blurs);
} // namespace BenchScene
