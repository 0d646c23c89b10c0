/*
 * Checks the transcript history from single items up to the stored list. TranscriptItem is tested
 * alone first: word counting, duration text and its JSON form. The fixture then gives each manager
 * test its own settings store, into which tests write raw JSON before constructing a
 * TranscriptHistoryManager, since the constructor loads what is stored. Later add, update, delete
 * and clear calls are checked both in transcripts() and in the bytes saved under the storage key.
 * Recordings are real files, so that deletion can be observed on disk.
 */
#include "app/dictation/TranscriptHistoryManager.h"
#include "platform/core/FakeClock.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds an item with a fresh random id, so two calls with equal text are still different items.
// The word count is derived from the text and audioFileURL stays unset. The date is dereferenced
// unchecked, so secondsSince2001 must be within the range that ReferenceDate accepts.
TranscriptItem itemAt(const QString &text, double secondsSince2001,
    std::optional<QString> app = std::nullopt, std::optional<double> duration = std::nullopt)
{
    TranscriptItem item;
    item.id = QUuid::createUuid();
    item.transcriptionText = text;
    item.date = *ReferenceDate::fromSecondsSince2001(secondsSince2001);
    item.focusedApp = std::move(app);
    item.audioDuration = duration;
    item.wordCount = TranscriptItem::countWords(text);
    return item;
}

// Creates the missing parent folders first, because opening a file for writing does not. True
// means that all four bytes were accepted; the content is only a placeholder and not playable
// audio.
bool touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("RIFF") == 4;
}

// GoogleTest constructs a new fixture for every test, so no stored history leaks from one test to
// the next.
class TranscriptHistoryTest : public ::testing::Test
{
protected:
    // Dereferences the value unchecked, so call it only once something has been stored as data
    // under the key.
    QByteArray stored() const { return *defaults.dataValue(TranscriptHistoryManager::storageKey); }
    // Writes behind the manager's back: an existing manager notices only after load(), a new one
    // reads it on construction.
    void store(const QByteArray &json) { defaults.set(TranscriptHistoryManager::storageKey, json); }

    // Must stay declared before defaults, whose initializer asks it for a path. Members are
    // destroyed in reverse order, so the folder also outlives the store that writes into it.
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath(QStringLiteral("settings.json"))};
};

} // namespace

TEST(TranscriptItemTest, WordCountSplitsOnlyAtWhiteSpaceAndLineBreaks)
{
    // Apostrophes, hyphens and full stops do not separate words, so "don't-stop now." counts as 2.
    // The separators go beyond ASCII: next line (0x85), no-break space (0xA0) and ideographic
    // space (0x3000) each split, which is how a, b, c, d and e make 5.
    const struct
    {
        const char *name;
        QString text;
        int words;
    } cases[] = {
        {"empty", QString(), 0},
        {"spaces only", QStringLiteral("    "), 0},
        {"runs of spaces and a final line feed", QStringLiteral("  two   words \n"), 2},
        {"punctuation joins", QStringLiteral("don't-stop now."), 2},
        {"tabs, CR, next line, no-break space",
            QStringLiteral("a\tb\rc") + QChar(0x85) + QStringLiteral("d") + QChar(0xA0)
                + QStringLiteral("e"),
            5},
        {"ideographic space", QStringLiteral("一") + QChar(0x3000) + QStringLiteral("二"), 2},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TranscriptItem::countWords(c.text), c.words) << c.name;
    }
}

TEST(TranscriptItemTest, FormattedDurationHasNoHoursUnit)
{
    // Fractions are cut off, not rounded: 59.99 stays "59s" and does not become a minute. Minutes
    // run on past 59, so 3725 s is 62 * 60 + 5, giving "62m 5s". The last row is the largest
    // signed 64-bit integer, 9223372036854775807, split as 153722867280912930 * 60 + 7.
    const struct
    {
        std::optional<double> seconds;
        std::optional<QString> text;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {0.0, QStringLiteral("0s")},
        {42.9, QStringLiteral("42s")},
        {59.99, QStringLiteral("59s")},
        {60.0, QStringLiteral("1m 0s")},
        {3725.0, QStringLiteral("62m 5s")},
        // A stored duration beyond every integer (the history is outside input) is held there.
        {1e300, QStringLiteral("153722867280912930m 7s")},
    };
    for (const auto &c : cases) {
        TranscriptItem item;
        item.audioDuration = c.seconds;
        // The -1 only labels the row without a duration in a failure message.
        EXPECT_EQ(item.formattedDuration(), c.text) << c.seconds.value_or(-1);
    }
}

