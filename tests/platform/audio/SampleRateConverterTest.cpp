/*
 * Checks that converting audio to 16-bit mono at 16 kHz gives the same result however the input is
 * cut into buffers, and that the level meter reads channel 0 alike in three sample formats. The
 * synthetic sine goes through convertInBuffers, which keeps one converter alive for all its
 * buffers, because the state carried from one process call to the next is what is under test, and
 * calls flush once at the end. The other converter tests feed 16 kHz input, where one frame gives
 * one output sample and exact values can be compared.
 */
#include "platform/audio/SampleRateConverter.h"
#include "platform/audio/AudioLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {
constexpr double pi = 3.14159265358979323846;

// The samples are interleaved and each frame holds the same value in all its channels, so
// averaging the channels gives back the sine itself. The frame count is cut to a whole number:
// 48000 × 2.0 gives 96000 frames, which is 192000 floats for two channels.
std::vector<float> sine(
    double rate, double frequency, double seconds, int channels, float amplitude = 0.5f)
{
    const auto frames = static_cast<size_t>(rate * seconds);
    std::vector<float> out(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        const auto v = static_cast<float>(amplitude * std::sin(2 * pi * frequency * i / rate));
        for (int c = 0; c < channels; ++c) {
            out[i * channels + c] = v;
        }
    }
    return out;
}

// Feeds the frames in buffers of the given sizes (cycling) and returns everything converted.
std::vector<int16_t> convertInBuffers(
    const std::vector<float> &frames, int channels, std::vector<qint64> sizes)
{
    SampleRateConverter converter({48000, channels, AudioStreamFormat::SampleType::Float32}, 16000);
    EXPECT_TRUE(converter.isValid());
    std::vector<int16_t> out;
    const qint64 total = static_cast<qint64>(frames.size()) / channels;
    qint64 position = 0;
    for (size_t n = 0; position < total; ++n) {
        // The last buffer is cut to what is left: with a size of 1024, 96000 frames make 93 full
        // buffers and one of 768. The list must not be empty, since its size is the divisor, and
        // needs a positive entry or position would never reach total.
        const qint64 count = std::min(sizes[n % sizes.size()], total - position);
        // position counts frames while the vector holds single samples, hence the factor channels.
        converter.process(frames.data() + position * channels, count, out);
        position += count;
    }
    converter.flush(out);
    return out;
}
} // namespace

TEST(SampleRateConverter, KeepsEverySampleAcrossBufferBoundaries)
{
    const std::vector<float> input = sine(48000, 440, 2.0, 2);
    const std::vector<int16_t> whole = convertInBuffers(input, 2, {96000});
    const std::vector<int16_t> tapped = convertInBuffers(input, 2, {1024});
    // 997, 1 and 4096 each leave a remainder of 1 when divided by 3, so the boundaries fall at
    // different phases of the 3:1 rate ratio, and one buffer holds a single frame.
    const std::vector<int16_t> ragged = convertInBuffers(input, 2, {997, 1, 4096, 333});

    // 2 s at 16 kHz: one stream, no samples dropped at any of the ~94 buffer boundaries.
    EXPECT_NEAR(static_cast<double>(tapped.size()), 32000.0, 2.0);
    // Both sizes are asserted before the loop, which indexes all three vectors up to whole.size().
    ASSERT_EQ(tapped.size(), whole.size());
    ASSERT_EQ(ragged.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        ASSERT_NEAR(tapped[i], whole[i], 1) << "sample " << i;
        ASSERT_NEAR(ragged[i], whole[i], 1) << "sample " << i;
    }
    // Continuity: a 440 Hz sine at 0.5 never moves more than 2π·440/16000·0.5 of full scale
    // between neighbours; a lost or repeated sample would show as a jump.
    const double maxStep = 2 * pi * 440 / 16000 * 0.5 * 32768 * 1.05;
    // The limit comes to about 2973: 0.1728 × 16384 is 2831, plus 5 percent. The first and last
    // 200 samples are left out because the signal starts and stops abruptly there. Adding 200 to
    // i, not subtracting it from the unsigned size, avoids a wrap when the output is short.
    for (size_t i = 200; i + 200 < tapped.size(); ++i) {
        ASSERT_LE(std::abs(tapped[i + 1] - tapped[i]), maxStep) << "at " << i;
    }
    // And the signal keeps its amplitude (the filter passes 440 Hz untouched).
    int16_t peak = 0;
    for (int16_t v : tapped) {
        peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(v)));
    }
    EXPECT_NEAR(peak, 0.5 * 32768, 200);
}

