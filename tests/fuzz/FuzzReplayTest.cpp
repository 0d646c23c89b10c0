#include "FuzzSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString sourceDir = QStringLiteral(TAVRIN_SOURCE_DIR);

// The seeds a target starts from and the inputs its fuzzer once failed on.
const QStringList corpusRoots {
    sourceDir + QStringLiteral("/fuzz/corpus"), sourceDir + QStringLiteral("/tests/fuzz-corpus")};

std::vector<std::string> targetNames()
{
    std::vector<std::string> names;
    for (const auto &[name, target] : fuzz::targets()) {
        names.push_back(name);
    }
    return names;
}

class FuzzReplay : public testing::TestWithParam<std::string>
{
};

TEST_P(FuzzReplay, EveryKeptInputRunsCleanly)
{
    const fuzz::Target target = fuzz::targets().at(GetParam());
    int replayed = 0;
    for (const QString &root : corpusRoots) {
        QDirIterator files(root + QLatin1Char('/') + QString::fromStdString(GetParam()),
            QDir::Files | QDir::Hidden);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            SCOPED_TRACE(path.toStdString());
            // A fault aborts the program (sanitizer, qFatal, an escaping exception).
            target(file.readAll());
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0) << "no seeds for " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(targetNames()),
    [](const testing::TestParamInfo<std::string> &info) { return info.param; });

// A kept finding in a folder no target reads would never be replayed.
TEST(FuzzCorpus, EveryFolderBelongsToATarget)
{
    for (const QString &root : corpusRoots) {
        for (const QString &folder : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            EXPECT_TRUE(fuzz::targets().count(folder.toStdString()))
                << (root + QLatin1Char('/') + folder).toStdString();
        }
    }
}

} // namespace
