#pragma once

#include <QString>

class QAudioFormat;

// Layout of interleaved PCM frames as a capture device delivers them.
struct AudioStreamFormat
{
    enum class SampleType { UInt8, Int16, Int32, Float32 };

    double sampleRate = 0;
    int channels = 0;
    SampleType sampleType = SampleType::Float32;

    bool isValid() const { return sampleRate > 0 && channels > 0; }
    int bytesPerSample() const;
    int bytesPerFrame() const { return bytesPerSample() * channels; }
    bool operator==(const AudioStreamFormat &other) const = default;

    // "48000 Hz, 2 ch, Float32"
    QString description() const;

    static AudioStreamFormat fromQt(const QAudioFormat &format);
    QAudioFormat toQt() const;
};
