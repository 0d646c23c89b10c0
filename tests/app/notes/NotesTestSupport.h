#pragma once

#include "app/notes/storage/Block.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QTemporaryDir>

#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// Small helpers shared by the notes storage tests.
namespace NotesTestSupport {
QByteArray fileHash(const QString &path);
// Runs PRAGMA integrity_check on its own connection; "ok" when sound.
QString integrityCheck(const QString &path);
Block textBlock(const QString &text);
// An image or file block naming that blob.
Block attachmentBlock(BlockType type, const QUuid &blob);
// A PNG with a plain top half over noise, which does not compress: a colour to look for, and
// more bytes than the open of a note reads of an image before the note shows.
QByteArray largePng(int width, int height, QColor top = Qt::darkCyan);
// True when this process may mount a small tmpfs (root in a sandbox that allows it).
bool canMount();
} // namespace NotesTestSupport

// A small tmpfs mounted for the test's lifetime; isMounted() is false where mounting is not
// allowed.
class SmallTmpfs
{
public:
    explicit SmallTmpfs(qint64 bytes);
    ~SmallTmpfs();
    bool isMounted() const { return mounted; }
    QString path() const { return dir.path(); }
    bool remountReadOnly();

private:
    QTemporaryDir dir;
    bool mounted = false;
};
