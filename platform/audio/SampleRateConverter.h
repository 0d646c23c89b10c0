#pragma once

#include "platform/audio/AudioStreamFormat.h"

#include <cstdint>
#include <vector>

struct soxr;

// Converts interleaved PCM of any supported layout to mono samples at another rate. One
// converter serves a whole stream: the resampler keeps its filter state between buffers, so
// nothing is lost or duplicated at buffer boundaries. Channels are averaged into mono.
class SampleRateConverter
{
public:
    SampleRateConverter(const AudioStreamFormat &input, double outputRate);
    ~SampleRateConverter();
    SampleRateConverter(const SampleRateConverter &) = delete;
    SampleRateConverter &operator=(const SampleRateConverter &) = delete;

    bool isValid() const { return valid; }
    QString errorString() const { return error; }
    const AudioStreamFormat &inputFormat() const { return input; }
    double outputRate() const { return rate; }

    // Appends the converted samples of these frames to out.
    void process(const void *frames, qint64 frameCount, std::vector<float> &out);
    void process(const void *frames, qint64 frameCount, std::vector<int16_t> &out);
    // Drains the resampler's delay line at the end of the stream.
    void flush(std::vector<float> &out);
    void flush(std::vector<int16_t> &out);

    static int16_t toInt16(float sample);

private:
    void toMono(const void *frames, qint64 frameCount);
    void resample(bool last, std::vector<float> &out);

    AudioStreamFormat input;
    double rate;
    bool valid = false;
    QString error;
    soxr *resampler = nullptr;
    std::vector<float> mono;
    std::vector<float> scratch;
    std::vector<float> converted;
};
