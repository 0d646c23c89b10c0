/*
 * Draws a partial circle whose rotation comes from an endless animation. Each animation step
 * stores the angle and asks for a repaint, and painting turns the painter by that angle before
 * stroking the arc. Showing the widget starts a turn from zero and hiding it stops the animation,
 * so a hidden spinner causes no repaints.
 */
#include "app/widgets/CustomSpinner.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

CustomSpinner::CustomSpinner(const QColor &color, QWidget *parent)
    : QWidget(parent), arcColor(color), turn(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    turn->setStartValue(0.0);
    turn->setEndValue(360.0);
    turn->setDuration(turnMilliseconds);
    turn->setEasingCurve(QEasingCurve::Linear);
    // A loop count of -1 repeats until stopped, so the show and hide handlers decide when it runs.
    turn->setLoopCount(-1);
    connect(turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        angle = value.toDouble();
        update();
    });
}

void CustomSpinner::setColor(const QColor &color)
{
    arcColor = color;
    update();
}

QRectF CustomSpinner::arcRect() const
{
    const double side = qMin(width(), height());
    // The stroke is centred on the circle; keep it inside the square.
    const double inset = lineWidth / 2;
    // In a 30 × 16 widget the side is 16 and the inset 1.25, giving a 13.5 square at (8.25, 1.25).
    return QRectF((width() - side) / 2 + inset, (height() - side) / 2 + inset, side - lineWidth,
        side - lineWidth);
}

void CustomSpinner::paintEvent(QPaintEvent *)
{
    const QRectF circle = arcRect();
    // A smaller side of 2.5 or less leaves no room for the stroke.
    if (circle.width() <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(circle.center());
    painter.rotate(angle);
    painter.translate(-circle.center());
    QPen pen(arcColor, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    // Qt's angles run counter-clockwise from three o'clock; a negative span runs clockwise.
    QPainterPath arc;
    arc.arcMoveTo(circle, 0);
    arc.arcTo(circle, 0, -360.0 * trimEnd);
    painter.drawPath(arc);
}

void CustomSpinner::showEvent(QShowEvent *event)
{
    angle = 0;
    // Starting a running animation does nothing, so it is stopped first to begin again at 0.
    turn->stop();
    turn->start();
    QWidget::showEvent(event);
}

void CustomSpinner::hideEvent(QHideEvent *event)
{
    turn->stop();
    angle = 0;
    QWidget::hideEvent(event);
}
