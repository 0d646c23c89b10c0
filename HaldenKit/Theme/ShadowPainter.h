#pragma once

#include "HaldenKit/Theme/ShadowToken.h"

#include <QImage>
#include <QMargins>
#include <QPainterPath>

class QPainter;

// Layered shadows drawn the way the design system stacks them: the first layer shadows the
// content, and each later layer shadows the content together with the layers before it
// (nested), with a Gaussian blur whose radius is blur / 2. spread and inset are not drawn.
//
// Shadows fall outside the content: a widget that draws its own shadow reserves
// shadowMargins() around its surface (or its host paints the shadow around it). Rendering is
// CPU work proportional to the area; cache the result where a shadow is drawn often.
namespace HUI {

// Room, in logical pixels, that token's shadows take around the content on each side.
QMargins shadowMargins(const ShadowToken &token);

// Draws the shadows that an opaque shape casts, without the shape itself: call it, then paint
// the surface. Does nothing for a token without layers.
void primerShadow(QPainter &painter, const QPainterPath &shape, const ShadowToken &token);

// The content with its shadows beneath it, grown by shadowMargins() on each side (at the
// content's device pixel ratio). The content unchanged when the token has no layers.
QImage primerShadow(const QImage &content, const ShadowToken &token);

// Only the shadows primerShadow(content, token) puts beneath the content, on the same grown
// canvas. They depend on the content's alpha alone.
QImage primerShadowLayer(const QImage &content, const ShadowToken &token);

// A byte per pixel: the alpha of a 32-bit image, which is all its shadows depend on.
QByteArray alphaChannel(const QImage &content);

// primerShadowLayer(content, token), blurred once for every content of the same alpha (its
// alphaChannel()), size and pixel ratio under the same token, and kept process-wide for the
// next: a table's rows of identical buttons, or a view built afresh, blur once.
QImage sharedShadowLayer(const QImage &content, const QByteArray &alpha, const ShadowToken &token);
// How many layers sharedShadowLayer() has blurred so far in this process.
int sharedShadowLayersBlurred();

// primerShadow(content, token) with its shadows already made: layer is the primerShadowLayer()
// of this content or of any other with the same alpha and pixel ratio.
QImage primerShadow(const QImage &content, const ShadowToken &token, const QImage &layer);

} // namespace HUI
