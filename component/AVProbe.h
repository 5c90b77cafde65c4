// The media probe: opens a media file only to read its description (stream counts, container
// times, bit rate and metadata, and the properties of a video stream). The last file stays open
// until the next load or CloseFile. One probe must not be used by two threads at once.
#pragma once

#include <cstdint>
#include <string>

struct AVFormatContext;

// The container's description. Every number is -1 while nothing is loaded.
struct TAVFileInfo {
  int64_t StartTime = -1;  // microseconds; the library's no-value marker when the file has none
  // Microseconds a conversion runs (streams that start far apart counted as the engine lines them
  // up); the library's no-value marker when the file has none.
  int64_t Duration = -1;
  int32_t BitRate = -1;    // bit/s
  int64_t Timestamp = -1;  // creation time, microseconds since 1970; 0 when the file has none
  std::string Title;
  std::string Author;
  std::string Copyright;
  std::string Comment;
  std::string Album;
  int32_t Year = -1;   // 0 when the file has none
  int32_t Track = -1;  // 0 when the file has none
  std::string Genre;
};

// One video stream's description; the defaults stand for "not known".
struct TAVVideoStreamInfo {
  std::string Language;
  std::string CodecName;
  int64_t StreamStartTime = -1;  // in the stream's time base
  int64_t StartTimeUs = -1;
  int64_t StreamDuration = -1;  // in the stream's time base
  int64_t DurationUs = -1;
  int32_t BitRate = -1;
  int32_t Height = -1;
  int32_t Width = -1;
  float DisplayAspectRatio = -1.0f;  // width x sample aspect / height
  int32_t PixFmt = -1;
  int32_t FrameRateNum = -1;  // the stream's real frame rate
  int32_t FrameRateDen = -1;
};

// Throws std::runtime_error naming the first of libavcodec, libavformat, libavutil and libswscale
// that is not bound.
void CheckLibraries();

class TAVProbe {
 public:
  TAVProbe() = default;
  ~TAVProbe();
  TAVProbe(const TAVProbe&) = delete;
  TAVProbe& operator=(const TAVProbe&) = delete;

  // Does nothing; called by the component after creating the probe.
  void Init() {}
  // Opens the file (with the named demuxer when formatName is not empty) and learns its streams.
  // Throws when the libraries are not bound; any other failure returns false with LastErrorText
  // and leaves the probe empty.
  bool LoadFile(const std::string& fileName, const std::string& formatName = "");
  void CloseFile();

  // Without a file these give the defaults and log "file not loaded.".
  void GetFileInfo(TAVFileInfo& info) const;
  // index -1 = the first video stream. Problems give the defaults and a log line.
  void GetVideoStreamInfo(int index, TAVVideoStreamInfo& info) const;

  const std::string& LastErrorText() const { return FLastErrorText; }
  const std::string& FormatName() const { return FFormatName; }
  int StreamCount() const { return FStreamCount; }
  int ProgramCount() const { return FProgramCount; }
  int AudioStreamCount() const { return FAudioStreamCount; }
  int VideoStreamCount() const { return FVideoStreamCount; }
  int SubtitleStreamCount() const { return FSubtitleStreamCount; }
  int FirstAudioStream() const { return FFirstAudioStream; }
  int FirstVideoStream() const { return FFirstVideoStream; }
  int FirstSubtitleStream() const { return FFirstSubtitleStream; }

 private:
  void RecountStreams();

  AVFormatContext* FInput = nullptr;
  std::string FLastErrorText;
  std::string FFormatName;
  int FStreamCount = -1;
  int FProgramCount = -1;
  int FAudioStreamCount = -1;
  int FVideoStreamCount = -1;
  int FSubtitleStreamCount = -1;
  int FFirstAudioStream = -1;
  int FFirstVideoStream = -1;
  int FFirstSubtitleStream = -1;
};
