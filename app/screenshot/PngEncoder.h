#pragma once

#include <QByteArray>
#include <QImage>

// PNG encoding of screenshots, several bands of rows compressed at once. zlib's default level
// and the adaptive per-row filter choice (as libpng and Qt use by default), so files are as
// small as Qt's; each band's deflate stream is flushed to a byte boundary and the bands joined
// into one zlib stream. Opaque images are written as RGB, others as RGBA.
namespace PngEncoder {
QByteArray encode(const QImage &image);
} // namespace PngEncoder
