/*
 * Checks the permission bits of folders and files the program creates, and the tightening of
 * existing ones. The fixture points TAVRIN_ROOT at a temporary folder and clears the umask, so a
 * mode of 0700 or 0600 can only come from the code under test. Both settings belong to the whole
 * process, which is why TearDown undoes them. The last test builds a tree with known modes,
 * tightens it and compares each entry.
 */
#include "platform/core/PrivateFiles.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// lstat describes a link itself, not its target. The mask drops the file type and keeps the
// permission bits. A path that cannot be examined gives 0, which matches none of the modes
// expected here.
mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The most open umask there is: whatever stays private is made so on purpose.
class PrivateFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        previousUmask = ::umask(0);
        qputenv("TAVRIN_ROOT", QFile::encodeName(root.path()));
    }
    void TearDown() override
    {
        ::umask(previousUmask);
        qunsetenv("TAVRIN_ROOT");
    }

    QTemporaryDir root;
    // TearDown also runs when SetUp stops at its first check, so this needs a usable value before
    // umask() has returned one.
    mode_t previousUmask = 022;
};

TEST_F(PrivateFilesTest, TheProgramsFoldersAreCreatedForTheUserAloneAndOthersByTheUmask)
{
    const QString notes = Paths::dataDir() + QStringLiteral("/Notes/documents");
    ASSERT_TRUE(Paths::ensureDir(notes));
    for (const QString &folder :
        {Paths::dataDir(), Paths::dataDir() + QStringLiteral("/Notes"), notes}) {
        EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
    }
    // Above the program's folder, and anywhere else, the user's own rules hold.
    EXPECT_EQ(modeOf(root.filePath(QStringLiteral("data"))), 0777u);
    ASSERT_TRUE(Paths::ensureDir(Paths::recordingsDir()));
    // The recordings folder is private although its parent, created in the same call, follows the
    // umask.
    EXPECT_EQ(modeOf(Paths::recordingsDir()), 0700u);
    EXPECT_EQ(modeOf(Paths::documentsDir()), 0777u);
    const QString exports = root.filePath(QStringLiteral("exports/here"));
    ASSERT_TRUE(Paths::ensureDir(exports));
    EXPECT_EQ(modeOf(exports), 0777u);
}

TEST_F(PrivateFilesTest, SettingsAndTheWritersFilesAre0600)
{
    UserDefaults defaults(Paths::configDir() + QStringLiteral("/settings.json"));
    defaults.set(QStringLiteral("k"), 1);
    ASSERT_TRUE(defaults.sync());
    EXPECT_EQ(modeOf(Paths::configDir()), 0700u);
    EXPECT_EQ(modeOf(defaults.filePath()), 0600u);

    QSaveFile file(Paths::cacheDir() + QStringLiteral("/written"));
    // Constructing the QSaveFile above touches nothing on disk, so it is enough that the folder
    // exists before open().
    ASSERT_TRUE(Paths::ensureDir(Paths::cacheDir()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // QSaveFile writes to a temporary file and renames it on commit, so the mode has to be set
    // between open() and commit() to be in place when the file appears under its final name.
    ASSERT_TRUE(PrivateFiles::restrict(file));
    file.write("x");
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(modeOf(file.fileName()), 0600u);
}

// What an older version left behind under the usual umask is closed to others at start; the
// owner's own bits stay, links and what they point to are left alone.
TEST_F(PrivateFilesTest, TighteningTakesGroupAndOthersAwayBelowTheFolder)
{
    const QString data = Paths::dataDir();
    // mkpath is used here, not Paths::ensureDir, because the tree must start out with ordinary
    // folders.
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/Notes/documents")));
    const QString outside = root.filePath(QStringLiteral("outside"));
    struct Entry
    {
        QString path;
        mode_t before;
        mode_t after;
    };
    const Entry entries[] = {
        {data, 0755, 0700},
        {data + QStringLiteral("/Notes"), 0755, 0700},
        {data + QStringLiteral("/Notes/documents"), 0775, 0700},
        {data + QStringLiteral("/app_metadata.json"), 0644, 0600},
        {data + QStringLiteral("/Notes/workspace.sqlite"), 0666, 0600},
        {data + QStringLiteral("/Notes/documents/a.notes"), 0644, 0600},
        {data + QStringLiteral("/Notes/already.notes"), 0600, 0600},
        {data + QStringLiteral("/tool"), 0755, 0700},
        {outside, 0644, 0644},
    };
    for (const Entry &entry : entries) {
        // The folders already exist from mkpath; the other paths become empty files, closed at the
        // end of this block.
        if (!QFileInfo(entry.path).isDir()) {
            QFile file(entry.path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // The starting mode is set explicitly, so it does not depend on the umask.
        ASSERT_EQ(::chmod(QFile::encodeName(entry.path).constData(), entry.before), 0);
    }
    ASSERT_TRUE(QFile::link(outside, data + QStringLiteral("/link-out")));

    // Seven of the nine entries change, the folder itself included: already.notes has its final
    // mode and outside is reached only through the link. The owner's bits stay, so the tool at
    // 0755 becomes 0700 and remains executable, while 0666 becomes 0600.
    EXPECT_EQ(PrivateFiles::tighten(data), 7);
    for (const Entry &entry : entries) {
        EXPECT_EQ(modeOf(entry.path), entry.after) << entry.path.toStdString();
    }
    EXPECT_EQ(PrivateFiles::tighten(data), 0) << "nothing left to change";
}

} // namespace
