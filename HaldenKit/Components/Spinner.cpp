#include "HaldenKit/Components/Spinner.h"

#include "HaldenKit/Components/AccessibleElement.h"
#include "HaldenKit/Theme/ReduceMotion.h"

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
    : QWidget(parent), ThemeClient(this), turn(new QVariantAnimation(this)),
      fadeIn(new QVariantAnimation(this))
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
    describeAccessible(this,
        {.role = QAccessible::ProgressBar, .name = [this] { return label; }, .busy = true});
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

void Spinner::paintSpinner(QPainter &painter, const QRectF &square, const Theme &theme,
    SpinnerSize size, double angleDegrees)
{
    const double stroke = spinnerStrokeWidth(size, theme);
    const double diameter = spinnerDiameter(size, theme);
    const double circle = diameter - stroke;
    const QRectF ring(square.left() + stroke / 2, square.top() + stroke / 2, circle, circle);
    const QColor colour = theme.fgColor.muted.toQColor();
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
