#include "HaldenKit/Components/SkeletonAvatar.h"

#include "HaldenKit/Components/AccessibleElement.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Theme/BaseSize.h"
#include "HaldenKit/Theme/ReduceMotion.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace HUI {

namespace {
constexpr double edgeOpacity = 0.3;
constexpr double middleOpacity = 0.65;
constexpr double sweepingBand = 200;
constexpr double stillBand = 100;
constexpr double sweepDistance = 400;
constexpr int sweepMs = 1500;
} // namespace

double skeletonAvatarCornerRadius(AvatarSize size, const Theme &theme)
{
    const auto &radius = theme.size().borderRadius;
    return std::max(radius.small, std::min(size.rawValue() - BaseSize::s24, radius.medium));
}

double skeletonAvatarBandOpacity(double dx, double bandWidth, double phase)
{
    const double half = bandWidth / 2;
    const double fromMiddle = std::abs(dx - phase);
    if (fromMiddle > half) {
        return 0;
    }
    return middleOpacity - (middleOpacity - edgeOpacity) * fromMiddle / half;
}

SkeletonAvatar::SkeletonAvatar(QWidget *parent)
    : QWidget(parent), ThemeClient(this), sweepAnimation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    sweepAnimation->setStartValue(0.0);
    sweepAnimation->setEndValue(sweepDistance);
    sweepAnimation->setDuration(sweepMs);
    sweepAnimation->setLoopCount(-1);
    connect(sweepAnimation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&ReduceMotionNotifier::shared(), &ReduceMotionNotifier::changed, this,
        qOverload<>(&QWidget::update));
    describeAccessible(this,
        {.role = QAccessible::Graphic,
            .name = [] { return QStringLiteral("Loading avatar"); },
            .busy = true});
}

SkeletonAvatar &SkeletonAvatar::size(AvatarSize size)
{
    sizeCase = size;
    updateGeometry();
    update();
    return *this;
}

SkeletonAvatar &SkeletonAvatar::square(bool isSquare)
{
    squareShape = isSquare;
    update();
    return *this;
}

double SkeletonAvatar::bandWidth() const
{
    return reduceMotion() ? stillBand : sweepingBand;
}

double SkeletonAvatar::phase() const
{
    return sweepAnimation->state() == QAbstractAnimation::Stopped
        ? 0.0
        : sweepAnimation->currentValue().toDouble();
}

QSize SkeletonAvatar::sizeHint() const
{
    const int side = int(sizeCase.rawValue());
    return {side, side};
}

void SkeletonAvatar::paintEvent(QPaintEvent *)
{
    const double side = sizeCase.rawValue();
    const double dpr = devicePixelRatioF();
    QImage layer(QSize(int(std::ceil(side * dpr)), int(std::ceil(side * dpr))),
        QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter shape(&layer);
        shape.setRenderHint(QPainter::Antialiasing);
        const double radius = squareShape ? skeletonAvatarCornerRadius(sizeCase, theme()) : 0;
        Surface {theme().components.skeletonLoader.bgColor, Color::clear(), 0, radius, !squareShape}
            .paint(shape, QRectF(0, 0, side, side));
        // The band: a gradient bandWidth wide centred on the shape and moved by the phase;
        // outside it the shape is not drawn.
        const double band = bandWidth();
        const double left = side / 2 - band / 2 + phase();
        QLinearGradient gradient(left, 0, left + band, 0);
        gradient.setColorAt(0, QColor::fromRgbF(0, 0, 0, float(edgeOpacity)));
        gradient.setColorAt(0.5, QColor::fromRgbF(0, 0, 0, float(middleOpacity)));
        gradient.setColorAt(1, QColor::fromRgbF(0, 0, 0, float(edgeOpacity)));
        QImage mask(layer.size(), QImage::Format_ARGB32_Premultiplied);
        mask.setDevicePixelRatio(dpr);
        mask.fill(Qt::transparent);
        QPainter(&mask).fillRect(QRectF(left, 0, band, side), gradient);
        shape.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        shape.drawImage(QPointF(0, 0), mask);
    }
    QPainter painter(this);
    painter.drawImage(QPointF((width() - side) / 2, (height() - side) / 2), layer);
}

void SkeletonAvatar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!reduceMotion() && !animationsFrozen()) {
        sweepAnimation->start();
    }
}

void SkeletonAvatar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    sweepAnimation->stop();
}

void SkeletonAvatar::themeChanged()
{
    update();
}

} // namespace HUI
