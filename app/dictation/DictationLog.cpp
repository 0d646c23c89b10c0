#include "app/dictation/DictationLog.h"

#include "platform/core/Clock.h"
#include "platform/core/Text.h"

QString dictationTimestamp()
{
    return Clock::shared().now().toUTC().toString(Qt::ISODate);
}

int characterCount(const QString &text)
{
    return int(Text::characterCount(text));
}
