#pragma once

#include <QString>

// One input choice of the audio settings. In entries made from the system's list, id and uid
// are the same string (the sound server's source name).
struct AudioInputDevice
{
    QString id;
    QString name;
    QString uid;

    bool operator==(const AudioInputDevice &other) const = default;

    static AudioInputDevice systemDefault()
    {
        return {QStringLiteral("default"), QStringLiteral("Default"), QStringLiteral("default")};
    }
    static AudioInputDevice deviceNative()
    {
        return {QStringLiteral("system"), QStringLiteral("Use device native"),
            QStringLiteral("system")};
    }
};
