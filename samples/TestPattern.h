// The deterministic content of generated clips: a moving box over a luma ramp, and a sine tone.
// Tests compare decoded pixels and samples with these formulas.
#pragma once

#include <cstdint>

struct AVFrame;

namespace testmedia {

// The tone on every channel: a sine of this frequency and peak (a fraction of full scale).
constexpr double ToneFrequency = 440.0;
constexpr double ToneAmplitude = 0.5;
// The tone's peak as a signed 16-bit sample.
constexpr int TonePeakS16 = 16384;

// Value of the tone (-ToneAmplitude..ToneAmplitude) at sample index n.
double ToneSample(int64_t n, int sampleRate);

// The moving box: a square of BoxSize(height) pixels, moving right by BoxStep pixels per frame
// (wrapping), vertically centred.
constexpr int BoxStep = 4;
constexpr int BoxLuma = 235;
constexpr int BoxU = 90;
constexpr int BoxV = 200;
int BoxSize(int height);
int BoxLeft(int frameIndex, int width, int height);
int BoxTop(int height);

struct TPatternPixel {
  int Y, U, V;
};
// The colour the pattern gives frame frameIndex at (x, y) of a width x height picture. Outside the
// box the luma is a horizontal ramp from 16 to 143 and the chroma is neutral (128).
TPatternPixel PatternPixel(int frameIndex, int x, int y, int width, int height);

// Adds busy detail to a yuv420p picture of the pattern (TClipSpec::Busy): grain that changes every
// picture, checks of 3 x 5 pixels that drift by two pixels per picture, and the picture's time as
// "MM:SS:FF" in large digits at the top left (at `rate` pictures per second).
void AddBusyDetail(AVFrame* frame, int index, int width, int height, int rate);

}  // namespace testmedia
