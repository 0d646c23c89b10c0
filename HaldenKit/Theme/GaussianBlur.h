#pragma once

#include <QImage>

#include <array>
#include <vector>

namespace HUI {

// What lies beyond the edges of what is blurred: nothing (a shadow fades out into it), or the
// edge samples repeated (a blurred region of a picture stays opaque to its borders).
enum class BlurEdges { transparent, repeated };

// Widths of three box filters whose succession approximates a Gaussian of sigma.
std::array<int, 3> gaussianBoxWidths(double sigma);

// Blurs a width × height plane of samples in place with three running-sum box passes along the
// rows and the columns, so the cost per sample does not depend on sigma. Below a sigma of 0.5
// the plane stays as it is.
void gaussianBlur(std::vector<float> &plane, int width, int height, double sigma, BlurEdges edges);

// image, premultiplied, blurred channel by channel; at image's device pixel ratio.
QImage gaussianBlurred(const QImage &image, double sigma, BlurEdges edges);

} // namespace HUI
