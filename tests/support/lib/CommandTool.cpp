#include "tests/support/lib/CommandTool.h"

#include <QProcess>

namespace CommandTool {

bool run(
    const QString &program, const QStringList &args, const QByteArray &input, QByteArray *output)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted(5000)) {
        return false;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(3000);
        return false;
    }
    if (output) {
        *output = process.readAllStandardOutput();
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace CommandTool
