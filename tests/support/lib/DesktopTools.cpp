#include "tests/support/lib/DesktopTools.h"

#include "tests/support/lib/TextFieldProcess.h"

#include <QGuiApplication>
#include <QProcess>

namespace DesktopTools {

bool hasX11Desktop()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return false;
    }
    if (qGuiApp && QGuiApplication::platformName() != QLatin1String("xcb")) {
        return false;
    }
    QProcess probe;
    probe.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    return probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit;
}

bool xdotool(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), args);
    if (!process.waitForStarted(5000)) {
        return false;
    }
    // Keep serving our own clipboard while xdotool runs.
    waitUntil([&] { return process.state() == QProcess::NotRunning; }, 15000);
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

quint32 activeWindow()
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    process.waitForFinished(5000);
    return process.readAllStandardOutput().trimmed().toUInt();
}

bool activate(quint32 window)
{
    xdotool({QStringLiteral("windowactivate"), QString::number(window)});
    return waitUntil([&] { return activeWindow() == window; }, 10000);
}

} // namespace DesktopTools
