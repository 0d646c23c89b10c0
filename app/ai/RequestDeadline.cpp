#include "app/ai/RequestDeadline.h"

#include "platform/core/Clock.h"

#include <algorithm>

std::shared_ptr<RequestDeadline> RequestDeadline::create(qint64 budgetMs)
{
    return std::make_shared<RequestDeadline>(budgetMs);
}

void RequestDeadline::start()
{
    if (!startedAt) {
        startedAt = Clock::shared().elapsedMs();
    }
}

qint64 RequestDeadline::remainingMs() const
{
    if (!startedAt) {
        return budget;
    }
    return std::max<qint64>(0, budget - (Clock::shared().elapsedMs() - *startedAt));
}
