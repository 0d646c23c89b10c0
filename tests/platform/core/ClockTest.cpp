/*
 * Checks timed callbacks and coroutine sleeps on a clock that the test moves by hand, and one real
 * sleep on the shared clock. On FakeClock due work runs inside advance(), so the results are
 * compared right after it. The real sleep needs a running event loop to resume.
 */
#include "platform/core/FakeClock.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>

#include <gtest/gtest.h>

namespace {

TEST(FakeClockTest, runsDueCallbacksInOrderIncludingNestedOnes)
{
    FakeClock clock;
    QStringList order;
    clock.schedule(200, [&] { order << "b"; });
    clock.schedule(100, [&] {
        order << "a";
        // This is scheduled while the clock stands at 100, so it is due at 150, before "b" at 200.
        // The first advance stops at 149, just short of it.
        clock.schedule(50, [&] { order << "a+50"; });
    });
    const auto cancelled = clock.schedule(120, [&] { order << "never"; });
    clock.cancel(cancelled);
    clock.advance(149);
    EXPECT_EQ(order, QStringList({"a"}));
    clock.advance(100);
    EXPECT_EQ(order, QStringList({"a", "a+50", "b"}));
    EXPECT_EQ(clock.elapsedMs(), 249);
}

// The first sleep lies outside the try block, so a cancel during it would leave the coroutine as
// an exception; a cancel during the second is recorded.
QCoro::Task<int> sleepTwice(Clock &clock, CancellationTokenPtr token, QStringList *events)
{
    co_await clock.sleep(500, token);
    *events << "first";
    try {
        co_await clock.sleep(1000, token);
        *events << "second";
    } catch (const CancelledError &) {
        *events << "cancelled";
    }
    co_return 7;
}

TEST(FakeClockTest, coroutineSleepsOnTheFakeClockAndStopsOnCancel)
{
    FakeClock clock;
    auto token = CancellationToken::create();
    QStringList events;
    auto task = sleepTwice(clock, token, &events);
    clock.advance(499);
    EXPECT_TRUE(events.isEmpty());
    clock.advance(1);
    EXPECT_EQ(events, QStringList({"first"}));
    // The coroutine resumes inside cancel(), without an advance, and its timer must not stay
    // behind.
    token->cancel();
    EXPECT_EQ(events, QStringList({"first", "cancelled"}));
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST(SystemClockTest, sleepResumesOnTheEventLoop)
{
    QEventLoop loop;
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        co_await Clock::shared().sleep(10);
        done = true;
        loop.quit();
    };
    // run has to outlive the coroutine, which reaches done and loop through the lambda's captures.
    auto task = run();
    loop.exec();
    EXPECT_TRUE(done);
}

} // namespace
