// Crop views and pad bands by plane arithmetic.
#include <gtest/gtest.h>

#include <vector>

#include "MediaLibraries.h"
#include "PictureViews.h"

namespace {

// SetUp asserts that the media libraries bind, so a failed bind ends each test before any crop or
// pad call and reports the library's error text.
class PictureViewsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(BindAllLibraries("", true)) << MediaLibraryError(); }
};

// One crop case: Result is 0 when the crop is accepted and negative when it is refused, and
// Offsets is checked only for planes whose pointer is not null.
struct TCropCase {
  const char* Name;
  AVPixelFormat Format;
  int Top, Left;
  int Result;
  ptrdiff_t Offsets[3];  // expected pointer moves per plane (linesize 100 for every plane)
};

TEST_F(PictureViewsTest, CropMovesEachPlaneByItsOwnSubsampling) {
  // Worked offsets at linesize 100: yuv420p at top 4, left 6 moves luma by 406 and each chroma
  // plane by 203, since both axes are halved; bgr24 moves 2*100+5*3=215 at three bytes per pixel;
  // yuyv422 moves 100+4*2=108. Refused cases expect zero moves, so a refusal must leave every
  // pointer where it was.
  const TCropCase cases[] = {
      {"yuv420p", AV_PIX_FMT_YUV420P, 4, 6, 0, {4 * 100 + 6, 2 * 100 + 3, 2 * 100 + 3}},
      {"yuv422p", AV_PIX_FMT_YUV422P, 3, 2, 0, {3 * 100 + 2, 3 * 100 + 1, 3 * 100 + 1}},
      {"yuv444p", AV_PIX_FMT_YUV444P, 1, 1, 0, {101, 101, 101}},
      {"bgr24 packed", AV_PIX_FMT_BGR24, 2, 5, 0, {2 * 100 + 15, 0, 0}},
      {"yuyv422 packed subsampled", AV_PIX_FMT_YUYV422, 1, 4, 0, {100 + 8, 0, 0}},
      {"odd left splits 4:2:0 chroma", AV_PIX_FMT_YUV420P, 2, 3, -1, {0, 0, 0}},
      {"odd top splits 4:2:0 chroma", AV_PIX_FMT_YUV420P, 1, 2, -1, {0, 0, 0}},
      {"paletted", AV_PIX_FMT_PAL8, 0, 2, -1, {0, 0, 0}},
      {"negative", AV_PIX_FMT_YUV420P, -2, 0, -1, {0, 0, 0}},
  };
  // Static, so the buffers are zeroed and kept off the stack; 4096 bytes per plane covers every
  // offset above.
  static uint8_t buffer[3][4096];
  for (const TCropCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Packed formats keep their pixels in one plane, so planes 1 and 2 stay null with linesize 0
    // and the offset loop skips them.
    const bool packed = c.Format == AV_PIX_FMT_BGR24 || c.Format == AV_PIX_FMT_YUYV422 || c.Format == AV_PIX_FMT_PAL8;
    uint8_t* data[4] = {buffer[0], packed ? nullptr : buffer[1], packed ? nullptr : buffer[2], nullptr};
    const int linesize[4] = {100, packed ? 0 : 100, packed ? 0 : 100, 0};
    EXPECT_EQ(CropPictureView(data, linesize, c.Format, c.Top, c.Left), c.Result);
    for (int p = 0; p < 3; ++p)
      if (data[p]) {
        EXPECT_EQ(data[p] - buffer[p], c.Offsets[p]) << "plane " << p;
      }
  }
}

