/*
 * Wraps one opened container and reads only its description. LoadFile checks the bound libraries,
 * opens the file, probes stream parameters under CodecLock, and caches per-kind stream counts and
 * first indices through RecountStreams. GetFileInfo and GetVideoStreamInfo then read from the open
 * context. CloseFile runs at the start of each load and on any failure; it releases the context
 * and resets every count to -1, so a failed load never leaves the previous file visible.
 */
#include "AVProbe.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "FFmpeg.h"
#include "Format.h"
#include "InputLength.h"
#include "MediaLibraries.h"
#include "OpenErrors.h"
#include "ShownAspect.h"

namespace {

// Library bit rates are 64-bit; a value past the int32 range saturates instead of wrapping.
int32_t ClampToInt32(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

std::string MetadataText(const AVDictionary* metadata, const char* key) {
  const AVDictionaryEntry* entry = av::av_dict_get(metadata, key, nullptr, 0);
  return entry && entry->value ? entry->value : "";
}

// The leading number of a metadata text ("2008-05-01" gives 2008, "3/12" gives 3); 0 without one.
int32_t MetadataNumber(const AVDictionary* metadata, const char* key) {
  // strtoll stops at the first non-digit, and a text without a leading number, or an absent key,
  // gives 0.
  return ClampToInt32(std::strtoll(MetadataText(metadata, key).c_str(), nullptr, 10));
}

// Logs one of the probe's lines through the library's log at an engine level.
template <typename... Args>
void LogLine(int engineLevel, const char* format, Args... args) {
  av::av_log(nullptr, LibraryLogLevel(engineLevel), format, args...);
}

}  // namespace

void CheckLibraries() {
  if (!AVCodecLibrary().Bound()) throw std::runtime_error("LibAVCodec not loaded.");
  if (!AVFormatLibrary().Bound()) throw std::runtime_error("LibAVFormat not loaded.");
  if (!AVUtilLibrary().Bound()) throw std::runtime_error("LibAVUtil not loaded.");
  if (!SwScaleLibrary().Bound()) throw std::runtime_error("LibSwScale not loaded.");
}

TAVProbe::~TAVProbe() { CloseFile(); }

bool TAVProbe::LoadFile(const std::string& fileName, const std::string& formatName) {
  CheckLibraries();
  // Closing first means every early return below leaves the probe empty rather than still holding
  // the previous file.
  CloseFile();
  const AVInputFormat* format = nullptr;
  if (!formatName.empty()) {
    format = av::av_find_input_format(formatName.c_str());
    if (!format) {
      FLastErrorText = Format("Unknown input format: %s", formatName.c_str());
      return false;
    }
  }
  FInput = av::avformat_alloc_context();
  if (!FInput) {
    FLastErrorText = TCustomFFmpeg::OpenErrorText(fileName, AVERROR(ENOMEM));
    return false;
  }
  // A failed open frees the context and clears the pointer.
  const int opened = av::avformat_open_input(&FInput, fileName.c_str(), format, nullptr);
  if (opened < 0) {
    FLastErrorText = TCustomFFmpeg::OpenErrorText(fileName, ExplainOpenFailure(fileName, format != nullptr, opened));
    // FInput is already null here; the call still clears the format name and resets the counts.
    CloseFile();
    return false;
  }
  int probed;
  {
    // Probing opens decoders; the engine's input opening does the same under this lock.
    const std::lock_guard lock(CodecLock);
    probed = av::avformat_find_stream_info(FInput, nullptr);
  }
  if (probed < 0) {
    FLastErrorText = Format("%s: could not find codec parameters", fileName.c_str());
    CloseFile();
    return false;
  }
  RecountStreams();
  // Stored only after a successful probe, so FormatName stays empty after a failed load.
  FFormatName = formatName;
  return true;
}

void TAVProbe::CloseFile() {
  if (FInput) av::avformat_close_input(&FInput);
  FFormatName.clear();
  RecountStreams();
}

void TAVProbe::RecountStreams() {
  // -1 means nothing is loaded. The counts become 0 only once a context exists, so a loaded file
  // without audio reports 0 audio streams and an unloaded probe reports -1.
  FStreamCount = FProgramCount = -1;
  FAudioStreamCount = FVideoStreamCount = FSubtitleStreamCount = -1;
  FFirstAudioStream = FFirstVideoStream = FFirstSubtitleStream = -1;
  if (!FInput) return;
  FStreamCount = int(FInput->nb_streams);
  FProgramCount = int(FInput->nb_programs);
  FAudioStreamCount = FVideoStreamCount = FSubtitleStreamCount = 0;
  for (int i = 0; i < FStreamCount; ++i) {
    // Counts a stream of its kind and records its index if it is the first of that kind. Streams
    // are visited in order, so first ends up as the lowest index.
    auto count = [i](int& kindCount, int& first) {
      ++kindCount;
      if (first < 0) first = i;
    };
    switch (FInput->streams[i]->codecpar->codec_type) {
      case AVMEDIA_TYPE_VIDEO:
        // Cover art makes no file a video.
        if (!IsCoverArt(FInput->streams[i])) count(FVideoStreamCount, FFirstVideoStream);
        break;
      case AVMEDIA_TYPE_AUDIO:
        count(FAudioStreamCount, FFirstAudioStream);
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        count(FSubtitleStreamCount, FFirstSubtitleStream);
        break;
      default:
        break;
    }
  }
}

void TAVProbe::GetFileInfo(TAVFileInfo& info) const {
  info = TAVFileInfo();
  if (!FInput) {
    LogLine(1, "file not loaded.\n");
    return;
  }
  const AVDictionary* metadata = FInput->metadata;
  info.StartTime = FInput->start_time;
  // The length a conversion runs, which a container length no stream supports would overstate.
  info.Duration = ConvertedLength(FInput, DefaultDtsDeltaThreshold);
  info.BitRate = ClampToInt32(FInput->bit_rate);
  // The container's creation time, where it keeps one.
  info.Timestamp = 0;
  const std::string created = MetadataText(metadata, "creation_time");
  // av_parse_time with a last argument of 0 reads a date, giving microseconds since 1970;
  // unparsable text keeps the 0.
  if (int64_t time; !created.empty() && av::av_parse_time(&time, created.c_str(), 0) >= 0) info.Timestamp = time;
  info.Title = MetadataText(metadata, "title");
  // Containers name the author "author" or "artist".
  info.Author = MetadataText(metadata, "author");
  if (info.Author.empty()) info.Author = MetadataText(metadata, "artist");
  info.Copyright = MetadataText(metadata, "copyright");
  info.Comment = MetadataText(metadata, "comment");
  info.Album = MetadataText(metadata, "album");
  // The "date" key is used whenever it is present, even if its text has no leading number; in that
  // case Year is 0 and "year" is not consulted.
  info.Year = MetadataNumber(metadata, av::av_dict_get(metadata, "date", nullptr, 0) ? "date" : "year");
  info.Track = MetadataNumber(metadata, "track");
  info.Genre = MetadataText(metadata, "genre");
}

void TAVProbe::GetVideoStreamInfo(int index, TAVVideoStreamInfo& info) const {
  info = TAVVideoStreamInfo();
  if (!FInput) {
    LogLine(1, "file not loaded.\n");
    return;
  }
  // Any negative index means the first video stream, which skips cover art the way RecountStreams
  // counts. An explicit index is checked only against the stream count and the stream's type, so a
  // cover-art stream can still be read that way.
  if (index < 0) {
    index = FFirstVideoStream;
    if (index < 0) {
      LogLine(0, "no video stream.\n");
      return;
    }
  } else if (index >= FStreamCount) {
    LogLine(0, "stream index #%d is invalid.\n", index);
    return;
  }
  const AVStream* stream = FInput->streams[index];
  const AVCodecParameters* parameters = stream->codecpar;
  if (parameters->codec_type != AVMEDIA_TYPE_VIDEO) {
    LogLine(0, "stream #%d is not video stream.\n", index);
    return;
  }
  constexpr AVRational microseconds{1, 1000000};
  info.Language = MetadataText(stream->metadata, "language");
  info.CodecName = av::avcodec_get_name(parameters->codec_id);
  info.StreamStartTime = stream->start_time;
  // StreamStartTime copies the library's no-value marker as is, while StartTimeUs stays -1 when
  // there is no start time; the duration pair below works the same way.
  if (stream->start_time != AV_NOPTS_VALUE)
    info.StartTimeUs = av::av_rescale_q(stream->start_time, stream->time_base, microseconds);
  info.StreamDuration = stream->duration;
  if (stream->duration != AV_NOPTS_VALUE)
    info.DurationUs = av::av_rescale_q(stream->duration, stream->time_base, microseconds);
  info.BitRate = ClampToInt32(parameters->bit_rate);
  info.Height = parameters->height;
  info.Width = parameters->width;
  // The container's sample aspect, else the codec's; an unknown one gives 0. A zero height leaves
  // the default instead of dividing by zero.
  const AVRational aspect = ShownSampleAspect(stream);
  if (parameters->height > 0)
    info.DisplayAspectRatio = float(double(parameters->width) * aspect.num / aspect.den / parameters->height);
  info.PixFmt = parameters->format;
  info.FrameRateNum = stream->r_frame_rate.num;
  info.FrameRateDen = stream->r_frame_rate.den;
}
