#include "tests/support/lib/XtermProcess.h"

#include "tests/support/lib/TextFieldProcess.h"

#include <QFile>

XtermProcess::XtermProcess() = default;

XtermProcess::~XtermProcess()
{
    if (process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
}

bool XtermProcess::start(int timeoutMs)
{
    const QString idFile = dir.filePath(QStringLiteral("window"));
    const QString output = dir.filePath(QStringLiteral("received"));
    // Raw mode: bytes reach cat as they come, not line by line.
    const QString script = QStringLiteral("echo $WINDOWID > '%1.tmp' && mv '%1.tmp' '%1'; "
                                          "stty raw -echo; exec cat > '%2'")
                               .arg(idFile, output);
    process.start(QStringLiteral("xterm"),
        {QStringLiteral("-title"), QStringLiteral("Tavrin test xterm"), QStringLiteral("-e"),
            QStringLiteral("sh"), QStringLiteral("-c"), script});
    if (!process.waitForStarted(timeoutMs)) {
        return false;
    }
    return waitUntil(
        [&] {
            QFile file(idFile);
            if (!file.open(QIODevice::ReadOnly)) {
                return false;
            }
            window = file.readAll().trimmed().toUInt();
            return window != 0;
        },
        timeoutMs);
}

QString XtermProcess::received() const
{
    QFile file(dir.filePath(QStringLiteral("received")));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

bool XtermProcess::waitForReceived(const QString &expected, int timeoutMs)
{
    return waitUntil([&] { return received() == expected; }, timeoutMs);
}
