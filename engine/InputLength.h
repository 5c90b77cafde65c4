// How long a conversion of an input runs: its streams as the engine lines them up. A stream that
// starts far later than the input (more than the timestamp-jump threshold, "dts_delta_threshold")
// is moved to the input's start, so the gap is not converted; a container length that none of the
// streams supports is not taken.
#pragma once

#include <cstdint>

struct AVFormatContext;
struct AVStream;

// The engine's timestamp-jump threshold ("dts_delta_threshold") unless an option changes it.
constexpr float DefaultDtsDeltaThreshold = 10.0f;

// The shift, in microseconds (0 or negative), that moves a stream starting more than
// thresholdSeconds after the input's start to that start.
int64_t LateStreamShift(const AVFormatContext* input, const AVStream* stream, double thresholdSeconds);

// The length in microseconds the engine converts of an opened input (its streams probed): the span
// of its streams after the late ones are moved, or the container's duration when the streams agree
// with it; the library's no-value marker when neither is known.
int64_t ConvertedLength(const AVFormatContext* input, double thresholdSeconds);
