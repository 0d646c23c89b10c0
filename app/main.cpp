#include "app/screenshot/ScreenshotManager.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/CommandLine.h"
#include "app/shell/NotesWindowController.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/TerminationSignals.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "platform/core/Paths.h"
#include "platform/core/PrivateFiles.h"
#include "platform/core/ProcessEnd.h"
#include "platform/core/UserDefaults.h"
#include "platform/session/QtPlatformChoice.h"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>

#ifndef TAVRIN_VERSION
#define TAVRIN_VERSION "0.0.0"
#endif

namespace {

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tavrin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVRIN_VERSION));
    QCoreApplication::setOrganizationName(QStringLiteral("Zundra"));
    // The windows' WM_CLASS and the desktop entry they belong to.
    QGuiApplication::setDesktopFileName(QStringLiteral("tavrin"));
}

QString handedOverLine(const QByteArray &command)
{
    if (command == SingleInstance::openSettingsCommand) {
        return QStringLiteral("Tavrin is already running; it opens its settings window");
    }
    return QStringLiteral("Tavrin is already running; it was asked to ")
        + QString::fromLatin1(command);
}

// A start that finds Tavrin running only hands it a command. That needs no display: building
// the GUI application first (display, input method, accessibility bus) took most of the time
// until the running one acted. False when no running Tavrin answered; the full start then
// decides.
bool handedOverToRunningInstance(int &argc, char **argv, const QByteArray &command)
{
    QCoreApplication core(argc, argv);
    nameApplication();
    SingleInstance instance;
    if (!instance.heldElsewhere() || !instance.tellRunningInstance(command)) {
        return false;
    }
    Log::line(handedOverLine(command));
    return true;
}

void perform(AppDelegate &delegate, const QByteArray &command)
{
    if (command == "toggle-recording") {
        delegate.toggleRecording();
    } else if (command == "cancel-recording") {
        delegate.cancelRecording();
    } else if (command == "show-omnibar") {
        delegate.showOmnibar();
    } else if (command == "take-screenshot") {
        delegate.takeScreenshot();
    } else if (command == "open-notes") {
        delegate.showNotes();
    } else if (command == SingleInstance::openSettingsCommand) {
        delegate.showSettingsWindow();
    }
}

QStringList argumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

// The application's whole life; everything it made is gone when this returns.
int runApplication(
    int &argc, char **argv, const CommandLine::Parsed &parsed, const QByteArray &command)
{
    QtPlatformChoice::apply();
    QApplication app(argc, argv);
    nameApplication();
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance;
    if (!instance.claim()) {
        if (!instance.claimError().isEmpty()) {
            Log::line(QStringLiteral("🔴 Tavrin could not start: ") + instance.claimError());
            return 1;
        }
        // Another Tavrin of this user runs already: it acts instead.
        const bool told = instance.tellRunningInstance(command);
        Log::line(told ? handedOverLine(command) : QStringLiteral("Tavrin is already running"));
        return 0;
    }

    // Older versions wrote notes, recordings and the usage table readable by every local user.
    for (const QString &folder : Paths::privateDirs()) {
        if (const int changed = PrivateFiles::tighten(folder); changed > 0) {
            Log::line(QStringLiteral("🔒 Made %1 files and folders in %2 private to this user")
                          .arg(changed)
                          .arg(folder));
        }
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
        [&delegate](const QByteArray &received) {
            Log::line(QStringLiteral("Command received: ") + QString::fromLatin1(received));
            perform(delegate, received);
        });
    delegate.applicationDidFinishLaunching();
    if (!parsed.command.isEmpty()) {
        // Behind what the launch queued (the recorder among it), as a hot key would find it.
        MainThread::post([&delegate, action = parsed.command] {
            Log::line(QStringLiteral("Command line: ") + QString::fromLatin1(action));
            perform(delegate, action);
        });
    }
    if (parsed.quitAfterStart) {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    }
    const int status = app.exec();
    delegate.applicationWillTerminate();
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    // Read before any application object: help, version and a refused argument need neither a
    // display nor the running instance.
    const CommandLine::Parsed parsed = CommandLine::parse(argumentsOf(argc, argv));
    switch (parsed.outcome) {
    case CommandLine::Parsed::Outcome::help:
        std::fputs(CommandLine::helpText().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Parsed::Outcome::version:
        std::fputs("Tavrin " TAVRIN_VERSION "\n", stdout);
        return 0;
    case CommandLine::Parsed::Outcome::error:
        std::fprintf(stderr, "tavrin: %s\nTry 'tavrin --help' for the actions it knows.\n",
            parsed.error.toLocal8Bit().constData());
        return 2;
    case CommandLine::Parsed::Outcome::start:
        break;
    }
    // A plain start that finds Tavrin running opens its settings window.
    const QByteArray command
        = parsed.command.isEmpty() ? SingleInstance::openSettingsCommand : parsed.command;
    if (handedOverToRunningInstance(argc, argv, command)) {
        return 0;
    }
    // Past the application's own teardown, the libraries' exit-time destructors are skipped: Qt
    // Multimedia's sound-server engine would otherwise be torn down racing its own loop thread.
    ProcessEnd::now(runApplication(argc, argv, parsed, command));
}
