/*
 * Checks how a table of app usage is aged, written to a JSON file and read back. The tests that
 * touch the disk work in a temporary folder: they save a table or write raw bytes, load the file
 * and compare the result. Bad input costs as little as possible: an unusable member is dropped
 * alone, while an unusable file is moved to a name ending in .corrupt and gives an empty table.
 */
#include "app/omnibar/AppMetadata.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace {
// The bytes are flushed when the local file object is destroyed on return, so a load right after
// the call sees them. A failed assertion here leaves this function, not the calling test.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}
} // namespace

TEST(AppMetadataTest, DecayTakesTheIntegerPartAndNeverGoesBelowOne)
{
    // 100 giving 96 puts the factor at 0.96 or slightly above, so 3 becomes about 2.88 and is cut
    // to 2. For 1 the integer part would be 0, and the floor keeps it at 1.
    const std::pair<qint64, qint64> rows[] = {{2, 1}, {3, 2}, {10, 9}, {100, 96}, {1, 1}};
    for (const auto &[before, after] : rows) {
        AppMetadataTable table {{QStringLiteral("x"), AppMetadata {before}}};
        AppMetadataFile::decay(table);
        EXPECT_EQ(table.value(QStringLiteral("x")).count, after) << before;
    }
}

TEST(AppMetadataTest, RoundTripsAndReadsEscapedSlashes)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/app_metadata.json");
    const AppMetadataTable table {{QStringLiteral("firefox.desktop"), AppMetadata {3}},
        {QStringLiteral("7C9E2C3A-0000-4000-8000-000000000001"), AppMetadata {12}}};
    ASSERT_TRUE(AppMetadataFile::save(path, table));
    EXPECT_EQ(AppMetadataFile::load(path), table);

    // JSON lets a writer escape a slash with a backslash; the key has to come back as the plain
    // path.
    writeFile(path, R"({"\/opt\/Example.desktop":{"count":4}})");
    EXPECT_EQ(AppMetadataFile::load(path).value(QStringLiteral("/opt/Example.desktop")).count, 4);
}

TEST(AppMetadataTest, AMemberOfTheWrongShapeIsSkippedAndTheRestKept)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/app_metadata.json");
    // Six members, one usable: a count has to be a whole number above zero, so an absent one,
    // text, 2.5 and 0 are refused, as is a value that is no object.
    writeFile(path,
        R"({"good.desktop":{"count":5},"nocount.desktop":{},"text.desktop":{"count":"3"},)"
        R"("fraction.desktop":{"count":2.5},"zero.desktop":{"count":0},"flat.desktop":7})");
    const AppMetadataTable table = AppMetadataFile::load(path);
    EXPECT_EQ(table, (AppMetadataTable {{QStringLiteral("good.desktop"), AppMetadata {5}}}));
}

TEST(AppMetadataTest, AnUnreadableFileIsKeptAsideAndGivesAnEmptyTable)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/app_metadata.json");
    // A file that does not exist yet gives an empty table as well.
    EXPECT_TRUE(AppMetadataFile::load(path).isEmpty());
    // The second value is valid JSON but no object. Its pass also meets the .corrupt file left by
    // the first, which the newer bad file has to replace.
    for (const QByteArray &bad : {QByteArray("{not json"), QByteArray("[1,2]")}) {
        writeFile(path, bad);
        EXPECT_TRUE(AppMetadataFile::load(path).isEmpty());
        EXPECT_FALSE(QFile::exists(path));
        QFile aside(path + QStringLiteral(".corrupt"));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), bad);
    }
}

// A usage table swapped for a device or grown past any real size was read to the end at start.
TEST(AppMetadataTest, AFileThatIsNoRegularFileOrTooLargeIsKeptAsideUnread)
{
    struct Row
    {
        const char *name;
        std::function<bool(const QString &)> make;
    };
    const Row rows[] = {
        {"a link to /dev/zero",
            [](const QString &path) { return QFile::link(QStringLiteral("/dev/zero"), path); }},
        {"past the size cap",
            [](const QString &path) {
                QFile big(path);
                // Resizing sets the length without writing 5 MiB of data.
                return big.open(QIODevice::WriteOnly) && big.resize(5 * 1024 * 1024);
            }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/app_metadata.json");
        ASSERT_TRUE(row.make(path));
        EXPECT_TRUE(AppMetadataFile::load(path).isEmpty());
        // exists() follows a link and is false when the target is missing, so isSymLink() is asked
        // too: it looks at the link itself.
        EXPECT_FALSE(QFileInfo::exists(path) || QFileInfo(path).isSymLink());
        EXPECT_TRUE(QFileInfo(path + QStringLiteral(".corrupt")).isSymLink()
            || QFileInfo(path + QStringLiteral(".corrupt")).isFile());
    }
}

// Quitting with a table of 1.5 million entries took over a minute; the file now keeps the
// entries used last, and a table written before times of use were kept still reads.
TEST(AppMetadataTest, TheFileKeepsTheEntriesUsedLast)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/app_metadata.json");
    AppMetadataTable table;
    const int total = AppMetadataFile::maxEntries * 3;
    for (int i = 0; i < total; ++i) {
        // Used at i; the oldest are the most used, so the cut goes by time, not by count.
        table.insert(QStringLiteral("app-%1.desktop").arg(i), AppMetadata {total - i, 1000 + i});
    }
    ASSERT_TRUE(AppMetadataFile::save(path, table));
    const AppMetadataTable kept = AppMetadataFile::load(path);
    ASSERT_EQ(kept.size(), AppMetadataFile::maxEntries);
    // Together with the size this pins the exact set: with a limit of N, entries 2N to 3N - 1
    // stay. Entry 0 has the highest count and is still dropped.
    for (int i = total - AppMetadataFile::maxEntries; i < total; ++i) {
        const QString key = QStringLiteral("app-%1.desktop").arg(i);
        ASSERT_TRUE(kept.contains(key)) << i;
        EXPECT_EQ(kept.value(key), table.value(key));
    }

    writeFile(path, R"({"old.desktop":{"count":4},"new.desktop":{"count":2,"lastUsed":5000}})");
    const AppMetadataTable read = AppMetadataFile::load(path);
    EXPECT_EQ(read.value(QStringLiteral("old.desktop")), (AppMetadata {4, 0}));
    EXPECT_EQ(read.value(QStringLiteral("new.desktop")), (AppMetadata {2, 5000}));
}

TEST(AppMetadataTest, KeysThatNeedEscapingRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/app_metadata.json");
    // Covers what a JSON string must escape (quote, backslash, control characters) and text beyond
    // ASCII, with an emoji that takes two UTF-16 units in a QString.
    const AppMetadataTable table {
        {QStringLiteral("quote\"back\\slash.desktop"), AppMetadata {2, 7}},
        {QStringLiteral("tab\there\nline.desktop"), AppMetadata {3, 0}},
        {QStringLiteral("ünïcödé 😀.desktop"), AppMetadata {5, 9}}};
    ASSERT_TRUE(AppMetadataFile::save(path, table));
    EXPECT_EQ(AppMetadataFile::load(path), table);
}
