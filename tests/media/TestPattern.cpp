/*
 * Gives each test frame's pixel (a box moving right along the frame's middle band over a
 * left-to-right luma ramp) and each test tone sample.
 */
#include "TestPattern.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace testmedia {

double ToneSample(int64_t n, int sampleRate) {
  return ToneAmplitude * std::sin(2.0 * std::numbers::pi * ToneFrequency * double(n) / sampleRate);
}

int BoxSize(int height) { return std::max(4, height / 4); }

int BoxLeft(int frameIndex, int width, int height) {
  // For width 320, height 240 the box is 60 wide, so its left edge wraps modulo 260 and the box
  // never crosses the right edge.
  const int travel = std::max(1, width - BoxSize(height));
  return (frameIndex * BoxStep) % travel;
}

int BoxTop(int height) { return (height - BoxSize(height)) / 2; }

TPatternPixel PatternPixel(int frameIndex, int x, int y, int width, int height) {
  const int size = BoxSize(height);
  const int left = BoxLeft(frameIndex, width, height);
  const int top = BoxTop(height);
  if (x >= left && x < left + size && y >= top && y < top + size) return {BoxLuma, BoxU, BoxV};
  // Outside the box, luma ramps from 16 at x = 0 to just under 144, with neutral chroma 128.
  return {16 + x * 128 / width, 128, 128};
}

}  // namespace testmedia
