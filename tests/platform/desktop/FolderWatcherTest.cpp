/*
 * Runs a FolderWatcher on a temporary folder and makes real changes in it. The callback given to
 * start() collects events in a list, and the tests change the disk and then wait until a matching
 * event turns up there. One test covers a root that exists from the start, the other a root that
 * appears later, goes away and has to be awaited again.
 */
#include "platform/desktop/FolderWatcher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
class FolderWatcherTest : public ::testing::Test
{
protected:
    void start(const QStringList &roots)
    {
        ASSERT_TRUE(watcher.start(
            roots, [this](const FolderWatcher::Event &event) { events.push_back(event); }));
    }
    // Waits (real time, generous) until an event for path with all of flags arrived.
    bool sawEvent(const QString &path, quint32 flags)
    {
        // The list is never cleared, so an event that arrived before this call counts too. Flags
        // beyond those asked for are accepted: Created alone also matches Created | IsDirectory.
        return QTest::qWaitFor(
            [&] {
                return std::any_of(
                    events.begin(), events.end(), [&](const FolderWatcher::Event &e) {
                        return e.path == path && (e.flags & flags) == flags;
                    });
            },
            10000);
    }
    static void touch(const QString &path)
    {
        QFile file(path);
        // ASSERT_TRUE returns from the enclosing function, which therefore has to be void; it ends
        // this helper, not the test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir dir;
    FolderWatcher watcher;
    std::vector<FolderWatcher::Event> events;
};
} // namespace

TEST_F(FolderWatcherTest, ReportsCreationsRemovalsAndMovesInTheTree)
{
    const QString root = dir.path() + QStringLiteral("/applications");
    // vendor exists before the start, so its file below shows that subfolders already present are
    // watched.
    QDir().mkpath(root + QStringLiteral("/vendor"));
    start({root});

    touch(root + QStringLiteral("/a.desktop"));
    EXPECT_TRUE(sawEvent(root + QStringLiteral("/a.desktop"), FolderWatcher::Created));
    touch(root + QStringLiteral("/vendor/b.desktop"));
    EXPECT_TRUE(sawEvent(root + QStringLiteral("/vendor/b.desktop"), FolderWatcher::Created));
    ASSERT_TRUE(
        QFile::rename(root + QStringLiteral("/a.desktop"), root + QStringLiteral("/c.desktop")));
    // One rename gives two events, one with the old path and one with the new, both flagged
    // Renamed.
    EXPECT_TRUE(sawEvent(root + QStringLiteral("/a.desktop"), FolderWatcher::Renamed));
    EXPECT_TRUE(sawEvent(root + QStringLiteral("/c.desktop"), FolderWatcher::Renamed));
    ASSERT_TRUE(QFile::remove(root + QStringLiteral("/c.desktop")));
    EXPECT_TRUE(sawEvent(root + QStringLiteral("/c.desktop"), FolderWatcher::Removed));

    // A folder made after the start is watched too.
    ASSERT_TRUE(QDir().mkdir(root + QStringLiteral("/new")));
    // Waiting for the folder's event first gives the watcher a chance to follow the new folder
    // before a file is made in it.
    EXPECT_TRUE(sawEvent(
        root + QStringLiteral("/new"), FolderWatcher::Created | FolderWatcher::IsDirectory));
    touch(root + QStringLiteral("/new/d.desktop"));
    EXPECT_TRUE(sawEvent(root + QStringLiteral("/new/d.desktop"), FolderWatcher::Created));
}

TEST_F(FolderWatcherTest, PicksUpARootThatAppearsLater)
{
    const QString root = dir.path() + QStringLiteral("/share/applications");
    start({root});
    // Neither share nor applications exists yet, so the nearest existing folder is watched in
    // their place.
    EXPECT_TRUE(watcher.watchedFolders().contains(dir.path()));

    // Events outside the root are not reported while waiting for it.
    touch(dir.path() + QStringLiteral("/unrelated.desktop"));
    // Creates two levels at once; the watcher has to get from the temporary folder through share
    // to the root.
    ASSERT_TRUE(QDir().mkpath(root));
    EXPECT_TRUE(sawEvent(root, FolderWatcher::Created | FolderWatcher::IsDirectory));
    touch(root + QStringLiteral("/late.desktop"));
    EXPECT_TRUE(sawEvent(root + QStringLiteral("/late.desktop"), FolderWatcher::Created));
    // Checked only after the later file was seen, by which time an event for the earlier one would
    // have had its chance to arrive.
    for (const auto &event : events) {
        EXPECT_NE(event.path, dir.path() + QStringLiteral("/unrelated.desktop"));
    }
    EXPECT_FALSE(watcher.watchedFolders().contains(dir.path()));

    // A removed root is reported and waited for again.
    ASSERT_TRUE(QDir(root).removeRecursively());
    EXPECT_TRUE(sawEvent(root, FolderWatcher::Removed | FolderWatcher::IsDirectory));
    // Only applications was removed, so the nearest existing folder is now share, not the
    // temporary folder as before.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return watcher.watchedFolders().contains(dir.path() + QStringLiteral("/share")); },
        10000));
}
