#include "HaldenKit/Components/Spinner.h"

#include "HaldenKit/Components/AccessibleElement.h"
#include "HaldenKit/Theme/ReduceMotion.h"

#include <QCache>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace HUI {

namespace {
constexpr int fallbackPeriodMs = 1000;
constexpr int fadeInMs = 350;
} // namespace

double spinnerDiameter(SpinnerSize size, const Theme &theme)
{
    const auto &sizes = theme.size().spinner.size;
    switch (size) {
    case SpinnerSize::small:
        return sizes.small;
    case SpinnerSize::medium:
        return sizes.medium;
    case SpinnerSize::large:
        return sizes.large;
    }
    return sizes.medium;
}

double spinnerStrokeWidth(SpinnerSize, const Theme &theme)
{
    return theme.size().spinner.strokeWidth.default_;
}

int spinnerPeriodMs(const Theme &theme)
{
    const double token = theme.motion.duration.ms1000;
    // NaN fails the comparison too.
    if (!(token > 0)) {
        return fallbackPeriodMs;
    }
    return int(std::lround(token));
}

Spinner::Spinner(QWidget *parent)
    : QWidget(parent)
    , ThemeClient(this)
    , turn(new QVariantAnimation(this))
    , fadeIn(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    turn->setStartValue(0.0);
    turn->setEndValue(360.0);
    turn->setLoopCount(-1);
    turn->setEasingCurve(QEasingCurve::Linear);
    turn->setDuration(spinnerPeriodMs(theme()));
    connect(turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    fadeIn->setDuration(fadeInMs);
    fadeIn->setEasingCurve(QEasingCurve::InOutQuad);
    connect(fadeIn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        opacity = value.toDouble();
        update();
    });
    describeAccessible(
        this, {.role = QAccessible::ProgressBar, .name = [this] { return label; }, .busy = true});
}

Spinner &Spinner::size(SpinnerSize size)
{
    sizeCase = size;
    updateGeometry();
    update();
    return *this;
}

Spinner &Spinner::delay(bool value)
{
    shouldDelay = value;
    return *this;
}

Spinner &Spinner::accessibilityLabel(const QString &text)
{
    label = text;
    return *this;
}

double Spinner::angle() const
{
    return turn->state() == QAbstractAnimation::Stopped ? 0.0 : turn->currentValue().toDouble();
}

QSize Spinner::sizeHint() const
{
    if (!shown) {
        return {0, 0};
    }
    const int side = int(std::ceil(spinnerDiameter(sizeCase, theme())));
    return {side, side};
}

