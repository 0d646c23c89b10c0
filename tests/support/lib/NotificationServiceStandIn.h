#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

// A notification server for tests: owns org.freedesktop.Notifications on the session bus over a
// connection of its own (so calls travel through the bus as they would to a real one) and keeps
// what it was asked to show.
class NotificationServiceStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown
    {
        QString appName;
        QString summary;
        QString body;
    };

    NotificationServiceStandIn();
    ~NotificationServiceStandIn() override;

    // False when the name could not be taken (another server holds it).
    bool start();
    const std::vector<Shown> &shown() const { return received; }

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
        const QString &summary, const QString &body, const QStringList &actions,
        const QVariantMap &hints, int expireTimeout);
    QStringList GetCapabilities();
    void CloseNotification(uint id);

private:
    QString connectionName;
    std::vector<Shown> received;
};