TEST(TranscriptItemTest, JsonFormIsTheStoredShape)
{
    TranscriptItem item;
    item.id = QUuid::fromString(QStringLiteral("0e5b6a4c-1f2d-4c3b-9a8e-7d6c5b4a3f21"));
    item.transcriptionText = QStringLiteral("Hallo Welt");
    item.audioFileURL = QUrl::fromLocalFile(QStringLiteral("/tmp/Rec ordings/a b.m4a"));
    item.date = QDateTime(QDate(2001, 1, 2), QTime(0, 0, 1, 500), QTimeZone::utc());
    item.wordCount = 2;

    // Goes through JSON text and back instead of comparing objects directly, so the checks see
    // what a stored file would hold.
    const QByteArray json = QJsonDocument(item.toJson()).toJson(QJsonDocument::Compact);
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    // QJsonObject returns its keys sorted, so the order here is alphabetical. focusedApp and
    // audioDuration were never set and must be absent, not written as null.
    EXPECT_EQ(object.keys(),
        (QStringList {"audioFileURL", "date", "id", "transcriptionText", "wordCount"}));
    // The id is written in upper case without braces, whereas QUuid::toString() by default gives
    // lower case with braces.
    EXPECT_EQ(
        object.value("id").toString(), QStringLiteral("0E5B6A4C-1F2D-4C3B-9A8E-7D6C5B4A3F21"));
    // Dates are stored as seconds since the start of 2001 in UTC: one whole day is 86400, plus 1.5
    // seconds past midnight gives 86401.5.
    EXPECT_DOUBLE_EQ(object.value("date").toDouble(), 86401.5);
    EXPECT_EQ(object.value("audioFileURL").toString(),
        QStringLiteral("file:///tmp/Rec%20ordings/a%20b.m4a"));
    EXPECT_TRUE(object.value("wordCount").isDouble());
    EXPECT_FALSE(json.contains('\n'));

    const auto back = TranscriptItem::fromJson(object);
    ASSERT_TRUE(back);
    // Equality covers the half second too, so the date must not be rounded to whole seconds on
    // either way.
    EXPECT_EQ(*back, item);
    EXPECT_EQ(back->audioFileURL->toLocalFile(), QStringLiteral("/tmp/Rec ordings/a b.m4a"));
}

