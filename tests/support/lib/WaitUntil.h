#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>

#include <functional>

// Handles events until done() holds or timeoutMs have passed, and says whether it holds: for
// what other threads, processes, the X server or the network bring about. Never a way to show
// that nothing happens: send a marker after, and wait for the marker instead.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Queues a marker behind everything queued on the main thread now (posted events, queued calls,
// zero-time timers) and handles events until it comes: what was queued before has then been
// handled, and a test can say that nothing more came of it.
inline bool handleWhatIsQueued(int timeoutMs = 10000)
{
    bool marked = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&marked] { marked = true; }, Qt::QueuedConnection);
    return waitUntil([&marked] { return marked; }, timeoutMs);
}
