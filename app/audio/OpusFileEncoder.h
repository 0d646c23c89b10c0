#pragma once

#include "app/audio/CompressedAudioEncoder.h"

struct OggOpusEnc;

// Ogg Opus (RFC 7845) through libopusenc: 24 kbit/s VBR, voice, complexity 10, 20 ms frames.
// The encoder is fed at 16000 Hz and records that as the input sample rate.
class OpusFileEncoder : public CompressedAudioEncoder
{
public:
    ~OpusFileEncoder() override;

    bool open(const QString &path, QString *error) override;
    bool write(const float *samples, qint64 count, QString *error) override;
    bool finish(QString *error) override;
    double processingRate() const override { return sourceRate; }

private:
    OggOpusEnc *encoder = nullptr;
};