TEST(SampleRateConverter, TargetFormatPassesUnchanged)
{
    // Both ends of the 16-bit range and values next to zero are included, so a gain, an offset or
    // a clamp on the way would change at least one of them.
    std::vector<int16_t> input {0, 1, -1, 32767, -32768, 12345, -54};
    SampleRateConverter converter({16000, 1, AudioStreamFormat::SampleType::Int16}, 16000);
    std::vector<int16_t> out;
    converter.process(input.data(), static_cast<qint64>(input.size()), out);
    converter.flush(out);
    EXPECT_EQ(out, input);
}

TEST(SampleRateConverter, ConvertsEveryIntegerFormatAndAveragesChannels)
{
    // Left at half scale, right silent: the mono mix is a quarter of full scale.
    std::vector<int32_t> int32(2 * 480);
    std::vector<int16_t> int16(2 * 480);
    for (int i = 0; i < 480; ++i) {
        // 1 << 30 is half of 2^31, as 16384 is half of 2^15, so both formats must give the same
        // output: (16384 + 0) / 2 = 8192.
        int32[2 * i] = 1 << 30;
        int16[2 * i] = 16384;
    }
    for (auto type : {AudioStreamFormat::SampleType::Int32, AudioStreamFormat::SampleType::Int16}) {
        SampleRateConverter converter({16000, 2, type}, 16000);
        std::vector<int16_t> out;
        const void *data = type == AudioStreamFormat::SampleType::Int32
            ? static_cast<const void *>(int32.data())
            : static_cast<const void *>(int16.data());
        // The length is given in frames: 480, although the buffer holds 960 samples.
        converter.process(data, 480, out);
        ASSERT_EQ(out.size(), 480u);
        EXPECT_EQ(out[100], 8192);
    }
}

TEST(AudioLevel, TenTimesMeanAbsoluteOfChannelZeroForEveryFormat)
{
    struct Case
    {
        const char *name;
        float meanAbsolute;
        float expected;
    };
    const Case cases[] = {
        {"silence", 0.0f, 0.0f},
        {"mean 0.02 gives 0.2", 0.02f, 0.2f},
        {"mean 0.05 gives 0.5", 0.05f, 0.5f},
        {"mean 0.1 caps at 1", 0.1f, 1.0f},
        {"full scale caps at 1", 1.0f, 1.0f},
    };
    constexpr int frames = 1024;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Alternating signs, constant magnitude: the mean absolute value is the magnitude.
        // Channel 1 is loud throughout and must not count.
        std::vector<float> f(frames * 2);
        std::vector<int16_t> s16(frames * 2);
        std::vector<int32_t> s32(frames * 2);
        for (int i = 0; i < frames; ++i) {
            const float v = (i % 2 ? -1.0f : 1.0f) * c.meanAbsolute;
            f[2 * i] = v;
            f[2 * i + 1] = 0.9f;
            // The clamp matters for the full-scale case: 1.0 × 32768 is one more than int16_t
            // holds. Rounding to whole steps costs little: 0.02 becomes 655, which reads back as
            // 0.1999 after the factor ten, within the 1e-3 allowed.
            s16[2 * i]
                = static_cast<int16_t>(std::lround(std::clamp(v * 32768.0f, -32768.0f, 32767.0f)));
            s16[2 * i + 1] = 30000;
            // The scaling is done in double because a float cannot hold 2147483647; it would round
            // to 2^31, which does not fit an int32_t.
            s32[2 * i] = static_cast<int32_t>(
                std::clamp<double>(v * 2147483648.0, -2147483648.0, 2147483647.0));
            s32[2 * i + 1] = 2000000000;
        }
        EXPECT_NEAR(
            audioLevel(f.data(), frames, {48000, 2, AudioStreamFormat::SampleType::Float32}),
            c.expected, 1e-3);
        EXPECT_NEAR(
            audioLevel(s16.data(), frames, {48000, 2, AudioStreamFormat::SampleType::Int16}),
            c.expected, 1e-3);
        EXPECT_NEAR(
            audioLevel(s32.data(), frames, {48000, 2, AudioStreamFormat::SampleType::Int32}),
            c.expected, 1e-3);
    }
}
