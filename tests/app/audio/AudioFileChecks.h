#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// What the tests read back from recording files.
namespace AudioFileChecks {
struct OpusInfo
{
    quint32 inputSampleRate = 0;
    int channels = 0;
    double seconds = 0;
    std::vector<float> pcm; // decoded at 48 kHz
};
std::optional<OpusInfo> readOpus(const QString &path);

struct ProbeInfo
{
    QString formatName;
    QString codecName;
    int sampleRate = 0;
    int channels = 0;
    double seconds = 0;
};
// ffprobe's view of the first audio stream.
std::optional<ProbeInfo> probe(const QString &path);

struct WavInfo
{
    QByteArray header;
    std::vector<int16_t> samples;
};
std::optional<WavInfo> readWav(const QString &path);

double rms(const std::vector<int16_t> &samples);
// Interleaved 48 kHz float stereo sine, as a capture device would deliver it.
QByteArray sineFrames(double seconds, double frequency = 440, float amplitude = 0.4f,
    double rate = 48000, int channels = 2);
} // namespace AudioFileChecks
