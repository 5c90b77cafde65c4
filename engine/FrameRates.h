// Frame rates of real files: a sound estimate of an input's rate, and rates in terms the encoders'
// time bases can hold.
#pragma once

#include <vector>

#include "MediaLibraries.h"

// An input video stream's frame rate, as the engine converts it with no rate chosen.
struct TInputFrameRate {
  AVRational Rate{25, 1};
  // The pictures come at a varying rate: outputs that store a time per picture keep each one's own.
  bool Varies = false;
};

// The input video stream's frame rate: the library's estimate (which prefers the average rate to a
// "real" rate that is only the time base), or, when that is still the time base of a file with
// uneven timestamps (Matroska at 1000/1), the rate of the stream's first pictures. The pictures'
// times come from a complete index, or from the first ones read ahead. Where they come at a varying
// rate, the rate is no lower than the one most of them come at when that is clearly faster: a
// library estimate of the slowest stretch would drop the pictures of every faster one. 25/1 when
// nothing better is known.
TInputFrameRate EstimateFrameRate(AVFormatContext* input, AVStream* stream);

// The rate most pictures come at, from the distances between the pictures' times (seconds, in
// picture order), averaged over a few pictures at a time against jitter: the largest group of
// averages within 10 % of each other (the faster group on a tie), as the whole or NTSC rate within
// 1 % of its mean. 0/0 without two pictures.
AVRational DominantFrameRate(const std::vector<double>& steps);

// Whether the distances between pictures come in more than one rate: more than a fifth of their
// averages lie outside the group of the rate most pictures come at.
bool StepsVary(const std::vector<double>& steps);

// A rate whose terms fit the encoders' time bases: MPEG-4 Part 2 takes denominators up to 65535,
// while real files give rates such as 90000/2999 or 500000/33333. Such a rate within 0.1 % of a
// whole or an NTSC rate becomes that rate; any other is approximated within those terms.
AVRational FitFrameRate(AVRational rate);

// Whether the stream's pictures come at a varying rate: its average rate and the rate of its
// timestamps' common step differ by more than a percent.
bool FrameRateVaries(const AVStream* stream);
