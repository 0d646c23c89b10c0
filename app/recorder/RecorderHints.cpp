/*
 * Builds the hint texts, looking up the shortcut at each call, so a changed hot key shows in the
 * next hint. shortcutText asks the installed provider, or the global shortcut service when there
 * is none, and key wraps the result in its marker.
 */
#include "app/recorder/RecorderHints.h"

#include "app/services/HotkeyNames.h"
#include "platform/x11/GlobalShortcutService.h"

namespace RecorderHints {

namespace {

// A function-local static is built on first use, so it does not depend on the start-up order of
// other globals.
DescriptionProvider &provider()
{
    static DescriptionProvider current;
    return current;
}

std::optional<QString> serviceDescription(const QString &name)
{
    const std::optional<KeyboardShortcut> shortcut = GlobalShortcutService::shared().shortcut(name);
    if (!shortcut) {
        return std::nullopt;
    }
    const QString text = shortcut->displayText();
    // Empty text counts as no description, so that the fallback is used rather than an empty key.
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QString key(const QString &text)
{
    return QStringLiteral("[key:") + text + QStringLiteral("]");
}

QString toggleKey()
{
    return key(shortcutText(HotkeyNames::toggleRecording, toggleFallback));
}

QString cancelKey()
{
    return key(shortcutText(HotkeyNames::cancelRecording, cancelFallback));
}

} // namespace

void setDescriptionProvider(DescriptionProvider replacement)
{
    provider() = std::move(replacement);
}

QString shortcutText(const QString &name, const QString &fallback)
{
    // A provider that returns none leads to the fallback, not to the service.
    const std::optional<QString> description
        = provider() ? provider()(name) : serviceDescription(name);
    QString text = description.value_or(fallback);
    if (text.endsWith(QLatin1Char('+'))) {
        text.chop(1);
    }
    return text;
}

QString startHint()
{
    return QStringLiteral("Start recording ") + toggleKey();
}

QString trackHint()
{
    return QStringLiteral("Click or use ") + toggleKey() + QStringLiteral(" to start recording");
}

QString stopHint()
{
    return QStringLiteral("Stop recording ") + toggleKey();
}

QString cancelHint()
{
    return QStringLiteral("Cancel recording ") + cancelKey();
}

QString shortCancelHint()
{
    return QStringLiteral("Cancel ") + cancelKey();
}

QString retryHint()
{
    return QStringLiteral("Retry transcription ") + toggleKey();
}

} // namespace RecorderHints
