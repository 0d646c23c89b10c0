#include "app/audio/StartSoundSettings.h"

#include "platform/core/UserDefaults.h"

StartSoundSettings StartSoundSettings::current()
{
    // The voice-to-text settings' keys, read with the same fall-backs as their store.
    const UserDefaults &defaults = UserDefaults::standard();
    StartSoundSettings settings;
    settings.enabled = defaults.boolValue(QStringLiteral("voiceToText.enableStartRecordingSound"))
                           .value_or(false);
    settings.name = defaults.stringValue(QStringLiteral("voiceToText.startRecordingSoundName"))
                        .value_or(QStringLiteral("Frog"));
    settings.volume = defaults.numberValue(QStringLiteral("voiceToText.startRecordingSoundVolume"))
                          .value_or(0.5);
    return settings;
}
