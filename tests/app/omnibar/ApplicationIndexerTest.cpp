/*
 * Checks the index behind the omnibar search: which terms an item is entered under, how usage
 * counts age and are saved, and how scans for applications are run. A harness supplies the
 * shortcut and snippet lists, stored defaults and a clock moved by hand, so a test changes one of
 * these, triggers the index and reads the result through its terms, counts or search. The lists
 * are read again at a reindex or a store notification, not when they are changed.
 */
#include "IndexerHarness.h"

#include "app/shortcuts/AIShortcutManager.h"
#include "platform/core/NotificationCenter.h"
#include "tests/support/lib/DesktopEntryFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QTest>

#include <atomic>

namespace {
// An item may stand several times under one term, so the tests compare the number of entries and
// not mere presence.
int countIn(const QList<IndexedItem> &items, const QString &identifier)
{
    return int(std::count_if(items.begin(), items.end(),
        [&](const IndexedItem &item) { return item.identifier == identifier; }));
}

// Waits with the event loop running, so that work handed back to this thread can finish; blocking
// on the future would hold it up. Gives false after 20 seconds.
bool waitFor(QFuture<void> future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 20000);
}
} // namespace

TEST(ApplicationIndexerTest, EntersShortcutsUnderTheirNameAndTwiceUnderEachWord)
{
    IndexerHarness harness;
    const AIShortcut fix = IndexerHarness::shortcut(QStringLiteral("Fix Grammar"));
    const AIShortcut summarize = IndexerHarness::shortcut(QStringLiteral("Summarize"));
    const TextSnippet address = IndexerHarness::snippet(QStringLiteral("Address"));
    const TextSnippet sign = IndexerHarness::snippet(QStringLiteral("Sign  Off x"));
    harness.shortcuts = {fix, summarize};
    harness.snippets = {address, sign};
    ApplicationIndexer &index = harness.make();

    const auto terms = index.termToItems();
    const QString fixId = uuidText(fix.id);
    // The full name gives one entry and each of its words two. A name of one word collects both:
    // "summarize" has 1 + 2 = 3 entries. A snippet's word gives one, so "address" has 1 + 1 = 2.
    EXPECT_EQ(countIn(terms.value(QStringLiteral("fix grammar")), fixId), 1);
    EXPECT_EQ(countIn(terms.value(QStringLiteral("fix")), fixId), 2);
    EXPECT_EQ(countIn(terms.value(QStringLiteral("grammar")), fixId), 2);
    EXPECT_EQ(
        terms.value(QStringLiteral("fix")).first().searchableText, QStringLiteral("fix grammar"));
    EXPECT_EQ(countIn(terms.value(QStringLiteral("summarize")), uuidText(summarize.id)), 3);
    EXPECT_EQ(countIn(terms.value(QStringLiteral("address")), uuidText(address.id)), 2);
    // Snippets: one word pass; pieces of one character and empty pieces are not entered.
    EXPECT_EQ(countIn(terms.value(QStringLiteral("off")), uuidText(sign.id)), 1);
    EXPECT_FALSE(terms.contains(QStringLiteral("x")));
    EXPECT_FALSE(terms.contains(QString()));

    // Held by reference, so the counts read after the reindex below are the new ones; terms above
    // is a copy and has to be fetched again.
    const SpellIndex &spelling = index.spellIndex();
    EXPECT_EQ(spelling.maxEditDistance(), 2);
    EXPECT_EQ(spelling.prefixLength(), 7);
    // A full name adds 100 to the spelling count. A shortcut's word adds 130 and a snippet's word
    // 80, which gives 230 for "summarize" and 180 for "address", where name and word are the same
    // term.
    EXPECT_EQ(spelling.count(QStringLiteral("fix grammar")), 100);
    EXPECT_EQ(spelling.count(QStringLiteral("grammar")), 130);
    EXPECT_EQ(spelling.count(QStringLiteral("summarize")), 230);
    EXPECT_EQ(spelling.count(QStringLiteral("address")), 180);

    // Entering again raises the spelling counts; the terms stay as they were.
    index.reindexAIShortcuts();
    // 230 is added a second time. The term entries don't double, so the old ones must be taken out
    // before the new ones go in.
    EXPECT_EQ(spelling.count(QStringLiteral("summarize")), 460);
    EXPECT_EQ(
        countIn(index.termToItems().value(QStringLiteral("summarize")), uuidText(summarize.id)), 3);
}

TEST(ApplicationIndexerTest, WordLengthCountsUserPerceivedCharacters)
{
    IndexerHarness harness;
    // "q" + combining acute (no composed form: two code points) is one character, not a word of
    // its own; "ÅB" is two.
    const AIShortcut shortcut = IndexerHarness::shortcut(QStringLiteral("Caf q\u0301 \u00C5b"));
    // The name splits into three pieces: "caf" with three characters, the q with its accent
    // counting as one, and the last with two. Counting code points would make the middle piece a
    // word.
    harness.shortcuts = {shortcut};
    ApplicationIndexer &index = harness.make();
    const auto terms = index.termToItems();
    EXPECT_FALSE(terms.contains(QStringLiteral("q\u0301")));
    EXPECT_TRUE(terms.contains(QStringLiteral("\u00E5b")));
    EXPECT_TRUE(terms.contains(QStringLiteral("caf")));
    // The whole name is held lower-cased and composed.
    EXPECT_TRUE(terms.contains(QStringLiteral("caf q\u0301 \u00E5b")));
    // A query of that one character finds it.
    EXPECT_EQ(index.search(QStringLiteral("Q\u0301")).size(), 1);
}

