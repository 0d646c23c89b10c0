#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A dbus-daemon of the test's own, with no services to activate: a well-known name on it is
// exactly what the test registers, whatever runs on the session bus.
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // Empty when the daemon did not start.
    QString address() const { return busAddress; }
    QString failure() const { return startFailure; }

private:
    QTemporaryDir folder;
    QProcess daemon;
    QString busAddress;
    QString startFailure;
};
