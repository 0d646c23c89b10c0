/*
 * Gives the notes tests their sample blocks and images, two checks of files on disk, and a small
 * file system of limited size. attachmentBlock starts from textBlock, and canMount tries a
 * SmallTmpfs and drops it again. A mount lasts as long as its SmallTmpfs object.
 */
#include "NotesTestSupport.h"

#include "app/notes/storage/SQLiteDatabase.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTimeZone>

#include <sys/mount.h>

QByteArray NotesTestSupport::fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // An unreadable file gives an empty array, whereas an empty file still gives 64 hex
        // digits.
        return {};
    }
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

QString NotesTestSupport::integrityCheck(const QString &path)
{
    SQLiteDatabase db(path);
    const QList<SQLRow> rows = db.query(QStringLiteral("PRAGMA integrity_check"));
    QStringList lines;
    for (const SQLRow &row : rows) {
        lines.append(row.value(QStringLiteral("integrity_check")).toString());
    }
    return lines.join(QLatin1Char('\n'));
}

Block NotesTestSupport::textBlock(const QString &text)
{
    const QDateTime at(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc());
    return Block {QUuid::createUuid(), BlockType::text, BlockContent::text(text), at, at};
}

Block NotesTestSupport::attachmentBlock(BlockType type, const QUuid &blob)
{
    Block block = textBlock({});
    block.type = type;
    block.content = type == BlockType::image ? BlockContent::image(blob) : BlockContent::file(blob);
    return block;
}

QByteArray NotesTestSupport::largePng(int width, int height, QColor top)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(top);
    for (int y = height / 2; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The mask sets full alpha over random colour bits. At 300 by 240, rows 120 to 239 are
            // noise: 36,000 pixels with 3 random bytes each, about 108 kB that PNG cannot shrink.
            image.setPixel(x, y, QRandomGenerator::global()->generate() | 0xff000000u);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool NotesTestSupport::canMount()
{
    SmallTmpfs probe(64 * 1024);
    return probe.isMounted();
}

SmallTmpfs::SmallTmpfs(qint64 bytes)
{
    const QByteArray options = "size=" + QByteArray::number(bytes);
    mounted = dir.isValid()
        && ::mount("tmpfs", dir.path().toLocal8Bit().constData(), "tmpfs", 0, options.constData())
            == 0;
}

SmallTmpfs::~SmallTmpfs()
{
    // This runs before dir is destroyed, so QTemporaryDir removes a folder that is no longer a
    // mount point. MNT_DETACH lets the unmount succeed even while a file in it is still open.
    if (mounted) {
        ::umount2(dir.path().toLocal8Bit().constData(), MNT_DETACH);
    }
}

bool SmallTmpfs::remountReadOnly()
{
    return mounted
        && ::mount(nullptr, dir.path().toLocal8Bit().constData(), nullptr, MS_REMOUNT | MS_RDONLY,
               nullptr)
        == 0;
}
