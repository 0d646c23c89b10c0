#pragma once

#include <QFuture>
#include <QPromise>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

// One worker thread that runs submitted work in order: the serial queue of the workspace index.
class WorkspaceIndexQueue
{
public:
    WorkspaceIndexQueue();
    // Runs what is queued (but no idle work), then joins the worker.
    ~WorkspaceIndexQueue();
    WorkspaceIndexQueue(const WorkspaceIndexQueue &) = delete;
    WorkspaceIndexQueue &operator=(const WorkspaceIndexQueue &) = delete;

    bool isCurrent() const { return std::this_thread::get_id() == workerId; }

    // Runs fn on the worker and waits; its result or exception comes back to the caller.
    template<class F>
    auto sync(F &&fn) -> std::invoke_result_t<F>
    {
        using R = std::invoke_result_t<F>;
        if (isCurrent()) {
            // Already on the queue: waiting for ourselves would never end.
            return fn();
        }
        std::packaged_task<R()> task(std::forward<F>(fn));
        std::future<R> result = task.get_future();
        post([&task] { task(); });
        return result.get();
    }

    // Runs fn on the worker without waiting. Continue with .then(context, …) or co_await (QCoro)
    // to get the result back on the main thread.
    template<class F>
    auto async(F fn) -> QFuture<std::invoke_result_t<F>>
    {
        using R = std::invoke_result_t<F>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        post([promise, fn = std::move(fn)]() mutable {
            try {
                if constexpr (std::is_void_v<R>) {
                    fn();
                } else {
                    promise->addResult(fn());
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    // Runs fn on the worker once no other work waits: long background jobs go in small turns
    // this way, so a caller waiting for an answer is never queued behind them.
    // What it throws is dropped, as with a future nobody reads.
    void whenIdle(std::function<void()> fn)
    {
        post(
            [fn = std::move(fn)] {
                try {
                    fn();
                } catch (...) {
                }
            },
            idle);
    }

private:
    void post(std::function<void()> work) { post(std::move(work), pending); }
    void post(std::function<void()> work, std::deque<std::function<void()>> &into);
    void run();

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> pending;
    std::deque<std::function<void()>> idle;
    bool stopping = false;
    std::thread worker;
    std::thread::id workerId;
};
