/*
 * Checks how feature use is counted, stored and sent. The manager is given settings in a temporary
 * directory and a sink that records signals in a vector, while a fake clock replaces waiting.
 * Tracked features become counts in the settings, and a flush at quit or after six hours turns
 * them into one signal and empties the store. Tests run the event loop through drain() after
 * tracking, before they read the stored counts.
 */
#include "app/services/AnalyticsManager.h"
#include "app/services/HttpAnalyticsSink.h"

#include "platform/core/FakeClock.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

struct Sent
{
    QString signal;
    QMap<QString, QString> parameters;
};

class RecordingSink final : public AnalyticsSink
{
public:
    // The manager owns the sink, so signals go to a vector owned by the test, which can still read
    // them.
    explicit RecordingSink(std::vector<Sent> *sent) : sent(sent) { }
    void configure(const QString &id) override { configuredWith = id; }
    void send(const QString &signal, const QMap<QString, QString> &parameters) override
    {
        sent->push_back({signal, parameters});
    }
    QString configuredWith;
    std::vector<Sent> *sent;
};

class AnalyticsManagerTest : public ::testing::Test
{
protected:
    // Each manager works on the fixture's settings, so values stored before this call are what it
    // finds.
    std::unique_ptr<AnalyticsManager> make()
    {
        return std::make_unique<AnalyticsManager>(defaults,
            QStringLiteral("00000000-0000-0000-0000-000000000000"),
            std::make_unique<RecordingSink>(&sent));
    }
    void drain() { QCoreApplication::processEvents(); }

    FakeClockScope clock;
    QTemporaryDir dir;
    // Uses dir in its initialiser, so dir has to be declared before it.
    UserDefaults defaults {dir.filePath("settings.json")};
    std::vector<Sent> sent;
};

TEST_F(AnalyticsManagerTest, freshStartSendsOnlyTheLaunchSignalOnce)
{
    auto manager = make();
    EXPECT_TRUE(manager->isEnabled());
    manager->start();
    // A second start must neither send the launch signal again nor add a second timer; the one
    // pending entry checked below shows the latter.
    manager->start();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].signal, "TavrinAI.AppLaunched");
    EXPECT_TRUE(sent[0].parameters.isEmpty());
    EXPECT_FALSE(defaults.contains(AnalyticsManager::userDefaultsKey));
    EXPECT_EQ(clock.clock.pendingCount(), 1);
}

TEST_F(AnalyticsManagerTest, countsGoOutAsTextAtQuitAndAfterSixHours)
{
    auto manager = make();
    manager->start();
    for (int i = 0; i < 3; ++i) {
        manager->track(AnalyticsFeature::transcription);
    }
    manager->track(AnalyticsFeature::screenshot);
    drain();
    EXPECT_EQ(defaults.dictionaryValue(AnalyticsManager::userDefaultsKey)
                  ->value("transcription")
                  .toLongLong(),
        3);

    manager->applicationWillTerminate();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].signal, "TavrinAI.Usage.Hourly");
    // Each key is the feature's stored name with "_count" added, and the numbers travel as text.
    const QMap<QString, QString> expected {{"transcription_count", "3"}, {"screenshot_count", "1"}};
    EXPECT_EQ(sent[1].parameters, expected);
    // The dictionary is emptied but stays present, so reading through the returned optional is
    // valid here.
    EXPECT_TRUE(defaults.dictionaryValue(AnalyticsManager::userDefaultsKey)->isEmpty());

    Log::Capture log;
    manager->applicationWillTerminate();
    EXPECT_TRUE(log.contains("📊 No events to send"));

    manager->track(AnalyticsFeature::omnibarOpen);
    drain();
    // 21600 seconds are six hours. One millisecond short of that nothing may go out, and the next
    // millisecond must send.
    clock.clock.advance(21600 * 1000 - 1);
    EXPECT_EQ(sent.size(), 2u);
    clock.clock.advance(1);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].parameters.value("omnibar_open_count"), "1");
    // The settings file's own write waits on the same clock.
    defaults.sync();
    // The one entry left is the timer for the next six hours, so sending repeats.
    EXPECT_EQ(clock.clock.pendingCount(), 1);
}

