/*
 * Runs a 0 to 1 value along an easing curve in steps of one-shot Clock timers; setOn arms the
 * first, and tick re-arms itself until the duration has passed.
 */
#include "app/recorder/RecorderFade.h"

#include "HaldenKit/Theme/Color.h"

#include <QEasingCurve>

RecorderFade::RecorderFade(qint64 durationMs, bool on, QObject *parent)
    : QObject(parent), duration(durationMs), current(on ? 1 : 0), target(current)
{
}

RecorderFade::~RecorderFade()
{
    Clock::shared().cancel(timer);
}

void RecorderFade::setOn(bool on)
{
    const double next = on ? 1 : 0;
    if (next == target) {
        return;
    }
    target = next;
    // A reversal midway starts from the current value, so nothing jumps, but it takes the full
    // duration again.
    from = current;
    startedAt = Clock::shared().elapsedMs();
    Clock::shared().cancel(timer);
    timer = Clock::shared().after(frameMs, this, [this] { tick(); });
}

void RecorderFade::tick()
{
    // Zeroed first, so isRunning is already false when changed goes out for the last step.
    timer = 0;
    const double progress
        = std::min(1.0, double(Clock::shared().elapsedMs() - startedAt) / double(duration));
    static const QEasingCurve easing(QEasingCurve::InOutQuad);
    // At a quarter of the time from 0 to 1 the curve gives 0.125.
    current = from + (target - from) * easing.valueForProgress(progress);
    if (progress < 1) {
        // The last frame lands on the end exactly.
        const qint64 left = duration - (Clock::shared().elapsedMs() - startedAt);
        timer = Clock::shared().after(std::min(frameMs, left), this, [this] { tick(); });
    } else {
        current = target;
    }
    emit changed();
}

Color RecorderFade::mix(const Color &from, const Color &to, double amount)
{
    if (amount <= 0) {
        return from;
    }
    if (amount >= 1) {
        return to;
    }
    const auto lerp = [amount](double a, double b) { return a + (b - a) * amount; };
    return Color::rgba(lerp(from.red(), to.red()), lerp(from.green(), to.green()),
        lerp(from.blue(), to.blue()), lerp(from.alpha(), to.alpha()));
}
