#pragma once

#include "platform/audio/AudioStreamFormat.h"

#include <cstdint>

// Level of one buffer for the recorder bar: ten times the mean absolute amplitude of channel 0,
// capped at 1. Integer samples are scaled to [-1, 1] first, so every sample format gives the
// same level for the same sound.
float audioLevel(const void *frames, qint64 frameCount, const AudioStreamFormat &format);
