#pragma once

#include "platform/core/Clock.h"

#include <QTimeZone>

#include <map>

// A clock for tests: time moves only through advance(), which runs the due callbacks in order.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(
        QDateTime start = QDateTime(QDate(2025, 1, 1), QTime(12, 0), QTimeZone::utc()));

    QDateTime now() const override;
    qint64 elapsedMs() const override { return elapsed; }
    TimerId schedule(qint64 delayMs, std::function<void()> fn) override;
    void cancel(TimerId id) override;

    // Moves time forward by ms, running every callback that falls due, including ones scheduled
    // by callbacks within the window.
    void advance(qint64 ms);
    void setNow(const QDateTime &time);
    int pendingCount() const { return int(timers.size()); }

private:
    QDateTime start;
    qint64 elapsed = 0;
    TimerId next = 1;
    // (due time, id) → callback; ids keep equal due times in scheduling order
    std::map<std::pair<qint64, TimerId>, std::function<void()>> timers;
};

// Installs a FakeClock as the shared clock for the scope.
class FakeClockScope
{
public:
    FakeClockScope() { Clock::setShared(&clock); }
    ~FakeClockScope() { Clock::setShared(nullptr); }
    FakeClock clock;
};
