#include "HaldenKit/Components/ShadowUnderlay.h"

#include "HaldenKit/Components/ShadowEffect.h"
#include "HaldenKit/Theme/ShadowPainter.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace HUI {

ShadowUnderlay::ShadowUnderlay(QWidget *surface)
    : QWidget(surface->parentWidget()), surface(surface)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    surface->installEventFilter(this);
    // A surface that goes with its parent's other children takes the shadow along; one deleted on
    // its own (a tooltip bubble) must not leave it behind in the shared parent.
    connect(surface, &QObject::destroyed, this, [this] {
        hide();
        deleteLater();
    });
    follow();
}

ShadowUnderlay &ShadowUnderlay::shadow(const ShadowToken &token)
{
    shadowToken = token;
    cached = {};
    follow();
    update();
    return *this;
}

ShadowUnderlay &ShadowUnderlay::radius(double radius)
{
    if (radius != cornerRadius) {
        cornerRadius = radius;
        update();
    }
    return *this;
}

bool ShadowUnderlay::drawsSomething() const
{
    return ShadowEffect::draws(shadowToken);
}

void ShadowUnderlay::follow()
{
    // Without a parent this would be a window of its own.
    if (!surface || !parentWidget() || surface->parentWidget() != parentWidget()
        || !drawsSomething()) {
        hide();
        return;
    }
    const QMargins m = shadowMargins(shadowToken);
    setGeometry(surface->geometry().marginsAdded(m));
    setVisible(surface->isVisibleTo(parentWidget()));
    stackUnder(surface);
}

bool ShadowUnderlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == surface) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            follow();
            break;
        case QEvent::ParentChange:
            setParent(surface->parentWidget());
            follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ShadowUnderlay::paintEvent(QPaintEvent *)
{
    if (!surface || !drawsSomething()) {
        return;
    }
    const QSize size = surface->size();
    const double scale = devicePixelRatioF();
    if (cached.isNull() || cachedFor != size || cachedRadius != cornerRadius
        || cached.devicePixelRatio() != scale) {
        // The surface's alpha is its rounded rectangle: the shadow follows from size and radius.
        QImage shape(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)),
            QImage::Format_ARGB32_Premultiplied);
        shape.setDevicePixelRatio(scale);
        shape.fill(Qt::transparent);
        {
            QPainter p(&shape);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), cornerRadius, cornerRadius);
            p.fillPath(path, Qt::black);
        }
        cached = primerShadowLayer(shape, shadowToken);
        cached.setDevicePixelRatio(scale);
        cachedFor = size;
        cachedRadius = cornerRadius;
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), cached);
}

} // namespace HUI
