#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A stock xterm whose shell writes every byte it receives to a file, so tests can read what was
// pasted into it.
class XtermProcess
{
public:
    XtermProcess();
    ~XtermProcess();

    bool start(int timeoutMs = 20000);
    quint32 windowId() const { return window; }
    qint64 processId() const { return process.processId(); }
    QString received() const;
    bool waitForReceived(const QString &expected, int timeoutMs = 5000);

private:
    QTemporaryDir dir;
    QProcess process;
    quint32 window = 0;
};
