#pragma once

// Timing one of our own widgets from outside, in the benchmark's process: the probe is marked
// when the widget paints, so the next damage is that picture reaching the screen (not an earlier
// repaint of something else in the window). Header-only: it needs Qt Widgets, which the support
// library itself does not link.
//
//   bench::PaintMark mark(probe);
//   mark.arm(list->viewport());
//   const auto sent = input.tap(XK_a);
//   if (const auto drawn = bench::drawnAfterPaint(mark, probe)) samples.push_back(ms(sent,
//   *drawn));

#include "bench/support/DamageProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>

namespace bench {

class PaintMark : public QObject
{
public:
    explicit PaintMark(DamageProbe &probe) : probe(probe) { }

    // The next paint of target marks the probe.
    void arm(QWidget *target)
    {
        if (watched != target) {
            if (watched) {
                watched->removeEventFilter(this);
            }
            watched = target;
            watched->installEventFilter(this);
        }
        armed = true;
    }
    bool fired() const { return !armed; }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (armed && object == watched && event->type() == QEvent::Paint) {
            armed = false;
            probe.mark();
        }
        return false;
    }

private:
    DamageProbe &probe;
    QPointer<QWidget> watched;
    bool armed = false;
};

// Runs the event loop for ms milliseconds: what the last step set going comes to rest.
inline void settle(int ms)
{
    const auto until = DamageProbe::Clock::now() + std::chrono::milliseconds(ms);
    while (DamageProbe::Clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Spins the event loop until the armed widget has painted and that picture was damaged on the
// screen; nothing when either did not happen in time.
inline std::optional<DamageProbe::Clock::time_point> drawnAfterPaint(
    const PaintMark &mark, const DamageProbe &probe, int timeoutMs = 5000)
{
    const auto deadline = DamageProbe::Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (DamageProbe::Clock::now() < deadline) {
        if (mark.fired()) {
            if (const auto at = probe.damageAfterMark()) {
                return at;
            }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return std::nullopt;
}

inline double msBetween(DamageProbe::Clock::time_point from, DamageProbe::Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace bench
