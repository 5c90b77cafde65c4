// The two option records of a job: what the application fills for an input and for an output.
// Initialise() writes the defaults; the component turns the fields into named options.
#pragma once

#include <cstdint>
#include <string>

struct TInputOptions {
  std::string FileName;
  std::string FileFormat;
  int32_t StartTime = -1;   // milliseconds
  int32_t ProgramID = -1;
  std::string ExtraOptions; // one name=value pair per line

  void Initialise() { *this = TInputOptions(); }
};

struct TOutputOptions {
  std::string FileName;
  std::string Reserved;
  std::string FileFormat;
  int32_t PacketSize = -1;
  int32_t MuxRate = -1;
  float MuxDelay = -1.0f;    // seconds
  float MuxPreload = -1.0f;  // seconds
  std::string AudioCodec;
  bool DisableAudio = false;
  int32_t AudioVolume = -1;
  int32_t AudioChannels = -1;
  int32_t AudioSampleRate = -1;
  int32_t AudioBitrate = -1;
  int32_t AudioBitrateTolerance = -1;
  std::string AudioLanguage;
  int32_t AudioSyncMethod = 0;
  std::string AudioTag;
  std::string VideoCodec;
  bool DisableVideo = false;
  std::string FrameRate;
  std::string FrameSize;
  std::string FrameAspectRatio;
  int32_t CropTop = -1, CropBottom = -1, CropLeft = -1, CropRight = -1;
  int32_t PadTop = -1, PadBottom = -1, PadLeft = -1, PadRight = -1;
  int32_t PadColor = 0;  // red in the lowest byte, then green, then blue
  int32_t GopSize = -1;
  int32_t VideoBitrate = -1;
  int32_t VideoMaxRate = -1;
  int32_t VideoMinRate = -1;
  int32_t VideoBitrateTolerance = -1;
  int32_t VideoBufferSize = -1;
  int32_t VideoSyncMethod = -1;
  std::string VideoTag;
  bool DisableSubtitle = false;
  std::string SubtitleLanguage;
  bool CopyTimestamps = false;
  int32_t RecordingTime = -1;  // milliseconds
  double Timestamp = -1.0;     // local date-time in days since 1899-12-30; 0 = now; negative = unset
  int32_t Year = -1;
  int32_t Track = -1;
  char Title[512] = {};
  char Author[512] = {};
  char Copyright[512] = {};
  char Comment[512] = {};
  char Album[512] = {};
  char Genre[32] = {};
  int32_t Target = 0;              // 1 vcd, 2 svcd, 3 dvd
  int32_t TargetNorm = 0;          // 0 auto, 1 pal, 2 ntsc
  int32_t TargetFallbackNorm = 1;  // 1 pal, else ntsc
  bool CustomHook = false;
  bool BeforeHook = false;
  std::string HookRanges;    // "start-end,start-end" in milliseconds
  std::string ExtraOptions;  // one name=value pair per line

  void Initialise() { *this = TOutputOptions(); }
};
