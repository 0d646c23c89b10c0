/*
 * Checks a typed key-value store kept in a JSON file: what survives a reload, how strict and
 * converting reads differ, what happens to damaged or unknown content, and when changes reach the
 * disk. Most tests change one UserDefaults object and then build a second one on the same path,
 * which sees only what was written. A set is visible in memory at once, while its write waits for
 * a delay, for sync(), for the quit of the application or for the destructor. The write tests use
 * a fake clock to control that delay.
 */
#include "platform/core/UserDefaults.h"
#include "platform/core/FakeClock.h"
#include "platform/core/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

class UserDefaultsTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // The Zundra folder does not exist in a fresh temporary folder. Tests that place a file by
    // hand create it first; the others leave that to UserDefaults.
    QString file() const { return dir.filePath(QStringLiteral("Zundra/settings.json")); }
};

TEST_F(UserDefaultsTest, everyKindSurvivesAReload)
{
    const QDateTime date = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    {
        // The inner block ends this object, whose destructor writes the pending values, before the
        // second one loads the file.
        UserDefaults defaults(file());
        defaults.set("b", true);
        defaults.set("i", 42);
        // A whole number stored as a double must come back as Double, not Integer, just as the
        // text "false" below must stay a String.
        defaults.set("d", 1.0);
        defaults.set("s", QStringLiteral("false"));
        // The length is given because the data starts with a zero byte, where a constructor
        // without a length would stop.
        defaults.set("data", QByteArray("\x00\x01\xff", 3));
        defaults.set("date", date);
        defaults.set("array", QVariantList {1, QStringLiteral("x"), false});
        defaults.set("dict", QVariantMap {{"n", 2.5}, {"t", QStringLiteral("y")}});
    }
    UserDefaults defaults(file());
    EXPECT_EQ(defaults.kind("b"), UserDefaults::Kind::Bool);
    EXPECT_EQ(defaults.kind("i"), UserDefaults::Kind::Integer);
    EXPECT_EQ(defaults.kind("d"), UserDefaults::Kind::Double);
    EXPECT_EQ(defaults.kind("s"), UserDefaults::Kind::String);
    EXPECT_EQ(defaults.dataValue("data"), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(defaults.dateValue("date"), date);
    const QVariantList array = *defaults.arrayValue("array");
    ASSERT_EQ(array.size(), 3);
    EXPECT_EQ(array[0].toLongLong(), 1);
    EXPECT_EQ(array[1].toString(), "x");
    // Elements inside an array keep their kind too: false comes back as a bool, not as a number.
    EXPECT_EQ(array[2].typeId(), QMetaType::Bool);
    EXPECT_EQ(defaults.dictionaryValue("dict")->value("n").toDouble(), 2.5);
}

TEST_F(UserDefaultsTest, strictReadsRefuseOtherKinds)
{
    UserDefaults defaults(file());
    defaults.set("flag", QStringLiteral("false"));
    defaults.set("one", 1);
    defaults.set("two", 2);
    defaults.set("volume", QStringLiteral("0.7"));
    EXPECT_EQ(defaults.boolValue("flag"), std::nullopt);
    // The strict bool read accepts the integer 1 but not 2, and not the text "false". A refused
    // read gives nullopt, the same answer as for an absent key.
    EXPECT_EQ(defaults.boolValue("one"), true);
    EXPECT_EQ(defaults.boolValue("two"), std::nullopt);
    EXPECT_EQ(defaults.boolValue("absent"), std::nullopt);
    EXPECT_EQ(defaults.numberValue("volume"), std::nullopt);
    EXPECT_EQ(defaults.numberValue("two"), 2.0);
    EXPECT_EQ(defaults.stringValue("one"), std::nullopt);
}

TEST_F(UserDefaultsTest, convertingBoolReading)
{
    // The converting read accepts what the strict one refuses. A number is true unless it is zero,
    // so 2.5 counts. Text may carry leading spaces, a sign and zeros, as in "  +007". Bytes are
    // not text, so the QByteArray "YES" gives false.
    struct Case
    {
        QVariant stored;
        bool expected;
    };
    const Case cases[] = {
        {QStringLiteral("YES"), true},
        {QStringLiteral("yes"), true},
        {QStringLiteral("true"), true},
        {QStringLiteral("  +007"), true},
        {QStringLiteral("NO"), false},
        {QStringLiteral("false"), false},
        {QStringLiteral("0"), false},
        {QStringLiteral(""), false},
        {1, true},
        {0, false},
        {2.5, true},
        {false, false},
        {QByteArray("YES"), false},
    };
    UserDefaults defaults(file());
    EXPECT_FALSE(defaults.boolForKey("absent"));
    for (const Case &c : cases) {
        defaults.set("k", c.stored);
        EXPECT_EQ(defaults.boolForKey("k"), c.expected) << c.stored.toString().toStdString();
    }
}

TEST_F(UserDefaultsTest, removeAndChangeSignal)
{
    UserDefaults defaults(file());
    QSignalSpy spy(&defaults, &UserDefaults::changed);
    defaults.set("a", 1);
    defaults.remove("a");
    // The key is already gone, so this second remove must not signal: the count below is 2, one
    // for the set and one for the first remove.
    defaults.remove("a");
    ASSERT_TRUE(defaults.sync());
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), "a");
    EXPECT_FALSE(defaults.contains("a"));
    EXPECT_FALSE(UserDefaults(file()).contains("a"));
}

