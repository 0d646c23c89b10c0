#pragma once

#include <QString>

// The start-sound choices of the voice-to-text settings, as the recorder reads them at each
// engine start.
struct StartSoundSettings
{
    bool enabled = false;
    QString name = QStringLiteral("Frog");
    double volume = 0.5;

    static StartSoundSettings current();
};
