#include "app/ai/APIKeyStatus.h"

#include "app/ai/ReplyText.h"

#include <algorithm>

APIKeyStatus APIKeyStatus::of(const std::optional<QString> &stored)
{
    const QString key = stored ? stored->trimmed() : QString();
    if (key.isEmpty() || holdsControlCharacter(key)) {
        return {State::absent, 0};
    }
    return {State::present, ReplyText::characterCount(key)};
}

bool APIKeyStatus::holdsControlCharacter(const QString &text)
{
    return std::any_of(
        text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}
