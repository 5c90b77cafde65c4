// Target presets: the container, codecs, picture, rates and audio parameters that VCD, SVCD, DVD and
// DV require, for PAL, NTSC or NTSC film, the norm given or detected from the frame rate.
#include <cmath>

#include "FFmpeg.h"
#include "Format.h"

namespace {

enum TNorm { kPal = 0, kNtsc = 1, kFilm = 2 };
enum TTargetType { kVcd, kSvcd, kDvd, kDv };

// A setting's value for PAL and for NTSC (norms 1 and 2); no value leaves the setting unchanged, and a
// single value serves both norms.
struct TByNorm {
  const char* Pal = nullptr;
  const char* Ntsc = nullptr;
  const char* For(int norm) const { return norm == kPal || !Ntsc ? Pal : Ntsc; }
};

enum class TSettingKind {
  Named,         // through the named option (its checks apply)
  OutputFormat,  // the muxer of that short name
  Generic,       // generic option; one the library rejects is ignored
};

// One row per setting, one column per target type.
struct TTargetSetting {
  TSettingKind Kind;
  const char* Name;
  TByNorm ByType[4];  // vcd, svcd, dvd, dv and dv50
};

constexpr TSettingKind kNamed = TSettingKind::Named, kFormat = TSettingKind::OutputFormat,
                       kGeneric = TSettingKind::Generic;

const TTargetSetting kTargetSettings[] = {
    //                   vcd                      svcd                     dvd                      dv
    {kNamed, "vcodec", {{"mpeg1video"}, {"mpeg2video"}, {"mpeg2video"}, {}}},
    {kNamed, "acodec", {{"mp2"}, {"mp2"}, {"ac3"}, {}}},
    {kFormat, "f", {{"vcd"}, {"svcd"}, {"dvd"}, {"dv"}}},
    {kNamed, "s", {{"352x288", "352x240"}, {"480x576", "480x480"}, {"720x576", "720x480"}, {"720x576", "720x480"}}},
    {kNamed, "pix_fmt", {{}, {}, {}, {"yuv420p", "yuv411p"}}},  // dv50: yuv422p, below
    {kGeneric, "gop", {{"15", "18"}, {"15", "18"}, {"15", "18"}, {}}},
    {kGeneric, "b", {{"1150000"}, {"2040000"}, {"6000000"}, {}}},
    {kGeneric, "maxrate", {{"1150000"}, {"2516000"}, {"9000000"}, {}}},
    {kGeneric, "minrate", {{"1150000"}, {"0"}, {"0"}, {}}},
    {kGeneric, "bufsize", {{"327680"}, {"1835008"}, {"1835008"}, {}}},
    // The SVCD scan offset: the mpeg2video encoder's own option (the flag "+SCAN_OFFSET" is gone).
    {kGeneric, "scan_offset", {{}, {"1"}, {}, {}}},
    {kGeneric, "ab", {{"224000"}, {"224000"}, {"448000"}, {}}},
    {kGeneric, "packetsize", {{"2324"}, {"2324"}, {"2048"}, {}}},
    {kGeneric, "muxrate", {{"1411200"}, {}, {"10080000"}, {}}},
};

// Audio and muxing values that are not options, and the aspect ratio used when none is set.
struct TTargetNumbers {
  int SampleRate;
  bool StereoAlways;  // else only mono becomes stereo
  float MuxPreload;   // 0: unchanged
  const char* DefaultAspect;
};

constexpr TTargetNumbers kTargetNumbers[4] = {
    {44100, true, 0.44f, "4:3"},
    {44100, false, 0.0f, "4:3"},
    {48000, false, 0.0f, "16:9"},
    {48000, true, 0.0f, nullptr},
};

constexpr const char* kFrameRates[3] = {"25", "30000/1001", "24000/1001"};

// 0 for PAL, 1 for NTSC or film rates, -1 for any other rate (in thousandths of a frame per second).
int NormOfRate(long milliFps) {
  if (milliFps == 25000) return kPal;
  if (milliFps == 29970 || milliFps == 23976) return kNtsc;
  return -1;
}

long MilliFps(int num, int den) { return std::lround(double(num) * 1000.0 / double(den)); }

}  // namespace

void TCustomFFmpeg::ApplyTarget(const std::string& type, const std::string& normName,
                                const std::string& fallbackNorm) {
  int norm = normName == "pal" ? kPal : normName == "ntsc" ? kNtsc : normName == "film" ? kFilm : -1;
  if (norm < 0) {
    if (FFrameRate.Den == 0) throw FFMpegException("frame_rate is invalid.");
    norm = NormOfRate(MilliFps(FFrameRate.Num, FFrameRate.Den));
    // The frame rates of the opened inputs' video streams, in order.
    for (int file = 0; norm < 0 && file < FInputFileCount; ++file) {
      const AVFormatContext* input = FInputFiles[file];
      for (unsigned i = 0; norm < 0 && input && i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        AVRational rate = stream->r_frame_rate;
        if (rate.num <= 0 || rate.den <= 0) rate = stream->avg_frame_rate;
        if (rate.num > 0 && rate.den > 0) norm = NormOfRate(MilliFps(rate.num, rate.den));
      }
    }
    if (norm < 0) norm = fallbackNorm == "film" ? kFilm : fallbackNorm == "ntsc" ? kNtsc : kPal;
    if (FVerbose > 0) LogF(1, "Assuming %s for target.", norm != kPal ? "NTSC" : "PAL");
  }

  const int column = type == "vcd" ? kVcd : type == "svcd" ? kSvcd : type == "dvd" ? kDvd
                     : type == "dv" || type == "dv50"                     ? kDv
                                                                          : -1;
  if (column < 0) throw FFMpegException("Unknown target type");

  for (const TTargetSetting& setting : kTargetSettings) {
    const char* value = setting.ByType[column].For(norm);
    if (!value) continue;
    switch (setting.Kind) {
      case TSettingKind::Named:
        SetOption(setting.Name, value);
        break;
      case TSettingKind::OutputFormat:
        FOutputFormat = av::av_guess_format(value, nullptr, nullptr);
        if (!FOutputFormat) throw FFMpegException(Format("Unknown input or output format: %s", value));
        break;
      case TSettingKind::Generic:
        SetTextOption(setting.Name, value);
        break;
    }
  }
  if (type == "dv50") SetOption("pix_fmt", "yuv422p");
  SetOption("r", kFrameRates[norm]);

  const TTargetNumbers& numbers = kTargetNumbers[column];
  FAudioSampleRate = numbers.SampleRate;
  if (numbers.StereoAlways || FAudioChannels == 1) FAudioChannels = 2;
  if (numbers.MuxPreload > 0.0f) FMuxPreload = numbers.MuxPreload;
  if (numbers.DefaultAspect && FFrameAspectRatio == 0.0f) SetOption("aspect", numbers.DefaultAspect);
}
