/*
 * Checks the folders derived from TAVRIN_ROOT, and which paths count as lying inside a folder. The
 * second part works on real files, because a link has to exist to be resolved.
 */
#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(PathsTest, testRootHoldsEverything)
{
    // The test does not set this variable itself; it must already be in the environment.
    const QString root = qEnvironmentVariable("TAVRIN_ROOT");
    ASSERT_FALSE(root.isEmpty());
    EXPECT_EQ(Paths::configDir(), root + "/config/Zundra");
    EXPECT_EQ(Paths::dataDir(), root + "/data/Zundra");
    EXPECT_EQ(Paths::recordingsDir(), root + "/Documents/Recordings");
}

TEST(PathsTest, isInsideResolvesLinksAndDotDot)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("inside");
    QDir().mkpath(folder);
    QFile(folder + "/a.wav").open(QIODevice::WriteOnly);
    QFile::link("/etc/passwd", folder + "/link.wav");
    EXPECT_TRUE(Paths::isInside(folder + "/a.wav", folder));
    // A file that does not exist yet still counts as inside.
    EXPECT_TRUE(Paths::isInside(folder + "/new.wav", folder));
    EXPECT_FALSE(Paths::isInside(folder + "/../outside.wav", folder));
    // The link lies in the folder but its target does not, and the target decides.
    EXPECT_FALSE(Paths::isInside(folder + "/link.wav", folder));
    EXPECT_FALSE(Paths::isInside(folder, folder));
}

} // namespace
