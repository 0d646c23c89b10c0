/*
 * Reduces one capture buffer to a single number for a level display by averaging the absolute
 * value of one sample per frame. The entry point rejects unusable input, then picks the sample
 * type and a matching scale function, and a shared template runs the loop. No state is kept
 * between calls, so each buffer is judged by itself.
 */
#include "platform/audio/AudioLevel.h"

#include <algorithm>
#include <cmath>

namespace {
template<typename T, typename Scale>
float meanAbsolute(const void *frames, qint64 frameCount, int channels, Scale scale)
{
    const T *samples = static_cast<const T *>(frames);
    float sum = 0.0f;
    for (qint64 i = 0; i < frameCount; ++i) {
        // Frames are interleaved, so stepping by the channel count stays on the first channel: in
        // stereo this reads samples 0, 2, 4.
        sum += std::fabs(scale(samples[i * channels]));
    }
    return sum / static_cast<float>(frameCount);
}
} // namespace

float audioLevel(const void *frames, qint64 frameCount, const AudioStreamFormat &format)
{
    // A frame count of zero would make the mean divide by zero, so it ends here as silence.
    if (!frames || frameCount <= 0 || format.channels <= 0) {
        return 0.0f;
    }
    float mean = 0.0f;
    switch (format.sampleType) {
    case AudioStreamFormat::SampleType::Float32:
        mean = meanAbsolute<float>(frames, frameCount, format.channels, [](float v) { return v; });
        break;
    case AudioStreamFormat::SampleType::Int16:
        mean = meanAbsolute<int16_t>(
            frames, frameCount, format.channels, [](int16_t v) { return v / 32768.0f; });
        break;
    case AudioStreamFormat::SampleType::Int32:
        mean = meanAbsolute<int32_t>(frames, frameCount, format.channels,
            [](int32_t v) { return static_cast<float>(v / 2147483648.0); });
        break;
    // Unsigned 8-bit samples rest at 128: 0 becomes -1, 128 becomes 0 and 255 becomes about 0.99.
    case AudioStreamFormat::SampleType::UInt8:
        mean = meanAbsolute<uint8_t>(
            frames, frameCount, format.channels, [](uint8_t v) { return (v - 128) / 128.0f; });
        break;
    }
    // A mean of 0.03 gives 0.3; anything from 0.1 upwards reads as full level.
    return std::min(mean * 10.0f, 1.0f);
}