TEST_F(UserDefaultsTest, corruptFileIsKeptAsideNotOverwritten)
{
    QDir().mkpath(QFileInfo(file()).absolutePath());
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{ not json");
    // Closing pushes the buffered text to disk before UserDefaults opens the file.
    f.close();

    // The capture has to start before the constructor, because that is where the file is loaded
    // and the message logged.
    Log::Capture log;
    UserDefaults defaults(file());
    EXPECT_TRUE(defaults.keys().isEmpty());
    EXPECT_TRUE(log.contains("could not be parsed"));
    const QStringList aside
        = QDir(QFileInfo(file()).absolutePath()).entryList({"settings.json.corrupt-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QFileInfo(file()).absolutePath() + "/" + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "{ not json");

    // After the damaged file has been moved away, the store must still work and write a new file
    // under the old name.
    defaults.set("x", true);
    ASSERT_TRUE(defaults.sync());
    EXPECT_EQ(UserDefaults(file()).boolValue("x"), true);
}

// A settings file swapped for a device or grown past any real size was read to the end: from
// /dev/zero until memory ran out. It is kept aside like a file that does not parse.
TEST_F(UserDefaultsTest, aFileThatIsNoRegularFileOrTooLargeIsKeptAsideUnread)
{
    const QString folder = QFileInfo(file()).absolutePath();
    struct Row
    {
        const char *name;
        std::function<bool()> make;
    };
    const Row rows[] = {
        {"a link to /dev/zero", [&] { return QFile::link(QStringLiteral("/dev/zero"), file()); }},
        {"past the size cap",
            [&] {
                QFile big(file());
                // Sparse: the size is what counts, no disk is spent.
                return big.open(QIODevice::WriteOnly) && big.resize(17 * 1024 * 1024);
            }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts with an empty folder. Otherwise the file kept aside by the previous row
        // would raise the count below to 2.
        ASSERT_TRUE(QDir(folder).removeRecursively() || !QFileInfo::exists(folder));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(row.make());
        Log::Capture log;
        UserDefaults defaults(file());
        EXPECT_TRUE(defaults.keys().isEmpty());
        EXPECT_TRUE(log.contains("kept aside as"));
        // exists() follows links, so a link to nothing would look like no file at all; isSymLink()
        // catches that case.
        EXPECT_FALSE(QFileInfo::exists(file()) || QFileInfo(file()).isSymLink());
        // The renamed link leads to a device, which entryList leaves out unless QDir::System is
        // given.
        EXPECT_EQ(
            QDir(folder).entryList({"settings.json.corrupt-*"}, QDir::System | QDir::Files).size(),
            1);

        defaults.set("x", true);
        ASSERT_TRUE(defaults.sync());
        EXPECT_TRUE(QFileInfo(file()).isFile());
        // The new file must be a regular one: writing through a remaining link would send the
        // settings to the device.
        EXPECT_FALSE(QFileInfo(file()).isSymLink());
        EXPECT_EQ(UserDefaults(file()).boolValue("x"), true);
    }
}

// Numbers no qint64 holds, from a hand-edited file or a stored double: integer reads are held at
// the ends of the range, and a stored integer of that size is kept as stored, unread.
TEST_F(UserDefaultsTest, integersBeyondTheRange)
{
    QDir().mkpath(QFileInfo(file()).absolutePath());
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Both entries are marked as integers, but 1e300 is far outside the range and -12.7 has a
    // fraction.
    f.write(R"({"huge": {"integer": 1e300}, "fits": {"integer": -12.7}})");
    f.close();
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    // The last two members are the results of the two reads: integerForKey holds the value at the
    // nearer end of the range, while integerValue gives nullopt. 2^63 is one more than the largest
    // qint64, so it is already out. The next smaller double is 2^63 − 1024 = 9223372036854774784,
    // which fits and must come back exactly from both.
    const struct
    {
        const char *name;
        QVariant stored;
        qint64 integer;
        std::optional<qint64> strict;
    } cases[] = {
        {"double above", 1e300, max, std::nullopt},
        {"double below", -1e300, min, std::nullopt},
        {"double at 2^63", 9223372036854775808.0, max, std::nullopt},
        {"largest double below 2^63", 9223372036854774784.0, 9223372036854774784,
            9223372036854774784},
        {"text of a long number", QStringLiteral("99999999999999999999999"), max, std::nullopt},
        {"text of a long negative number", QStringLiteral("-99999999999999999999999"), min,
            std::nullopt},
    };
    UserDefaults defaults(file());
    EXPECT_FALSE(defaults.contains("huge"));
    // The fraction is cut toward zero: -12.7 reads as -12, not -13.
    EXPECT_EQ(defaults.integerValue("fits"), -12);
    for (const auto &c : cases) {
        defaults.set("k", c.stored);
        EXPECT_EQ(defaults.integerForKey("k"), c.integer) << c.name;
        EXPECT_EQ(defaults.integerValue("k"), c.strict) << c.name;
    }
    // Setting "k" made the file due for writing, so this rewrites it as a whole, and the entry
    // that could not be read has to be carried over.
    ASSERT_TRUE(defaults.sync());
    QFile back(file());
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_TRUE(back.readAll().contains("1e+300")) << "the unreadable integer was not kept";
}

TEST_F(UserDefaultsTest, unknownStoredEntriesAreKept)
{
    QDir().mkpath(QFileInfo(file()).absolutePath());
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"future": {"kind-from-later": 1}, "s": "v"})");
    f.close();
    {
        UserDefaults defaults(file());
        EXPECT_FALSE(defaults.contains("future"));
        // A change is needed here: it makes the destructor write the file again, which is the
        // moment an unknown entry could get lost.
        defaults.set("other", 3);
    }
    QFile back(file());
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_TRUE(back.readAll().contains("kind-from-later"));
}

// Writes wait on the app's clock; the file is written on the writer thread.
class UserDefaultsWriteTest : public UserDefaultsTest
{
protected:
    // The delay before a write runs on this clock, so no timed write starts until a test calls
    // advance().
    FakeClockScope time;

    // The fake clock starts a write but does not finish it: the result comes from another thread
    // and needs a running event loop, which qWaitFor provides. It gives up after 5 real seconds
    // and returns false.
    static bool waitFor(const QSignalSpy &writes, int count)
    {
        return QTest::qWaitFor([&] { return writes.count() >= count; }, 5000);
    }
};

TEST_F(UserDefaultsWriteTest, aBurstOfSetsIsOneWriteOfTheLastValues)
{
    UserDefaults defaults(file());
    QSignalSpy writes(&defaults, &UserDefaults::written);
    QSignalSpy changes(&defaults, &UserDefaults::changed);
    for (int i = 0; i < 50; ++i) {
        defaults.set("dictionary", QString::number(i));
    }
    EXPECT_EQ(changes.count(), 50);
    EXPECT_EQ(defaults.stringValue("dictionary"), "49");
    // One millisecond before the delay is over nothing may be on disk yet; the next step of 1
    // starts the write.
    time.clock.advance(UserDefaults::writeDelayMs - 1);
    EXPECT_FALSE(QFile::exists(file()));

    time.clock.advance(1);
    ASSERT_TRUE(waitFor(writes, 1));
    EXPECT_TRUE(writes.at(0).at(0).toBool());
    EXPECT_EQ(UserDefaults(file()).stringValue("dictionary"), "49");

    // The marker's write comes after any other the burst could have caused.
    defaults.set("marker", true);
    time.clock.advance(UserDefaults::writeDelayMs);
    ASSERT_TRUE(waitFor(writes, 2));
    // Waiting accepts more writes than asked for, so the exact number is checked separately: one
    // for the burst and one for the marker.
    EXPECT_EQ(writes.count(), 2);
    EXPECT_EQ(UserDefaults(file()).boolValue("marker"), true);
}

TEST_F(UserDefaultsWriteTest, syncAfterAWriteUnderWayLeavesTheNewestValue)
{
    UserDefaults defaults(file());
    defaults.set("volume", 0.2);
    time.clock.advance(UserDefaults::writeDelayMs);
    // Taken while the first write may still run; the writer is one thread, so they land in order.
    defaults.set("volume", 0.7);
    defaults.remove("gone");
    // sync() has to return with 0.7 on disk, even if the write of 0.2 was still running when it
    // was called.
    ASSERT_TRUE(defaults.sync());
    EXPECT_EQ(UserDefaults(file()).numberValue("volume"), 0.7);
    // The spy is created after the first sync(), so it watches only the second, which has no
    // change to write.
    QSignalSpy writes(&defaults, &UserDefaults::written);
    EXPECT_TRUE(defaults.sync());
    EXPECT_EQ(writes.count(), 0) << "nothing was left to write";
}

TEST_F(UserDefaultsWriteTest, quittingRightAfterASetKeepsIt)
{
    // Like standard(), never destroyed before the process ends.
    auto *defaults = new UserDefaults(file());
    // The timer fires once exec() is running. The fake clock is not advanced, so the delayed write
    // cannot happen and the value is saved only if quitting triggers a write.
    QTimer::singleShot(0, [defaults] {
        defaults->set("lastWord", QStringLiteral("kept"));
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    // The object is still alive at this point, so the value on disk cannot come from its
    // destructor.
    EXPECT_EQ(UserDefaults(file()).stringValue("lastWord"), "kept");

    // After the quit began a set cannot wait for a timer that will not run.
    defaults->set("afterQuit", 1);
    // Neither advance() nor sync() came in between, so the set itself must have written the file.
    EXPECT_EQ(UserDefaults(file()).integerValue("afterQuit"), 1);
    delete defaults;
}

TEST_F(UserDefaultsWriteTest, destructionWritesWhatIsPending)
{
    {
        UserDefaults defaults(file());
        // The clock stands still and sync() is not called, which leaves the destructor as the one
        // to write.
        defaults.set("theme", QStringLiteral("dark-tavrin"));
    }
    EXPECT_EQ(UserDefaults(file()).stringValue("theme"), "dark-tavrin");
}

TEST_F(UserDefaultsWriteTest, aFailedWriteIsReportedAndTriedAgain)
{
    // A folder where the file should be: nothing can replace it.
    ASSERT_TRUE(QDir().mkpath(file()));
    Log::Capture log;
    UserDefaults defaults(file());
    QSignalSpy writes(&defaults, &UserDefaults::written);
    defaults.set("k", 1);
    time.clock.advance(UserDefaults::writeDelayMs);
    ASSERT_TRUE(waitFor(writes, 1));
    EXPECT_FALSE(writes.at(0).at(0).toBool());
    // The second argument of the signal carries the error text, which must name the file.
    EXPECT_TRUE(writes.at(0).at(1).toString().contains(file()));
    EXPECT_TRUE(log.contains("Cannot write"));
    // A failed write does not take the value back: reads go on returning it from memory.
    EXPECT_EQ(defaults.integerValue("k"), 1);

    ASSERT_TRUE(QDir(file()).removeRecursively());
    // Nothing was set since the failure, so this succeeds in storing "k" only because the change
    // was still pending.
    EXPECT_TRUE(defaults.sync()) << "the failed change was dropped instead of kept pending";
    EXPECT_EQ(UserDefaults(file()).integerValue("k"), 1);
}

} // namespace
