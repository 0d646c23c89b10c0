/*
 * Checks how transcript statistics are computed, formatted and stored, and how their manager keeps
 * them in step with the history. The plain tests call the value type directly, most of them with
 * no manager or settings involved. The fixture tests build a manager over a history and a settings
 * file in a temporary directory, then let it load, recompute and save. A change to the history
 * leads to a run only after the fake clock has moved, and the run ends through the event loop, so
 * these tests first advance the clock and then wait until isCalculating() is false.
 */
#include "app/dictation/TranscriptHistoryManager.h"
#include "app/dictation/TranscriptStatisticsManager.h"
#include "platform/core/FakeClock.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/lib/WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Without a wordCount the statistics count the words in the text; with one, the stored number wins
// whatever the text says.
TranscriptItem item(const QString &text, QDateTime date, std::optional<double> duration,
    std::optional<qint64> wordCount = std::nullopt)
{
    TranscriptItem made;
    made.id = QUuid::createUuid();
    made.transcriptionText = text;
    made.date = date;
    made.audioDuration = duration;
    made.wordCount = wordCount;
    return made;
}

class StatisticsManagerTest : public ::testing::Test
{
protected:
    // Declaration order matters here: the fake clock is in place before the history is built, and
    // defaults needs dir just as history needs defaults. Destruction runs the other way round, so
    // the directory outlives both users of it.
    FakeClockScope scope;
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath(QStringLiteral("settings.json"))};
    TranscriptHistoryManager history {defaults};
};

} // namespace

TEST(TranscriptStatisticsTest, TotalsCountTrackedItemsOnlyWithWordsAndLength)
{
    FakeClockScope scope;
    const QDateTime now = scope.clock.now();
    // An item is tracked only when it has both words and a length. The blank text has 12 s but no
    // words and the third has 4 words but no length, which leaves 3 + 7 = 10 words over 30 + 6 =
    // 36 s. The total length still includes the blank one: 30 + 12 + 6 = 48 s. The dates are out
    // of order, so the earliest has to be searched for.
    const QList<TranscriptItem> items {
        item(QStringLiteral("three words here"), now.addDays(-1), 30.0),
        item(QStringLiteral("   "), now.addDays(-3), 12.0),
        item(QStringLiteral("no length at all"), now.addDays(-2), std::nullopt),
        item(QStringLiteral("text says three"), now.addDays(-5), 6.0, 7),
    };
    const TranscriptStatistics s = TranscriptStatistics::compute(items, now);
    EXPECT_EQ(s.totalTranscriptions, 4);
    EXPECT_EQ(s.totalWords, 3 + 0 + 4 + 7);
    EXPECT_DOUBLE_EQ(s.totalAudioDuration, 48.0);
    EXPECT_EQ(s.trackedWords, 10);
    EXPECT_DOUBLE_EQ(s.trackedDuration, 36.0);
    EXPECT_EQ(s.firstTranscriptionDate, now.addDays(-5));
    EXPECT_EQ(s.lastUpdated, now);

    // An empty history has no first date, and therefore 0 active weeks, whereas a first date of
    // today already counts as 1.
    const TranscriptStatistics none = TranscriptStatistics::compute({}, now);
    EXPECT_EQ(none.totalTranscriptions, 0);
    EXPECT_FALSE(none.firstTranscriptionDate);
    EXPECT_EQ(none.weeksActive(), 0);
    EXPECT_EQ(none.formattedRecordedDuration(), QStringLiteral("0m"));
    EXPECT_EQ(none.formattedTimeSaved(40), QStringLiteral("0m"));
}

