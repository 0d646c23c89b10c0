/*
 * Expands and collapses a widget by animating a progress value from 0 (closed) to 1 (open).
 * setExpanded() sets the target and starts the runner, whose values go to apply(), which turns
 * them into a height cap and an opacity. Reduced motion jumps straight to the end, even in
 * mid-run.
 */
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

QVariantAnimation *platformDefaultRunner(
    QObject *owner, std::function<void(double)> apply, std::function<void()> finishNow)
{
    auto *runner = new QVariantAnimation(owner);
    const Animation motion = platformDefaultAnimation();
    runner->setEasingCurve(motion.curve);
    runner->setDuration(motion.durationMs);
    QObject::connect(runner, &QVariantAnimation::valueChanged, owner,
        [apply = std::move(apply)](const QVariant &value) { apply(value.toDouble()); });
    // Reduced motion while running: the rest of the way is skipped, not played out.
    QObject::connect(&ReduceMotionNotifier::shared(), &ReduceMotionNotifier::changed, owner,
        [runner, finishNow = std::move(finishNow)] {
            if (reduceMotion() && runner->state() != QAbstractAnimation::Stopped) {
                runner->stop();
                // Stopping leaves the last value in place, so the caller's function must supply
                // the final state.
                finishNow();
            }
        });
    return runner;
}

ExpansionAnimator::ExpansionAnimator(QWidget *content, bool expanded, QObject *parent)
    : QObject(parent)
    , content(content)
    , runner(platformDefaultRunner(
          this, [this](double value) { apply(value); }, [this] { apply(this->expanded ? 1 : 0); }))
    , expanded(expanded)
    , current(expanded ? 1 : 0)
{
    content->setVisible(expanded);
}

void ExpansionAnimator::setExpanded(bool value, bool animated)
{
    // Set before any apply() call, which judges by it whether the target is reached.
    expanded = value;
    runner->stop();
    if (!animated || reduceMotion()) {
        apply(value ? 1 : 0);
        return;
    }
    // Starting from the current progress avoids a jump on reversal: closing stopped at 0.3 reopens
    // from 0.3, over the full duration.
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
        // The widget owns its effect and has just deleted it, so the pointer must be cleared or
        // the next run would use a dead object.
        fade = nullptr;
        content->setVisible(expanded);
    } else {
        if (!fade) {
            fade = new QGraphicsOpacityEffect(content);
            content->setGraphicsEffect(fade);
        }
        fade->setOpacity(value);
        content->setVisible(true);
        // Measured on each step, so content that changes size meanwhile is followed. A hint of 120
        // at 0.25 gives a cap of 30.
        const int full = content->sizeHint().height();
        content->setMaximumHeight(int(std::lround(full * value)));
    }
    emit progressChanged(value);
}

} // namespace HUI
