#include "app/screenshot/ScreenshotFiles.h"

#include "app/screenshot/PngEncoder.h"

#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString prefix = QStringLiteral("Screenshot-");
const QString suffix = QStringLiteral(".png");

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

QString numbered(const QString &fileName, int n)
{
    if (n == 1) {
        return fileName;
    }
    QString base = fileName;
    if (base.endsWith(suffix)) {
        base.chop(suffix.size());
    }
    return base + QLatin1Char('-') + QString::number(n) + suffix;
}
} // namespace

QString ScreenshotFiles::directory()
{
    return Paths::cacheDir() + QStringLiteral("/screenshots");
}

bool ScreenshotFiles::ensureDirectory(QString *error)
{
    const QString path = directory();
    const QByteArray native = QFile::encodeName(path);
    if (!Paths::ensureDir(QFileInfo(path).absolutePath())) {
        if (error) {
            *error = QStringLiteral("cannot create %1").arg(QFileInfo(path).absolutePath());
        }
        return false;
    }
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        if (error) {
            *error = errnoText(errno);
        }
        return false;
    }
    struct stat info
    {
    };
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != ::getuid()) {
        if (error) {
            *error = QStringLiteral("%1 is not a folder of this user").arg(path);
        }
        return false;
    }
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0) {
        if (error) {
            *error = errnoText(errno);
        }
        return false;
    }
    return true;
}

QString ScreenshotFiles::copyFileName(double secondsSince1970)
{
    char buffer[64];
    const auto result
        = std::to_chars(buffer, buffer + sizeof buffer, secondsSince1970, std::chars_format::fixed);
    return prefix + QString::fromLatin1(buffer, int(result.ptr - buffer)) + suffix;
}

QString ScreenshotFiles::dragFileName(qint64 secondsSince1970)
{
    return prefix + QString::number(secondsSince1970) + suffix;
}

QString ScreenshotFiles::keptFileName(qint64 secondsSince1970)
{
    return QStringLiteral("Kept-") + prefix + QString::number(secondsSince1970) + suffix;
}

std::optional<QString> ScreenshotFiles::writeNewFile(
    const QString &fileName, const QByteArray &bytes, QString *error)
{
    QString reason;
    if (!ensureDirectory(&reason)) {
        if (error) {
            *error = reason;
        }
        return std::nullopt;
    }
    const QString folder = directory();
    for (int n = 1; n < 1000; ++n) {
        const QString path = folder + QLatin1Char('/') + numbered(fileName, n);
        const QByteArray native = QFile::encodeName(path);
        const int fd = ::open(
            native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            if (error) {
                *error = errnoText(errno);
            }
            return std::nullopt;
        }
        const bool written = writeAll(fd, bytes);
        const int writeErrno = errno;
        const bool closed = ::close(fd) == 0;
        if (!written || !closed) {
            ::unlink(native.constData());
            if (error) {
                *error = errnoText(written ? errno : writeErrno);
            }
            return std::nullopt;
        }
        return path;
    }
    if (error) {
        *error = QStringLiteral("too many files named %1").arg(fileName);
    }
    return std::nullopt;
}

int ScreenshotFiles::pruneOlderThan(qint64 maxAgeSeconds)
{
    QDir folder(directory());
    if (!folder.exists()) {
        return 0;
    }
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-maxAgeSeconds);
    int removed = 0;
    const QFileInfoList entries = folder.entryInfoList(
        {prefix + QStringLiteral("*") + suffix}, QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        if (entry.lastModified().toUTC() < cutoff && QFile::remove(entry.absoluteFilePath())) {
            ++removed;
        }
    }
    if (removed > 0) {
        Log::line(QStringLiteral("🧹 Removed %1 old screenshot files").arg(removed));
    }
    return removed;
}

QByteArray ScreenshotFiles::encodePng(const QImage &image)
{
    return PngEncoder::encode(image);
}
