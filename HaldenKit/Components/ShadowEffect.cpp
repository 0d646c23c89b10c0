#include "HaldenKit/Components/ShadowEffect.h"

#include "HaldenKit/Theme/ShadowPainter.h"

#include <QPainter>
#include <QWidget>

namespace HUI {

ShadowEffect::ShadowEffect(QObject *parent) : QGraphicsEffect(parent)
{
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
    const QImage shadowed = primerShadow(source.toImage(), shadowToken);
    const QMargins margins = shadowMargins(shadowToken);
    const QTransform restore = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    painter->drawImage(offset - QPoint(margins.left(), margins.top()), shadowed);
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
