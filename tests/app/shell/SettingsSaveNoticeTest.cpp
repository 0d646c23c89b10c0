#include "app/shell/SettingsSaveNotice.h"
#include "platform/core/UserDefaults.h"
#include "platform/desktop/DesktopNotifications.h"
#include "tests/support/lib/NotificationServiceStandIn.h"
#include "tests/support/lib/TextFieldProcess.h"
#include "tests/support/lib/WaitUntil.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Both are set by the outer test and read by the inner one, which runs in another process and
// cannot see the test parameter.
const char *const preparedDirVariable = "TAVRIN_PREPARED_DIR";
const char *const expectedReasonVariable = "TAVRIN_EXPECTED_REASON";
const QString summary = QStringLiteral("Settings cannot be saved");

// The settings folder as the user's disk leaves it: the test runs again in a mount namespace of
// its own (root ignores permission bits, so only a mount makes a folder unwritable for it).
struct DiskCase
{
    const char *name;
    // A shell command run in the namespace; "$1" is the folder.
    const char *prepare;
    // Looked for as a part of the notice's body, not compared with the whole of it.
    const char *reason;
};

void PrintTo(const DiskCase &c, std::ostream *os)
{
    *os << c.name;
}

class SettingsSaveNoticeOnDisk : public testing::TestWithParam<DiskCase>
{
};

TEST_P(SettingsSaveNoticeOnDisk, TellsTheUserOnceWhyChangesAreNotSaved)
{
    // Created outside the namespace, so it outlives the inner run and is removed here once the
    // mounts laid over it are gone.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess inner;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(preparedDirVariable), dir.path());
    environment.insert(
        QString::fromLatin1(expectedReasonVariable), QString::fromUtf8(GetParam().reason));
    inner.setProcessEnvironment(environment);
    // Merges the error output into the standard output, so that the failure messages below also
    // show what unshare, sh or mount complained about.
    inner.setProcessChannelMode(QProcess::MergedChannels);
    // After the script, sh takes its next argument as $0, the folder as $1 and the test program
    // with its options as the rest. The shift drops the folder, so "$@" is exactly the program's
    // command line. Because of &&, a failed mount stops the run with an error before the test
    // starts, and exec makes the program's exit code the one checked below.
    const QString script
        = QString::fromUtf8(GetParam().prepare) + QStringLiteral(" && shift && exec \"$@\"");
    // Private propagation keeps the mounts from showing up outside the new namespace.
    inner.start(QStringLiteral("unshare"),
        {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
            QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), dir.path(),
            QCoreApplication::applicationFilePath(),
            QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=SettingsSaveNoticeInside.DISABLED_*")});
    ASSERT_TRUE(inner.waitForStarted(10000)) << "unshare (util-linux) is needed";
    ASSERT_TRUE(inner.waitForFinished(120000));
    const QByteArray output = inner.readAll();
    EXPECT_EQ(inner.exitCode(), 0) << output.toStdString();
    // The exit code alone is not enough: gtest also returns 0 when the filter matches no test, for
    // instance after a rename.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// The folder is bound onto itself first because only a mount point can be remounted read-only. In
// the full case cat ends with an error once the 64k are used up, and the closing true hides that
// error so that the && chain goes on.
INSTANTIATE_TEST_SUITE_P(Disks, SettingsSaveNoticeOnDisk,
    testing::Values(
        DiskCase {"read-only", "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\"",
            "Read-only file system"},
        DiskCase {"full",
            "mount -t tmpfs -o size=64k tmpfs \"$1\" && { cat /dev/zero > \"$1/fill\" 2>/dev/null; "
            "true; }",
            "No space left on device"}),
    [](const testing::TestParamInfo<DiskCase> &info) {
        // A test name may not hold a dash, hence the mapping. Everything but "read-only" becomes
        // "Full", so a third disk needs a name of its own here.
        return std::string(info.param.name) == "read-only" ? "ReadOnly" : "Full";
    });

// Run only by the test above, inside its namespace.
TEST(SettingsSaveNoticeInside, DISABLED_OneNoticeForEveryWriteThatFails)
{
    const QString dir = qEnvironmentVariable(preparedDirVariable);
    // Stops a run started by hand without the outer test, where no folder has been prepared.
    ASSERT_FALSE(dir.isEmpty());
    NotificationServiceStandIn notifications;
    ASSERT_TRUE(notifications.start()) << "another notification service holds the name";
    UserDefaults defaults(dir + QStringLiteral("/settings.json"));
    // Created before the first write so that it is there when that write fails.
    SettingsSaveNotice notice(defaults);
    // Each round changes the value, so each sync has something new to write; the last value is 2.
    for (int i = 0; i < 3; ++i) {
        defaults.set(QStringLiteral("k"), i);
        EXPECT_FALSE(defaults.sync());
    }
    EXPECT_EQ(defaults.integerValue(QStringLiteral("k")), 2) << "the change stays for this run";
    // A full disk once left an empty file in the settings' place.
    EXPECT_FALSE(QFileInfo::exists(defaults.filePath()));
    // Sent after the notices: once it is in, every notice before it is too.
    DesktopNotifications::show(QStringLiteral("marker"), {});
    ASSERT_TRUE(waitUntil(
        [&] {
            // The list may still be empty while waiting, so that is tested before back() is used.
            return !notifications.shown().empty()
                && notifications.shown().back().summary == QStringLiteral("marker");
        },
        10000));
    int notices = 0;
    for (const NotificationServiceStandIn::Shown &shown : notifications.shown()) {
        // Skips the marker, which has another summary.
        if (shown.summary == summary) {
            ++notices;
            EXPECT_TRUE(shown.body.contains(qEnvironmentVariable(expectedReasonVariable)))
                << shown.body.toStdString();
            EXPECT_TRUE(shown.body.contains(QStringLiteral("settings.json")));
        }
    }
    EXPECT_EQ(notices, 1);
}

TEST(SettingsSaveNotice, SaysWhyAndThatChangesLastUntilQuit)
{
    // The reason comes in without a full stop; the text adds one and puts the second sentence on a
    // new line.
    const SettingsSaveNotice::Text text = SettingsSaveNotice::text(
        QStringLiteral("Cannot write /etc/x/settings.json: Read-only file system"));
    EXPECT_EQ(text.summary, summary);
    EXPECT_EQ(text.body,
        QStringLiteral("Cannot write /etc/x/settings.json: Read-only file system.\nChanges made "
                       "now last only until Tavrin quits."));
}

} // namespace
