#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

struct Notification
{
    QString name;
    QObject *object = nullptr;
    QVariantMap userInfo;
};

// App-wide notifications by fixed string name. A post on the main thread reaches every observer
// before it returns; a post from another thread is queued to the main thread.
class NotificationCenter
{
public:
    using Handler = std::function<void(const Notification &)>;
    using ObserverId = quint64;

    static NotificationCenter &shared();

    // The observer goes away with context (when given) or with removeObserver.
    ObserverId observe(const QString &name, QObject *context, Handler handler);
    void removeObserver(ObserverId id);

    void post(const QString &name, QObject *object = nullptr, const QVariantMap &userInfo = {});

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

private:
    struct Observer
    {
        ObserverId id;
        QString name;
        bool hasContext;
        QPointer<QObject> context;
        Handler handler;
    };
    void deliver(const Notification &notification);

    std::vector<std::shared_ptr<Observer>> observers;
    ObserverId nextId = 1;
};
