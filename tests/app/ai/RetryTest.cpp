#include "AITestSupport.h"

#include "app/ai/Retry.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {
// An operation that fails with the scripted errors in turn, then succeeds with "ok"; it notes
// the fake time of each attempt.
struct ScriptedOperation
{
    std::vector<std::exception_ptr> failures;
    std::vector<qint64> attemptTimes;

    std::function<QCoro::Task<QString>()> operation()
    {
        return [this]() -> QCoro::Task<QString> {
            attemptTimes.push_back(Clock::shared().elapsedMs());
            const size_t index = attemptTimes.size() - 1;
            if (index < failures.size()) {
                std::rethrow_exception(failures[index]);
            }
            co_return QStringLiteral("ok");
        };
    }
};

std::exception_ptr ptr(const AIError &e)
{
    return std::make_exception_ptr(e);
}

QStringList retryLines(const Log::Capture &capture)
{
    QStringList lines;
    for (const QString &line : capture.lines()) {
        if (line.contains(QStringLiteral("[AIProvider]"))) {
            lines.append(line.section(QStringLiteral(" in "), 0, 0));
        }
    }
    return lines;
}
} // namespace

TEST(RetryTest, WaitsByKindOfFailure)
{
    struct Case
    {
        const char *name;
        std::vector<std::exception_ptr> failures;
        std::vector<qint64> attemptTimes;
        bool succeeds;
        QStringList waitLines;
    };
    const auto decoding = std::make_exception_ptr(std::runtime_error("not JSON"));
    const Case cases[] = {
        {"rate limited waits 5.0 then 10.0",
            {ptr(AIError::rateLimited(5.0)), ptr(AIError::rateLimited(5.0)),
                ptr(AIError::rateLimited(5.0))},
            {0, 5000, 15000}, false,
            {QStringLiteral("⏳ [AIProvider] Waiting 5.0s before retry..."),
                QStringLiteral("⏳ [AIProvider] Waiting 10.0s before retry...")}},
        {"server errors wait 2.0 then 4.0",
            {ptr(AIError::serverError(500, {})), ptr(AIError::serverError(503, {})),
                ptr(AIError::serverError(502, {}))},
            {0, 2000, 6000}, false,
            {QStringLiteral("⏳ [AIProvider] Waiting 2.0s before retry..."),
                QStringLiteral("⏳ [AIProvider] Waiting 4.0s before retry...")}},
        {"network errors wait 1.0 then 2.0",
            {ptr(AIError::networkError({})), ptr(AIError::timeout()),
                ptr(AIError::networkError({}))},
            {0, 1000, 3000}, false,
            {QStringLiteral("⏳ [AIProvider] Waiting 1.0s before retry..."),
                QStringLiteral("⏳ [AIProvider] Waiting 2.0s before retry...")}},
        {"other errors wait a fixed 1 s", {decoding, decoding, decoding}, {0, 1000, 2000}, false,
            {QStringLiteral("⏳ [AIProvider] Waiting 1s before retry..."),
                QStringLiteral("⏳ [AIProvider] Waiting 1s before retry...")}},
        {"a change of kind uses the latest failure and attempt number",
            {ptr(AIError::networkError({})), ptr(AIError::rateLimited(5.0))}, {0, 1000, 11000},
            true,
            {QStringLiteral("⏳ [AIProvider] Waiting 1.0s before retry..."),
                QStringLiteral("⏳ [AIProvider] Waiting 10.0s before retry...")}},
        {"500 then success", {ptr(AIError::serverError(500, {}))}, {0, 2000}, true,
            {QStringLiteral("⏳ [AIProvider] Waiting 2.0s before retry...")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeClockScope scope;
        Log::Capture capture;
        ScriptedOperation op {c.failures, {}};
        const Outcome<QString> outcome
            = runTask(withRetry<QString>(3, op.operation()), &scope.clock);
        EXPECT_EQ(op.attemptTimes, c.attemptTimes);
        QStringList waits;
        for (const QString &line : capture.lines()) {
            if (line.startsWith(QStringLiteral("⏳"))) {
                waits.append(line);
            }
        }
        EXPECT_EQ(waits, c.waitLines);
        if (c.succeeds) {
            EXPECT_EQ(outcome.value, QStringLiteral("ok"));
            EXPECT_EQ(capture.count(QStringLiteral("💥")), 0);
        } else {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(
                capture.count(QStringLiteral("💥 [AIProvider] All 3 attempts failed. Total time: ")),
                1);
            // The last error, as caught: the same object kind, never wrapped.
            EXPECT_EQ(localizedDescription(outcome.error), localizedDescription(c.failures.back()));
        }
    }
}

TEST(RetryTest, FirstSuccessWritesTwoLines)
{
    FakeClockScope scope;
    Log::Capture capture;
    ScriptedOperation op;
    const Outcome<QString> outcome = runTask(withRetry<QString>(3, op.operation()), &scope.clock);
    EXPECT_EQ(outcome.value, QStringLiteral("ok"));
    EXPECT_EQ(retryLines(capture),
        (QStringList {QStringLiteral("🔄 [AIProvider] Retry attempt 1/3"),
            QStringLiteral("✅ [AIProvider] Attempt 1 succeeded")}));
}

TEST(RetryTest, ErrorsThatAnotherAttemptCannotMendEndAtOnce)
{
    for (const AIError &error :
        {AIError::serverError(404, QStringLiteral("nope")), AIError::noAPIKey(),
            AIError::invalidAPIKey(), AIError::modelNotAvailable(QStringLiteral("m")),
            AIError::invalidResponse(QStringLiteral("d")), AIError::emptyResponse()}) {
        SCOPED_TRACE(error.message().toStdString());
        FakeClockScope scope;
        Log::Capture capture;
        ScriptedOperation op {{ptr(error)}, {}};
        const Outcome<QString> outcome
            = runTask(withRetry<QString>(3, op.operation()), &scope.clock);
        EXPECT_EQ(op.attemptTimes.size(), 1u);
        ASSERT_TRUE(outcome.errorAs<AIError>());
        EXPECT_EQ(outcome.errorAs<AIError>()->kind(), error.kind());
        EXPECT_EQ(retryLines(capture),
            (QStringList {QStringLiteral("🔄 [AIProvider] Retry attempt 1/3"),
                QStringLiteral("❌ [AIProvider] Attempt 1 failed"),
                QStringLiteral("🚫 [AIProvider] Error is not retryable, throwing immediately")}));
    }
}

TEST(RetryTest, NoAttemptsFailsWithTheFallbackNetworkError)
{
    FakeClockScope scope;
    Log::Capture capture;
    ScriptedOperation op;
    const Outcome<QString> outcome = runTask(withRetry<QString>(0, op.operation()), &scope.clock);
    EXPECT_TRUE(op.attemptTimes.empty());
    ASSERT_TRUE(outcome.errorAs<AIError>());
    EXPECT_EQ(outcome.errorAs<AIError>()->kind(), AIError::Kind::networkError);
    EXPECT_TRUE(
        capture.contains(QStringLiteral("💥 [AIProvider] All 0 attempts failed. Total time: 0ms")));
}

TEST(RetryTest, CancellingDuringAWaitEndsAtOnceWithoutTheFinalLine)
{
    FakeClockScope scope;
    Log::Capture capture;
    auto token = CancellationToken::create();
    ScriptedOperation op {{ptr(AIError::rateLimited(5.0)), ptr(AIError::rateLimited(5.0))}, {}};
    QCoro::Task<QString> task = withRetry<QString>(3, op.operation(), token);
    // The first attempt failed at once; the routine now waits 5 s.
    ASSERT_EQ(scope.clock.pendingCount(), 1);
    scope.clock.advance(1000);
    token->cancel();
    const Outcome<QString> outcome = runTask(std::move(task), &scope.clock);
    EXPECT_TRUE(outcome.errorAs<CancelledError>());
    EXPECT_EQ(op.attemptTimes.size(), 1u);
    EXPECT_EQ(capture.count(QStringLiteral("💥")), 0);
    EXPECT_EQ(scope.clock.pendingCount(), 0);
}
