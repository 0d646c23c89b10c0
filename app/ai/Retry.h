#pragma once

#include "app/ai/AIError.h"
#include "app/ai/ReplyText.h"
#include "app/ai/RequestDeadline.h"
#include "app/ai/TransportError.h"
#include "platform/core/CancellationToken.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace Retry {
// Base wait in seconds before the next attempt after this failure; none when not retryable
// (an AIError that says so, a refused connection, a spent deadline).
std::optional<double> baseWait(const std::exception_ptr &error);
// The error a caller sees for this failure: a spent deadline reads as AIError::timeout(), so
// the user is told the service did not answer rather than that the network failed.
std::exception_ptr finalError(const std::exception_ptr &error);
bool isAIError(const std::exception_ptr &error);
// "1.0", "2.5", "10.0": at least one fractional digit.
QString formatSeconds(double seconds);
// The routine's fallback error when no attempt ran.
AIError noAttemptError();
} // namespace Retry

// Runs operation up to attempts times with a linear back-off by kind of failure (AIError bases,
// 1 s for anything else), logging each step under "[AIProvider]". The waits run on the shared
// Clock and end at once with CancelledError when the token fires; a CancelledError from the
// operation itself is rethrown at once, never retried. With a deadline, no wait runs that would
// reach it: the last failure is thrown instead (a spent deadline as AIError::timeout()).
// Inside a coroutine, pass the operation as a named std::function (moved in), not as a lambda
// temporary: GCC 12 destroys a lambda converted for a coroutine's argument within co_await twice.
template<typename T>
QCoro::Task<T> withRetry(int attempts, std::function<QCoro::Task<T>()> operation,
    CancellationTokenPtr token = {}, RequestDeadlinePtr deadline = {})
{
    Clock &clock = Clock::shared();
    const qint64 callStart = clock.elapsedMs();
    std::exception_ptr lastError;
    for (int index = 0; index < attempts; ++index) {
        const int n = index + 1;
        const qint64 attemptStart = clock.elapsedMs();
        Log::line(QStringLiteral("🔄 [AIProvider] Retry attempt %1/%2").arg(n).arg(attempts));
        std::exception_ptr failure;
        try {
            T result = co_await operation();
            Log::line(QStringLiteral("✅ [AIProvider] Attempt %1 succeeded in %2ms")
                          .arg(n)
                          .arg(clock.elapsedMs() - attemptStart));
            co_return result;
        } catch (const CancelledError &) {
            throw;
        } catch (const AIError &error) {
            failure = std::current_exception();
            Log::line(QStringLiteral("❌ [AIProvider] Attempt %1 failed in %2ms: %3")
                          .arg(n)
                          .arg(clock.elapsedMs() - attemptStart)
                          .arg(ReplyText::logExcerpt(error.message())));
            if (!error.isRetryable()) {
                Log::line(
                    QStringLiteral("🚫 [AIProvider] Error is not retryable, throwing immediately"));
                throw;
            }
        } catch (...) {
            failure = std::current_exception();
            Log::line(QStringLiteral("❌ [AIProvider] Attempt %1 failed in %2ms (non-AIError): %3")
                          .arg(n)
                          .arg(clock.elapsedMs() - attemptStart)
                          .arg(ReplyText::logExcerpt(localizedDescription(failure))));
            if (!Retry::baseWait(failure)) {
                Log::line(
                    QStringLiteral("🚫 [AIProvider] Error is not retryable, throwing immediately"));
                std::rethrow_exception(Retry::finalError(failure));
            }
        }
        lastError = failure;
        if (n < attempts) {
            // An AIError's base grows with the attempt number; anything else waits a fixed 1 s.
            const bool isAIError = Retry::isAIError(failure);
            const double seconds = isAIError ? Retry::baseWait(failure).value_or(1.0) * n : 1.0;
            if (deadline && deadline->hasStarted()
                && !deadline->allowsWait(qint64(seconds * 1000.0))) {
                Log::line(QStringLiteral("⌛ [AIProvider] No time left for another attempt "
                                         "(%1 ms of %2 ms left)")
                              .arg(deadline->remainingMs())
                              .arg(deadline->budgetMs()));
                std::rethrow_exception(Retry::finalError(failure));
            }
            Log::line(isAIError ? QStringLiteral("⏳ [AIProvider] Waiting %1s before retry...")
                                      .arg(Retry::formatSeconds(seconds))
                                : QStringLiteral("⏳ [AIProvider] Waiting 1s before retry..."));
            co_await clock.sleep(qint64(seconds * 1000.0), token);
        }
    }
    Log::line(QStringLiteral("💥 [AIProvider] All %1 attempts failed. Total time: %2ms")
                  .arg(attempts)
                  .arg(clock.elapsedMs() - callStart));
    if (!lastError) {
        throw Retry::noAttemptError();
    }
    std::rethrow_exception(Retry::finalError(lastError));
}
