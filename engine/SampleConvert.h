// Conversion of interleaved signed 16-bit samples, the pipeline's working form, into the sample
// format an audio encoder takes.
#pragma once

#include <cstdint>

#include "MediaLibraries.h"

// Writes `samples` sample frames of `channels` interleaved values from `source` into `planes`: one
// plane for a packed format, one per channel for a planar one. Returns false for a format it does
// not know.
bool ConvertS16Samples(const int16_t* source, int samples, int channels, AVSampleFormat format,
                       uint8_t* const* planes);