// A picture in yuv420p whose every plane has its own buffer and linesize.
struct TPicture {
  // Chroma planes round odd sizes up, and each row is linesizeExtra bytes wider than the picture;
  // every byte starts at 0xEE so untouched bytes show up.
  TPicture(int width, int height, int linesizeExtra) {
    for (int p = 0; p < 3; ++p) {
      const int w = p ? (width + 1) / 2 : width, h = p ? (height + 1) / 2 : height;
      linesize[p] = w + linesizeExtra;
      planes[p].assign(static_cast<size_t>(linesize[p]) * h, 0xEE);
      data[p] = planes[p].data();
    }
  }
  // Indexing goes by linesize, not width, so the padding bytes at the end of each row are never
  // read as pixels.
  uint8_t At(int plane, int x, int y) const { return data[plane][y * linesize[plane] + x]; }
  std::vector<uint8_t> planes[3];
  uint8_t* data[4] = {};
  int linesize[4] = {};
};

TEST_F(PictureViewsTest, PadCopiesTheInnerPictureBetweenBandsOfThePadColour) {
  TPicture source(4, 4, 3);
  for (int p = 0; p < 3; ++p)
    for (size_t i = 0; i < source.planes[p].size(); ++i) source.planes[p][i] = static_cast<uint8_t>(50 + p * 50 + i);
  // The 10x8 output, less bands of 2 on top, 2 on the bottom, 2 on the left and 4 on the right,
  // leaves exactly the 4x4 source; the 5x4 chroma planes leave its 2x2 chroma planes.
  TPicture out(10, 8, 5);
  const int color[3] = {16, 128, 120};
  ASSERT_EQ(PadPicture(out.data, out.linesize, source.data, source.linesize, AV_PIX_FMT_YUV420P, 10, 8, 2, 2, 2, 4,
                       color),
            0);
  for (int p = 0; p < 3; ++p) {
    const int shift = p ? 1 : 0;
    const int w = 10 >> shift, h = 8 >> shift, t = 2 >> shift, l = 2 >> shift, r = 4 >> shift, b = 2 >> shift;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool inner = y >= t && y < h - b && x >= l && x < w - r;
        const uint8_t expected = inner ? source.At(p, x - l, y - t) : static_cast<uint8_t>(color[p]);
        ASSERT_EQ(out.At(p, x, y), expected) << "plane " << p << " at " << x << "," << y;
      }
    // The linesize padding beyond the picture's width is left alone.
    EXPECT_EQ(out.data[p][w], 0xEE);
  }
}

TEST_F(PictureViewsTest, PadWithoutSourceFillsOnlyTheBands) {
  TPicture out(8, 8, 0);
  const int color[3] = {1, 2, 3};
  // Bands of 2 on top and 2 at the right, as the checked pixels show, leave the rest of luma and a
  // 3x3 block of each chroma plane at 0xEE.
  ASSERT_EQ(PadPicture(out.data, out.linesize, nullptr, nullptr, AV_PIX_FMT_YUV420P, 8, 8, 2, 0, 0, 2, color), 0);
  EXPECT_EQ(out.At(0, 0, 0), 1);
  EXPECT_EQ(out.At(0, 7, 5), 1);    // right band
  EXPECT_EQ(out.At(0, 0, 5), 0xEE);  // inner rectangle untouched
  EXPECT_EQ(out.At(1, 0, 0), 2);
  EXPECT_EQ(out.At(2, 3, 3), 3);
  EXPECT_EQ(out.At(2, 0, 3), 0xEE);
}

TEST_F(PictureViewsTest, PadRefusesFormatsAndBandsItCannotFill) {
  TPicture out(8, 8, 0);
  const int color[3] = {16, 128, 128};
  // Refused in turn: a packed RGB format, a 10-bit format, and top and bottom bands that together
  // take all 8 rows.
  EXPECT_LT(PadPicture(out.data, out.linesize, nullptr, nullptr, AV_PIX_FMT_RGB24, 8, 8, 2, 2, 2, 2, color), 0);
  EXPECT_LT(PadPicture(out.data, out.linesize, nullptr, nullptr, AV_PIX_FMT_YUV420P10LE, 8, 8, 2, 2, 2, 2, color), 0);
  EXPECT_LT(PadPicture(out.data, out.linesize, nullptr, nullptr, AV_PIX_FMT_YUV420P, 8, 8, 4, 4, 0, 0, color), 0);
}

}  // namespace
