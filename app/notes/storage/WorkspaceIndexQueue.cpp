/*
 * Runs one worker thread that takes work in the order it was queued, prefers `pending` to `idle`,
 * and on destruction finishes `pending` but drops what is left in `idle`.
 */
#include "app/notes/storage/WorkspaceIndexQueue.h"

WorkspaceIndexQueue::WorkspaceIndexQueue()
{
    std::promise<std::thread::id> started;
    auto id = started.get_future();
    worker = std::thread([this, &started] {
        started.set_value(std::this_thread::get_id());
        run();
    });
    // Waits for the worker to report its id, so isCurrent() can compare against it from the first
    // call.
    workerId = id.get();
}

WorkspaceIndexQueue::~WorkspaceIndexQueue()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    worker.join();
}

void WorkspaceIndexQueue::post(std::function<void()> work, std::deque<std::function<void()>> &into)
{
    {
        std::lock_guard lock(mutex);
        into.push_back(std::move(work));
    }
    wake.notify_one();
}

void WorkspaceIndexQueue::run()
{
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !pending.empty() || !idle.empty(); });
            std::deque<std::function<void()>> &next = pending.empty() ? idle : pending;
            if (pending.empty() && (stopping || idle.empty())) {
                return;
            }
            work = std::move(next.front());
            next.pop_front();
        }
        // Called without the lock, so that the work can post more and other threads can queue
        // meanwhile.
        work();
    }
}
