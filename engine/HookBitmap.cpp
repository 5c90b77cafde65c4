/*
 * Holds the 24-bit hook bitmap's pixels in one zeroed buffer of Stride() bytes per row. Single
 * pixels and clipped rectangles are written through ScanLine. Bitmaps are made only for 24 bits
 * per pixel.
 */
#include "HookBitmap.h"

#include <algorithm>
#include <stdexcept>

// Sizes below zero become 0. The stride rounds width x 3 up to a multiple of four, so width 5
// gives 15 and then 16 bytes per row.
THookBitmap::THookBitmap(int width, int height)
    : FWidth(std::max(width, 0)), FHeight(std::max(height, 0)), FStride((FWidth * 3 + 3) & ~3),
      FBits(static_cast<size_t>(FStride) * FHeight) {}

void THookBitmap::SetPixel(int x, int y, uint8_t blue, uint8_t green, uint8_t red) {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
  uint8_t* pixel = ScanLine(y) + x * 3;
  pixel[0] = blue;
  pixel[1] = green;
  pixel[2] = red;
}

void THookBitmap::FillRect(int left, int top, int right, int bottom, uint8_t blue, uint8_t green, uint8_t red) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, FWidth);
  bottom = std::min(bottom, FHeight);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) SetPixel(x, y, blue, green, red);
}

std::unique_ptr<THookBitmap> CreateHookBitmap(int width, int height, int bitsPerPixel) {
  if (bitsPerPixel != THookBitmap::BitsPerPixel) throw std::invalid_argument("only 24-bit hook bitmaps exist");
  return std::make_unique<THookBitmap>(width, height);
}
