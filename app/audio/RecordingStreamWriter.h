#pragma once

#include "app/audio/AudioFormat.h"
#include "app/audio/CompressedAudioEncoder.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class SampleRateConverter;

// Encodes a recording's samples into its compressed file on a worker thread while they
// arrive, so that at the stop only the last frames remain to encode. Fed with the recording's
// 16-bit mono samples (raised to the encoders' 16000 Hz when the recording's rate is lower):
// the file is the one a conversion of the finished WAV would give.
class CompressedStreamWriter
{
public:
    CompressedStreamWriter(AudioFormat format, double inputRate, QString path);
    ~CompressedStreamWriter();
    CompressedStreamWriter(const CompressedStreamWriter &) = delete;
    CompressedStreamWriter &operator=(const CompressedStreamWriter &) = delete;

    AudioFormat format() const { return fileFormat; }
    double inputRate() const { return rate; }
    QString path() const { return filePath; }

    // Any thread; never blocks on encoding.
    void push(const int16_t *samples, qint64 count);
    // Samples pushed but not yet encoded.
    qint64 pending() const;
    // Encodes the rest and closes the file; true when the file is complete.
    bool finish(QString *error);
    // Stops and removes the partial file.
    void abort();
    double processingRate() const;

private:
    void run();
    void encode(std::vector<int16_t> &block);

    AudioFormat fileFormat;
    double rate;
    QString filePath;
    std::unique_ptr<CompressedAudioEncoder> encoder;
    std::unique_ptr<SampleRateConverter> upsampler;
    std::vector<float> floats;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::vector<int16_t>> queue;
    qint64 queued = 0;
    bool closing = false;
    bool stopped = false;
    bool failed = false;
    bool complete = false;
    QString error;
    std::thread worker;
};
