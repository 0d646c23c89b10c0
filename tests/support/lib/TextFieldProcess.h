#pragma once

#include "tests/support/lib/WaitUntil.h"

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Drives tests/support-apps/text-field: a Qt text field in its own process (a real X client).
class TextFieldProcess
{
public:
    using Formats = QMap<QString, QByteArray>;

    // extraArgs: "--text-edit" for a multi-line field, "--title" <title>.
    explicit TextFieldProcess(QString program, QStringList extraArgs = {},
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());
    ~TextFieldProcess();

    bool start(int timeoutMs = 20000);
    quint32 windowId() const { return window; }
    qint64 processId() const { return pid; }

    QString text() const { return lastText; }
    bool waitForText(const QString &expected, int timeoutMs = 5000);

    void setText(const QString &text);
    bool select(int start, int length);
    bool claimPrimary();
    bool setPrimary(const QString &text);
    bool setClipboard(const Formats &formats);
    std::optional<Formats> dumpClipboard(int timeoutMs = 10000);
    bool activate();

private:
    void send(const QByteArray &command);
    bool waitForLine(const QByteArray &line, int timeoutMs);
    void readLines();

    QString program;
    QStringList extraArgs;
    QProcess process;
    QByteArray pending;
    QList<QByteArray> lines;
    quint32 window = 0;
    qint64 pid = 0;
    QString lastText;
};
