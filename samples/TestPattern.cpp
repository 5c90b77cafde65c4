/*
 * Computes the deterministic test content: a sine tone value per sample index, and a box stepping
 * right over a luma ramp, per pixel, so tests can rebuild any frame. AddBusyDetail alters a
 * yuv420p picture in place with index-seeded grain, drifting checks and the picture's time drawn
 * by DrawCharacter.
 */
#include "TestPattern.h"

#include <algorithm>
#include <cmath>
#include <numbers>

extern "C" {
#include <libavutil/frame.h>
}

namespace testmedia {

double ToneSample(int64_t n, int sampleRate) {
  return ToneAmplitude * std::sin(2.0 * std::numbers::pi * ToneFrequency * double(n) / sampleRate);
}

// A quarter of the height, never under 4 pixels: 120 lines give 30.
int BoxSize(int height) { return std::max(4, height / 4); }

int BoxLeft(int frameIndex, int width, int height) {
  const int travel = std::max(1, width - BoxSize(height));
  // The box wraps within the width minus its size, kept at least 1 so the modulo never divides by
  // zero: at 160 x 120, frame 40 gives 160 % 130 = 30.
  return (frameIndex * BoxStep) % travel;
}

int BoxTop(int height) { return (height - BoxSize(height)) / 2; }

TPatternPixel PatternPixel(int frameIndex, int x, int y, int width, int height) {
  const int size = BoxSize(height);
  const int left = BoxLeft(frameIndex, width, height);
  const int top = BoxTop(height);
  if (x >= left && x < left + size && y >= top && y < top + size) return {BoxLuma, BoxU, BoxV};
  return {16 + x * 128 / width, 128, 128};
}

namespace {

// Digits 0-9 and ':' in 3 x 5 cells, one row of three bits per 3 bits, top row first.
constexpr uint16_t kDigitCells[11] = {0x7B6F, 0x2492, 0x73E7, 0x73CF, 0x5BC9, 0x79CF, 0x79EF, 0x7249, 0x7BEF, 0x7BCF, 0x0410};

void DrawCharacter(AVFrame* frame, int cell, int left, int top, int scale) {
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 3; ++column) {
      // Bit 14 holds the top left cell and lower bits follow row by row; off cells are painted 16,
      // covering the detail beneath.
      const bool on = kDigitCells[cell] >> (14 - (row * 3 + column)) & 1;
      for (int y = top + row * scale; y < top + (row + 1) * scale; ++y)
        for (int x = left + column * scale; x < left + (column + 1) * scale; ++x)
          frame->data[0][y * frame->linesize[0] + x] = on ? 235 : 16;
    }
}

}  // namespace

void AddBusyDetail(AVFrame* frame, int index, int width, int height, int rate) {
  uint32_t seed = 2654435761u * static_cast<uint32_t>(index + 1);
  auto grain = [&seed](int amplitude) {
    seed = seed * 1664525u + 1013904223u;
    // Advances the seed and maps its top byte 0..255 onto -amplitude..amplitude: for 8, byte 0
    // gives -8 and byte 255 gives 8.
    return static_cast<int>(seed >> 24) * (2 * amplitude + 1) / 256 - amplitude;
  };
  auto clamp = [](int value) { return static_cast<uint8_t>(value < 16 ? 16 : value > 235 ? 235 : value); };
  for (int y = 0; y < height; ++y) {
    uint8_t* line = frame->data[0] + y * frame->linesize[0];
    for (int x = 0; x < width; ++x) {
      const int check = ((x + 2 * index) / 3 + (y + index) / 5) & 1 ? 10 : -10;
      line[x] = clamp(line[x] + check + grain(8));
    }
  }
  for (int plane = 1; plane < 3; ++plane)
    for (int y = 0; y < (height + 1) / 2; ++y) {
      uint8_t* line = frame->data[plane] + y * frame->linesize[plane];
      for (int x = 0; x < (width + 1) / 2; ++x) line[x] = clamp(line[x] + grain(4));
    }
  // The time as MM:SS:FF, each cell scaled to a square of `scale` pixels.
  const int scale = height / 60 > 1 ? height / 60 : 1;
  // At 25 per second, index 1537 is second 61, picture 12, drawn as 01:01:12; cell 10 is the
  // colon.
  const int seconds = index / rate, pictures = index % rate;
  const int cells[8] = {seconds / 600 % 10, seconds / 60 % 10, 10, seconds % 60 / 10, seconds % 10, 10,
                        pictures / 10 % 10, pictures % 10};
  for (int i = 0; i < 8; ++i)
    if ((i + 1) * 4 * scale + scale <= width && 6 * scale <= height)
      DrawCharacter(frame, cells[i], scale + i * 4 * scale, scale, scale);
}

}  // namespace testmedia
