// Writes small deterministic clips with the bound media libraries, for tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct AVFrame;

namespace testmedia {

constexpr int BrightLuma = 180;

struct TClipSpec {
  // Muxer short name; empty = chosen from the file name's extension.
  std::string Container{};
  // Video: encoder name, empty = no video stream.
  std::string VideoEncoder{};
  int Width = 160;
  int Height = 120;
  int FrameRateNum = 25;
  int FrameRateDen = 1;
  int64_t VideoBitRate = 0;  // 0 = the encoder's default
  // Interlaced pictures: the two fields of picture n are taken at two instants, the even lines from
  // pattern frame 2n and the odd lines from pattern frame 2n + 1, so the moving box combs.
  bool Interlaced = false;
  // Detail an encoder must spend its bit rate on (for benchmarks): grain that changes every picture,
  // fine checks that drift, and the picture's time as large digits, over the pattern.
  bool Busy = false;
  // Every picture a plain light grey (luma BrightLuma) instead of the pattern: in an output, the
  // area that is not black is where the picture lies.
  bool Bright = false;
  int SampleAspectNum = 0;   // sample aspect ratio; 0 = unknown
  int SampleAspectDen = 1;
  // Pixel format name ("yuv422p", "yuv444p", "yuv420p10le"); empty = yuv420p, or the encoder's
  // first format when it has no yuv420p.
  std::string PixelFormat{};
  // Audio: encoder name, empty = no audio stream.
  std::string AudioEncoder{};
  int SampleRate = 44100;
  int Channels = 2;
  int64_t AudioBitRate = 0;  // 0 = the encoder's default
  double AudioStartSeconds = 0.0;  // when the first sample is heard; the video starts at 0
  // Subtitle: encoder name ("subrip", "ass" or "dvbsub"), empty = none. Two cues are written.
  std::string SubtitleEncoder{};
  double DurationSeconds = 1.0;
  // Video frames with index in [GapFirstFrame, GapFirstFrame + GapFrameCount) are not written; the
  // frames after the gap keep their timestamps, so the stream has a hole.
  int GapFirstFrame = 0;
  int GapFrameCount = 0;
  // Container metadata, key and value (for example {"title", "Clip"}).
  std::vector<std::pair<std::string, std::string>> Metadata{};
  // The streams' languages (ISO 639-2 codes such as "jpn"); empty = none.
  std::string VideoLanguage{};
  std::string AudioLanguage{};

  // Frames and samples the clip is made of (before any encoder padding).
  int VideoFrameCount() const;
  int WrittenVideoFrameCount() const;
  int64_t AudioSampleCount() const;
};

// The subtitle cues: start and end in milliseconds and the text of each.
struct TSubtitleCue {
  int StartMs;
  int EndMs;
  const char* Text;
};
constexpr TSubtitleCue SubtitleCues[] = {{100, 400, "First line"}, {500, 900, "Second line"}};

// Writes a value of -1..1 as sample `index` of `channel` in the frame's sample format (u8, s16, s32,
// flt, dbl, packed or planar); throws std::runtime_error for another format.
void PutSample(AVFrame* frame, int channel, int index, double value);

// Writes the clip; returns an error text, empty on success.
std::string WriteClip(const std::string& path, const TClipSpec& clipSpec);

}  // namespace testmedia
