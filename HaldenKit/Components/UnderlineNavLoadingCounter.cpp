#include "HaldenKit/Components/UnderlineNavLoadingCounter.h"

#include "HaldenKit/Components/ExpansionAnimator.h"
#include "HaldenKit/Components/Surface.h"
#include "HaldenKit/Theme/ReduceMotion.h"

#include <QPainter>
#include <QVariantAnimation>

namespace HUI {

double underlineNavPulseOpacity(double progress)
{
    static const QEasingCurve curve = platformDefaultAnimation().curve;
    const double half = progress < 1 ? progress : 2 - progress;
    return 1 - 0.8 * curve.valueForProgress(qBound(0.0, half, 1.0));
}

UnderlineNavLoadingCounter::UnderlineNavLoadingCounter(QWidget *parent)
    : QWidget(parent), ThemeClient(this), pulseAnimation(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // One second there, one back (motion.duration.ms1000 of the built-in motion set).
    pulseAnimation->setStartValue(0.0);
    pulseAnimation->setEndValue(2.0);
    pulseAnimation->setDuration(2000);
    pulseAnimation->setLoopCount(-1);
    connect(pulseAnimation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&ReduceMotionNotifier::shared(), &ReduceMotionNotifier::changed, this, [this] {
        // Paused rather than stopped, so the pulse goes on where it stood when motion is back.
        if (reduceMotion() && pulseAnimation->state() == QAbstractAnimation::Running) {
            pulseAnimation->pause();
        } else if (!reduceMotion() && pulseAnimation->state() == QAbstractAnimation::Paused) {
            pulseAnimation->resume();
        }
        update();
    });
}

double UnderlineNavLoadingCounter::pulseOpacity() const
{
    if (reduceMotion() || pulseAnimation->state() == QAbstractAnimation::Stopped) {
        return 1;
    }
    return underlineNavPulseOpacity(pulseAnimation->currentValue().toDouble());
}

void UnderlineNavLoadingCounter::showEvent(QShowEvent *event)
{
    if (!reduceMotion() && !animationsFrozen()) {
        pulseAnimation->start();
    }
    QWidget::showEvent(event);
}

void UnderlineNavLoadingCounter::hideEvent(QHideEvent *event)
{
    pulseAnimation->stop();
    QWidget::hideEvent(event);
}

void UnderlineNavLoadingCounter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(pulseOpacity());
    const Theme &t = theme();
    const QRectF pill((width() - 24) / 2.0, (height() - 16) / 2.0, 24, 16);
    Surface {t.bgColor.neutral.muted, t.borderColor.default_, t.size().borderWidth.thin, 8}.paint(
        painter, pill);
}

} // namespace HUI
