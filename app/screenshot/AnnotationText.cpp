#include "app/screenshot/AnnotationText.h"

#include "HaldenKit/Theme/TypographyToken.h"

#include <QFontMetricsF>
#include <QHash>

#include <QPainter>
#include <vector>

namespace {
constexpr int referencePixelSize = 100;

// The design system's UI font, so the text on the canvas, in the inline editor and in the
// exported image is the one the rest of the app shows, whatever the desktop's default font.
QFont referenceFont(FontWeight weight)
{
    return TypographyToken {referencePixelSize, weight}.font();
}

constexpr int layoutFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextExpandTabs;
} // namespace

const QFont &AnnotationText::textFont()
{
    static const QFont font = referenceFont(FontWeight::medium);
    return font;
}

const QFont &AnnotationText::markerFont()
{
    static const QFont font = referenceFont(FontWeight::bold);
    return font;
}

QSizeF AnnotationText::measure(const QString &text, const QFont &font, qreal size)
{
    // Hit tests measure every text on each mouse move: keep the layouts of recent strings.
    struct Cached
    {
        QFont font;
        QHash<QString, QSizeF> sizes;
    };
    static std::vector<Cached> caches;
    Cached *cache = nullptr;
    for (Cached &entry : caches) {
        if (entry.font == font) {
            cache = &entry;
        }
    }
    if (!cache) {
        caches.push_back({font, {}});
        cache = &caches.back();
    }
    auto found = cache->sizes.constFind(text);
    if (found == cache->sizes.constEnd()) {
        if (cache->sizes.size() > 1024) {
            cache->sizes.clear();
        }
        const QFontMetricsF metrics(font);
        found = cache->sizes.insert(text, metrics.boundingRect(QRectF(), layoutFlags, text).size());
    }
    return *found * (size / referencePixelSize);
}

void AnnotationText::drawUpright(QPainter &painter, const QString &text, const QFont &font,
    qreal size, const QColor &color, const QRectF &box)
{
    const QRectF r = box.normalized();
    const qreal scale = size / referencePixelSize;
    painter.save();
    // In y-up space the box's top edge is its maximum y; flip back to y-down from there.
    painter.translate(r.left(), r.bottom());
    painter.scale(scale, -scale);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(0, 0, r.width() / scale, r.height() / scale), layoutFlags, text);
    painter.restore();
}
