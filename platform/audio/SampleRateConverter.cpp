/*
 * Turns captured frames of any supported layout into mono samples at a chosen rate, as float or
 * 16-bit integers. Each process call mixes the frames down to mono, then passes them through a
 * soxr resampler, or straight on when the rates are equal. The resampler holds samples back
 * between calls, so the stream must be fed in order and ended with one flush to get its tail.
 * Results are appended to the caller's vector, and the work buffers are reused from call to call.
 */
#include "platform/audio/SampleRateConverter.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>

SampleRateConverter::SampleRateConverter(const AudioStreamFormat &input, double outputRate)
    : input(input), rate(outputRate)
{
    if (!input.isValid() || outputRate <= 0) {
        error = QStringLiteral("invalid format");
        return;
    }
    // With equal rates the resampler stays null, which resample() reads as pass-through.
    if (input.sampleRate != outputRate) {
        soxr_error_t failure = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        // Created for one channel because the mixing down happens before resampling.
        resampler = soxr_create(input.sampleRate, outputRate, 1, &failure, &io, &quality, nullptr);
        if (failure || !resampler) {
            error = QString::fromUtf8(failure ? failure : "soxr_create failed");
            resampler = nullptr;
            return;
        }
    }
    valid = true;
}

SampleRateConverter::~SampleRateConverter()
{
    if (resampler) {
        soxr_delete(resampler);
    }
}

int16_t SampleRateConverter::toInt16(float sample)
{
    const float scaled = std::lrintf(sample * 32768.0f);
    // Clamped before the cast because full scale does not fit: 0.5 gives 16384, but 1.0 gives
    // 32768 and is held at 32767.
    return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

void SampleRateConverter::toMono(const void *frames, qint64 frameCount)
{
    const int channels = input.channels;
    mono.resize(static_cast<size_t>(frameCount));
    auto mix = [&](auto *samples, auto scale) {
        for (qint64 i = 0; i < frameCount; ++i) {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c) {
                sum += scale(samples[i * channels + c]);
            }
            // Averaging keeps the mix within the range of its inputs: 0.8 and 0.4 give 0.6, where
            // the plain sum would exceed 1.
            mono[static_cast<size_t>(i)] = channels == 1 ? sum : sum / static_cast<float>(channels);
        }
    };
    switch (input.sampleType) {
    case AudioStreamFormat::SampleType::Float32:
        mix(static_cast<const float *>(frames), [](float v) { return v; });
        break;
    case AudioStreamFormat::SampleType::Int16:
        mix(static_cast<const int16_t *>(frames), [](int16_t v) { return v / 32768.0f; });
        break;
    case AudioStreamFormat::SampleType::Int32:
        mix(static_cast<const int32_t *>(frames),
            [](int32_t v) { return static_cast<float>(v / 2147483648.0); });
        break;
    case AudioStreamFormat::SampleType::UInt8:
        mix(static_cast<const uint8_t *>(frames), [](uint8_t v) { return (v - 128) / 128.0f; });
        break;
    }
}

void SampleRateConverter::resample(bool last, std::vector<float> &out)
{
    if (!resampler) {
        // Pass-through holds nothing back, so a flush has nothing to add; mono still contains the
        // previous buffer and must not be sent twice.
        if (!last) {
            out.insert(out.end(), mono.begin(), mono.end());
        }
        return;
    }
    const size_t inputCount = last ? 0 : mono.size();
    // Expected output plus a margin: 480 frames from 48000 to 16000 Hz give 160 + 256 = 416. It
    // need not be exact, since the loop continues while the output comes back full.
    const size_t room = static_cast<size_t>(std::ceil(inputCount * rate / input.sampleRate)) + 256;
    scratch.resize(room);
    size_t consumed = 0;
    for (;;) {
        size_t used = 0;
        size_t produced = 0;
        // A null input tells soxr that the stream has ended, and it then releases the samples it
        // still holds.
        const float *in = last ? nullptr : mono.data() + consumed;
        soxr_process(resampler, in, inputCount - consumed, &used, scratch.data(), room, &produced);
        consumed += used;
        out.insert(out.end(), scratch.begin(), scratch.begin() + static_cast<long>(produced));
        // Input fully taken and the output not full: nothing more comes out of this call.
        if (consumed >= inputCount && produced < room) {
            break;
        }
        // No progress in either direction would repeat forever, so the loop ends here.
        if (produced == 0 && used == 0) {
            break;
        }
    }
}

void SampleRateConverter::process(const void *frames, qint64 frameCount, std::vector<float> &out)
{
    if (!valid || !frames || frameCount <= 0) {
        return;
    }
    toMono(frames, frameCount);
    resample(false, out);
}

void SampleRateConverter::process(const void *frames, qint64 frameCount, std::vector<int16_t> &out)
{
    converted.clear();
    // Passing a float vector selects the other overload, which does the mixing and resampling; on
    // invalid input converted stays empty and nothing is appended.
    process(frames, frameCount, converted);
    out.reserve(out.size() + converted.size());
    for (float v : converted) {
        out.push_back(toInt16(v));
    }
}

void SampleRateConverter::flush(std::vector<float> &out)
{
    if (valid) {
        resample(true, out);
    }
}

void SampleRateConverter::flush(std::vector<int16_t> &out)
{
    converted.clear();
    flush(converted);
    for (float v : converted) {
        out.push_back(toInt16(v));
    }
}
