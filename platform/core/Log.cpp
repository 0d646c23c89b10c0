/*
 * Writes lines to standard output and, while a capture is alive, also stores them in a list. One
 * mutex guards both the output and the list, so lines from several threads do not mix.
 */
#include "platform/core/Log.h"

#include <QDateTime>
#include <QMutex>
#include <QStringList>

#include <cstdio>

namespace {
QMutex mutex;
QStringList *captured = nullptr;
int captureDepth = 0;
} // namespace

void Log::line(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    QMutexLocker lock(&mutex);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    // Flushed per line, so output appears at once even when it goes to a pipe.
    std::fflush(stdout);
    if (captured) {
        captured->append(text);
    }
}

Log::Capture::Capture()
{
    QMutexLocker lock(&mutex);
    // Nested captures share one list: an inner one also sees the outer's earlier lines, and
    // clear() empties it for both.
    if (captureDepth++ == 0) {
        captured = new QStringList;
    }
}

Log::Capture::~Capture()
{
    QMutexLocker lock(&mutex);
    if (--captureDepth == 0) {
        delete captured;
        captured = nullptr;
    }
}

QStringList Log::Capture::lines() const
{
    QMutexLocker lock(&mutex);
    return captured ? *captured : QStringList {};
}

bool Log::Capture::contains(const QString &fragment) const
{
    // Takes no lock here, because count() locks the same non-recursive mutex.
    return count(fragment) > 0;
}

int Log::Capture::count(const QString &fragment) const
{
    QMutexLocker lock(&mutex);
    int n = 0;
    if (captured) {
        for (const QString &l : *captured) {
            n += l.contains(fragment) ? 1 : 0;
        }
    }
    return n;
}

void Log::Capture::clear()
{
    QMutexLocker lock(&mutex);
    if (captured) {
        captured->clear();
    }
}

QString logTimestamp()
{
    return QStringLiteral("[%1]").arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
}
