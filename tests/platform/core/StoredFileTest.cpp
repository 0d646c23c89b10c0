/*
 * Checks how reading a stored file ends for the different things that may lie at its path. Each
 * case creates one such thing in a temporary folder of its own, then reads it with a small cap and
 * compares status, bytes and reason. Devices and pipes are among them because reading one could go
 * on without end or block.
 */
#include "platform/core/StoredFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Status = StoredFile::Contents::Status;

// bytes stays empty for the cases that are not read, so the test also proves that a refused file
// hands over no partial content.
struct Case
{
    const char *name;
    // Makes the thing at path; false when it could not.
    std::function<bool(const QString &path)> make;
    Status status;
    QByteArray bytes = {};
};

// A short write counts as a failure too, so a case never runs on a file smaller than it asked for.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The cap itself is still allowed: 1024 bytes are read, 1025 are refused.
constexpr qint64 cap = 1024;

// Each a file a start could meet where a stored file belongs; none may hold the start up.
TEST(StoredFile, ReadsOnlyARegularFileUpToItsCap)
{
    const Case cases[] = {
        {"missing", [](const QString &) { return true; }, Status::Missing},
        {"regular", [](const QString &p) { return writeFile(p, "{\"a\":1}"); }, Status::Read,
            "{\"a\":1}"},
        {"empty", [](const QString &p) { return writeFile(p, {}); }, Status::Read, {}},
        {"exactly the cap", [](const QString &p) { return writeFile(p, QByteArray(cap, 'x')); },
            Status::Read, QByteArray(cap, 'x')},
        {"one byte over the cap",
            [](const QString &p) { return writeFile(p, QByteArray(cap + 1, 'x')); },
            Status::Refused},
        {"a link to a regular file",
            [](const QString &p) {
                // The target lies beside the link in the same temporary folder. Links as such are
                // accepted; what they lead to decides.
                return writeFile(p + ".real", "linked") && QFile::link(p + ".real", p);
            },
            Status::Read, "linked"},
        {"a link to /dev/zero", [](const QString &p) { return QFile::link("/dev/zero", p); },
            Status::Refused},
        {"a link to /dev/urandom", [](const QString &p) { return QFile::link("/dev/urandom", p); },
            Status::Refused},
        // Opening a pipe for reading would wait for a writer that never comes.
        {"a named pipe",
            [](const QString &p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; },
            Status::Refused},
        {"a folder", [](const QString &p) { return QDir().mkdir(p); }, Status::Unreadable},
        {"a link to nothing", [](const QString &p) { return QFile::link(p + ".gone", p); },
            Status::Missing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps one case's file or link from standing in the way of the
        // next.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stored.json"));
        ASSERT_TRUE(c.make(path));
        const StoredFile::Contents contents = StoredFile::read(path, cap);
        EXPECT_EQ(contents.status, c.status);
        EXPECT_EQ(contents.bytes, c.bytes);
        // A missing file is a normal outcome and carries no reason, just like a successful read;
        // Refused and Unreadable must explain themselves.
        EXPECT_EQ(
            contents.reason.isEmpty(), c.status == Status::Read || c.status == Status::Missing)
            << contents.reason.toStdString();
    }
}

} // namespace
