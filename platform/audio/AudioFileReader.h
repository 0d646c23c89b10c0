#pragma once

#include <QString>

#include <optional>
#include <vector>

// Decoded contents of a sound file (any format libsndfile reads: WAV, AIFF, FLAC, Ogg…).
struct AudioFileContents
{
    double sampleRate = 0;
    int channels = 0;
    // Interleaved float samples, frames × channels.
    std::vector<float> samples;

    qint64 frames() const
    {
        return channels > 0 ? static_cast<qint64>(samples.size()) / channels : 0;
    }
    std::vector<float> channel(int index) const;
};

namespace AudioFileReader {
// Reads the whole file; none (with the reason in error) when it cannot be opened or read.
std::optional<AudioFileContents> read(const QString &path, QString *error = nullptr);
} // namespace AudioFileReader
