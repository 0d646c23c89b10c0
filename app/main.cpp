#include "app/screenshot/ScreenshotManager.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/NotesWindowController.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/TerminationSignals.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>

#ifndef TAVRIN_VERSION
#define TAVRIN_VERSION "0.0.0"
#endif

namespace {

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tavrin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVRIN_VERSION));
    QCoreApplication::setOrganizationName(QStringLiteral("Zundra"));
}

// A start that finds Tavrin running only hands it a command. That needs no display: building
// the GUI application first (display, input method, accessibility bus) took most of the time
// until the running one showed its settings window. False when no running Tavrin answered; the
// full start then decides.
bool handedOverToRunningInstance(int &argc, char **argv)
{
    QCoreApplication core(argc, argv);
    nameApplication();
    SingleInstance instance;
    if (!instance.heldElsewhere()
        || !instance.tellRunningInstance(SingleInstance::openSettingsCommand)) {
        return false;
    }
    Log::line(QStringLiteral("Tavrin is already running; it opens its settings window"));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (handedOverToRunningInstance(argc, argv)) {
        return 0;
    }
    QApplication app(argc, argv);
    nameApplication();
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
    // Nobody is there to answer a question: the editors close without one, keeping their work.
    const auto quitUnattended = [] {
        NotesWindowController::shared().prepareForUnattendedQuit();
        ScreenshotManager::shared().closeAllForQuit(UserDefaults::standard());
    };
    QObject::connect(&signalHandling, &TerminationSignals::terminating, &app, quitUnattended);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
        [quitUnattended](QSessionManager &) { quitUnattended(); });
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
