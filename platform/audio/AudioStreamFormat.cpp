/*
 * Describes a PCM layout and translates it to and from Qt's audio format. The sample types map one
 * to one in both directions, and a Qt format without a counterpart comes back as an invalid
 * layout, which callers detect through isValid().
 */
#include "platform/audio/AudioStreamFormat.h"

#include <QAudioFormat>

int AudioStreamFormat::bytesPerSample() const
{
    switch (sampleType) {
    case SampleType::UInt8:
        return 1;
    case SampleType::Int16:
        return 2;
    case SampleType::Int32:
    case SampleType::Float32:
        return 4;
    }
    return 4;
}

QString AudioStreamFormat::description() const
{
    // Indexed by the enum's numeric value, so the order must match SampleType; a new type needs an
    // entry here as well as a case in each switch.
    static const char *const names[] = {"UInt8", "Int16", "Int32", "Float32"};
    return QStringLiteral("%1 Hz, %2 ch, %3")
        .arg(sampleRate)
        .arg(channels)
        .arg(QLatin1String(names[static_cast<int>(sampleType)]));
}

AudioStreamFormat AudioStreamFormat::fromQt(const QAudioFormat &format)
{
    AudioStreamFormat result;
    result.sampleRate = format.sampleRate();
    result.channels = format.channelCount();
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
        result.sampleType = SampleType::UInt8;
        break;
    case QAudioFormat::Int16:
        result.sampleType = SampleType::Int16;
        break;
    case QAudioFormat::Int32:
        result.sampleType = SampleType::Int32;
        break;
    case QAudioFormat::Float:
        result.sampleType = SampleType::Float32;
        break;
    default:
        // Zero channels make isValid() false whatever the sample rate, so an unknown sample format
        // is not mistaken for the default Float32.
        result.channels = 0;
        break;
    }
    return result;
}

QAudioFormat AudioStreamFormat::toQt() const
{
    QAudioFormat format;
    // Qt holds the rate as an integer, so a fraction is cut off: 44100.5 becomes 44100.
    format.setSampleRate(static_cast<int>(sampleRate));
    format.setChannelCount(channels);
    switch (sampleType) {
    case SampleType::UInt8:
        format.setSampleFormat(QAudioFormat::UInt8);
        break;
    case SampleType::Int16:
        format.setSampleFormat(QAudioFormat::Int16);
        break;
    case SampleType::Int32:
        format.setSampleFormat(QAudioFormat::Int32);
        break;
    case SampleType::Float32:
        format.setSampleFormat(QAudioFormat::Float);
        break;
    }
    return format;
}
