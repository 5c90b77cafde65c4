/*
 * Converts decoded audio from interleaved signed 16-bit samples into the sample formats encoders
 * take. ConvertS16Samples picks the element type and scaling for the format and hands them to
 * Store, which writes either one interleaved plane or one plane per channel. The caller must
 * supply planes large enough for every sample.
 */
#include "SampleConvert.h"

#include <cstring>

namespace {

// Planar output de-interleaves the source: with two channels, source values 0, 2, 4 go to plane 0
// and values 1, 3, 5 go to plane 1.
template <typename T, typename Convert>
void Store(const int16_t* source, int samples, int channels, bool planar, uint8_t* const* planes, Convert convert) {
  if (!planar) {
    T* out = reinterpret_cast<T*>(planes[0]);
    for (int i = 0; i < samples * channels; ++i) out[i] = convert(source[i]);
    return;
  }
  for (int c = 0; c < channels; ++c) {
    T* out = reinterpret_cast<T*>(planes[c]);
    for (int i = 0; i < samples; ++i) out[i] = convert(source[i * channels + c]);
  }
}

}  // namespace

bool ConvertS16Samples(const int16_t* source, int samples, int channels, AVSampleFormat format,
                       uint8_t* const* planes) {
  switch (format) {
    case AV_SAMPLE_FMT_S16:
      std::memcpy(planes[0], source, static_cast<size_t>(samples) * channels * sizeof(int16_t));
      return true;
    case AV_SAMPLE_FMT_S16P:
      Store<int16_t>(source, samples, channels, true, planes, [](int16_t v) { return v; });
      return true;
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_U8P:
      Store<uint8_t>(source, samples, channels, format == AV_SAMPLE_FMT_U8P, planes,
                     [](int16_t v) { return static_cast<uint8_t>((v >> 8) + 128); });
      return true;
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S32P:
      Store<int32_t>(source, samples, channels, format == AV_SAMPLE_FMT_S32P, planes,
                     [](int16_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 16); });
      return true;
    case AV_SAMPLE_FMT_S64:
    case AV_SAMPLE_FMT_S64P:
      Store<int64_t>(source, samples, channels, format == AV_SAMPLE_FMT_S64P, planes,
                     [](int16_t v) { return static_cast<int64_t>(static_cast<uint64_t>(v) << 48); });
      return true;
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP:
      Store<float>(source, samples, channels, format == AV_SAMPLE_FMT_FLTP, planes,
                   [](int16_t v) { return v * (1.0f / 32768.0f); });
      return true;
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_DBLP:
      Store<double>(source, samples, channels, format == AV_SAMPLE_FMT_DBLP, planes,
                    [](int16_t v) { return v * (1.0 / 32768.0); });
      return true;
    default:
      return false;
  }
}
