#include "HaldenKit/Components/ExpansionAnimator.h"

#include "HaldenKit/Theme/ReduceMotion.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

namespace HUI {

Animation platformDefaultAnimation()
{
    return {EasingToken(0.42, 0, 0.58, 1).easingCurve(), 200};
}

ExpansionAnimator::ExpansionAnimator(QWidget *content, bool expanded, QObject *parent)
    : QObject(parent)
    , content(content)
    , runner(new QVariantAnimation(this))
    , expanded(expanded)
    , current(expanded ? 1 : 0)
{
    const Animation motion = platformDefaultAnimation();
    runner->setEasingCurve(motion.curve);
    runner->setDuration(motion.durationMs);
    connect(runner, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { apply(value.toDouble()); });
    // Reduced motion while unfolding: the rest of the way is skipped, not played out.
    connect(&ReduceMotionNotifier::shared(), &ReduceMotionNotifier::changed, this, [this] {
        if (reduceMotion() && runner->state() != QAbstractAnimation::Stopped) {
            runner->stop();
            apply(this->expanded ? 1 : 0);
        }
    });
    content->setVisible(expanded);
}

void ExpansionAnimator::setExpanded(bool value, bool animated)
{
    expanded = value;
    runner->stop();
    if (!animated || reduceMotion()) {
        apply(value ? 1 : 0);
        return;
    }
    runner->setStartValue(current);
    runner->setEndValue(value ? 1.0 : 0.0);
    runner->start();
}

void ExpansionAnimator::apply(double value)
{
    current = value;
    const bool done = (expanded && value >= 1) || (!expanded && value <= 0);
    if (done) {
        // At rest the content is plain again: no cap, no effect to compose through.
        content->setMaximumHeight(QWIDGETSIZE_MAX);
        content->setGraphicsEffect(nullptr);
        fade = nullptr;
        content->setVisible(expanded);
    } else {
        if (!fade) {
            fade = new QGraphicsOpacityEffect(content);
            content->setGraphicsEffect(fade);
        }
        fade->setOpacity(value);
        content->setVisible(true);
        const int full = content->sizeHint().height();
        content->setMaximumHeight(int(std::lround(full * value)));
    }
    emit progressChanged(value);
}

} // namespace HUI
