#include "app/dictation/DictationLog.h"

#include "platform/core/Clock.h"

#include <QTextBoundaryFinder>

QString dictationTimestamp()
{
    return Clock::shared().now().toUTC().toString(Qt::ISODate);
}

int characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}
