// Conversion of the pipeline's interleaved 16-bit samples into encoder sample formats.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SampleConvert.h"

namespace {

// Three sample frames of two channels each, stored interleaved as left, right, left, right and so
// on.
constexpr int kChannels = 2, kSamples = 3;
// Interleaved left/right values, including both extremes.
constexpr int16_t kSource[kSamples * kChannels] = {0, -32768, 32767, 16384, -1, 256};

template <typename T>
std::vector<T> Convert(AVSampleFormat format) {
  std::vector<T> out(kSamples * kChannels);
  uint8_t* planes[2];
  // Relies on the planar AVSampleFormat values lying in one contiguous range from U8P to DBLP. For
  // those formats the second plane starts kSamples elements into the same vector, so the result
  // reads as all left samples and then all right samples.
  const bool planar = format >= AV_SAMPLE_FMT_U8P && format <= AV_SAMPLE_FMT_DBLP;
  planes[0] = reinterpret_cast<uint8_t*>(out.data());
  planes[1] = planar ? reinterpret_cast<uint8_t*>(out.data() + kSamples) : nullptr;
  EXPECT_TRUE(ConvertS16Samples(kSource, kSamples, kChannels, format, planes));
  return out;
}

TEST(SampleConvertTest, PackedFormatsKeepTheInterleaving) {
  EXPECT_EQ(Convert<int16_t>(AV_SAMPLE_FMT_S16), (std::vector<int16_t>{0, -32768, 32767, 16384, -1, 256}));
  // U8 is the sample shifted right by 8, plus 128: -32768 → 0, 16384 → 192, -1 → 127, 256 → 129.
  // S32 shifts left by 16, and float divides by 32768, so -32768 → -1.0.
  EXPECT_EQ(Convert<uint8_t>(AV_SAMPLE_FMT_U8), (std::vector<uint8_t>{128, 0, 255, 192, 127, 129}));
  EXPECT_EQ(Convert<int32_t>(AV_SAMPLE_FMT_S32),
            (std::vector<int32_t>{0, INT32_MIN, 32767 << 16, 16384 << 16, -65536, 256 << 16}));
  EXPECT_EQ(Convert<float>(AV_SAMPLE_FMT_FLT),
            (std::vector<float>{0.0f, -1.0f, 32767 / 32768.0f, 0.5f, -1 / 32768.0f, 256 / 32768.0f}));
}

TEST(SampleConvertTest, PlanarFormatsSplitTheChannels) {
  // The left channel comes out as 0, 32767, -1, followed by the right channel as -32768, 16384,
  // 256.
  EXPECT_EQ(Convert<int16_t>(AV_SAMPLE_FMT_S16P), (std::vector<int16_t>{0, 32767, -1, -32768, 16384, 256}));
  EXPECT_EQ(Convert<float>(AV_SAMPLE_FMT_FLTP),
            (std::vector<float>{0.0f, 32767 / 32768.0f, -1 / 32768.0f, -1.0f, 0.5f, 256 / 32768.0f}));
  EXPECT_EQ(Convert<int32_t>(AV_SAMPLE_FMT_S32P),
            (std::vector<int32_t>{0, 32767 << 16, -65536, INT32_MIN, 16384 << 16, 256 << 16}));
  EXPECT_EQ(Convert<double>(AV_SAMPLE_FMT_DBLP), (std::vector<double>{0.0, 32767 / 32768.0, -1 / 32768.0, -1.0, 0.5,
                                                                  256 / 32768.0}));
}

TEST(SampleConvertTest, UnknownFormatIsRefused) {
  uint8_t buffer[64];
  uint8_t* planes[1] = {buffer};
  // AV_SAMPLE_FMT_NONE is refused with false; the buffer is only there so the call has a plane to
  // receive.
  EXPECT_FALSE(ConvertS16Samples(kSource, kSamples, kChannels, AV_SAMPLE_FMT_NONE, planes));
}

}  // namespace
