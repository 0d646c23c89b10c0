/*
 * Drives an UpdaterManager through launch, retry and found-update cycles without network or real
 * waiting, and checks two rules of FeedUpdater itself. The fixture pairs a fake clock with a
 * scripted updater: advancing the clock lets the manager ask the updater for checks, finishWith()
 * sends the updater's signals back, and the counters show what the manager then asked for. A
 * manager is built inside each test body, after the script is set, because its launch delay starts
 * there.
 */
#include "app/services/UpdaterManager.h"

#include "platform/core/FakeClock.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

namespace {

class ScriptedUpdater final : public Updater
{
public:
    std::optional<QUrl> feedURL() const override { return feed; }
    // Counts down on each call, so the answer depends on how often it was asked: with readyAfter =
    // 2 the first two calls say no and the third says yes.
    bool canCheckForUpdates() const override { return readyAfter-- <= 0; }
    void checkForUpdatesInBackground() override { ++backgroundChecks; }
    void checkForUpdates() override { ++visibleChecks; }

    // Ends one check cycle in the order the manager relies on: the result first, then
    // cycleFinished().
    void finishWith(std::optional<UpdateItem> item)
    {
        if (item) {
            emit updateFound(*item);
        } else {
            emit noUpdateFound();
        }
        emit cycleFinished();
    }

    std::optional<QUrl> feed = QUrl("https://updates.example/feed.json");
    mutable int readyAfter = 0;
    int backgroundChecks = 0;
    int visibleChecks = 0;
};

struct UpdaterManagerTest : ::testing::Test
{
    FakeClockScope clock;
    ScriptedUpdater *updater = new ScriptedUpdater;
};

TEST_F(UpdaterManagerTest, oneBackgroundCheckThreeSecondsAfterLaunch)
{
    UpdaterManager manager(updater);
    clock.clock.advance(2999);
    EXPECT_EQ(updater->backgroundChecks, 0);
    clock.clock.advance(1);
    EXPECT_EQ(updater->backgroundChecks, 1);
    clock.clock.advance(60000);
    EXPECT_EQ(updater->backgroundChecks, 1);
}

TEST_F(UpdaterManagerTest, notReadyRetriesEveryTwoSeconds)
{
    updater->readyAfter = 2;
    Log::Capture log;
    UpdaterManager manager(updater);
    // With readyAfter = 2, the questions at 3000 ms and 5000 ms are refused; the one at 7000 ms
    // succeeds.
    clock.clock.advance(3000 + 2000);
    EXPECT_EQ(updater->backgroundChecks, 0);
    clock.clock.advance(2000);
    EXPECT_EQ(updater->backgroundChecks, 1);
    EXPECT_EQ(log.count("Checking for updates on launch (background)..."), 1);
}

TEST_F(UpdaterManagerTest, foundVersionIsShownOnceHalfASecondAfterTheCycle)
{
    UpdaterManager manager(updater);
    clock.clock.advance(3000);
    Log::Capture log;
    updater->finishWith(UpdateItem {"2.0", "200", QUrl("https://example.com")});
    EXPECT_TRUE(log.contains("🎉 Update found: 2.0 (build 200)"));
    // finishWith() has already emitted cycleFinished(), so the item is no longer pending although
    // its window is still 500 ms away.
    EXPECT_FALSE(manager.pendingUpdateItem().has_value());
    clock.clock.advance(499);
    EXPECT_EQ(updater->visibleChecks, 0);
    clock.clock.advance(1);
    EXPECT_EQ(updater->visibleChecks, 1);

    // The same version found by a later background cycle is not pushed at the user again.
    updater->finishWith(UpdateItem {"2.0", "200", QUrl()});
    clock.clock.advance(1000);
    EXPECT_EQ(updater->visibleChecks, 1);
}

TEST_F(UpdaterManagerTest, nothingFoundOpensNothing)
{
    UpdaterManager manager(updater);
    Log::Capture log;
    updater->finishWith(std::nullopt);
    clock.clock.advance(5000);
    EXPECT_TRUE(log.contains("✅ No updates available"));
    EXPECT_EQ(updater->visibleChecks, 0);
}

TEST_F(UpdaterManagerTest, withoutAFeedThereIsNoLaunchCheck)
{
    updater->feed.reset();
    UpdaterManager manager(updater);
    clock.clock.advance(60000);
    EXPECT_EQ(updater->backgroundChecks, 0);
    // No timer is left either, so a missing feed does not cause endless retries.
    EXPECT_EQ(clock.clock.pendingCount(), 0);
}

TEST(FeedUpdaterTest, versionOrder)
{
    // Parts compare as numbers: 10 is above 9, though as text "1.10.0" would sort first.
    EXPECT_TRUE(FeedUpdater::isNewer("1.10.0", "1.9.3"));
    EXPECT_TRUE(FeedUpdater::isNewer("0.2", "0.1.9"));
    EXPECT_FALSE(FeedUpdater::isNewer("1.0.0", "1.0.0"));
    EXPECT_FALSE(FeedUpdater::isNewer("0.9", "1.0"));
}

TEST(FeedUpdaterTest, noFeedSaysSoWhenTheUserAsks)
{
    FeedUpdater updater(QUrl(), "1.0");
    std::optional<FeedUpdater::Outcome> shown;
    updater.setPresenter(
        [&](FeedUpdater::Outcome o, const UpdateItem &, const QString &) { shown = o; });
    updater.checkForUpdates();
    EXPECT_EQ(shown, FeedUpdater::Outcome::noFeed);
    EXPECT_FALSE(updater.canCheckForUpdates());
}

} // namespace
