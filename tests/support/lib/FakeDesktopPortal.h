#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QHash>
#include <QList>
#include <QStringList>

// org.freedesktop.portal.Desktop for what a real portal will not show on demand: each interface
// offered at a version, refusing the question, never answering it, or absent. Only the
// `version` property is served.
class FakeDesktopPortal final : public QDBusVirtualObject
{
    Q_OBJECT
public:
    enum class Behaviour { Offer, Refuse, NeverAnswer, Absent };
    struct Interface
    {
        Behaviour behaviour = Behaviour::Absent;
        uint version = 1;
    };

    // Takes the portal's name on the bus and serves its object there.
    explicit FakeDesktopPortal(const QString &busAddress);
    ~FakeDesktopPortal() override;

    bool isServing() const { return serving; }
    void set(const QString &interface, Interface how) { interfaces[interface] = how; }
    // The interfaces whose version was asked, in order.
    QStringList asked() const { return askedInterfaces; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;
    QString introspect(const QString &path) const override;

private:
    QString connectionName;
    QDBusConnection bus;
    bool serving = false;
    QHash<QString, Interface> interfaces;
    QStringList askedInterfaces;
    // Questions never answered, kept so that the bus does not answer them either.
    QList<QDBusMessage> held;
};
