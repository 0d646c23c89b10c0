/*
 * Launches real processes from generated desktop entries and checks what reached them. The
 * fixture's recorder script stands in for the application: it writes down its working folder,
 * startup id and arguments, and the tests wait for that file and compare its lines. Failed
 * launches are checked through the returned error and the log. The background test also needs the
 * event loop to run, since outcomes have to arrive on the thread that asked for them.
 */
#include "platform/desktop/DesktopLauncher.h"

#include "platform/core/Log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A folder with a recorder program that writes its working folder, its startup id and then
// each argument, one per line, to a file named by its first argument.
struct LaunchFixture
{
    LaunchFixture()
    {
        QFile script(recorder);
        script.open(QIODevice::WriteOnly);
        // The script writes to a .tmp name and then renames it, so recorded() finds either no file
        // or a complete one. printf is used for the arguments because echo in some shells would
        // interpret their backslashes.
        script.write("#!/bin/sh\nout=\"$1\"; shift\n"
                     "{ pwd; echo \"id=$DESKTOP_STARTUP_ID\"; for a in \"$@\"; do printf '%s\\n' "
                     "\"$a\"; done; } > \"$out.tmp\"\n"
                     "mv \"$out.tmp\" \"$out\"\n");
        // Must come before any launch: Linux refuses to execute a file that is still open for
        // writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(dir.path()).mkdir(QStringLiteral("work"));
    }

