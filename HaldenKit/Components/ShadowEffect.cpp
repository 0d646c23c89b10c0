#include "HaldenKit/Components/ShadowEffect.h"

#include "HaldenKit/Theme/ShadowPainter.h"

#include <QCache>
#include <QPainter>
#include <QWidget>

namespace HUI {

namespace {

// The token's layers as bytes, for telling shadows apart.
QByteArray tokenBytes(const ShadowToken &token)
{
    QByteArray bytes;
    for (const ShadowLayer &layer : token.layers) {
        const QRgba64 color = layer.color.toQColor().rgba64();
        const double numbers[] = {layer.offsetX, layer.offsetY, layer.blur, layer.spread};
        bytes.append(reinterpret_cast<const char *>(&color), sizeof(color));
        bytes.append(reinterpret_cast<const char *>(numbers), sizeof(numbers));
        bytes.append(char(layer.inset));
    }
    return bytes;
}

int blurred = 0;

// The shadows of one alpha under one token, for every widget that paints that alpha: a table's
// rows of identical buttons blur once, not once per button, and a pane built again finds them.
QImage sharedShadow(const QImage &content, const QByteArray &alpha, const ShadowToken &token)
{
    struct Entry
    {
        QByteArray alpha;
        QImage shadow;
    };
    // Small controls' shadows: a few hundred kilobytes each at most.
    static QCache<QByteArray, Entry> shadows(16 << 20);
    QByteArray key = tokenBytes(token);
    const qreal ratio = content.devicePixelRatio();
    const int size[] = {content.width(), content.height()};
    key.append(reinterpret_cast<const char *>(&ratio), sizeof(ratio));
    key.append(reinterpret_cast<const char *>(size), sizeof(size));
    key.append(QByteArray::number(qHash(alpha)));
    if (const Entry *found = shadows.object(key); found && found->alpha == alpha) {
        return found->shadow;
    }
    ++blurred;
    QImage shadow = primerShadowLayer(content, token);
    const qsizetype cost = shadow.sizeInBytes() + alpha.size();
    shadows.insert(key, new Entry {alpha, shadow}, cost);
    return shadow;
}

} // namespace

ShadowEffect::ShadowEffect(QObject *parent) : QGraphicsEffect(parent)
{
}

int ShadowEffect::shadowsMade()
{
    return blurred;
}

bool ShadowEffect::draws(const ShadowToken &token)
{
    for (const ShadowLayer &layer : token.layers) {
        if (!layer.color.isClear() && layer.color.alpha() > 0) {
            return true;
        }
    }
    return false;
}

void ShadowEffect::setToken(const ShadowToken &token)
{
    shadowToken = token;
    shadowAlpha.clear();
    shadowAlphaKey = 0;
    updateBoundingRect();
    update();
}

QRectF ShadowEffect::boundingRectFor(const QRectF &rect) const
{
    return QRectF(rect).marginsAdded(QMarginsF(shadowMargins(shadowToken)));
}

void ShadowEffect::draw(QPainter *painter)
{
    if (!draws(shadowToken)) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull()) {
        return;
    }
    const bool known = alphaKey != 0 && alphaKey == shadowAlphaKey && !shadow.isNull()
        && source.size() == shadowSourceSize
        && source.devicePixelRatio() == shadow.devicePixelRatio();
    if (!known) {
        // The blur is the expensive part and follows the alpha alone: a spinner turning inside
        // an opaque shape repaints the content every frame but never the shadow.
        const QImage content
            = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QByteArray alpha(qsizetype(content.width()) * content.height(), Qt::Uninitialized);
        char *out = alpha.data();
        for (int y = 0; y < content.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(content.constScanLine(y));
            for (int x = 0; x < content.width(); ++x) {
                *out++ = char(qAlpha(line[x]));
            }
        }
        if (alpha != shadowAlpha || content.size() != shadowSourceSize
            || content.devicePixelRatio() != shadow.devicePixelRatio()) {
            shadow = sharedShadow(content, alpha, shadowToken);
            shadowAlpha = alpha;
            shadowSourceSize = content.size();
        }
        shadowAlphaKey = alphaKey;
    }
    const QMargins margins = shadowMargins(shadowToken);
    const QTransform restore = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    painter->drawImage(offset - QPoint(margins.left(), margins.top()), shadow);
    painter->drawPixmap(offset, source);
    painter->setWorldTransform(restore);
}

void applyShadow(QWidget *widget, const ShadowToken &token)
{
    auto *effect = qobject_cast<ShadowEffect *>(widget->graphicsEffect());
    if (!ShadowEffect::draws(token)) {
        if (effect) {
            widget->setGraphicsEffect(nullptr);
        }
        return;
    }
    if (!effect) {
        effect = new ShadowEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setToken(token);
}

} // namespace HUI
