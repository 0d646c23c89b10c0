#pragma once

#include "tests/support/lib/TextFieldProcess.h"

#include <QCoro/QCoroTask>

#include <optional>

// Runs the event loop until the task finishes (or the time is up); none on timeout.
template<typename T>
std::optional<T> awaitTask(QCoro::Task<T> task, int timeoutMs = 15000)
{
    std::optional<T> result;
    auto waiter = [](QCoro::Task<T> inner, std::optional<T> &out) -> QCoro::Task<> {
        out = co_await std::move(inner);
    };
    auto running = waiter(std::move(task), result);
    waitUntil([&] { return result.has_value(); }, timeoutMs);
    return result;
}
