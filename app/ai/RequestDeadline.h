#pragma once

#include <QtGlobal>

#include <memory>
#include <optional>

// The one time budget of a whole transcription or transform: every attempt, every wait between
// attempts and every layer that retries share it, so a silent or trickling service is given up
// on in bounded time instead of once per nested attempt. The budget starts with the first byte
// sent, not with the key read or the audio file read before it. Times are Clock::shared()'s.
class RequestDeadline
{
public:
    static constexpr qint64 defaultBudgetMs = 90000;

    static std::shared_ptr<RequestDeadline> create(qint64 budgetMs = defaultBudgetMs);

    explicit RequestDeadline(qint64 budgetMs) : budget(budgetMs) { }

    // Called as a request goes out; only the first call starts the budget.
    void start();
    bool hasStarted() const { return startedAt.has_value(); }
    qint64 budgetMs() const { return budget; }
    // What is left of the budget; the whole budget before it started, never below zero.
    qint64 remainingMs() const;
    bool isSpent() const { return hasStarted() && remainingMs() <= 0; }
    // Whether a wait of that many milliseconds still leaves time for another attempt.
    bool allowsWait(qint64 waitMs) const { return waitMs < remainingMs(); }

private:
    qint64 budget;
    std::optional<qint64> startedAt;
};

using RequestDeadlinePtr = std::shared_ptr<RequestDeadline>;
