#pragma once

#include <QString>

#include <functional>
#include <optional>

// The one-line hints the recorder bar writes into the status message while the pointer is over
// a control, each with the current hot key between "[key:" and "]".
namespace RecorderHints {

// The readable description of a named global shortcut ("Ctrl + Alt + Space"), none when it has no
// keys.
using DescriptionProvider = std::function<std::optional<QString>(const QString &name)>;
// Replaces where descriptions come from (tests); an empty provider restores the app's global
// shortcut service.
void setDescriptionProvider(DescriptionProvider provider);

// The default keys of toggleRecording, for when the service names none.
inline const QString toggleFallback = QStringLiteral("Ctrl + Alt + Space");
inline const QString cancelFallback = QStringLiteral("Esc");

// The description, else the fallback, without a dangling trailing "+".
QString shortcutText(const QString &name, const QString &fallback);

QString startHint();
QString trackHint();
QString stopHint();
QString cancelHint();
// The error state's cancel button.
QString shortCancelHint();
QString retryHint();

} // namespace RecorderHints