TEST(ApplicationIndexerTest, DeletingAShortcutRemovesItFromSharedTermsOnly)
{
    IndexerHarness harness;
    const AIShortcut translate = IndexerHarness::shortcut(QStringLiteral("Translate to English"));
    harness.shortcuts = {translate};
    ApplicationIndexer &index = harness.withApps({QStringLiteral("Translate")});
    // One entry comes from the application and two from the word in the shortcut's name.
    ASSERT_EQ(index.termToItems().value(QStringLiteral("translate")).size(), 3);

    harness.shortcuts.clear();
    index.reindexAIShortcuts();
    const auto terms = index.termToItems();
    // The term itself stays because the application still uses it; terms that had the shortcut
    // alone, such as "english", disappear altogether.
    ASSERT_EQ(terms.value(QStringLiteral("translate")).size(), 1);
    EXPECT_EQ(
        terms.value(QStringLiteral("translate")).first().kind(), IndexedItemKind::application);
    EXPECT_FALSE(terms.contains(QStringLiteral("english")));
    EXPECT_FALSE(terms.contains(QStringLiteral("translate to english")));
    EXPECT_EQ(IndexerHarness::names(index.search(QStringLiteral("tr"))),
        QStringList {QStringLiteral("Translate")});
}

TEST(ApplicationIndexerTest, StoreNotificationsEnterTheCurrentListsAgain)
{
    IndexerHarness harness;
    auto options = harness.options();
    // Without this option the test would have to call the reindex methods itself.
    options.observeStores = true;
    ApplicationIndexer index(options);
    EXPECT_TRUE(index.search(QStringLiteral("rewrite")).isEmpty());
    harness.shortcuts = {IndexerHarness::shortcut(QStringLiteral("Rewrite"))};
    harness.snippets = {IndexerHarness::snippet(QStringLiteral("Signature"))};
    // The searches below follow with no event loop in between, so the lists must be entered again
    // before post() returns.
    NotificationCenter::shared().post(AIShortcutManager::changedNotification);
    NotificationCenter::shared().post(QStringLiteral("textSnippetsChanged"));
    EXPECT_EQ(IndexerHarness::names(index.search(QStringLiteral("rewrite"))),
        QStringList {QStringLiteral("Rewrite")});
    EXPECT_EQ(IndexerHarness::names(index.search(QStringLiteral("signat"))),
        QStringList {QStringLiteral("Signature")});
}

TEST(ApplicationIndexerTest, DecaysAtMostOnceADay)
{
    IndexerHarness harness;
    ApplicationIndexer &index = harness.make();
    // The two counts show both sides of a decay: 100 drops to 96, while 1 is already at the floor
    // and stays.
    index.setAppMetadata(QStringLiteral("a.desktop"), AppMetadata {100});
    index.setAppMetadata(QStringLiteral("b.desktop"), AppMetadata {1});

    // No stored date: the first check decays at once and stores the date.
    index.applyDecayIfNeeded();
    EXPECT_EQ(index.usageCount(QStringLiteral("a.desktop")), 96);
    EXPECT_EQ(index.usageCount(QStringLiteral("b.desktop")), 1);
    EXPECT_EQ(harness.defaults.dateValue(ApplicationIndexer::lastDecayTimestampKey),
        harness.clockScope.clock.now());

    // Exactly 24 hours after the stored date is still too early; more than a day has to pass.
    harness.clockScope.clock.setNow(harness.clockScope.clock.now().addSecs(24 * 3600));
    index.applyDecayIfNeeded();
    EXPECT_EQ(index.usageCount(QStringLiteral("a.desktop")), 96);

    // However long since, one check decays once.
    harness.clockScope.clock.setNow(harness.clockScope.clock.now().addDays(30));
    // The first call takes 96 to 92 (0.96 times 96 is 92.16) and stores the new date, so the
    // second finds no time passed and does nothing.
    index.applyDecayIfNeeded();
    index.applyDecayIfNeeded();
    EXPECT_EQ(index.usageCount(QStringLiteral("a.desktop")), 92);
}

