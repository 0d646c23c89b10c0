/*
 * Simulates time with a counter and an ordered map of callbacks that run inside advance().
 */
#include "platform/core/FakeClock.h"

FakeClock::FakeClock(QDateTime start) : start(std::move(start))
{
}

QDateTime FakeClock::now() const
{
    return start.addMSecs(elapsed);
}

Clock::TimerId FakeClock::schedule(qint64 delayMs, std::function<void()> fn)
{
    const TimerId id = next++;
    // At elapsed 100, a delay of 50 is stored under 150; a negative delay is due at 100.
    timers.emplace(std::make_pair(elapsed + std::max<qint64>(0, delayMs), id), std::move(fn));
    return id;
}

void FakeClock::cancel(TimerId id)
{
    for (auto it = timers.begin(); it != timers.end(); ++it) {
        if (it->first.second == id) {
            timers.erase(it);
            return;
        }
    }
}

void FakeClock::advance(qint64 ms)
{
    const qint64 target = elapsed + std::max<qint64>(0, ms);
    while (!timers.empty() && timers.begin()->first.first <= target) {
        // Taken out before the call, so the callback may freely schedule or cancel. Time stands at
        // its due moment meanwhile.
        auto node = timers.extract(timers.begin());
        elapsed = std::max(elapsed, node.key().first);
        node.mapped()();
    }
    elapsed = target;
}

void FakeClock::setNow(const QDateTime &time)
{
    // Moves only the wall clock; elapsed time and pending timers stay as they are.
    start = time.addMSecs(-elapsed);
}
