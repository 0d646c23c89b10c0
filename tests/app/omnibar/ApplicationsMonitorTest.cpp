/*
 * Runs ApplicationsMonitor on a real temporary folder and checks when its change callback fires. A
 * test changes files, waits until the captured log holds the expected number of change lines, and
 * then moves the fake clock. That order matters: advancing before an event has arrived would let
 * the settle delay start later than the test assumes. The last two tests call handleEvent
 * directly, so they wait for no real event.
 */
#include "app/omnibar/ApplicationsMonitor.h"
#include "platform/core/FakeClock.h"
#include "platform/core/Log.h"
#include "platform/desktop/FolderWatcher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
class ApplicationsMonitorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = dir.path() + QStringLiteral("/applications");
        ASSERT_TRUE(QDir().mkpath(root));
        monitor = std::make_unique<ApplicationsMonitor>(QStringList {root});
        monitor->onApplicationsChanged = [this] { ++calls; };
        monitor->startMonitoring();
        ASSERT_TRUE(monitor->isMonitoring());
    }

    void write(const QString &name, const QByteArray &data = "[Desktop Entry]\n")
    {
        QFile file(root + QLatin1Char('/') + name);
        // Append makes a second write to the same name a modification of the existing file. A
        // failed open returns from this helper but does not stop the calling test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write(data);
    }
    // Real file-system events arrive through the event loop; only the settle delay is faked.
    bool detected(int count)
    {
        // The count is a running total since SetUp, not the number of new lines, so callers pass
        // 1, 3, 4 and 5 as a test goes on.
        return QTest::qWaitFor(
            [&] {
                return capture.count(QStringLiteral("📂 File system change detected: ")) >= count;
            },
            10000);
    }

    // Members are destroyed in reverse order, so the monitor goes first, while its folder, the log
    // capture and the fake clock still exist.
    FakeClockScope clockScope;
    Log::Capture capture;
    QTemporaryDir dir;
    QString root;
    std::unique_ptr<ApplicationsMonitor> monitor;
    int calls = 0;
};
} // namespace

TEST_F(ApplicationsMonitorTest, ABurstOfChangesGivesOneCallTwoSecondsAfterTheLast)
{
    EXPECT_TRUE(capture.contains(QStringLiteral("👁️ Starting applications monitoring...")));
    EXPECT_TRUE(capture.contains(QStringLiteral("✅ Applications monitoring started")));

    write(QStringLiteral("one.desktop"));
    ASSERT_TRUE(detected(1));
    EXPECT_TRUE(capture.contains(
        QStringLiteral("📂 File system change detected: ") + root + QStringLiteral("/one.desktop")));
    EXPECT_TRUE(capture.contains(QStringLiteral("   ➕ Created")));
    // Stays below the 2000 ms delay. Two such steps make 3000 ms since the creation, so the zero
    // calls checked below hold only if a later change restarts the delay.
    clockScope.clock.advance(1500);
    ASSERT_TRUE(QFile::rename(
        root + QStringLiteral("/one.desktop"), root + QStringLiteral("/two.desktop")));
    // The rename has to add two change lines to the one from the creation, 1 + 2 = 3.
    ASSERT_TRUE(detected(3));
    EXPECT_TRUE(capture.contains(QStringLiteral("   ✏️ Renamed")));
    clockScope.clock.advance(1500);
    ASSERT_TRUE(QFile::remove(root + QStringLiteral("/two.desktop")));
    ASSERT_TRUE(detected(4));
    EXPECT_TRUE(capture.contains(QStringLiteral("   ➖ Removed")));

    clockScope.clock.advance(1999);
    EXPECT_EQ(calls, 0);
    clockScope.clock.advance(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(
        capture.count(QStringLiteral("🔄 Triggering applications reindex after changes settled")),
        1);

    // A later burst is a second call.
    ASSERT_TRUE(QDir().mkdir(root + QStringLiteral("/vendor")));
    // Creating a subfolder counts as a change too, although its name has no .desktop ending.
    ASSERT_TRUE(detected(5));
    clockScope.clock.advance(2000);
    EXPECT_EQ(calls, 2);

    monitor->stopMonitoring();
    EXPECT_TRUE(capture.contains(QStringLiteral("🛑 Applications monitoring stopped")));
}

TEST_F(ApplicationsMonitorTest, ContentChangesAndOtherFilesAreNotChanges)
{
    write(QStringLiteral("keep.desktop"));
    ASSERT_TRUE(detected(1));
    clockScope.clock.advance(2000);
    ASSERT_EQ(calls, 1);

    // Only modified, or not a desktop entry: passed over without a line.
    write(QStringLiteral("keep.desktop"), "Name=Changed\n");
    write(QStringLiteral("readme.txt"));
    // A relevant event after them proves the earlier ones were seen and passed over.
    write(QStringLiteral("marker.desktop"));
    ASSERT_TRUE(detected(2));
    EXPECT_FALSE(capture.contains(QStringLiteral("readme.txt")));
    // The one mention is from the creation; reporting the modification would have made it two.
    EXPECT_EQ(capture.count(QStringLiteral("keep.desktop")), 1);
}

TEST_F(ApplicationsMonitorTest, QueueOverflowCountsAsAChange)
{
    // An overflow names no file, so the path is empty, yet it must lead to a call like a named
    // change.
    monitor->handleEvent(QString(), FolderWatcher::Overflow);
    clockScope.clock.advance(2000);
    EXPECT_EQ(calls, 1);
}

TEST_F(ApplicationsMonitorTest, WithoutACallbackTheTimerStillFiresAndLogs)
{
    monitor->onApplicationsChanged = nullptr;
    monitor->handleEvent(root + QStringLiteral("/x.desktop"), FolderWatcher::Created);
    clockScope.clock.advance(2000);
    EXPECT_EQ(
        capture.count(QStringLiteral("🔄 Triggering applications reindex after changes settled")),
        1);
}