TEST(ApplicationIndexerTest, HourlyTimerDecaysAndSaves)
{
    IndexerHarness harness;
    // With the date already stored, the first timer run saves without decaying; with none, it
    // would decay at once and the file would hold 2 in place of 3.
    harness.defaults.set(ApplicationIndexer::lastDecayTimestampKey, harness.clockScope.clock.now());
    ApplicationIndexer &index = harness.make();
    index.recordUsage(QStringLiteral("org.example.App.desktop"));
    // An app not seen before starts from 1, so its first recorded use makes 2 and the next one 3.
    EXPECT_EQ(index.usageCount(QStringLiteral("org.example.App.desktop")), 2);
    index.recordUsage(QStringLiteral("org.example.App.desktop"));
    // Recording does not save.
    EXPECT_FALSE(QFile::exists(index.metadataURL()));

    // Moving the clock by one interval makes the timer fire, and that writes the file.
    harness.clockScope.clock.advance(ApplicationIndexer::saveIntervalMs);
    QFile file(index.metadataURL());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(stored.value(QStringLiteral("org.example.App.desktop"))
                  .toObject()
                  .value(QStringLiteral("count"))
                  .toInteger(),
        3);

    // A later start reads it back; a day later the timer decays before saving.
    harness.indexer.reset();
    ApplicationIndexer second(harness.options());
    EXPECT_EQ(second.usageCount(QStringLiteral("org.example.App.desktop")), 3);
    // The stored date is one interval older than the second index, so the last of these 24 runs
    // comes 25 hours after it, past the one-day limit, and 3 falls to 2.
    harness.clockScope.clock.advance(24 * ApplicationIndexer::saveIntervalMs);
    EXPECT_EQ(second.usageCount(QStringLiteral("org.example.App.desktop")), 2);
}

TEST(ApplicationIndexerTest, ReindexAskedForDuringAScanRunsOnceMoreAfterIt)
{
    IndexerHarness harness;
    // The scan runs on another thread and uses these locals by reference. They are declared before
    // the index, so they outlive it, and the counters are atomic.
    QSemaphore release;
    std::atomic<int> scans {0};
    std::atomic<int> names {1};
    auto options = harness.options();
    options.scan = [&] {
        // Counted before the scan blocks, so the test can tell that a scan has begun and is being
        // held.
        ++scans;
        release.acquire();
        std::vector<XdgApplication> apps;
        for (int i = 0; i < names.load(); ++i) {
            apps.push_back(IndexerHarness::app(QStringLiteral("App %1").arg(i)));
        }
        return apps;
    };
    ApplicationIndexer index(options);
    QFuture<void> first = index.reindex();
    EXPECT_TRUE(index.isIndexing());
    // The later requests have to arrive during a running scan; asked for earlier, they might be
    // served by the first one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scans.load() == 1; }, 10000));
    // An install lands while the first scan runs; two more requests fold into one.
    names = 2;
    QFuture<void> second = index.reindex();
    QFuture<void> third = index.reindex();
    // One permit for each of the two expected scans. A third scan would block here and show in the
    // count.
    release.release(2);
    ASSERT_TRUE(waitFor(first));
    ASSERT_TRUE(waitFor(second));
    ASSERT_TRUE(waitFor(third));
    // Three requests, two scans: the first, and one shared by the second and third. All three
    // futures still finish.
    EXPECT_EQ(scans.load(), 2);
    EXPECT_FALSE(index.isIndexing());
    EXPECT_EQ(index.applications().size(), 2);
}

TEST(ApplicationIndexerTest, ReindexScansTheXdgFoldersOffTheMainThread)
{
    DesktopEntryFixture fixture;
    DesktopEntryFixture::write(fixture.systemApplications(1),
        QStringLiteral("org.gnome.Calculator.desktop"),
        DesktopEntryFixture::entry(QStringLiteral("Calculator")));
    // NoDisplay keeps an entry out of the applications, yet the panel category still makes this
    // one a settings pane.
    DesktopEntryFixture::write(fixture.systemApplications(1),
        QStringLiteral("gnome-sound-panel.desktop"),
        DesktopEntryFixture::entry(QStringLiteral("Sound"),
            "NoDisplay=true\nCategories=GNOME;GTK;Settings;X-GNOME-Settings-Panel;\n"));
    IndexerHarness harness;
    auto options = harness.options();
    // An empty function takes away the harness's own scan, so the index reads the desktop entries
    // written above. They must exist before it is built, as reindexAtStart begins a scan right
    // away.
    options.scan = {};
    options.reindexAtStart = true;
    ApplicationIndexer index(options);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !index.isIndexing(); }, 20000));

    ASSERT_EQ(index.applications().size(), 1);
    EXPECT_EQ(index.applications().first().name, QStringLiteral("Calculator"));
    EXPECT_EQ(
        index.applications().first().desktopFileId, QStringLiteral("org.gnome.Calculator.desktop"));
    // A settings panel is listed once, as a pane.
    ASSERT_EQ(index.settingsPanes().size(), 1);
    EXPECT_EQ(index.settingsPanes().first().bundleIdentifier,
        QStringLiteral("gnome-sound-panel.desktop"));
    // Part of the name is enough to find the pane, and a single result shows that it was not
    // entered as an application too.
    const auto found = index.search(QStringLiteral("sou"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().kind(), IndexedItemKind::settingsPane);
    EXPECT_EQ(found.first().identifier, QStringLiteral("gnome-sound-panel.desktop"));
}
