#include "app/audio/AudioFormat.h"

const QList<AudioFormat> &AudioFormats::allCases()
{
    static const QList<AudioFormat> cases {AudioFormat::opus, AudioFormat::wav, AudioFormat::aac};
    return cases;
}

QString AudioFormats::rawValue(AudioFormat format)
{
    switch (format) {
    case AudioFormat::opus:
        return QStringLiteral("opus");
    case AudioFormat::wav:
        return QStringLiteral("wav");
    case AudioFormat::aac:
        return QStringLiteral("aac");
    }
    return {};
}

std::optional<AudioFormat> AudioFormats::fromRawValue(const QString &raw)
{
    for (AudioFormat format : allCases()) {
        if (rawValue(format) == raw) {
            return format;
        }
    }
    return std::nullopt;
}

QString AudioFormats::label(AudioFormat format)
{
    switch (format) {
    case AudioFormat::opus:
        return QStringLiteral("Opus");
    case AudioFormat::wav:
        return QStringLiteral("WAV");
    case AudioFormat::aac:
        return QStringLiteral("AAC (M4A)");
    }
    return {};
}

QString AudioFormats::extension(AudioFormat format)
{
    switch (format) {
    case AudioFormat::opus:
        return QStringLiteral(".opus");
    case AudioFormat::wav:
        return QStringLiteral(".wav");
    case AudioFormat::aac:
        return QStringLiteral(".m4a");
    }
    return {};
}
