/*
 * Runs short-lived tavrin processes through runTavrin() and, where a live app is needed, a
 * TavrinProcess given the same root folder. The effects() table pairs each action option with a
 * check that waits for its result and, for some, a step that closes what it opened. Two tests walk
 * the table: one sends the actions in turn to a single running app, the other starts a fresh app
 * per action. The order of the rows matters to the first walk, as the recording begun by one row
 * is what the next one cancels.
 */
#include "tests/e2e/AppWindows.h"
#include "tests/e2e/TavrinProcess.h"
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/SessionFacility.h"
#include "tests/support/lib/TextFieldProcess.h"
#include "tests/support/lib/WaitUntil.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

// The real tavrin binary's command line: what prints and exits, and each action handed to a
// running Tavrin or, with none running, done by the start it causes. Effects are read from
// outside: the app's mapped windows and its recording stream on the sound server.

namespace {

// No service is started in these tests, so nothing they check may depend on an answer from it.
const QString unusedService = QStringLiteral("http://127.0.0.1:9");

struct Finished
{
    // Stays -1 when the process did not start, crashed or ran past the time limit, so it matches
    // none of the expected codes.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A second tavrin process beside (or without) the app under test, to its end.
Finished runTavrin(const QString &root, const QStringList &arguments)
{
    QProcess process;
    process.setProcessEnvironment(TavrinProcess::environment(root, unusedService));
    process.start(QStringLiteral(TAVRIN_EXECUTABLE), arguments);
    Finished result;
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    // Read after a failure too, so that the messages can show what the process managed to print.
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

class CommandLineEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!DesktopTools::hasX11Desktop()) {
            TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session";
        }
    }
    // A fixture member, so it outlives the TavrinProcess local to a test body and the folder is
    // removed after the app has gone.
    QTemporaryDir root;
};

TEST_F(CommandLineEndToEnd, HelpVersionAndRefusedArgumentsPrintAndExitWithoutStarting)
{
    // outStart and errStart are prefixes of the output; an empty one matches whatever was printed.
    struct Row
    {
        const char *name;
        QStringList arguments;
        int exitCode;
        QByteArray outStart;
        QByteArray errStart;
    };
    const Row rows[] = {
        {"help", {QStringLiteral("--help")}, 0, "Usage: tavrin [ACTION]\n", ""},
        {"version", {QStringLiteral("--version")}, 0, "Tavrin 0.1.0\n", ""},
        {"unknown", {QStringLiteral("--frobnicate")}, 2, "",
            "tavrin: unknown option '--frobnicate'\nTry 'tavrin --help'"},
        {"two actions", {QStringLiteral("--open-notes"), QStringLiteral("--settings")}, 2, "",
            "tavrin: --open-notes and --settings cannot be given together"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Finished run = runTavrin(root.path(), row.arguments);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.out.startsWith(row.outStart)) << run.out.toStdString();
        EXPECT_TRUE(run.err.startsWith(row.errStart)) << run.err.toStdString();
    }
    // None of them started Tavrin: a start now is the first, and claims the instance.
    TavrinProcess app;
    ASSERT_TRUE(app.start(root.path(), unusedService)) << app.output.toStdString();
    EXPECT_EQ(app.count("Tavrin is already running"), 0);

    // With Tavrin running they hand it nothing either: the settings window the marker asks for
    // is the only command it receives.
    for (const Row &row : rows) {
        EXPECT_EQ(runTavrin(root.path(), row.arguments).exitCode, row.exitCode) << row.name;
    }
    ASSERT_EQ(runTavrin(root.path(), {QStringLiteral("--settings")}).exitCode, 0);
    ASSERT_TRUE(app.waitFor("Command received: open-settings", 20000)) << app.output.toStdString();
    // A command handed over by one of the rows would have been sent before the marker and logged
    // as well, making the count 2 or more.
    EXPECT_EQ(app.count("Command received:"), 1) << app.output.toStdString();
    EXPECT_TRUE(app.quit());
}

// seen waits for the result itself and returns false on timeout. undo is empty where the result
// may stay, or where a later row needs it.
struct Effect
{
    const char *option;
    std::function<bool(TavrinProcess &)> seen;
    // Puts the app back to rest after the effect (closes what the action opened).
    std::function<bool(TavrinProcess &)> undo;
};

