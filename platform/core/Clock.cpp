/*
 * Provides delayed callbacks and coroutine sleeps on top of schedule() and cancel(), plus the
 * system clock that implements them with Qt timers. A sleep ends through its timer or its token,
 * whichever comes first, and await_resume() turns the second into CancelledError. The shared clock
 * is the installed one, else a system clock created on first use.
 */
#include "platform/core/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

namespace {
Clock *installed = nullptr;
} // namespace

Clock::TimerId Clock::after(qint64 delayMs, QObject *context, std::function<void()> fn)
{
    QPointer<QObject> guard(context);
    return schedule(delayMs, [guard, fn = std::move(fn)] {
        // Checked when the timer fires: losing the context does not cancel the timer, it only
        // makes the callback empty.
        if (guard) {
            fn();
        }
    });
}

// Shared between the awaiter and its callbacks. The callbacks hold it weakly, so those that fire
// after the coroutine frame is destroyed find nothing to resume.
struct Clock::SleepAwaiter::State
{
    bool done = false;
    bool cancelled = false;
    TimerId timer = 0;
    QMetaObject::Connection connection;
    std::coroutine_handle<> handle;
};

Clock::SleepAwaiter::SleepAwaiter(Clock &clock, qint64 delayMs, CancellationTokenPtr token)
    : clock(&clock), delayMs(delayMs), token(std::move(token)), state(std::make_shared<State>())
{
}

bool Clock::SleepAwaiter::await_ready() const
{
    if (token && token->isCancelled()) {
        // An already cancelled token skips suspension, so no timer is started and await_resume()
        // throws at once.
        state->cancelled = true;
        return true;
    }
    return false;
}

void Clock::SleepAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    state->handle = handle;
    std::weak_ptr<State> weak = state;
    auto finish = [weak](bool cancelled) {
        // This strong reference keeps the state alive during resume(), which may destroy the frame
        // that owns the awaiter.
        auto s = weak.lock();
        if (!s || s->done) {
            return;
        }
        // Marked before resuming, so that the losing side of timer and token cannot resume the
        // handle a second time.
        s->done = true;
        s->cancelled = cancelled;
        QObject::disconnect(s->connection);
        s->handle.resume();
    };
    state->timer = clock->schedule(delayMs, [finish] { finish(false); });
    if (token) {
        Clock *c = clock;
        state->connection = QObject::connect(
            token.get(), &CancellationToken::cancelled, token.get(), [weak, c, finish] {
                if (auto s = weak.lock()) {
                    c->cancel(s->timer);
                }
                finish(true);
            });
    }
}

void Clock::SleepAwaiter::await_resume()
{
    if (state->cancelled) {
        throw CancelledError();
    }
}

Clock::SleepAwaiter Clock::sleep(qint64 delayMs, CancellationTokenPtr token)
{
    return SleepAwaiter(*this, delayMs, std::move(token));
}

Clock &Clock::shared()
{
    if (installed) {
        return *installed;
    }
    static SystemClock system;
    return system;
}

void Clock::setShared(Clock *clock)
{
    installed = clock;
}

struct SystemClock::Impl
{
    QElapsedTimer elapsed;
    QHash<TimerId, QTimer *> timers;
    TimerId next = 1;
};

SystemClock::SystemClock() : impl(std::make_unique<Impl>())
{
    impl->elapsed.start();
}

SystemClock::~SystemClock()
{
    // Timers still pending would otherwise outlive the clock their callbacks point into.
    qDeleteAll(impl->timers);
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

qint64 SystemClock::elapsedMs() const
{
    return impl->elapsed.elapsed();
}

Clock::TimerId SystemClock::schedule(qint64 delayMs, std::function<void()> fn)
{
    const TimerId id = impl->next++;
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    if (auto *app = QCoreApplication::instance()) {
        timer->moveToThread(app->thread());
    }
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, fn = std::move(fn)] {
        // The id is dropped before fn runs, so cancelling it from inside fn does nothing. The
        // timer is still emitting its signal, hence deleteLater() and not delete.
        impl->timers.remove(id);
        timer->deleteLater();
        fn();
    });
    impl->timers.insert(id, timer);
    timer->start(int(std::max<qint64>(0, delayMs)));
    return id;
}

void SystemClock::cancel(TimerId id)
{
    // take() gives null for an unknown id, which covers timers that have already run or been
    // cancelled.
    if (QTimer *timer = impl->timers.take(id)) {
        timer->stop();
        timer->deleteLater();
    }
}
