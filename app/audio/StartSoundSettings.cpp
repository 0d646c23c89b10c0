/*
 * Reads the shared config afresh on each call; the values must follow the struct's field order.
 */
#include "app/audio/StartSoundSettings.h"

#include "app/services/VoiceToTextConfig.h"

StartSoundSettings StartSoundSettings::current()
{
    const VoiceToTextConfig &config = VoiceToTextConfig::shared();
    return {config.enableStartRecordingSound(), config.startRecordingSoundName(),
        config.startRecordingSoundVolume()};
}