bool recordingStarted(TavrinProcess &app)
{
    // The log line tells that the engine started, the stream that the sound server really has the
    // app recording. The second wait begins after the first succeeds, so together they can take 40
    // seconds.
    return app.waitFor("Engine started successfully", 20000)
        && waitUntil([&] { return AppWindows::recordingStreams(app.pid()) > 0; }, 20000);
}

bool recordingStopped(TavrinProcess &app)
{
    // True straight away when nothing is recording, so it says something only after
    // recordingStarted() has held.
    return waitUntil([&] { return AppWindows::recordingStreams(app.pid()) == 0; }, 20000);
}

bool pressEscape(TavrinProcess &)
{
    // No window is named, so the key goes to whatever has the focus: call it while the window to
    // close is in front.
    return DesktopTools::xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
}

const std::vector<Effect> &effects()
{
    // Built on the first call and shared after that. Toggling has no undo because its recording is
    // what the cancel row stops; notes and settings stay open until the app quits.
    static const std::vector<Effect> list {
        {"--toggle-recording", recordingStarted, {}},
        {"--cancel-recording", recordingStopped, {}},
        {"--show-omnibar",
            [](TavrinProcess &app) {
                return AppWindows::waitForTitle(app.pid(), QStringLiteral("Omnibar"), 20000);
            },
            [](TavrinProcess &app) {
                return pressEscape(app)
                    && AppWindows::waitForNoTitle(app.pid(), QStringLiteral("Omnibar"), 20000);
            }},
        {"--take-screenshot",
            [](TavrinProcess &app) { return AppWindows::waitForOverlay(app.pid(), 20000); },
            [](TavrinProcess &app) {
                // The overlay covers the whole screen, so it has to be gone before later rows open
                // their windows.
                return pressEscape(app) && AppWindows::waitForNoOverlay(app.pid(), 20000);
            }},
        {"--open-notes",
            [](TavrinProcess &app) { return AppWindows::waitForNotes(app.pid(), 20000); }, {}},
        {"--settings",
            [](TavrinProcess &app) {
                return AppWindows::waitForTitle(
                    app.pid(), QStringLiteral("Tavrin Settings"), 20000);
            },
            {}},
    };
    return list;
}

TEST_F(CommandLineEndToEnd, EachActionIsDoneByTheRunningInstance)
{
    TavrinProcess app;
    ASSERT_TRUE(app.start(root.path(), unusedService)) << app.output.toStdString();
    // A stream already open here would let the check of the first row pass without the action
    // having done anything.
    ASSERT_EQ(AppWindows::recordingStreams(app.pid()), 0)
        << "the microphone is in use before any action";
    for (const Effect &effect : effects()) {
        SCOPED_TRACE(effect.option);
        const Finished run = runTavrin(root.path(), {QString::fromLatin1(effect.option)});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // Printed by the second process, which hands the action over and exits with 0 instead of
        // becoming an app itself.
        EXPECT_TRUE(run.out.contains("Tavrin is already running")) << run.out.toStdString();
        EXPECT_TRUE(effect.seen(app)) << AppWindows::describe(app.pid()).toStdString() << "\n"
                                      << app.output.toStdString();
        // An empty std::function tests false; calling one would throw.
        if (effect.undo) {
            EXPECT_TRUE(effect.undo(app)) << AppWindows::describe(app.pid()).toStdString();
        }
    }
    EXPECT_EQ(app.count("Status item shown in the tray"), 1) << "every action went to one app";
    EXPECT_TRUE(app.quit());
}

TEST_F(CommandLineEndToEnd, WithNoInstanceRunningTheActionStartsTavrinAndIsDone)
{
    for (const Effect &effect : effects()) {
        if (QByteArray(effect.option) == "--cancel-recording") {
            continue; // nothing to cancel in a Tavrin just started; the running case covers it
        }
        SCOPED_TRACE(effect.option);
        // A folder per row, so no settings or files carry over from the row before. Declared ahead
        // of app, so the app is destroyed first and the folder after it.
        QTemporaryDir own;
        TavrinProcess app;
        ASSERT_TRUE(app.start(own.path(), unusedService, {QString::fromLatin1(effect.option)}))
            << app.output.toStdString();
        // No undo follows: quitting the app closes whatever the action opened.
        EXPECT_TRUE(effect.seen(app)) << AppWindows::describe(app.pid()).toStdString() << "\n"
                                      << app.output.toStdString();
        // The action came with the app's own start, so it is logged once, with no second process
        // to hand it over.
        EXPECT_EQ(app.count("Command line: "), 1);
        EXPECT_TRUE(app.quit());
    }
}

} // namespace