TEST(TranscriptItemTest, DecodingAcceptsNullOptionalsAndUnknownKeysAndRejectsBadShapes)
{
    // A null optional counts the same as a missing one, and the extra "colour" key must not make
    // decoding fail.
    const QByteArray good
        = R"({"id":"0E5B6A4C-1F2D-4C3B-9A8E-7D6C5B4A3F21","transcriptionText":"x",)"
          R"("date":10.25,"focusedApp":null,"audioDuration":null,"wordCount":null,)"
          R"("colour":"blue"})";
    const auto item = TranscriptItem::fromJson(QJsonDocument::fromJson(good).object());
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->focusedApp || item->audioDuration || item->wordCount || item->audioFileURL);

    // Each row spoils one thing in an otherwise acceptable item. The last three show that a bad
    // optional field rejects the whole item instead of being dropped. The braces row needs a check
    // of its own in the decoder, since QUuid::fromString() accepts that form.
    const struct
    {
        const char *name;
        const char *json;
    } bad[] = {
        {"no date", R"({"id":"0E5B6A4C-1F2D-4C3B-9A8E-7D6C5B4A3F21","transcriptionText":"x"})"},
        {"malformed id", R"({"id":"not-a-uuid","transcriptionText":"x","date":1})"},
        {"id with braces",
            R"({"id":"{0E5B6A4C-1F2D-4C3B-9A8E-7D6C5B4A3F21}","transcriptionText":"x","date":1})"},
        {"text is a number",
            R"({"id":"0E5B6A4C-1F2D-4C3B-9A8E-7D6C5B4A3F21","transcriptionText":5,"date":1})"},
        {"date is text",
            R"({"id":"0E5B6A4C-1F2D-4C3B-9A8E-7D6C5B4A3F21","transcriptionText":"x","date":"today"})"},
        {"date out of range",
            R"({"id":"0E5B6A4C-1F2D-4C3B-9A8E-7D6C5B4A3F21","transcriptionText":"x","date":1e300})"},
        {"fractional word count",
            R"({"id":"0E5B6A4C-1F2D-4C3B-9A8E-7D6C5B4A3F21","transcriptionText":"x","date":1,"wordCount":1.5})"},
        {"url is not a url",
            R"({"id":"0E5B6A4C-1F2D-4C3B-9A8E-7D6C5B4A3F21","transcriptionText":"x","date":1,"audioFileURL":"http://[::1"})"},
        {"app is a list",
            R"({"id":"0E5B6A4C-1F2D-4C3B-9A8E-7D6C5B4A3F21","transcriptionText":"x","date":1,"focusedApp":[]})"},
    };
    // The JSON text itself has to stay well formed: a syntax error would give an empty object,
    // which is rejected for its missing fields, and the row would pass without testing its point.
    for (const auto &c : bad) {
        EXPECT_FALSE(TranscriptItem::fromJson(QJsonDocument::fromJson(c.json).object())) << c.name;
    }
}

TEST_F(TranscriptHistoryTest, AddKeepsNewestFirstCapsAtAThousandAndLeavesTheOldestFile)
{
    const QString oldestFile = Paths::recordingsDir() + QStringLiteral("/oldest.wav");
    // The file must exist beforehand, or the final check that it was left in place would prove
    // nothing.
    ASSERT_TRUE(touch(oldestFile));
    TranscriptHistoryManager history(defaults);
    int changes = 0;
    QObject::connect(&history, &TranscriptHistoryManager::transcriptsChanged, [&] { ++changes; });

    TranscriptItem oldest = itemAt(QStringLiteral("item 0"), 0);
    oldest.audioFileURL = QUrl::fromLocalFile(oldestFile);
    history.add(oldest);
    history.add(itemAt(QStringLiteral("item 1"), 1));
    EXPECT_EQ(history.transcripts().first().transcriptionText, QStringLiteral("item 1"));
    // The other 998 go in through the stored list: every add rewrites the whole file.
    QJsonArray array;
    // Counting down from 999 to 2 gives 998 items, newest first. Appending the two already in the
    // history, item 1 and item 0, fills the list to exactly 1000 with item 0 last.
    for (int i = 999; i >= 2; --i) {
        array.append(itemAt(QStringLiteral("item %1").arg(i), i).toJson());
    }
    for (const TranscriptItem &item : history.transcripts()) {
        array.append(item.toJson());
    }
    store(QJsonDocument(array).toJson(QJsonDocument::Compact));
    history.load();
    // Reset after load() so that the count below covers only the next add.
    changes = 0;
    ASSERT_EQ(history.transcripts().size(), 1000);
    EXPECT_EQ(history.transcripts().last().id, oldest.id);

    const TranscriptItem newest = itemAt(QStringLiteral("newest"), 5000);
    // This makes 1001 items, so item 0 drops off the end and item 1 becomes the last. One add must
    // signal once, even though it both inserts and trims.
    history.add(newest);
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(history.transcripts().size(), 1000);
    EXPECT_EQ(history.transcripts().first().id, newest.id);
    EXPECT_EQ(history.transcripts().last().transcriptionText, QStringLiteral("item 1"));
    // Falling off the end removes only the entry; its recording stays on disk, unlike with
    // delete_().
    EXPECT_TRUE(QFileInfo::exists(oldestFile));

    // What was stored is what a new store reads back, in the same order.
    TranscriptHistoryManager reread(defaults);
    EXPECT_EQ(reread.transcripts(), history.transcripts());
}

