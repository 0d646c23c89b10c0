/*
 * Reads a whole file into memory under a size cap and reports the outcome as a status with a
 * reason, without throwing or logging. Paths starting with a colon go through QFile as Qt
 * resources; others are opened once, and the type check, the size check and the reading all use
 * that one descriptor, so they concern the same file even if the path is replaced meanwhile.
 */
#include "platform/core/StoredFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Contents = StoredFile::Contents;

Contents refused(const QString &reason)
{
    return Contents {Contents::Status::Refused, {}, reason};
}

Contents unreadable(int error)
{
    return Contents {
        Contents::Status::Unreadable, {}, QString::fromLocal8Bit(std::strerror(error))};
}

QString tooLarge(qint64 cap)
{
    // Whole MiB, with any remainder dropped: 16777216 gives 16.
    return QStringLiteral("larger than %1 MiB").arg(cap / StoredFile::mebibyte);
}

Contents readResource(const QString &path, qint64 cap)
{
    QFile file(path);
    if (!file.exists()) {
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return Contents {Contents::Status::Unreadable, {}, file.errorString()};
    }
    if (file.size() > cap) {
        return refused(tooLarge(cap));
    }
    return Contents {Contents::Status::Read, file.read(cap), {}};
}

} // namespace

StoredFile::Contents StoredFile::read(const QString &path, qint64 cap)
{
    if (path.startsWith(QLatin1Char(':'))) {
        return readResource(path, cap);
    }
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking: opening a pipe for reading would otherwise wait for a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        // Only a missing file gives the default Missing status; a refused permission, for example,
        // is Unreadable.
        return error == ENOENT ? Contents {} : unreadable(error);
    }
    // Closes the descriptor on each of the returns below.
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer {fd};
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        return unreadable(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        // Nothing replaces a folder, so it cannot be overwritten either: it stays.
        return Contents {Contents::Status::Unreadable, {}, QStringLiteral("a folder, not a file")};
    }
    if (!S_ISREG(info.st_mode)) {
        return refused(QStringLiteral("not a regular file"));
    }
    if (info.st_size > cap) {
        return refused(tooLarge(cap));
    }
    // The size may change under us: read at most one byte past the cap to tell.
    QByteArray bytes;
    // The spare byte lets an unchanged file finish without growing the buffer: 100 bytes go into
    // 101, and the next read returns 0.
    bytes.resize(qsizetype(info.st_size) + 1);
    qsizetype filled = 0;
    while (true) {
        if (filled == bytes.size()) {
            if (bytes.size() > cap) {
                return refused(tooLarge(cap));
            }
            // Doubles, but never beyond one byte over the cap. With a cap of 10 and a file first
            // seen as 4 bytes, the buffer goes 5, 10, 11; once 11 are filled, the file is refused.
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, qsizetype(cap) + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (n < 0) {
            // A signal interrupted the call before it read anything, so it is simply repeated.
            if (errno == EINTR) {
                continue;
            }
            return unreadable(errno);
        }
        if (n == 0) {
            break;
        }
        filled += n;
    }
    if (filled > cap) {
        return refused(tooLarge(cap));
    }
    bytes.truncate(filled);
    return Contents {Contents::Status::Read, bytes, {}};
}
