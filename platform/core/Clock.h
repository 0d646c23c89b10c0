#pragma once

#include "platform/core/CancellationToken.h"

#include <QDateTime>
#include <QMetaObject>
#include <QPointer>

#include <coroutine>
#include <functional>

// The main thread's time source and delay scheduler. The app uses the system clock; tests
// install a FakeClock so delays (0.1 s, 0.6 s, 2 s polls, 30 s timers) run without waiting.
class Clock
{
public:
    using TimerId = quint64;

    virtual ~Clock() = default;

    // Wall-clock time, UTC.
    virtual QDateTime now() const = 0;
    // Monotonic milliseconds since an arbitrary start.
    virtual qint64 elapsedMs() const = 0;
    // Runs fn on the main thread after delayMs (0 = next turn of the event loop).
    virtual TimerId schedule(qint64 delayMs, std::function<void()> fn) = 0;
    // A cancelled or already-run timer is ignored.
    virtual void cancel(TimerId id) = 0;

    // Like schedule, but the callback is skipped when context is gone by then.
    TimerId after(qint64 delayMs, QObject *context, std::function<void()> fn);

    class SleepAwaiter
    {
    public:
        SleepAwaiter(Clock &clock, qint64 delayMs, CancellationTokenPtr token);
        SleepAwaiter(SleepAwaiter &&) = default;
        bool await_ready() const;
        void await_suspend(std::coroutine_handle<> handle);
        // Throws CancelledError when the token fired before the delay ran out.
        void await_resume();

    private:
        struct State;
        Clock *clock;
        qint64 delayMs;
        CancellationTokenPtr token;
        std::shared_ptr<State> state;
    };

    // co_await clock.sleep(500, token): resumes on the main thread after the delay, or at once
    // with CancelledError when the token is cancelled.
    SleepAwaiter sleep(qint64 delayMs, CancellationTokenPtr token = {});

    static Clock &shared();
    // Tests only; nullptr restores the system clock. The clock must outlive its use.
    static void setShared(Clock *clock);
};

class SystemClock final : public Clock
{
public:
    SystemClock();
    ~SystemClock() override;
    QDateTime now() const override;
    qint64 elapsedMs() const override;
    TimerId schedule(qint64 delayMs, std::function<void()> fn) override;
    void cancel(TimerId id) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
