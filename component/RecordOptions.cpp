/*
 * Turns option text and the two option records into engine settings through SetOption,
 * SetIntegerOption and the engine's fields. Each record applies its ExtraOptions text first and
 * its fields afterwards, so a field is set after any same-named line of that text. Unknown formats
 * raise FFMpegException and an unusable date-time raises EConvertError; nothing here catches them.
 * ParseHookRanges stands apart and turns millisecond items into microsecond ranges sorted by end.
 */
#include "RecordOptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "Format.h"
#include "TextConversions.h"

namespace {

// White space at both ends, vertical tabs and form feeds included (the engine's Trim keeps those).
std::string TrimSpace(const std::string& text) {
  // Text made only of white space gives an empty string.
  const size_t first = text.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n\v\f");
  return text.substr(first, last - first + 1);
}

// A fixed character array of the record, up to its first zero.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  // strnlen stops at N, so a field filled to its end without a zero yields all N characters.
  return std::string(field, strnlen(field, N));
}

void SetIntOption(TCustomFFmpeg& engine, const char* name, int value) { engine.SetOption(name, std::to_string(value)); }

// Milliseconds to microseconds; a value too large for that counts as not a number.
int64_t MillisecondsToMicroseconds(int64_t milliseconds) {
  int64_t microseconds;
  // On overflow the result is -1000, the same as for -1 ms, so the hook-range check drops it like
  // text that is not a number.
  if (__builtin_mul_overflow(milliseconds, int64_t{1000}, &microseconds)) return -1000;
  return microseconds;
}

void ApplyTargetPreset(TCustomFFmpeg& engine, const TOutputOptions& record) {
  static const char* const kTargets[] = {nullptr, "vcd", "svcd", "dvd"};
  // Target 1, 2 and 3 select vcd, svcd and dvd, and any other value applies no preset. TargetNorm
  // 1 is pal, 2 is ntsc and anything else is auto; the fallback norm is pal only for 1.
  if (record.Target < 1 || record.Target > 3) return;
  const char* norm = record.TargetNorm == 1 ? "pal" : record.TargetNorm == 2 ? "ntsc" : "auto";
  const char* fallback = record.TargetFallbackNorm == 1 ? "pal" : "ntsc";
  engine.ApplyTarget(kTargets[record.Target], norm, fallback);
}

}  // namespace

void ApplyOptionText(TCustomFFmpeg& engine, const std::string& text) {
  // Only the whole text is trimmed, not each line, so spaces around a name or around '=' stay in
  // what SetOption receives.
  std::string remaining = TrimSpace(text);
  // Every line break (CR LF, CR, LF) becomes a line feed.
  std::string lines;
  for (size_t i = 0; i < remaining.size(); ++i) {
    if (remaining[i] == '\r') {
      lines += '\n';
      // A CR followed by LF counts as one break, so CR LF line ends give no extra empty line.
      if (i + 1 < remaining.size() && remaining[i + 1] == '\n') ++i;
    } else {
      lines += remaining[i];
    }
  }
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    const std::string line = lines.substr(start, end - start);
    // The split is at the first '=' only, so "x=a=b" sends name x with value "a=b"; a line without
    // '=' is sent with an empty value.
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
      engine.SetOption(line, "");
    else
      engine.SetOption(line.substr(0, equals), line.substr(equals + 1));
    start = end + 1;
  }
}

void ApplyInputRecord(TCustomFFmpeg& engine, const TInputOptions& record) {
  ApplyOptionText(engine, record.ExtraOptions);
  if (!record.FileFormat.empty()) {
    engine.FInputFormat = av::av_find_input_format(record.FileFormat.c_str());
    if (!engine.FInputFormat) throw FFMpegException(Format("Unknown input format: %s", record.FileFormat.c_str()));
  }
  // Zero or a negative value leaves the engine's start time alone. Widening before the
  // multiplication keeps 3,000,000 ms (3,000,000,000 µs) from overflowing 32 bits.
  if (record.StartTime > 0) engine.FStartTime = int64_t{record.StartTime} * 1000;
  if (record.ProgramID >= 0) SetIntOption(engine, "programid", record.ProgramID);
}