TEST_F(TranscriptHistoryTest, StoredDataIsAnArrayOfItemsWithAbsentOptionalsLeftOut)
{
    // The stored item has only the three required fields and a lower-case id, to show what a later
    // save does to an entry it did not create.
    store(
        R"([{"id":"0e5b6a4c-1f2d-4c3b-9a8e-7d6c5b4a3f21","transcriptionText":"older","date":5}])");
    TranscriptHistoryManager history(defaults);
    ASSERT_EQ(history.transcripts().size(), 1);
    history.add(itemAt(QStringLiteral("newer"), 10, QStringLiteral("Files"), 2.5));

    EXPECT_EQ(defaults.kind(TranscriptHistoryManager::storageKey), UserDefaults::Kind::Data);
    const QJsonArray array = QJsonDocument::fromJson(stored()).array();
    ASSERT_EQ(array.size(), 2);
    EXPECT_EQ(array[0].toObject().value("transcriptionText").toString(), QStringLiteral("newer"));
    EXPECT_EQ(array[0].toObject().value("focusedApp").toString(), QStringLiteral("Files"));
    // The old entry is saved without gaining a wordCount: loading does not compute the missing
    // value.
    EXPECT_EQ(array[1].toObject().keys(), (QStringList {"date", "id", "transcriptionText"}));
    // Either case is accepted when reading, but saving writes the id in upper case.
    EXPECT_EQ(array[1].toObject().value("id").toString(),
        QStringLiteral("0E5B6A4C-1F2D-4C3B-9A8E-7D6C5B4A3F21"));
}

TEST_F(TranscriptHistoryTest, TenThousandStoredItemsLoadAsStoredWithoutSortingOrCap)
{
    QJsonArray array;
    // The dates rise with i, so n0 is the oldest item and yet comes first.
    for (int i = 0; i < 10000; ++i) {
        // Oldest first on purpose: loading must not reorder.
        array.append(itemAt(QStringLiteral("n%1").arg(i), i).toJson());
    }
    store(QJsonDocument(array).toJson(QJsonDocument::Compact));
    TranscriptHistoryManager history(defaults);
    ASSERT_EQ(history.transcripts().size(), 10000);
    EXPECT_EQ(history.transcripts().first().transcriptionText, QStringLiteral("n0"));
    EXPECT_EQ(history.transcripts().last().transcriptionText, QStringLiteral("n9999"));

    // The cap applies on add and cuts by position, not by date. The new item goes in front and n0
    // to n998 follow, so the newer n999 to n9999 are the ones dropped.
    history.add(itemAt(QStringLiteral("new"), 20000));
    EXPECT_EQ(history.transcripts().size(), 1000);
    EXPECT_EQ(history.transcripts()[1].transcriptionText, QStringLiteral("n0"));
}

