#include "app/omnibar/AppMetadata.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}
} // namespace

TEST(AppMetadataTest, DecayTakesTheIntegerPartAndNeverGoesBelowOne)
{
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

    writeFile(path, R"({"\/opt\/Example.desktop":{"count":4}})");
    EXPECT_EQ(AppMetadataFile::load(path).value(QStringLiteral("/opt/Example.desktop")).count, 4);
}

TEST(AppMetadataTest, AMemberOfTheWrongShapeIsSkippedAndTheRestKept)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/app_metadata.json");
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
    EXPECT_TRUE(AppMetadataFile::load(path).isEmpty());
    for (const QByteArray &bad : {QByteArray("{not json"), QByteArray("[1,2]")}) {
        writeFile(path, bad);
        EXPECT_TRUE(AppMetadataFile::load(path).isEmpty());
        EXPECT_FALSE(QFile::exists(path));
        QFile aside(path + QStringLiteral(".corrupt"));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), bad);
    }
}