    QString writeEntry(const QString &name, const QByteArray &lines)
    {
        const QString path = dir.filePath(name + QStringLiteral(".desktop"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // The name is fixed here because the %c row expects it back as "Recorder App".
        file.write("[Desktop Entry]\nType=Application\nName=Recorder App\n" + lines + "\n");
        return path;
    }
    // The recorded lines once the program has written them.
    QStringList recorded(const QString &out)
    {
        // The marker is a single item, so it fails the size check before the takeFirst() calls,
        // and the background test's mid(2) turns it into an empty list that matches nothing.
        if (!QTest::qWaitFor([&] { return QFile::exists(out); }, 10000)) {
            return {QStringLiteral("<nothing recorded>")};
        }
        QFile file(out);
        file.open(QIODevice::ReadOnly);
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        // The text ends in a newline, so split() leaves one empty item at the end that is no
        // recorded line.
        lines.removeLast();
        return lines;
    }

    // Must stay declared before recorder, whose initialiser asks dir for a path; members are
    // initialised in declaration order.
    QTemporaryDir dir;
    QString recorder = dir.filePath(QStringLiteral("recorder"));
};

TEST(DesktopLauncher, ArgumentsArriveAsTheEntryQuotesThem)
{
    LaunchFixture f;
    const QString work = f.dir.filePath(QStringLiteral("work"));
    struct Row
    {
        const char *name;
        QByteArray exec;
        QStringList args;
        QByteArray extra = {};
        QString cwd = {};
    };
    // Quoted arguments are unescaped twice, first as an entry value and then by the Exec quoting
    // rules: back\\\\slash becomes back\\slash and then back\slash. In the field code row, %f and
    // %U vanish because no files are passed, %c gives the name as one argument despite its blank,
    // and %% gives a percent sign. The x delimiter on the raw string is needed because its text
    // contains )" itself.
    const Row rows[] = {
        {"plain words", "one two", {"one", "two"}},
        {"quoted blanks", "\"a b\" c", {"a b", "c"}},
        {"escapes in quotes", R"("\\$HOME" "say \\"hi\\"" "back\\\\slash")",
            {"$HOME", "say \"hi\"", "back\\slash"}},
        {"command substitution stays text", R"x("\\$(touch pwned)")x", {"$(touch pwned)"}},
        {"a semicolon is an argument", "a ; b", {"a", ";", "b"}},
        {"field codes", "%f %U %c %% end", {"Recorder App", "%", "end"}},
        {"Path sets the working folder", "here", {"here"}, "Path=" + work.toUtf8(), work},
    };
    int n = 0;
    for (const Row &row : rows) {
        // A number per row keeps both the entry and the output apart, so a row cannot read what an
        // earlier one recorded.
        const QString out = f.dir.filePath(QStringLiteral("out%1").arg(++n));
        // The output path is the recorder's own first argument and is shifted away, so it does not
        // show up in row.args. Both paths go in unquoted, so the temporary folder's path must not
        // contain blanks.
        const QString entry = f.writeEntry(QStringLiteral("app%1").arg(n),
            "Exec=" + f.recorder.toUtf8() + ' ' + out.toUtf8() + ' ' + row.exec + '\n' + row.extra);
        QString error;
        ASSERT_TRUE(DesktopLauncher::launch(entry, 4242, &error))
            << row.name << ": " << error.toStdString();
        QStringList lines = f.recorded(out);
        ASSERT_GE(lines.size(), 2) << row.name;
        // The script prints the folder first and the id second; what remains after both are taken
        // is exactly the arguments.
        const QString cwd = lines.takeFirst();
        const QString id = lines.takeFirst();
        EXPECT_EQ(lines, row.args) << row.name;
        if (!row.cwd.isEmpty()) {
            EXPECT_EQ(cwd, row.cwd) << row.name;
        }
        EXPECT_TRUE(id.startsWith(QStringLiteral("id=tavrin-"))) << row.name;
        // The time given to launch() must come back as the suffix of the id.
        EXPECT_TRUE(id.endsWith(QStringLiteral("_TIME4242"))) << row.name;
    }
    // Looked at after all rows have run: had a shell executed the substitution, touch would have
    // left the file in its working folder.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFile::exists(f.dir.filePath(QStringLiteral("pwned"))));
}

TEST(DesktopLauncher, EachLaunchHasItsOwnStartupId)
{
    // Path and time are the same on purpose, so the difference has to come from the launcher
    // itself.
    EXPECT_NE(DesktopLauncher::startupId(QStringLiteral("/a/x.desktop"), 7),
        DesktopLauncher::startupId(QStringLiteral("/a/x.desktop"), 7));
}

TEST(DesktopLauncher, AFailureIsLoggedAndReported)
{
    LaunchFixture f;
    struct Row
    {
        const char *name;
        QString path;
    };
    const Row rows[] = {
        {"missing program",
            f.writeEntry(QStringLiteral("missing"), "Exec=/nonexistent/program %u")},
        {"no Exec", f.writeEntry(QStringLiteral("noexec"), "")},
        {"no file", f.dir.filePath(QStringLiteral("absent.desktop"))},
    };
    for (const Row &row : rows) {
        // A new capture for each row, so the count of exactly one covers this launch alone.
        Log::Capture log;
        QString error;
        EXPECT_FALSE(DesktopLauncher::launch(row.path, std::nullopt, &error)) << row.name;
        EXPECT_FALSE(error.isEmpty()) << row.name;
        EXPECT_EQ(log.count(QStringLiteral("Launch failed: ") + row.path), 1) << row.name;
    }
}

} // namespace

// A launch from the GUI thread runs on a launcher thread; its outcome comes back on the
// caller's thread, and not at all once the caller's context is gone.
TEST(DesktopLauncher, ABackgroundLaunchReportsOnTheCallersThread)
{
    LaunchFixture f;
    const QString out = f.dir.filePath(QStringLiteral("background"));
    const QString entry = f.writeEntry(QStringLiteral("background"),
        "Exec=" + f.recorder.toUtf8() + " " + out.toUtf8() + " started");
    const QString missing = f.writeEntry(QStringLiteral("gone"), "Exec=/nonexistent/program");
    struct Outcome
    {
        bool launched = false;
        QString error;
        bool onCallersThread = false;
    };
    // Locals are destroyed in reverse order, so context goes before outcomes and nothing tied to
    // it can reach a dead vector.
    std::vector<Outcome> outcomes;
    QObject context;
    const auto record = [&](bool launched, const QString &error) {
        outcomes.push_back({launched, error, QThread::currentThread() == context.thread()});
    };
    DesktopLauncher::launchInBackground(entry, 42u, &context, record);
    DesktopLauncher::launchInBackground(missing, std::nullopt, &context, record);
    {
        // This context dies at the end of the block, before the wait below gets to handle events.
        QObject gone;
        DesktopLauncher::launchInBackground(missing, std::nullopt, &gone,
            [&](bool, const QString &) { ADD_FAILURE() << "reported to a context that is gone"; });
    }
    // qWaitFor also runs the event loop, which this thread needs in order to receive the outcomes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.size() == 2; }, 10000));
    int launched = 0;
    // The two launches run independently, so the order of their outcomes is not assumed; the
    // successes are counted instead.
    for (const Outcome &outcome : outcomes) {
        EXPECT_TRUE(outcome.onCallersThread);
        launched += outcome.launched ? 1 : 0;
        EXPECT_EQ(outcome.error.isEmpty(), outcome.launched) << outcome.error.toStdString();
    }
    EXPECT_EQ(launched, 1);
    EXPECT_EQ(f.recorded(out).mid(2), QStringList {QStringLiteral("started")});
}