namespace {

void strokeSpinner(QPainter &painter, const QRectF &square, const QColor &colour, double stroke,
    double diameter, double angleDegrees)
{
    const double circle = diameter - stroke;
    const QRectF ring(square.left() + stroke / 2, square.top() + stroke / 2, circle, circle);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    QColor track = colour;
    track.setAlphaF(colour.alphaF() * 0.25f);
    painter.setPen(QPen(track, stroke, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(ring);
    // The arc starts at three o'clock and runs a quarter turn clockwise, then turns with angle.
    painter.translate(ring.center());
    painter.rotate(angleDegrees);
    painter.translate(-ring.center());
    painter.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(ring, 0, -90 * 16);
    painter.restore();
}

// Steps a turn is drawn in when blitted: finer than one frame's turn at 60 Hz.
constexpr int spriteSteps = 180;
// Sub-pixel positions a sprite is drawn for, per axis.
constexpr int spritePhases = 4;

// One drawn frame: the colour, the device sizes in 64ths of a pixel, the sub-pixel phase and
// the step of the turn.
struct SpriteKey
{
    QRgb colour;
    int diameter;
    int stroke;
    int phaseX;
    int phaseY;
    int step;
    bool operator==(const SpriteKey &) const = default;
};

size_t qHash(const SpriteKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.colour, key.diameter, key.stroke, key.phaseX, key.phaseY, key.step);
}

int spriteStep(double angleDegrees)
{
    double turn = std::fmod(angleDegrees, 360.0);
    if (turn < 0) {
        turn += 360.0;
    }
    return int(std::lround(turn * spriteSteps / 360.0)) % spriteSteps;
}

} // namespace

double spinnerStepAngle(double angleDegrees)
{
    return spriteStep(angleDegrees) * 360.0 / spriteSteps;
}

void Spinner::paintSpinner(QPainter &painter, const QRectF &square, const Theme &theme,
    SpinnerSize size, double angleDegrees)
{
    const double stroke = spinnerStrokeWidth(size, theme);
    const double diameter = spinnerDiameter(size, theme);
    const QColor colour = theme.fgColor.muted.toQColor();
    // Qt rasterises a large antialiased stroke in parts on its thread pool and waits for them on
    // this thread, which many spinners at once (a grid of loading avatars) turn into long waits
    // whenever the machine is busy. Each distinct frame is therefore drawn once into a sprite
    // and blitted after; only plain translations and scales of a raster target take that path.
    const QTransform device = painter.deviceTransform();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const bool blittable = painter.paintEngine()
        && painter.paintEngine()->type() == QPaintEngine::Raster
        && device.type() <= QTransform::TxScale && qFuzzyCompare(device.m11(), device.m22())
        && device.m11() > 0 && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
    if (!blittable) {
        strokeSpinner(painter, square, colour, stroke, diameter, angleDegrees);
        return;
    }
    // Placed through what maps to the device once the world transform is put aside (a
    // redirection offset, the pixel ratio), so the blit is a plain copy at a whole pixel.
    painter.save();
    painter.setWorldTransform(QTransform());
    const QTransform base = painter.deviceTransform();
    if (base.type() > QTransform::TxScale || !qFuzzyCompare(base.m11(), ratio)
        || !qFuzzyCompare(base.m22(), ratio)) {
        painter.restore();
        strokeSpinner(painter, square, colour, stroke, diameter, angleDegrees);
        return;
    }
    const double scale = device.m11();
    const QPointF origin = device.map(square.topLeft());
    const QPoint whole(int(std::floor(origin.x())), int(std::floor(origin.y())));
    const int phaseX = int(std::lround((origin.x() - whole.x()) * spritePhases));
    const int phaseY = int(std::lround((origin.y() - whole.y()) * spritePhases));
    const int step = spriteStep(angleDegrees);
    const SpriteKey key {colour.rgba(), qRound(diameter * scale * 64), qRound(stroke * scale * 64),
        phaseX, phaseY, step};
    static QCache<SpriteKey, QImage> sprites(4 * 1024 * 1024);
    QImage *sprite = sprites.object(key);
    if (!sprite) {
        const int side = int(std::ceil(diameter * scale)) + 2;
        auto *made = new QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        made->fill(Qt::transparent);
        QPainter into(made);
        into.translate(double(phaseX) / spritePhases, double(phaseY) / spritePhases);
        into.scale(scale, scale);
        strokeSpinner(into, QRectF(0, 0, diameter, diameter), colour, stroke, diameter,
            step * 360.0 / spriteSteps);
        into.end();
        sprite = made;
        sprites.insert(key, made, int(made->sizeInBytes()));
    }
    QImage shown = *sprite;
    shown.setDevicePixelRatio(ratio);
    painter.drawImage(base.inverted().map(QPointF(whole)), shown);
    painter.restore();
}

void Spinner::paintEvent(QPaintEvent *)
{
    if (!shown) {
        return;
    }
    QPainter painter(this);
    painter.setOpacity(opacity);
    const double diameter = spinnerDiameter(sizeCase, theme());
    const QRectF square((width() - diameter) / 2, (height() - diameter) / 2, diameter, diameter);
    paintSpinner(painter, square, theme(), sizeCase, angle());
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (appeared) {
        return;
    }
    appeared = true;
    if (!shouldDelay) {
        appear(false);
        return;
    }
    // The delay keeps the theme's token as it stands (0 shows on the next turn of the loop);
    // the timer belongs to this widget, so a spinner gone before it fires never runs it.
    const double token = theme().motion.duration.ms1000;
    const int delayMs = token > 0 ? int(std::lround(token)) : 0;
    QTimer::singleShot(delayMs, this, [this] { appear(true); });
}

void Spinner::appear(bool fade)
{
    shown = true;
    updateGeometry();
    if (fade && !animationsFrozen()) {
        opacity = 0;
        fadeIn->start();
    }
    if (!animationsFrozen()) {
        turn->setDuration(spinnerPeriodMs(theme()));
        turn->start();
    }
    update();
}

void Spinner::themeChanged()
{
    updateGeometry();
    if (turn->duration() != spinnerPeriodMs(theme())) {
        turn->setDuration(spinnerPeriodMs(theme()));
    }
}

} // namespace HUI
