/*
 * Maps each recording format to a new, unopened encoder that the caller owns; wav yields null,
 * since it needs no encoder.
 */
#include "app/audio/CompressedAudioEncoder.h"

#include "app/audio/AacFileEncoder.h"
#include "app/audio/OpusFileEncoder.h"

std::unique_ptr<CompressedAudioEncoder> CompressedAudioEncoder::create(AudioFormat format)
{
    switch (format) {
    case AudioFormat::opus:
        return std::make_unique<OpusFileEncoder>();
    case AudioFormat::aac:
        return std::make_unique<AacFileEncoder>();
    case AudioFormat::wav:
        break;
    }
    return nullptr;
}
