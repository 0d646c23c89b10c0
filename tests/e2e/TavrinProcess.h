#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// The real app, with its own settings root and its log lines collected.
class TavrinProcess
{
public:
    ~TavrinProcess();

    // Starts with onboarding done; true once the status item is in the tray.
    bool start(const QString &root, const QString &baseURL, const QStringList &arguments = {});
    // What the app runs with for that root (the same for a second start that finds it).
    static QProcessEnvironment environment(const QString &root, const QString &baseURL);
    bool waitFor(const char *fragment, int timeoutMs, int occurrences = 1);
    int count(const char *fragment) const { return int(output.count(fragment)); }
    bool quit();
    // SIGKILL, as a crash ends it: nothing of the app runs after.
    bool kill();
    // True once the app has ended by itself, cleanly.
    bool waitForExit(int timeoutMs);
    bool running() const { return process.state() != QProcess::NotRunning; }
    qint64 pid() const { return process.processId(); }
    // Starts the binary once more with the same settings root, as a user's second launch does
    // (it hands its command to the running one); true when it ended cleanly.
    bool launchAgain(const QStringList &arguments = {}) const;

    QByteArray output;
    // Set over environment() for the next start (a session type, say).
    QProcessEnvironment extraEnvironment;

private:
    QProcess process;
    QString rootPath;
    QString serviceURL;
};
