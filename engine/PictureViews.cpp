/*
 * Crops and pads pictures by plane arithmetic, using the pixel-format descriptor's chroma
 * subsampling shifts and per-plane pixel steps. CropPictureView only moves plane pointers within
 * the existing buffer. PadPicture writes bands of one colour plane by plane and optionally copies
 * a source into the inner rectangle.
 */
#include "PictureViews.h"

#include <cstring>

namespace {

constexpr uint64_t kUnsupportedFlags = AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL;

// Rounds the division by 2^shift up: for value 5 and shift 1, -5 >> 1 is -3, so the result is 3.
int CeilShift(int value, int shift) { return -((-value) >> shift); }

}  // namespace

int CropPictureView(uint8_t* data[4], const int linesize[4], AVPixelFormat format, int top, int left) {
  const AVPixFmtDescriptor* desc = av::av_pix_fmt_desc_get(format);
  if (!desc || (desc->flags & kUnsupportedFlags) || top < 0 || left < 0) return -1;
  // Offsets must be multiples of the chroma subsampling: in 4:2:0 a top of 3 gives 3 & 1 = 1 and
  // is refused.
  if ((top & ((1 << desc->log2_chroma_h) - 1)) || (left & ((1 << desc->log2_chroma_w) - 1))) return -1;
  int steps[4];
  av::av_image_fill_max_pixsteps(steps, nullptr, desc);
  const bool packed = !(desc->flags & AV_PIX_FMT_FLAG_PLANAR);
  for (int plane = 0; plane < 4; ++plane) {
    if (!data[plane]) continue;
    // Chroma planes of planar formats are subsampled both ways; a packed format that subsamples
    // chroma (YUYV) stores one step per pair of pixels.
    const bool chroma = !packed && (plane == 1 || plane == 2);
    const int shiftW = chroma || packed ? desc->log2_chroma_w : 0;
    const int shiftH = chroma ? desc->log2_chroma_h : 0;
    // In 4:2:0 with top 4 and left 6, the luma plane moves 4 rows and 6 pixels, the chroma planes
    // 2 rows and 3 samples.
    data[plane] += static_cast<ptrdiff_t>(top >> shiftH) * linesize[plane] + (left >> shiftW) * steps[plane];
  }
  return 0;
}

int PadPicture(uint8_t* const data[4], const int linesize[4], const uint8_t* const source[4],
               const int sourceLinesize[4], AVPixelFormat format, int width, int height, int top, int bottom,
               int left, int right, const int color[3]) {
  const AVPixFmtDescriptor* desc = av::av_pix_fmt_desc_get(format);
  if (!desc || (desc->flags & (kUnsupportedFlags | AV_PIX_FMT_FLAG_RGB))) return -1;
  // A format with one or two components counts as gray, and only its first plane is padded.
  const bool gray = desc->nb_components <= 2;
  if (!gray && !(desc->flags & AV_PIX_FMT_FLAG_PLANAR)) return -1;
  for (int c = 0; c < desc->nb_components; ++c)
    if (desc->comp[c].depth != 8 || desc->comp[c].step != 1) return -1;
  if (top < 0 || bottom < 0 || left < 0 || right < 0) return -1;
  const int planes = gray ? 1 : 3;
  for (int plane = 0; plane < planes; ++plane) {
    const int shiftW = plane ? desc->log2_chroma_w : 0;
    const int shiftH = plane ? desc->log2_chroma_h : 0;
    const int w = CeilShift(width, shiftW), h = CeilShift(height, shiftH);
    // Bands round down per plane, so a left band of 3 in 4:2:0 gives a chroma band of 1.
    const int t = top >> shiftH, b = bottom >> shiftH, l = left >> shiftW, r = right >> shiftW;
    const int innerW = w - l - r, innerH = h - t - b;
    if (innerW <= 0 || innerH <= 0) return -1;
    const int value = color[plane];
    for (int y = 0; y < h; ++y) {
      uint8_t* row = data[plane] + static_cast<ptrdiff_t>(y) * linesize[plane];
      if (y < t || y >= h - b) {
        std::memset(row, value, w);
        continue;
      }
      std::memset(row, value, l);
      std::memset(row + w - r, value, r);
      // Without a source, the inner rectangle keeps whatever the output already held.
      if (source)
        std::memcpy(row + l, source[plane] + static_cast<ptrdiff_t>(y - t) * sourceLinesize[plane], innerW);
    }
  }
  return 0;
}
