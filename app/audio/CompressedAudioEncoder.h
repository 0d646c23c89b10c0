#pragma once

#include "app/audio/AudioFormat.h"

#include <QString>

#include <memory>

// Writes a compressed recording file from 32-bit float mono samples at 16000 Hz, the source
// format of both recording encoders.
class CompressedAudioEncoder
{
public:
    static constexpr int sourceRate = 16000;

    virtual ~CompressedAudioEncoder() = default;

    virtual bool open(const QString &path, QString *error) = 0;
    virtual bool write(const float *samples, qint64 count, QString *error) = 0;
    // Encodes what is buffered and closes the file; the file is complete when it returns true.
    virtual bool finish(QString *error) = 0;
    // The rate the codec runs at inside the encoder (for the log).
    virtual double processingRate() const = 0;

    // Ogg Opus for opus, AAC in M4A for aac; none for wav.
    static std::unique_ptr<CompressedAudioEncoder> create(AudioFormat format);
};