TEST(TranscriptStatisticsTest, Formatters)
{
    // Seconds are cut to whole minutes, not rounded: 3599 s is 59m and 5430 s, which is 90.5
    // minutes, is 1h 30m. The minutes stay even at a full hour.
    const struct
    {
        double trackedDuration;
        QString text;
    } recorded[] = {{59, "0m"}, {3599, "59m"}, {3600, "1h 0m"}, {5430, "1h 30m"}};
    for (const auto &c : recorded) {
        TranscriptStatistics s;
        s.trackedDuration = c.trackedDuration;
        EXPECT_EQ(s.formattedRecordedDuration(), c.text) << c.trackedDuration;
    }
    // The minutes are words divided by typing speed, cut down: 2440 / 40 = 61 gives 1h 1m and 100
    // / 40 = 2.5 gives 2m. A full hour drops its minutes here, unlike the recorded duration. A
    // speed of zero or less yields 0m instead of a division.
    const struct
    {
        qint64 words;
        double wpm;
        QString text;
    } saved[] = {{2400, 40, "1h"}, {2440, 40, "1h 1m"}, {100, 40, "2m"}, {0, 40, "0m"},
        {2400, 0, "0m"}, {2400, -5, "0m"}, {39, 40, "0m"}};
    for (const auto &c : saved) {
        TranscriptStatistics s;
        s.trackedWords = c.words;
        EXPECT_EQ(s.formattedTimeSaved(c.wpm), c.text) << c.words << " at " << c.wpm;
    }
}

TEST(TranscriptStatisticsTest, WeeksActiveCountsWholeLocalDays)
{
    FakeClockScope scope;
    const QDateTime now = scope.clock.now();
    // The week number is the days passed divided by 7, plus 1: day 6 is still week 1, day 7 opens
    // week 2 and day 14 week 3. A first date three days in the future also gives 1.
    const struct
    {
        int daysAgo;
        int weeks;
    } cases[] = {{0, 1}, {6, 1}, {7, 2}, {13, 2}, {14, 3}, {-3, 1}};
    for (const auto &c : cases) {
        TranscriptStatistics s;
        s.firstTranscriptionDate = now.addDays(-c.daysAgo);
        EXPECT_EQ(s.weeksActive(), c.weeks) << c.daysAgo << " days ago";
    }
}

TEST(TranscriptStatisticsTest, JsonRequiresEveryKeyButTheFirstDate)
{
    TranscriptStatistics s;
    s.totalTranscriptions = 2;
    s.totalWords = 9;
    s.totalAudioDuration = 4.5;
    s.lastUpdated = *ReferenceDate::fromSecondsSince2001(100);
    s.trackedWords = 9;
    s.trackedDuration = 4.5;
    QJsonObject object = s.toJson();
    // A missing first date is left out of the object altogether, and dates are written as seconds
    // since 2001.
    EXPECT_FALSE(object.contains("firstTranscriptionDate"));
    EXPECT_DOUBLE_EQ(object.value("lastUpdated").toDouble(), 100.0);
    EXPECT_EQ(TranscriptStatistics::fromJson(object), s);

    for (const char *key : {"totalTranscriptions", "totalWords", "totalAudioDuration",
             "lastUpdated", "trackedWords", "trackedDuration"}) {
        // Each round removes one key from a fresh copy, so the failure belongs to that key alone.
        QJsonObject without = object;
        without.remove(QLatin1String(key));
        EXPECT_FALSE(TranscriptStatistics::fromJson(without)) << key;
    }
    // On reading, a null first date counts as none and an unknown key is ignored.
    object.insert("firstTranscriptionDate", QJsonValue());
    object.insert("extra", true);
    EXPECT_EQ(TranscriptStatistics::fromJson(object), s);
}

TEST_F(StatisticsManagerTest, StoredValuesShowAtOnceWithoutRecomputing)
{
    // Computed from this history the total would be 1, so 42 can only come from the stored values.
    history.add(item(QStringLiteral("a b c"), scope.clock.now(), 3.0, 3));
    TranscriptStatistics stored;
    stored.totalTranscriptions = 42;
    stored.lastUpdated = scope.clock.now();
    defaults.set(TranscriptStatisticsManager::storageKey,
        QJsonDocument(stored.toJson()).toJson(QJsonDocument::Compact));

    TranscriptStatisticsManager manager(defaults, history);
    EXPECT_EQ(manager.statistics().totalTranscriptions, 42);
    EXPECT_FALSE(manager.isCalculating());
}

