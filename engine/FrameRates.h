// Frame rates of real files: a sound estimate of an input's rate, and rates in terms the encoders'
// time bases can hold.
#pragma once

#include "MediaLibraries.h"

// The input video stream's frame rate: the library's estimate (which prefers the average rate to a
// "real" rate that is only the time base), or, when that is still the time base of a file with
// uneven timestamps (Matroska at 1000/1), the rate of the stream's first pictures, read ahead and
// sought back. 25/1 when nothing better is known.
AVRational EstimateFrameRate(AVFormatContext* input, AVStream* stream);

// A rate whose terms fit the encoders' time bases: MPEG-4 Part 2 takes denominators up to 65535,
// while real files give rates such as 90000/2999 or 500000/33333. Such a rate within 0.1 % of a
// whole or an NTSC rate becomes that rate; any other is approximated within those terms.
AVRational FitFrameRate(AVRational rate);

// Whether the stream's pictures come at a varying rate: its average rate and the rate of its
// timestamps' common step differ by more than a percent.
bool FrameRateVaries(const AVStream* stream);
