#pragma once

#include "app/services/VoiceToTextConfig.h"

#include <QString>

// The start-sound choices of the voice-to-text settings, as the recorder reads them at each
// engine start.
struct StartSoundSettings
{
    bool enabled = false;
    QString name = VoiceToTextConfig::defaultStartRecordingSoundName;
    double volume = 0.5;

    static StartSoundSettings current();
};