TEST_F(TranscriptHistoryTest, UnreadableHistoryStartsEmptyAndIsKeptAsideBeforeTheNextSave)
{
    const struct
    {
        const char *name;
        QByteArray json;
    } cases[] = {
        {"not JSON", "[{"},
        {"an object, not an array", R"({"id":"x"})"},
        {"an element without a date",
            R"([{"id":"0E5B6A4C-1F2D-4C3B-9A8E-7D6C5B4A3F21","transcriptionText":"ok","date":1},)"
            R"({"id":"1E5B6A4C-1F2D-4C3B-9A8E-7D6C5B4A3F21","transcriptionText":"x"}])"},
        {"an element that is a string", R"(["hello"])"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the copy set aside by the previous case, so that the check below sees only this
        // case's data.
        defaults.remove(TranscriptHistoryManager::unreadableKey);
        store(c.json);
        // Must exist before the manager, because the load failure is logged during construction.
        Log::Capture capture;
        TranscriptHistoryManager history(defaults);
        EXPECT_TRUE(history.transcripts().isEmpty());
        EXPECT_EQ(capture.count(QStringLiteral("❌ Failed to load transcript history: ")), 1);
        EXPECT_EQ(stored(), c.json) << "loading alone writes nothing";

        // The first save would overwrite the unreadable bytes, so they must first be copied
        // unchanged to unreadableKey.
        history.add(itemAt(QStringLiteral("after"), 1));
        EXPECT_EQ(defaults.dataValue(TranscriptHistoryManager::unreadableKey), c.json);
        // Only the new item is there. In the third case the valid "ok" element is not rescued: one
        // bad element makes the whole list unreadable.
        EXPECT_EQ(QJsonDocument::fromJson(stored()).array().size(), 1);
        EXPECT_TRUE(capture.contains(QStringLiteral("Unreadable transcript history")));
    }
    {
        SCOPED_TRACE("a string, not data");
        // The text "[]" would be a valid empty list, but it is stored as a string and the history
        // expects data. It is therefore treated as unreadable, and the copy keeps its string kind.
        defaults.set(TranscriptHistoryManager::storageKey, QStringLiteral("[]"));
        TranscriptHistoryManager history(defaults);
        EXPECT_TRUE(history.transcripts().isEmpty());
        history.add(itemAt(QStringLiteral("after"), 1));
        EXPECT_EQ(
            defaults.stringValue(TranscriptHistoryManager::unreadableKey), QStringLiteral("[]"));
    }
}

TEST_F(TranscriptHistoryTest, SearchMatchesTextOrApplicationIgnoringCase)
{
    TranscriptHistoryManager history(defaults);
    const TranscriptItem browser
        = itemAt(QStringLiteral("meeting notes"), 1, QStringLiteral("Safari"));
    const TranscriptItem plain = itemAt(QStringLiteral("Grocery LIST for  Sunday"), 2);
    const TranscriptItem terminal = itemAt(QStringLiteral("ls -la"), 3, QStringLiteral("XTerm"));
    history.add(browser);
    history.add(plain);
    history.add(terminal);

    // Returns the ids in the order search() gives them, so comparisons check the order as well as
    // the matches.
    auto ids = [&](const QString &query) {
        QList<QUuid> found;
        for (const TranscriptItem &item : history.search(query)) {
            found.append(item.id);
        }
        return found;
    };
    // An empty query matches everything, newest first, which is the reverse of the order of
    // adding.
    EXPECT_EQ(ids(QString()), (QList<QUuid> {terminal.id, plain.id, browser.id}));
    EXPECT_EQ(ids(QStringLiteral("SAFARI")), QList<QUuid> {browser.id});
    // The query is matched literally as one piece, including the double space; with a single
    // space, as in the next check, it finds nothing.
    EXPECT_EQ(ids(QStringLiteral("list for  sun")), QList<QUuid> {plain.id});
    EXPECT_EQ(ids(QStringLiteral("list for sun")), QList<QUuid> {});
    // The terminal item matches through its application "XTerm", as "ls -la" has no t. The other
    // two match through "meeting" and "LIST".
    EXPECT_EQ(ids(QStringLiteral("t")), (QList<QUuid> {terminal.id, plain.id, browser.id}));
    EXPECT_EQ(history.transcripts().size(), 3);
}

TEST_F(TranscriptHistoryTest, UpdateKeepsEverythingButTextAndWordCountAndOnlyTheFirstMatch)
{
    // The same item is stored at positions 0 and 2, so both carry one id. Loading keeps such
    // duplicates.
    TranscriptItem twin = itemAt(QStringLiteral("one"), 1, QStringLiteral("Files"), 3.0);
    twin.audioFileURL = QUrl::fromLocalFile(QStringLiteral("/nowhere/a.wav"));
    QJsonArray array {twin.toJson(), itemAt(QStringLiteral("middle"), 2).toJson(), twin.toJson()};
    store(QJsonDocument(array).toJson(QJsonDocument::Compact));
    TranscriptHistoryManager history(defaults);

    // The word count must follow the new text, going from 1 to 3, while the other fields stay as
    // they were.
    history.update(twin.id, QStringLiteral("three new words"));
    const TranscriptItem &edited = history.transcripts()[0];
    EXPECT_EQ(edited.id, twin.id);
    EXPECT_EQ(edited.transcriptionText, QStringLiteral("three new words"));
    EXPECT_EQ(edited.wordCount, 3);
    EXPECT_EQ(edited.date, twin.date);
    EXPECT_EQ(edited.audioFileURL, twin.audioFileURL);
    EXPECT_EQ(edited.focusedApp, twin.focusedApp);
    EXPECT_EQ(edited.audioDuration, twin.audioDuration);
    EXPECT_EQ(history.transcripts()[2].transcriptionText, QStringLiteral("one"));

    const QByteArray before = stored();
    // An id that is not in the list leaves the stored bytes as they are.
    history.update(QUuid::createUuid(), QStringLiteral("nobody"));
    EXPECT_EQ(stored(), before);
}

TEST_F(TranscriptHistoryTest, DeleteAndClearRemoveOnlyOwnRecordings)
{
    const QString recordings = Paths::recordingsDir();
    const QString own = recordings + QStringLiteral("/own.m4a");
    const QString ownWav = recordings + QStringLiteral("/other.wav");
    const QString outside = dir.filePath(QStringLiteral("elsewhere/keep.wav"));
    const QString notAudio = recordings + QStringLiteral("/notes.txt");
    const QString linkOut = recordings + QStringLiteral("/link.wav");
    for (const QString &path : {own, ownWav, outside, notAudio}) {
        ASSERT_TRUE(touch(path));
    }
    // The link lies in the recordings folder and has an audio name, but its target is elsewhere,
    // so a check of the path text alone would take it for an own recording.
    ASSERT_TRUE(QFile::link(outside, linkOut));

    auto withFile = [](const QString &text, const QString &path) {
        TranscriptItem item = itemAt(text, 1);
        item.audioFileURL = QUrl::fromLocalFile(path);
        return item;
    };
    const TranscriptItem ownItem = withFile(QStringLiteral("own"), own);
    const TranscriptItem gone
        = withFile(QStringLiteral("gone"), recordings + QStringLiteral("/already-removed.wav"));
    // Own recordings are mixed with paths that must not be deleted: a file outside, a text file, a
    // link leading out, and a path that begins with the recordings folder but climbs out through
    // "..". The own item appears twice so that deletion by id can be told apart from deletion of
    // one entry.
    QJsonArray array {ownItem.toJson(), ownItem.toJson(), gone.toJson(),
        withFile(QStringLiteral("wav"), ownWav).toJson(),
        withFile(QStringLiteral("outside"), outside).toJson(),
        withFile(QStringLiteral("txt"), notAudio).toJson(),
        withFile(QStringLiteral("link"), linkOut).toJson(),
        withFile(QStringLiteral("climb"), recordings + QStringLiteral("/../elsewhere/keep.wav"))
            .toJson()};
    store(QJsonDocument(array).toJson(QJsonDocument::Compact));
    TranscriptHistoryManager history(defaults);
    ASSERT_EQ(history.transcripts().size(), 8);

    // Deletion removes every entry with the id, so 8 items become 6, and the shared file goes too.
    history.delete_(ownItem);
    EXPECT_EQ(history.transcripts().size(), 6) << "both items with the id";
    EXPECT_FALSE(QFileInfo::exists(own));
    // A recording that no longer exists does not stop its entry from being removed.
    history.delete_(gone);
    EXPECT_EQ(history.transcripts().size(), 5);

    // Started only now so that messages from the two deletions above are not counted.
    Log::Capture capture;
    history.clearAll();
    EXPECT_TRUE(history.transcripts().isEmpty());
    // Clearing saves an empty array and does not remove the key, since stored() needs a value to
    // be present.
    EXPECT_EQ(QJsonDocument::fromJson(stored()).array().size(), 0);
    EXPECT_FALSE(QFileInfo::exists(ownWav));
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo::exists(notAudio));
    // Of the five entries left, only the one for other.wav is a plain recording of our own. At
    // least three of the other four must be reported in the log as refused.
    EXPECT_GE(capture.count(QStringLiteral("left alone")), 3);
}