TEST_F(StatisticsManagerTest, UndecodableStoredValuesAreRecomputedAndSaved)
{
    history.add(item(QStringLiteral("a b c"), scope.clock.now(), 3.0, 3));
    // trackedWords and trackedDuration are absent, which is enough to make decoding fail.
    defaults.set(TranscriptStatisticsManager::storageKey,
        QByteArrayLiteral(
            R"({"totalTranscriptions":1,"totalWords":3,"totalAudioDuration":3,"lastUpdated":1})"));
    Log::Capture capture;
    TranscriptStatisticsManager manager(defaults, history);
    EXPECT_EQ(capture.count(QStringLiteral("❌ Failed to load transcript statistics: ")), 1);
    EXPECT_TRUE(manager.isCalculating());
    ASSERT_TRUE(waitUntil([&] { return !manager.isCalculating(); }));
    EXPECT_EQ(manager.statistics().trackedWords, 3);
    const auto saved = TranscriptStatistics::fromJson(
        QJsonDocument::fromJson(*defaults.dataValue(TranscriptStatisticsManager::storageKey))
            .object());
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, manager.statistics());
}

TEST_F(StatisticsManagerTest, HistoryChangesAreDebouncedByOneSecondAfterTheLast)
{
    TranscriptStatisticsManager manager(defaults, history);
    // Waits out the run begun at construction, so that its signal is not counted in published.
    ASSERT_TRUE(waitUntil([&] { return !manager.isCalculating(); }));
    int published = 0;
    QObject::connect(
        &manager, &TranscriptStatisticsManager::statisticsChanged, [&] { ++published; });

    for (int i = 0; i < 5; ++i) {
        history.add(item(QStringLiteral("word"), scope.clock.now(), 1.0));
        scope.clock.advance(400);
    }
    // 400 ms after the last change: nothing yet.
    EXPECT_FALSE(manager.isCalculating());
    // Each change restarts the delay. 400 + 599 = 999 ms after the last one is still too early,
    // and one more millisecond starts the run.
    scope.clock.advance(599);
    EXPECT_FALSE(manager.isCalculating());
    scope.clock.advance(1);
    EXPECT_TRUE(manager.isCalculating());
    ASSERT_TRUE(waitUntil([&] { return !manager.isCalculating(); }));
    EXPECT_EQ(published, 1);
    EXPECT_EQ(manager.statistics().totalTranscriptions, 5);

    history.clearAll();
    scope.clock.advance(1000);
    ASSERT_TRUE(waitUntil([&] { return !manager.isCalculating(); }));
    EXPECT_EQ(manager.statistics().totalTranscriptions, 0);
    EXPECT_FALSE(manager.statistics().firstTranscriptionDate);
}

TEST_F(StatisticsManagerTest, OnlyTheNewestOfOverlappingRunsIsPublished)
{
    QJsonArray array;
    for (int i = 0; i < 1000; ++i) {
        array.append(
            item(QStringLiteral("some words to count here"), scope.clock.now(), 2.0).toJson());
    }
    defaults.set(TranscriptHistoryManager::storageKey, QJsonDocument(array).toJson());
    // The history must hold the 1000 items before the manager exists, so that the first run
    // already counts them.
    history.load();
    TranscriptStatisticsManager manager(defaults, history);
    ASSERT_TRUE(waitUntil([&] { return !manager.isCalculating(); }));
    QList<qint64> published;
    QObject::connect(&manager, &TranscriptStatisticsManager::statisticsChanged,
        [&] { published.append(manager.statistics().totalTranscriptions); });

    // Refresh, then change the history and refresh again before the first run is back.
    manager.recalculate();
    history.clearAll();
    manager.recalculate();
    EXPECT_TRUE(manager.isCalculating());
    ASSERT_TRUE(waitUntil([&] { return !manager.isCalculating(); }));
    // Gives a late result of the replaced run the chance to arrive; it would show up as an extra
    // 1000 in the list.
    QCoreApplication::processEvents();
    EXPECT_EQ(published, QList<qint64> {0});
}
