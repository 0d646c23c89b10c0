#include "HaldenKit/Components/ShadowEffect.h"

#include "HaldenKit/Theme/ShadowPainter.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <deque>

namespace HUI {

namespace {
// Shadows made lately, with what they were made from. A widget built afresh (a pane or an
// editor shown again) paints the alpha its predecessor painted under the same token: its first
// frame takes the shadow from here instead of blurring again.
struct MadeShadow
{
    QByteArray alpha;
    QSize size;
    qreal ratio = 1;
    ShadowToken token;
    QImage shadow;
};
constexpr qsizetype madeShadowsBytes = 4 << 20;

std::deque<MadeShadow> &madeShadows()
{
    static std::deque<MadeShadow> made;
    return made;
}

int &shadowsBlurred()
{
    static int count = 0;
    return count;
}

bool sameToken(const ShadowToken &a, const ShadowToken &b)
{
    return std::equal(a.layers.begin(), a.layers.end(), b.layers.begin(), b.layers.end(),
        [](const ShadowLayer &x, const ShadowLayer &y) {
            return x.color == y.color && x.offsetX == y.offsetX && x.offsetY == y.offsetY
                && x.blur == y.blur && x.spread == y.spread && x.inset == y.inset;
        });
}

QImage shadowFor(const QImage &content, const QByteArray &alpha, const ShadowToken &token)
{
    std::deque<MadeShadow> &made = madeShadows();
    const qreal ratio = content.devicePixelRatio();
    for (auto it = made.begin(); it != made.end(); ++it) {
        if (it->size == content.size() && it->ratio == ratio && sameToken(it->token, token)
            && it->alpha == alpha) {
            MadeShadow hit = std::move(*it);
            made.erase(it);
            QImage shadow = hit.shadow;
            made.push_front(std::move(hit));
            return shadow;
        }
    }
    ++shadowsBlurred();
    QImage shadow = primerShadowLayer(content, token);
    made.push_front({alpha, content.size(), ratio, token, shadow});
    qsizetype bytes = 0;
    for (auto it = made.begin(); it != made.end(); ++it) {
        bytes += it->alpha.size() + it->shadow.sizeInBytes();
        if (bytes > madeShadowsBytes && it != made.begin()) {
            made.erase(it, made.end());
            break;
        }
    }
    return shadow;
}
} // namespace

ShadowEffect::ShadowEffect(QObject *parent) : QGraphicsEffect(parent)
{
}

int ShadowEffect::shadowsMade()
{
    return shadowsBlurred();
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
            shadow = shadowFor(content, alpha, shadowToken);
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
