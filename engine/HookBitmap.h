// The picture the custom hook draws on: a 24-bit bitmap (blue, green, red bytes per pixel, rows top
// to bottom, each row padded to four bytes like a device-independent bitmap) with row access and a
// canvas lock. The engine holds the lock for the whole call of the hook; a handler that hands the
// bitmap to another thread takes the lock there too.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class THookBitmap {
 public:
  static constexpr int BitsPerPixel = 24;

  // A bitmap of width x height pixels, all black.
  THookBitmap(int width, int height);
  THookBitmap(const THookBitmap&) = delete;
  THookBitmap& operator=(const THookBitmap&) = delete;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Bytes of one row's pixels (width x 3), and the distance between rows.
  int RowBytes() const { return FWidth * 3; }
  int Stride() const { return FStride; }
  // Row `row` (0 = top); `row` must lie in 0 .. Height() - 1.
  uint8_t* ScanLine(int row) { return FBits.data() + static_cast<size_t>(row) * FStride; }
  const uint8_t* ScanLine(int row) const { return FBits.data() + static_cast<size_t>(row) * FStride; }
  // The colour of a pixel and a filled rectangle, as drawing code wants them; blue, green, red.
  void SetPixel(int x, int y, uint8_t blue, uint8_t green, uint8_t red);
  // Fills the part of [left, right) x [top, bottom) that lies inside the bitmap.
  void FillRect(int left, int top, int right, int bottom, uint8_t blue, uint8_t green, uint8_t red);

  // The canvas lock.
  void Lock() { FCanvasLock.lock(); }
  void Unlock() { FCanvasLock.unlock(); }

 private:
  int FWidth;
  int FHeight;
  int FStride;
  std::vector<uint8_t> FBits;
  std::mutex FCanvasLock;
};

// A bitmap of the given size and bits per pixel; only 24 is made.
std::unique_ptr<THookBitmap> CreateHookBitmap(int width, int height, int bitsPerPixel);
