#include "app/shell/AppDelegate.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/TerminationSignals.h"
#include "platform/core/Log.h"

#include <QApplication>
#include <QTimer>

#ifndef TAVRIN_VERSION
#define TAVRIN_VERSION "0.0.0"
#endif

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrin"));
    QApplication::setApplicationVersion(QStringLiteral(TAVRIN_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Zundra"));
    QApplication::setQuitOnLastWindowClosed(false);
    const bool quitAfterStart = app.arguments().contains(QStringLiteral("--quit-after-start"));

    SingleInstance instance;
    if (!instance.claim()) {
        if (!instance.claimError().isEmpty()) {
            Log::line(QStringLiteral("🔴 Tavrin could not start: ") + instance.claimError());
            return 1;
        }
        // Another Tavrin of this user runs already: it opens its settings window instead.
        const bool told = instance.tellRunningInstance(SingleInstance::openSettingsCommand);
        Log::line(told ? QStringLiteral("Tavrin is already running; it opens its settings window")
                       : QStringLiteral("Tavrin is already running"));
        return 0;
    }

    TerminationSignals signalHandling;
    AppDelegate delegate;
    QObject::connect(&instance, &SingleInstance::commandReceived, &delegate,
        [&delegate](const QByteArray &command) {
            if (command == SingleInstance::openSettingsCommand) {
                delegate.showSettingsWindow();
            }
        });
    delegate.applicationDidFinishLaunching();
    if (quitAfterStart) {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    }
    const int status = app.exec();
    delegate.applicationWillTerminate();
    return status;
}