void ApplyOutputRecord(TCustomFFmpeg& engine, const TOutputOptions& r) {
  ApplyOptionText(engine, r.ExtraOptions);
  if (!r.FileFormat.empty()) {
    engine.FOutputFormat = av::av_guess_format(r.FileFormat.c_str(), nullptr, nullptr);
    if (!engine.FOutputFormat) throw FFMpegException(Format("Unknown output format: %s", r.FileFormat.c_str()));
  }
  if (r.PacketSize > 0) engine.SetIntegerOption("packetsize", r.PacketSize);
  if (r.MuxRate > 0) engine.SetIntegerOption("muxrate", r.MuxRate);
  if (r.MuxDelay > 0) engine.FMuxMaxDelay = r.MuxDelay;
  if (r.MuxPreload > 0) engine.FMuxPreload = r.MuxPreload;

  if (!r.AudioCodec.empty()) engine.SetOption("acodec", r.AudioCodec);
  if (r.DisableAudio) engine.SetOption("an", "");
  // Volume, and the crop and pad bands below, are applied from 0 up; only negative values are
  // skipped.
  if (r.AudioVolume >= 0) SetIntOption(engine, "vol", r.AudioVolume);
  if (r.AudioChannels > 0) SetIntOption(engine, "ac", r.AudioChannels);
  if (r.AudioSampleRate > 0) SetIntOption(engine, "ar", r.AudioSampleRate);
  if (r.AudioBitrate > 0) engine.SetIntegerOption("ab", r.AudioBitrate);
  if (r.AudioBitrateTolerance > 0) engine.SetIntegerOption("abt", r.AudioBitrateTolerance);
  engine.FAudioLanguage = r.AudioLanguage;
  // The sync method, pad colour and video sync are sent on every call, with no value that skips
  // them.
  SetIntOption(engine, "async", r.AudioSyncMethod);
  if (!r.AudioTag.empty()) engine.SetOption("atag", r.AudioTag);

  if (!r.VideoCodec.empty()) engine.SetOption("vcodec", r.VideoCodec);
  if (r.DisableVideo) engine.SetOption("vn", "");
  if (!r.FrameRate.empty()) engine.SetOption("r", r.FrameRate);
  if (!r.FrameSize.empty()) engine.SetOption("s", r.FrameSize);
  if (!r.FrameAspectRatio.empty()) engine.SetOption("aspect", r.FrameAspectRatio);
  const std::pair<const char*, int32_t> bands[] = {
      {"croptop", r.CropTop}, {"cropbottom", r.CropBottom}, {"cropleft", r.CropLeft}, {"cropright", r.CropRight},
      {"padtop", r.PadTop},   {"padbottom", r.PadBottom},   {"padleft", r.PadLeft},   {"padright", r.PadRight}};
  for (const auto& [name, value] : bands)
    if (value >= 0) SetIntOption(engine, name, value);
  SetIntOption(engine, "padcolor", r.PadColor);
  if (r.GopSize > 0) engine.SetIntegerOption("gop", r.GopSize);
  if (r.VideoBitrate > 0) engine.SetIntegerOption("vb", r.VideoBitrate);
  if (r.VideoMaxRate > 0) engine.SetIntegerOption("maxrate", r.VideoMaxRate);
  if (r.VideoMinRate > 0) engine.SetIntegerOption("minrate", r.VideoMinRate);
  if (r.VideoBitrateTolerance > 0) engine.SetIntegerOption("bt", r.VideoBitrateTolerance);
  if (r.VideoBufferSize > 0) engine.SetIntegerOption("bufsize", r.VideoBufferSize);
  SetIntOption(engine, "vsync", r.VideoSyncMethod);
  if (!r.VideoTag.empty()) engine.SetOption("vtag", r.VideoTag);

  if (r.DisableSubtitle) engine.SetOption("sn", "");
  engine.FSubtitleLanguage = r.SubtitleLanguage;
  engine.FCopyTimestamps = r.CopyTimestamps;

  // The recording time is set on every call, even when it is 0, and is converted from ms to µs in
  // 64 bits.
  engine.SetRecordingTime(int64_t{r.RecordingTime} * 1000);
  // A Timestamp of 0 stamps the current time, a positive value is read as a local date-time, and a
  // negative one leaves the engine's value.
  if (r.Timestamp == 0.0)
    engine.FRecTimestamp = std::time(nullptr);
  else if (r.Timestamp > 0.0)
    engine.FRecTimestamp = LocalDateTimeToUnixSeconds(r.Timestamp);
  if (r.Year > 0) engine.FYear = r.Year;
  if (r.Track > 0) engine.FTrack = r.Track;
  // The metadata fields are sent even when they are empty.
  engine.SetOption("title", FieldText(r.Title));
  engine.SetOption("author", FieldText(r.Author));
  engine.SetOption("copyright", FieldText(r.Copyright));
  engine.SetOption("comment", FieldText(r.Comment));
  engine.SetOption("album", FieldText(r.Album));
  engine.SetOption("genre", FieldText(r.Genre));

  // The preset is applied last, after every field.
  ApplyTargetPreset(engine, r);
}

int64_t LocalDateTimeToUnixSeconds(double dateTime) {
  // The local wall-clock time as if it were UTC, then converted with the time-zone rules in force on
  // that date (daylight saving included).
  const double localSeconds = std::round((dateTime - 25569.0) * 86400.0);
  // The negated test also rejects NaN, whose comparisons are all false.
  if (!(std::fabs(localSeconds) < 1e15)) throw EConvertError(Format("Invalid date-time value %g", dateTime));
  const time_t wallClock = static_cast<time_t>(localSeconds);
  std::tm fields{};
  gmtime_r(&wallClock, &fields);
  // gmtime_r only breaks the seconds into fields, with no zone shift; tm_isdst -1 lets mktime
  // choose standard or daylight time for that date.
  fields.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&fields));
}

std::vector<THookRange> ParseHookRanges(const std::string& text) {
  std::vector<THookRange> ranges;
  const std::string items = TrimSpace(text);
  size_t start = 0;
  // The <= lets a trailing comma yield an empty item, which parses as -1 to -1 and is dropped;
  // empty text gives no ranges.
  while (start <= items.size() && !items.empty()) {
    size_t end = items.find(',', start);
    if (end == std::string::npos) end = items.size();
    const std::string item = TrimSpace(items.substr(start, end - start));
    const size_t dash = item.find('-');
    // The first dash splits the item. "500" or "500-" has end -1 and is dropped, while "-200"
    // keeps start -1000 µs and end 200000 µs.
    const std::string startText = dash == std::string::npos ? item : item.substr(0, dash);
    const std::string endText = dash == std::string::npos ? std::string() : item.substr(dash + 1);
    const THookRange range{MillisecondsToMicroseconds(StrToInt64Def(TrimSpace(startText), -1)),
                           MillisecondsToMicroseconds(StrToInt64Def(TrimSpace(endText), -1))};
    if (range.End >= range.Start && range.End >= 0) ranges.push_back(range);
    start = end + 1;
  }
  // stable_sort keeps ranges with equal ends in the order they had in the text.
  std::stable_sort(ranges.begin(), ranges.end(),
                   [](const THookRange& a, const THookRange& b) { return a.End < b.End; });
  return ranges;
}
