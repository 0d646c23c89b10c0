/*
 * Delivers named notifications to registered handlers on the main thread: at once when posted
 * there, otherwise queued. The observer list has no lock, so observing and removing belong on the
 * main thread too.
 */
#include "platform/core/NotificationCenter.h"

#include "platform/core/MainThread.h"

#include <algorithm>

NotificationCenter &NotificationCenter::shared()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::ObserverId NotificationCenter::observe(
    const QString &name, QObject *context, Handler handler)
{
    // Whether a context was given is stored apart, since a destroyed one later reads as null as
    // well.
    auto observer = std::make_shared<Observer>(
        Observer {nextId++, name, context != nullptr, context, std::move(handler)});
    observers.push_back(observer);
    return observer->id;
}

void NotificationCenter::removeObserver(ObserverId id)
{
    std::erase_if(observers, [id](const auto &o) { return o->id == id; });
}

void NotificationCenter::post(const QString &name, QObject *object, const QVariantMap &userInfo)
{
    Notification notification {name, object, userInfo};
    if (MainThread::isCurrent()) {
        deliver(notification);
    } else {
        MainThread::post([this, notification] { deliver(notification); });
    }
}

void NotificationCenter::deliver(const Notification &notification)
{
    // Observers whose context has gone are cleared out here, at the next delivery of any name.
    std::erase_if(observers, [](const auto &o) { return o->hasContext && !o->context; });
    // A handler may add or remove observers: walk a copy.
    const auto snapshot = observers;
    for (const auto &observer : snapshot) {
        if (observer->name != notification.name) {
            continue;
        }
        if (observer->hasContext && !observer->context) {
            continue;
        }
        // An observer removed by an earlier handler in this round is skipped. One added during the
        // round is not in the snapshot and waits for the next post.
        const bool stillRegistered = std::any_of(observers.begin(), observers.end(),
            [&](const auto &o) { return o.get() == observer.get(); });
        if (stillRegistered) {
            // The snapshot shares ownership, so a handler may remove its own observer while
            // running.
            observer->handler(notification);
        }
    }
}
