/*
 * Lays out a data root whose folders and files other users can read, runs the real program on it
 * once and then reads the modes back from the disk. The loose modes come from a umask set for this
 * preparation alone, and modeOf looks at the result after the process has ended. Nothing talks to
 * the app while it runs: the root named in its environment goes in, an exit code and the modes
 * come out.
 */
#include "tests/support/lib/DesktopTools.h"
#include "tests/support/lib/SessionFacility.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The mask drops the file type bits, so a regular file gives 0600 and not 0100600. A path that
// cannot be read gives 0, which fails the exact comparisons below.
mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Under the usual umask an older version left notes, the usage table and recordings readable
// by every local user. A start closes them to others; what it creates is the user's alone.
TEST(PrivateFilesEndToEnd, AStartLeavesTheProgramsFilesToTheUserAlone)
{
    if (!DesktopTools::hasX11Desktop()) {
        TAVRIN_SKIP_OUTSIDE_SESSION() << "needs the private desktop session";
    }
    // With 022 the folders come out as 0755 and the files as 0644. The umask belongs to the whole
    // process and a child inherits it, so it is put back before the app starts.
    const mode_t previous = ::umask(022);
    QTemporaryDir root;
    const QStringList folders {QStringLiteral("config/Zundra"),
        QStringLiteral("data/Zundra/Notes/documents"), QStringLiteral("Documents/Recordings")};
    for (const QString &folder : folders) {
        ASSERT_TRUE(QDir().mkpath(root.filePath(folder)));
    }
    const QStringList older {QStringLiteral("data/Zundra/app_metadata.json"),
        QStringLiteral("data/Zundra/Notes/workspace.sqlite"),
        QStringLiteral("data/Zundra/Notes/documents/a.notes"),
        QStringLiteral("Documents/Recordings/recording.wav")};
    for (const QString &name : older) {
        QFile file(root.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QFile settings(root.filePath(QStringLiteral("config/Zundra/settings.json")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(R"({"onboardingCompleted":true})");
    settings.close();
    ::chmod(QFile::encodeName(settings.fileName()).constData(), 0644);
    ::umask(previous);

    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVRIN_ROOT"), root.path());
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(QStringLiteral(TAVRIN_EXECUTABLE), {QStringLiteral("--quit-after-start")});
    ASSERT_TRUE(app.waitForFinished(60000));
    const QByteArray output = app.readAll();
    ASSERT_EQ(app.exitCode(), 0) << output.toStdString();

    // The settings file joins the list only here, because it was written with content apart from
    // the empty ones.
    for (const QString &name :
        older + QStringList {QStringLiteral("config/Zundra/settings.json")}) {
        EXPECT_EQ(modeOf(root.filePath(name)), 0600u) << name.toStdString();
    }
    for (const QString &folder : {QStringLiteral("config/Zundra"), QStringLiteral("data/Zundra"),
             QStringLiteral("data/Zundra/Notes"), QStringLiteral("Documents/Recordings")}) {
        EXPECT_EQ(modeOf(root.filePath(folder)), 0700u) << folder.toStdString();
    }
    // The user's own folder above the recordings keeps the user's rules.
    EXPECT_EQ(modeOf(root.filePath(QStringLiteral("Documents"))), 0755u);
    // Folders the start made itself.
    EXPECT_EQ(modeOf(root.filePath(QStringLiteral("cache/Zundra"))) & 077, 0u);
}

} // namespace