TEST_F(AnalyticsManagerTest, switchedOffNothingIsCountedOrSent)
{
    // Stands for counts left from an earlier run, before analytics was switched off.
    defaults.set(AnalyticsManager::userDefaultsKey, QVariantMap {{"transcription", 2}});
    defaults.set(AnalyticsManager::analyticsEnabledKey, false);
    auto manager = make();
    EXPECT_FALSE(manager->isEnabled());
    manager->start();
    manager->track(AnalyticsFeature::transcription);
    drain();
    manager->applicationWillTerminate();
    EXPECT_TRUE(sent.empty());
    // Still 2: the use tracked while switched off was not added, and the old count was not thrown
    // away.
    EXPECT_EQ(manager->featureCounts().value("transcription"), 2);

    manager->setIsEnabled(true);
    manager->applicationWillTerminate();
    // Only the usage signal is there. Switching on does not make up for the launch signal that
    // start() held back.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].parameters.value("transcription_count"), "2");
}

TEST_F(AnalyticsManagerTest, oneNonIntegerValueDropsThePendingDictionary)
{
    // One value is a number and the other is text. The valid 4 is dropped along with it, as the
    // dictionary is taken whole or not at all.
    defaults.set(AnalyticsManager::userDefaultsKey,
        QVariantMap {{"transcription", 4}, {"screenshot", QStringLiteral("x")}});
    auto manager = make();
    manager->start();
    EXPECT_TRUE(manager->featureCounts().isEmpty());
    manager->track(AnalyticsFeature::screenshot);
    drain();
    const QVariantMap stored = *defaults.dictionaryValue(AnalyticsManager::userDefaultsKey);
    // Counting begins again at 1, and the transcription count must not come back from the old
    // dictionary.
    EXPECT_EQ(stored, (QVariantMap {{"screenshot", QVariant::fromValue<qint64>(1)}}));
}

TEST_F(AnalyticsManagerTest, analyticsEnabledOfAnotherKindReadsAsOn)
{
    // Only a real boolean can switch analytics off; the text "NO" is not read as one.
    defaults.set(AnalyticsManager::analyticsEnabledKey, QStringLiteral("NO"));
    EXPECT_TRUE(make()->isEnabled());
}

} // namespace

namespace {

TEST(AnalyticsLaunchLine, ClaimsASendOnlyWhenOneWentOut)
{
    struct Case
    {
        const char *name;
        // A factory rather than a finished sink, because each case needs one tied to its own
        // vector.
        std::function<std::unique_ptr<AnalyticsSink>(std::vector<Sent> *)> sink;
        bool claimed;
    };
    const Case cases[] = {
        {"a sink that sends",
            [](std::vector<Sent> *sent) { return std::make_unique<RecordingSink>(sent); }, true},
        {"no analytics service in this build",
            [](std::vector<Sent> *) { return std::make_unique<HttpAnalyticsSink>(); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeClockScope clock;
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath("settings.json"));
        std::vector<Sent> sent;
        // Declared after the clock, the settings and the vector, so it is destroyed before them.
        AnalyticsManager manager(
            defaults, QStringLiteral("00000000-0000-0000-0000-000000000000"), c.sink(&sent));
        Log::Capture log;
        manager.start();
        EXPECT_EQ(log.contains(QStringLiteral("📊 Sent initial test signal: TavrinAI.AppLaunched")),
            c.claimed);
        // Paired with the check above, this demands exactly one of the two messages in each case.
        EXPECT_EQ(log.contains(QStringLiteral("not sent: TavrinAI.AppLaunched")), !c.claimed);
    }
}

} // namespace
