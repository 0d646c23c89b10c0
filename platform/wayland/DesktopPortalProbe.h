#pragma once

#include <QDBusConnection>
#include <QObject>

// One portal interface's answer to "which version are you?".
struct PortalInterface
{
    enum class Answer {
        Asking,
        // No desktop portal runs on the bus.
        NoPortal,
        // The portal runs but has no such interface.
        Missing,
        // The portal answered with an error (refused the question).
        Refused,
        // No answer came in time.
        NotAnswering,
        Offered,
    };
    Answer answer = Answer::Asking;
    uint version = 0;
    // The bus's error name and text for NoPortal, Refused and NotAnswering.
    QString error;
};

// Asks org.freedesktop.portal.Desktop for the versions of the portals the app could use,
// without blocking; each interface is answered on its own.
class DesktopPortalProbe : public QObject
{
    Q_OBJECT
public:
    static const QString service;
    static const QString globalShortcutsInterface;
    static const QString remoteDesktopInterface;
    static const QString screenshotInterface;

    explicit DesktopPortalProbe(QDBusConnection bus, QObject *parent = nullptr);

    // Questions not answered within timeoutMs count as NotAnswering.
    void start(int timeoutMs = 5000);
    bool isFinished() const;

    PortalInterface globalShortcuts;
    PortalInterface remoteDesktop;
    PortalInterface screenshot;

signals:
    // One interface answered (or its question timed out).
    void answered();

private:
    void ask(const QString &interface, PortalInterface *into, int timeoutMs);

    QDBusConnection bus;
};
