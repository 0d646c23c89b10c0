#include "HaldenKit/Components/ShadowEffect.h"

#include "HaldenKit/Theme/ShadowPainter.h"

#include <QPainter>
#include <QWidget>

namespace HUI {

ShadowEffect::ShadowEffect(QObject *parent) : QGraphicsEffect(parent)
{
}

int ShadowEffect::shadowsMade()
{
    return sharedShadowLayersBlurred();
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
        const QByteArray alpha = alphaChannel(content);
        if (alpha != shadowAlpha || content.size() != shadowSourceSize
            || content.devicePixelRatio() != shadow.devicePixelRatio()) {
            shadow = sharedShadowLayer(content, alpha, shadowToken);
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
