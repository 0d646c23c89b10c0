/*
 * Tells whether the caller is on the application's thread and queues work to it.
 */
#include "platform/core/MainThread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

bool MainThread::isCurrent()
{
    auto *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void MainThread::post(std::function<void()> fn, QObject *context)
{
    auto *app = QCoreApplication::instance();
    if (!app) {
        // Without an application there is no event loop to queue on, so fn runs right here, before
        // post() returns.
        fn();
        return;
    }
    // A null guard alone could mean either no context or a destroyed one; this flag tells them
    // apart.
    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    QMetaObject::invokeMethod(
        app,
        [fn = std::move(fn), guard, hasContext] {
            if (!hasContext || guard) {
                fn();
            }
        },
        Qt::QueuedConnection);
}
