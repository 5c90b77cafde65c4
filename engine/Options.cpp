// The named options: one table with a row per name, its kind and the field it writes, and the
// handlers of the names that check their values or do more than store them. SetOption looks the name
// up in the table; names it does not hold go to the generic option setter.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "FFmpeg.h"
#include "Format.h"
#include "FrameHook.h"
#include "TextConversions.h"

namespace {

using TOptionHandler = void (*)(TCustomFFmpeg& engine, const std::string& name, const std::string& value);

// One of the four frame limits (video, audio, data, subtitle).
struct TFrameLimit {
  // Which FMaxFrames slot the value goes to; the table uses 0 for vframes, 1 for aframes and 2 for
  // dframes.
  int Index;
};

// The field a row writes; its type decides the conversion of the value: int and frame limit as
// 32-bit integers, int64_t as 64-bit integer, float as floating point, string as text.
using TOptionField = std::variant<std::monostate, int TCustomFFmpeg::*, bool TCustomFFmpeg::*,
                                  int64_t TCustomFFmpeg::*, float TCustomFFmpeg::*, std::string TCustomFFmpeg::*,
                                  TFrameLimit>;

enum class TOptionKind {
  NoOperation,        // logged and ignored
  Refused,            // fails with "TODO: option - <name>"
  Flag,               // the field becomes 1 (true); the value is ignored
  Stored,             // the converted value is stored
  StoredUnlessEmpty,  // as Stored; an empty value leaves the field unchanged
  Handler,            // the row's handler checks the value and writes the fields
};

// Only Flag, Stored and StoredUnlessEmpty rows use Field, and only Handler rows use Handler; in
// the other rows they stay empty or null.
struct TOptionRow {
  std::string_view Name;
  TOptionKind Kind;
  TOptionField Field;
  TOptionHandler Handler;
};

// Joins several lambdas into one visitor, so std::visit calls the lambda whose parameter matches
// the variant's active alternative.
template <typename... Functions>
struct TOverloaded : Functions... {
  using Functions::operator()...;
};
// Spelled out for compilers without aggregate deduction (clang 14, which builds the fuzz targets).
template <typename... Functions>
TOverloaded(Functions...) -> TOverloaded<Functions...>;

// Parses as double, then refuses magnitudes beyond the largest finite float, so an out-of-range
// value raises the same conversion error as bad text instead of becoming infinity.
float StrToSingle(const std::string& text) {
  const double value = StrToFloat(text);
  if (std::fabs(value) > 3.4028234663852886e38)
    throw EConvertError(Format("'%s' is not a valid floating point value", text.c_str()));
  return float(value);
}

// The alternative the row holds picks the conversion: a bool field is set from an integer, any
// non-zero meaning true; a frame limit writes its FMaxFrames slot; a monostate field stores
// nothing.
void StoreValue(TCustomFFmpeg& engine, const TOptionField& field, const std::string& value) {
  std::visit(TOverloaded{
                 [](std::monostate) {},
                 [&](int TCustomFFmpeg::*f) { engine.*f = StrToInt(value); },
                 [&](bool TCustomFFmpeg::*f) { engine.*f = StrToInt(value) != 0; },
                 [&](int64_t TCustomFFmpeg::*f) { engine.*f = StrToInt64(value); },
                 [&](float TCustomFFmpeg::*f) { engine.*f = StrToSingle(value); },
                 [&](std::string TCustomFFmpeg::*f) { engine.*f = value; },
                 [&](TFrameLimit limit) { engine.FMaxFrames[limit.Index] = StrToInt(value); },
             },
             field);
}

// Writes 1 to an int field or true to a bool field; a row with any other field alternative changes
// nothing.
void SetFlag(TCustomFFmpeg& engine, const TOptionField& field) {
  if (auto f = std::get_if<int TCustomFFmpeg::*>(&field)) engine.**f = 1;
  if (auto f = std::get_if<bool TCustomFFmpeg::*>(&field)) engine.**f = true;
}

// ---- Durations and dates ---------------------------------------------------------------------------

int64_t ParseTime(const std::string& name, const std::string& value, bool duration) {
  int64_t time = 0;
  // av_parse_time answers in microseconds: with the duration flag it reads texts such as "90" or
  // "00:01:30.5", otherwise a date. A negative answer becomes an exception naming the option and
  // its value.
  if (av::av_parse_time(&time, value.c_str(), duration ? 1 : 0) < 0)
    throw FFMpegException(Format("Invalid %s specification for %s: %s", duration ? "duration" : "date",
                                 name.c_str(), value.c_str()));
  return time;
}

void HandleRecordingTime(TCustomFFmpeg& engine, const std::string& name, const std::string& value) {
  // The parsed microseconds go through SetRecordingTime, which drops values under one millisecond.
  engine.SetRecordingTime(ParseTime(name, value, true));
}

void HandleStartTime(TCustomFFmpeg& engine, const std::string& name, const std::string& value) {
  // Stored as microseconds; OpenInputFile seeks to it and then sets it back to 0, so it applies to
  // the next input only.
  engine.FStartTime = ParseTime(name, value, true);
}

void HandleInputTsOffset(TCustomFFmpeg& engine, const std::string& name, const std::string& value) {
  // OpenInputFile records this offset for the next input, minus its seek target unless timestamps
  // are copied.
  engine.FInputTsOffset = ParseTime(name, value, true);
}

void HandleTimestamp(TCustomFFmpeg& engine, const std::string& name, const std::string& value) {
  // Microseconds to whole seconds, rounded to nearest with halves away from zero: 1500000 gives 2.
  engine.FRecTimestamp = std::llround(double(ParseTime(name, value, false)) / 1000000.0);
}

// ---- Formats, logging, targets -------------------------------------------------------------------

void HandleFormat(TCustomFFmpeg& engine, const std::string&, const std::string& value) {
  // An empty value keeps any format set earlier for the next file.
  if (value.empty()) return;
  std::string format = value;
  // pgmyuv is opened as image2 with FUsingPgmYuv set, which makes OpenInputFile force the PGMYUV
  // video codec id.
  if (format == "pgmyuv") {
    format = "image2";
    engine.FUsingPgmYuv = 1;
    engine.Log(1, "pgmyuv format is deprecated, use image2");
  }
  // The name is looked up both as demuxer and as muxer, so one option serves whichever file comes
  // next; OpenInputFile clears both after each input.
  engine.FInputFormat = av::av_find_input_format(format.c_str());
  engine.FOutputFormat = av::av_guess_format(format.c_str(), nullptr, nullptr);
  // Only a name known to neither side is an error.
  if (!engine.FInputFormat && !engine.FOutputFormat)
    throw FFMpegException(Format("Unknown input or output format: %s", value.c_str()));
}

void HandleVerbose(TCustomFFmpeg& engine, const std::string&, const std::string& value) {
  // Besides the library log level, an FVerbose below zero lets OpenInputFile continue past a
  // failed stream probe and skips its format dump.
  engine.FVerbose = StrToInt(value);
  SetMediaLogLevel(engine.FVerbose);
}

void HandleTarget(TCustomFFmpeg& engine, const std::string&, const std::string& value) {
  // Surrounding spaces are trimmed, then a leading norm prefix is split off: "pal-dvd" gives
  // ApplyTarget("dvd", "pal", "ntsc"), while a value with no prefix, such as "dvd", gives
  // ApplyTarget("dvd", "auto", "ntsc").
  const std::string target = Trim(value);
  static constexpr std::string_view kNorms[] = {"pal", "ntsc", "film"};
  for (std::string_view norm : kNorms) {
    const std::string prefix = std::string(norm) + "-";
    if (target.compare(0, prefix.size(), prefix) == 0) {
      engine.ApplyTarget(target.substr(prefix.size()), std::string(norm), "ntsc");
      return;
    }
  }
  engine.ApplyTarget(target, "auto", "ntsc");
}

// ---- Codecs and bit rates ------------------------------------------------------------------------

void HandleBitRate(TCustomFFmpeg& engine, const std::string& name, const std::string& value) {
  if (name.empty() || value.empty()) return;
  // The value itself goes to the generic option setter; the low-rate check runs only when that
  // setter accepted it and a log callback exists to hear the warning.
  if (!engine.SetGenericOption(name, value) || !engine.FLogCallback) return;
  // Names starting with 'a' ("ab") read the audio option context, "b" and "vb" the video one; a
  // rate given as 128 then warns, since it reads as 128 bits/s.
  AVCodecContext* context = engine.FCodecOptionContexts[name[0] == 'a' ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO];
  int64_t bitRate = 0;
  if (context && av::av_opt_get_int(context, "b", 0, &bitRate) >= 0 && bitRate < 1000)
    engine.Log(1, "WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s");
}

void HandleCodec(TCustomFFmpeg& engine, const std::string& name, const std::string& value) {
  if (value.empty()) return;
  // Any name but acodec and scodec selects the video fields, which covers vcodec.
  std::string* codecName = &engine.FVideoCodecName;
  int* streamCopy = &engine.FVideoStreamCopy;
  if (name == "acodec") {
    codecName = &engine.FAudioCodecName;
    streamCopy = &engine.FAudioStreamCopy;
  } else if (name == "scodec") {
    codecName = &engine.FSubtitleCodecName;
    streamCopy = &engine.FSubtitleStreamCopy;
  }
  // The name is cleared first, so "copy" leaves no decoder for OpenInputFile to force; any other
  // value becomes the forced name.
  codecName->clear();
  if (value == "copy")
    *streamCopy = 1;
  else
    *codecName = value;
}

void HandleCodecTag(TCustomFFmpeg& engine, const std::string& name, const std::string& value) {
  const bool audio = name == "atag";
  // Exactly four bytes are packed, the first character in the lowest byte: "abcd" gives
  // 0x64636261. Any other length throws before a field is touched.
  if (value.size() != 4)
    throw FFMpegException(audio ? "audio tag parameter must be 4 chars" : "video tag parameter must be 4 chars");
  const auto byte = [&](int i) { return uint32_t(uint8_t(value[i])) << (8 * i); };
  (audio ? engine.FAudioCodecTag : engine.FVideoCodecTag) = int(byte(0) | byte(1) | byte(2) | byte(3));
}

void HandleQScale(TCustomFFmpeg& engine, const std::string&, const std::string& value) {
  const double scale = StrToFloat(value);
  // The negated test also rejects NaN, which fails every comparison.
  if (!(scale > 0.0 && scale <= 255.0)) throw FFMpegException("qscale must be > 0.0 and <= 255");
  engine.FVideoQScale = float(scale);
}

void HandlePass(TCustomFFmpeg& engine, const std::string&, const std::string& value) {
  const int pass = StrToInt(value);
  if (pass != 1 && pass != 2) throw FFMpegException("pass number can be only 1 or 2");
  engine.FPass = pass;
}

// ---- Picture geometry ----------------------------------------------------------------------------

// A frame rate text ("25", "30000/1001", "ntsc"); raises `error` for anything else.
TRational ParsedFrameRate(const std::string& value, const char* error) {
  AVRational rate{0, 0};
  // av_parse_video_rate accepts ratios, decimals and abbreviations such as "ntsc"; any failure
  // throws the caller's message.
  if (av::av_parse_video_rate(&rate, value.c_str()) < 0) throw FFMpegException(error);
  return TRational{rate.num, rate.den};
}

void HandleFrameRate(TCustomFFmpeg& engine, const std::string&, const std::string& value) {
  if (value.empty()) return;
  engine.FFrameRate = ParsedFrameRate(value, "Incorrect frame rate");
  // A rate given by the user is taken as constant, replacing the varying flag the input probe may
  // have set.
  engine.FFrameRateVaries = false;
}

void HandleMaxFrameRate(TCustomFFmpeg& engine, const std::string&, const std::string& value) {
  if (!value.empty()) engine.FMaxFrameRate = ParsedFrameRate(value, "Incorrect maximum frame rate");
}

void HandleFrameSize(TCustomFFmpeg& engine, const std::string&, const std::string& value) {
  if (value.empty()) return;
  int width = 0, height = 0;
  // av_parse_video_size reads "WxH" as well as abbreviations such as "vga".
  if (av::av_parse_video_size(&width, &height, value.c_str()) < 0) throw FFMpegException("Incorrect frame size");
  engine.FFrameWidth = width;
  engine.FFrameHeight = height;
  if (width % 2 != 0 || height % 2 != 0) throw FFMpegException("Frame size must be a multiple of 2");
}

// "16:9" gives 1.777..., a bare number such as "1.85" is used as is; a zero or missing
// denominator, unreadable text, or a result outside (0, 1e6) all throw.
void HandleAspect(TCustomFFmpeg& engine, const std::string&, const std::string& value) {
  if (value.empty()) return;
  double ratio = 0.0;
  const size_t colon = value.find(':');
  if (colon == std::string::npos) {
    ratio = StrToFloatDef(value, 0.0);
  } else {
    const int num = StrToIntDef(value.substr(0, colon), 0);
    const int den = StrToIntDef(value.substr(colon + 1), 0);
    if (den > 0) ratio = double(num) / double(den);
  }
  // A negative or absurdly large ratio is as unusable as zero.
  if (!(ratio > 0.0 && ratio < 1e6)) throw FFMpegException("Incorrect aspect ratio specification.");
  engine.FFrameAspectRatio = float(ratio);
}

void HandlePixelFormat(TCustomFFmpeg& engine, const std::string&, const std::string& value) {
  if (value != "list") {
    // An unknown name yields AV_PIX_FMT_NONE, stored without error; DemuxerOptions then passes no
    // pixel_format to the demuxer.
    engine.FFramePixFmt = av::av_get_pix_fmt(value.c_str());
    return;
  }
  // "list" only logs format descriptions, one per line with surrounding blanks trimmed, and leaves
  // FFramePixFmt alone; without a log callback it does nothing.
  if (!engine.FLogCallback) return;
  for (int format = AV_PIX_FMT_NONE; format < 40; ++format) {
    char line[128] = {};
    av::av_get_pix_fmt_string(line, sizeof line, AVPixelFormat(format));
    engine.Log(1, Trim(line));
  }
}

// The four edges of crop and pad: the option names, the word of their messages and their fields.
struct TEdge {
  // Crop and Pad are the two option names sharing an edge, Word starts their error messages, and
  // Vertical says whether the edge cuts the height rather than the width.
  std::string_view Crop, Pad, Word;
  int TCustomFFmpeg::*CropField;
  int TCustomFFmpeg::*PadField;
  bool Vertical;
};

// Each crop and pad name in the option table must appear here, or EdgeOf throws when that option
// is set.
constexpr TEdge kEdges[] = {
    {"croptop", "padtop", "Top", &TCustomFFmpeg::FCropTop, &TCustomFFmpeg::FPadTop, true},
    {"cropbottom", "padbottom", "Bottom", &TCustomFFmpeg::FCropBottom, &TCustomFFmpeg::FPadBottom, true},
    {"cropleft", "padleft", "Left", &TCustomFFmpeg::FCropLeft, &TCustomFFmpeg::FPadLeft, false},
    {"cropright", "padright", "Right", &TCustomFFmpeg::FCropRight, &TCustomFFmpeg::FPadRight, false},
};

const TEdge& EdgeOf(const std::string& name) {
  for (const TEdge& edge : kEdges)
    if (name == edge.Crop || name == edge.Pad) return edge;
  throw FFMpegException("Unknown edge option: " + name);
}

// A negative size, such as the records' -1 default, leaves the edge untouched. The size must be
// even and below the current frame side, which it then shrinks, so crops add up: height 480,
// croptop 40 leaves 440, cropbottom 40 then leaves 400. The frame size must therefore be known,
// from "s" or an opened input, before cropping.
void HandleCrop(TCustomFFmpeg& engine, const std::string& name, const std::string& value) {
  const TEdge& edge = EdgeOf(name);
  const int size = StrToInt(value);
  if (size < 0) return;
  if (size % 2 != 0)
    throw FFMpegException(Format("%.*s crop size must be a multiple of 2", int(edge.Word.size()), edge.Word.data()));
  int& frameSide = edge.Vertical ? engine.FFrameHeight : engine.FFrameWidth;
  if (size >= frameSide)
    throw FFMpegException(Format("%s crop dimensions are outside the range of the original image.\n"
                                 "Remember to crop first and scale second.",
                                 edge.Vertical ? "Vertical" : "Horizontal"));
  engine.*edge.CropField = size;
  frameSide -= size;
}

// Unlike cropping, padding does not change FFrameWidth or FFrameHeight; DemuxerOptions adds the
// pads to them for the demuxer's video_size.
void HandlePad(TCustomFFmpeg& engine, const std::string& name, const std::string& value) {
  const TEdge& edge = EdgeOf(name);
  const int size = StrToInt(value);
  if (size < 0) return;
  if (size % 2 != 0)
    throw FFMpegException(Format("%.*s pad size must be a multiple of 2", int(edge.Word.size()), edge.Word.data()));
  engine.*edge.PadField = size;
}

// The integer holds red in its lowest byte, as the output record's PadColor does.
void HandlePadColor(TCustomFFmpeg& engine, const std::string&, const std::string& value) {
  engine.SetPadColor(StrToInt(value));
}

// ---- Maps and timestamp scales -------------------------------------------------------------------

// The C-style integer at the start of text, base 0 (decimal, 0x-hex, 0-octal); text moves past it.
int TakeInteger(const char*& text) {
  // Base 0 reads "16", "0x10" and "020" all as 16. Text with no number leaves the pointer in place
  // and gives 0, and values beyond the int range are clamped to it.
  char* end = nullptr;
  const long value = std::strtol(text, &end, 0);
  text = end;
  return int(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// Stops at the terminator, so later TakeInteger calls on a short value read 0 instead of running
// past the string.
void SkipOneCharacter(const char*& text) {
  if (*text) ++text;
}

// "1:2" maps file 1, stream 2 and syncs it to itself; "1:2:0:1" syncs it to stream 1 of file 0.
// Any single character may separate the numbers, and a full map table throws before anything is
// parsed.
void HandleStreamMap(TCustomFFmpeg& engine, const std::string&, const std::string& value) {
  if (engine.FStreamMapCount >= MAX_STREAM_MAPS)
    throw FFMpegException(Format("Too many stream maps (at most %d)", MAX_STREAM_MAPS));
  TStreamMap map;
  const char* p = value.c_str();
  map.FileIndex = TakeInteger(p);
  SkipOneCharacter(p);
  map.StreamIndex = TakeInteger(p);
  if (*p) {
    SkipOneCharacter(p);
    map.SyncFileIndex = TakeInteger(p);
    SkipOneCharacter(p);
    map.SyncStreamIndex = TakeInteger(p);
  } else {
    map.SyncFileIndex = map.FileIndex;
    map.SyncStreamIndex = map.StreamIndex;
  }
  engine.FStreamMaps[engine.FStreamMapCount++] = map;
}

// "0:1" gives OutFile 0 and InFile 1; the separator may be any one character, and a full table
// throws first.
void HandleMetaDataMap(TCustomFFmpeg& engine, const std::string&, const std::string& value) {
  if (engine.FMetaDataMapCount >= MAX_META_DATA_MAPS)
    throw FFMpegException(Format("Too many metadata maps (at most %d)", MAX_META_DATA_MAPS));
  TMetaDataMap map;
  const char* p = value.c_str();
  map.OutFile = TakeInteger(p);
  SkipOneCharacter(p);
  map.InFile = TakeInteger(p);
  engine.FMetaDataMaps[engine.FMetaDataMapCount++] = map;
}

// "1:0.5" stores scale 0.5 for stream 1 in the row of the input opened next (FInputFileCount). The
// stream index and the input count are checked before the store, and unreadable scale text gives
// 0.
void HandleTsScale(TCustomFFmpeg& engine, const std::string&, const std::string& value) {
  const char* p = value.c_str();
  const int stream = TakeInteger(p);
  SkipOneCharacter(p);
  const double scale = std::strtod(p, nullptr);
  if (stream < 0 || stream >= MAX_STREAMS)
    throw FFMpegException(Format("stream index over MAX_STREAMS(%d)", MAX_STREAMS));
  if (engine.FInputFileCount >= MAX_FILES) throw FFMpegException(Format("Too many input files (at most %d)", MAX_FILES));
  engine.FInputTsScales[engine.FInputFileCount][stream] = scale;
}

// ---- Quantiser matrices, statistics file, video hooks, extra streams ------------------------------

void HandleMatrix(TCustomFFmpeg& engine, const std::string& name, const std::string& value) {
  // Each call replaces the matrix with a fresh zeroed one of 64 entries, read as comma-separated
  // decimals. At least 63 commas are needed: a missing comma before the last entry throws naming
  // its index, fields without a number give 0, and anything after the 64th entry is ignored.
  uint16_t*& field = name == "intra_matrix" ? engine.FIntraMatrix : engine.FInterMatrix;
  av::av_freep(&field);
  field = static_cast<uint16_t*>(av::av_mallocz(64 * sizeof(uint16_t)));
  if (!field) throw FFMpegException("Out of memory for the quantiser matrix");
  const char* p = value.c_str();
  for (int i = 0; i < 64; ++i) {
    field[i] = uint16_t(std::strtol(p, nullptr, 10));
    const char* comma = std::strchr(p, ',');
    if (i < 63 && !comma)
      throw FFMpegException(Format("Syntax error in matrix \"%s\" at coeff %d", value.c_str(), i));
    if (comma) p = comma + 1;
  }
}

// Reads the /proc/self/exe link and keeps the path up to and including its last slash; on failure
// it returns empty, so the statistics file name has no folder and lands in the current one.
std::string ProgramFolder() {
  char path[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  std::string folder(path, size_t(length));
  return folder.substr(0, folder.rfind('/') + 1);
}

// Names the file after the local clock: at 14:05:09 it becomes vstats_140509.log in the program's
// folder. A later vstats_file value replaces this name, and a later vstats replaces that one.
void HandleVStats(TCustomFFmpeg& engine, const std::string&, const std::string&) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char clock[16] = {};
  std::strftime(clock, sizeof clock, "%H%M%S", &local);
  engine.FVStatsFileName = Format("%svstats_%s.log", ProgramFolder().c_str(), clock);
}

void HandleVStatsFile(TCustomFFmpeg& engine, const std::string&, const std::string& value) {
  engine.FVStatsFileName = value;
}

// The module file and up to 63 arguments, separated by "|" when the value holds one, else by spaces.
// The module is loaded by the path given; the library loader resolves its own dependencies, so no
// change of the current folder or of PATH is needed.
void HandleVideoHook(TCustomFFmpeg& engine, const std::string&, const std::string& value) {
  // A "|" anywhere makes it the only separator, so arguments may then hold spaces. Empty pieces
  // from doubled or edge separators are dropped, and splitting stops at 64 words.
  const char separator = value.find('|') != std::string::npos ? '|' : ' ';
  std::vector<std::string> words;
  size_t start = 0;
  // The loop ends once start passes the end of the value, after the last piece.
  while (start <= value.size() && words.size() < 64) {
    size_t stop = value.find(separator, start);
    if (stop == std::string::npos) stop = value.size();
    if (stop > start) words.push_back(value.substr(start, stop - start));
    start = stop + 1;
  }
  std::vector<char*> arguments;
  for (std::string& word : words) arguments.push_back(word.data());
  // The argument list ends with a null pointer, like a C argv; its pointers point into words,
  // which lives until this function returns.
  arguments.push_back(nullptr);
  if (AddVideoHook(engine.FVideoHooks, int(words.size()), arguments.data()) != 0)
    throw FFMpegException("Failed to add video hook function: " + value);
  engine.FUsingVHook = true;
}

void HandleNewStream(TCustomFFmpeg& engine, const std::string& name, const std::string&) {
  // New streams join the most recently added output file, so an output must exist before these
  // names are set.
  if (engine.FOutputFileCount <= 0) throw FFMpegException("At least one output file must be specified");
  AVFormatContext* output = engine.FOutputFiles[engine.FOutputFileCount - 1];
  if (name == "newvideo")
    engine.NewVideoStream(output);
  else if (name == "newaudio")
    engine.NewAudioStream(output);
  else
    engine.NewSubtitleStream(output);
}

// ---- The table -----------------------------------------------------------------------------------

using E = TCustomFFmpeg;
// Short names for the kinds, to keep each table row on one line.
constexpr TOptionKind kNoOp = TOptionKind::NoOperation, kRefused = TOptionKind::Refused,
                      kFlag = TOptionKind::Flag, kStored = TOptionKind::Stored,
                      kUnlessEmpty = TOptionKind::StoredUnlessEmpty, kHandler = TOptionKind::Handler;

// Each name must appear once: FindOption's index keeps the first row for a name, so a later
// duplicate would never be used.
const TOptionRow kOptionTable[] = {
    // Accepted for compatibility, without effect.
    {"L", kNoOp, {}, nullptr},
    {"h", kNoOp, {}, nullptr},
    {"version", kNoOp, {}, nullptr},
    {"formats", kNoOp, {}, nullptr},
    {"i", kNoOp, {}, nullptr},
    {"y", kNoOp, {}, nullptr},
    {"benchmark", kNoOp, {}, nullptr},
    {"apre", kNoOp, {}, nullptr},
    {"vpre", kNoOp, {}, nullptr},
    {"spre", kNoOp, {}, nullptr},
    // Not supported.
    {"threads", kRefused, {}, nullptr},
    {"absf", kRefused, {}, nullptr},
    {"vbsf", kRefused, {}, nullptr},
    {"sbsf", kRefused, {}, nullptr},
    // Flags.
    {"dump", kFlag, &E::FPacketDump, nullptr},
    {"hex", kFlag, &E::FHexDump, nullptr},
    {"re", kFlag, &E::FRateEmulation, nullptr},
    {"loop_input", kFlag, &E::FLoopInput, nullptr},
    {"copyts", kFlag, &E::FCopyTimestamps, nullptr},
    {"shortest", kFlag, &E::FShortest, nullptr},
    {"an", kFlag, &E::FAudioDisabled, nullptr},
    {"isync", kFlag, &E::FInputSync, nullptr},
    {"intra", kFlag, &E::FIntraOnly, nullptr},
    {"vn", kFlag, &E::FVideoDisabled, nullptr},
    {"sameq", kFlag, &E::FSameQuality, nullptr},
    {"deinterlace", kFlag, &E::FDeinterlace, nullptr},
    {"psnr", kFlag, &E::FPsnr, nullptr},
    {"qphist", kFlag, &E::FQpHistogram, nullptr},
    {"sn", kFlag, &E::FSubtitleDisabled, nullptr},
    // Stored values; the field's type gives the conversion.
    {"fs", kStored, &E::FLimitFileSize, nullptr},
    {"vframes", kStored, TFrameLimit{0}, nullptr},
    {"aframes", kStored, TFrameLimit{1}, nullptr},
    {"dframes", kStored, TFrameLimit{2}, nullptr},
    {"loop_output", kStored, &E::FLoopOutput, nullptr},
    {"vsync", kStored, &E::FVideoSyncMethod, nullptr},
    {"async", kStored, &E::FAudioSyncMethod, nullptr},
    {"adrift_threshold", kStored, &E::FAudioDriftThreshold, nullptr},
    {"vglobal", kStored, &E::FVideoGlobalHeader, nullptr},
    {"dts_delta_threshold", kStored, &E::FDtsDeltaThreshold, nullptr},
    {"programid", kStored, &E::FProgramID, nullptr},
    {"vdt", kStored, &E::FVideoDiscard, nullptr},
    {"top", kStored, &E::FTopFieldFirst, nullptr},
    {"me_threshold", kStored, &E::FMeThreshold, nullptr},
    {"dc", kStored, &E::FIntraDcPrecision, nullptr},
    {"aq", kStored, &E::FAudioQScale, nullptr},
    // The output's sample rate and channel count (the engine fields the input opening also fills);
    // as generic options they would be overwritten by these fields when the audio stream is made.
    {"ar", kStored, &E::FAudioSampleRate, nullptr},
    {"ac", kStored, &E::FAudioChannels, nullptr},
    {"vol", kStored, &E::FAudioVolume, nullptr},
    {"vc", kStored, &E::FVideoChannel, nullptr},
    {"muxdelay", kStored, &E::FMuxMaxDelay, nullptr},
    {"muxpreload", kStored, &E::FMuxPreload, nullptr},
    {"passlogfile", kStored, &E::FPassLogFileName, nullptr},
    {"vcodec_fallback", kStored, &E::FVideoCopyFallback, nullptr},
    {"acodec_fallback", kStored, &E::FAudioCopyFallback, nullptr},
    {"alang", kStored, &E::FAudioLanguage, nullptr},
    {"slang", kStored, &E::FSubtitleLanguage, nullptr},
    {"rc_override", kStored, &E::FVideoRcOverride, nullptr},
    {"tvstd", kStored, &E::FVideoStandard, nullptr},
    {"title", kUnlessEmpty, &E::FTitle, nullptr},
    {"author", kUnlessEmpty, &E::FAuthor, nullptr},
    {"copyright", kUnlessEmpty, &E::FCopyright, nullptr},
    {"comment", kUnlessEmpty, &E::FComment, nullptr},
    {"genre", kUnlessEmpty, &E::FGenre, nullptr},
    {"album", kUnlessEmpty, &E::FAlbum, nullptr},
    // Handlers with checks or side effects.
    {"f", kHandler, {}, HandleFormat},
    {"map", kHandler, {}, HandleStreamMap},
    {"map_meta_data", kHandler, {}, HandleMetaDataMap},
    {"t", kHandler, {}, HandleRecordingTime},
    {"ss", kHandler, {}, HandleStartTime},
    {"itsoffset", kHandler, {}, HandleInputTsOffset},
    {"itsscale", kHandler, {}, HandleTsScale},
    {"timestamp", kHandler, {}, HandleTimestamp},
    {"v", kHandler, {}, HandleVerbose},
    {"target", kHandler, {}, HandleTarget},
    {"b", kHandler, {}, HandleBitRate},
    {"vb", kHandler, {}, HandleBitRate},
    {"ab", kHandler, {}, HandleBitRate},
    {"r", kHandler, {}, HandleFrameRate},
    {"max_frame_rate", kHandler, {}, HandleMaxFrameRate},
    {"s", kHandler, {}, HandleFrameSize},
    {"aspect", kHandler, {}, HandleAspect},
    {"pix_fmt", kHandler, {}, HandlePixelFormat},
    {"croptop", kHandler, {}, HandleCrop},
    {"cropbottom", kHandler, {}, HandleCrop},
    {"cropleft", kHandler, {}, HandleCrop},
    {"cropright", kHandler, {}, HandleCrop},
    {"padtop", kHandler, {}, HandlePad},
    {"padbottom", kHandler, {}, HandlePad},
    {"padleft", kHandler, {}, HandlePad},
    {"padright", kHandler, {}, HandlePad},
    {"padcolor", kHandler, {}, HandlePadColor},
    {"qscale", kHandler, {}, HandleQScale},
    {"vcodec", kHandler, {}, HandleCodec},
    {"acodec", kHandler, {}, HandleCodec},
    {"scodec", kHandler, {}, HandleCodec},
    {"atag", kHandler, {}, HandleCodecTag},
    {"vtag", kHandler, {}, HandleCodecTag},
    {"pass", kHandler, {}, HandlePass},
    {"vstats", kHandler, {}, HandleVStats},
    {"vstats_file", kHandler, {}, HandleVStatsFile},
    {"vhook", kHandler, {}, HandleVideoHook},
    {"intra_matrix", kHandler, {}, HandleMatrix},
    {"inter_matrix", kHandler, {}, HandleMatrix},
    {"newvideo", kHandler, {}, HandleNewStream},
    {"newaudio", kHandler, {}, HandleNewStream},
    {"newsubtitle", kHandler, {}, HandleNewStream},
};

const TOptionRow* FindOption(const std::string& name) {
  // Built on the first call only; the keys view the table's string literals, which live as long as
  // the program.
  static const std::unordered_map<std::string_view, const TOptionRow*> index = [] {
    std::unordered_map<std::string_view, const TOptionRow*> rows;
    for (const TOptionRow& row : kOptionTable) rows.emplace(row.Name, &row);
    return rows;
  }();
  const auto found = index.find(name);
  return found == index.end() ? nullptr : found->second;
}

}  // namespace

// Names are matched exactly, case included; the row's kind decides what happens to the value, and
// a throw from a conversion or handler leaves before the demuxer bits below are marked.
void TCustomFFmpeg::SetOption(const std::string& name, const std::string& value) {
  const TOptionRow* row = FindOption(name);
  if (!row) {
    SetGenericOption(name, value);  // an unknown name is ignored without a message
    return;
  }
  switch (row->Kind) {
    case TOptionKind::NoOperation:
      Log(1, "Do nothing: option - " + name);
      break;
    case TOptionKind::Refused:
      throw FFMpegException("TODO: option - " + name);
    case TOptionKind::Flag:
      SetFlag(*this, row->Field);
      break;
    case TOptionKind::StoredUnlessEmpty:
      if (value.empty()) break;
      [[fallthrough]];
    case TOptionKind::Stored:
      StoreValue(*this, row->Field, value);
      break;
    case TOptionKind::Handler:
      row->Handler(*this, name, value);
      break;
  }
  // Marks the five names whose values DemuxerOptions passes to the next input's demuxer. The bit
  // is set whatever the value, since DemuxerOptions still requires a usable value; OpenInputFile
  // clears the bits after each input.
  static const std::pair<const char*, TDemuxerSetting> kDemuxerSettings[] = {
      {"ar", dsSampleRate}, {"ac", dsChannels}, {"r", dsFrameRate}, {"s", dsFrameSize}, {"pix_fmt", dsPixelFormat}};
  for (const auto& [settingName, bit] : kDemuxerSettings)
    if (name == settingName) FDemuxerSettingsGiven |= bit;
}

// Truncates to whole milliseconds and ignores results of zero or less, so a negative value or one
// under 1 ms changes nothing. 90.5 s, 90500000 microseconds, gives FRecordingTime 90500000 and
// FTotalDuration 90500, the latter capped at INT32_MAX.
void TCustomFFmpeg::SetRecordingTime(int64_t microseconds) {
  const int64_t milliseconds = microseconds / 1000;
  if (milliseconds <= 0) return;
  FRecordingTime = milliseconds * 1000;
  FTotalDuration = int(std::min<int64_t>(milliseconds, INT32_MAX));
}

// FPadColor receives Y, U and V in that order. White 0xFFFFFF gives Y 255, U 128 and V 128. Pure
// red 0x0000FF gives Y (78285 + 512) >> 10 = 76, U (-44115 + 511) >> 10 = -43, plus 128 = 85, and
// V (130560 + 511) >> 10 = 127, plus 128 = 255. The clamps keep each component in 0..255.
void TCustomFFmpeg::SetPadColor(int rgb) {
  const int red = rgb & 0xff, green = (rgb >> 8) & 0xff, blue = (rgb >> 16) & 0xff;
  // Fixed-point (scale 1024) forms of the studio-range conversion; >> 10 rounds down, also below zero.
  const int y = (307 * red + 602 * green + 117 * blue + 512) >> 10;
  const int u = ((-173 * red - 340 * green + 512 * blue + 511) >> 10) + 128;
  const int v = ((512 * red - 429 * green - 84 * blue + 511) >> 10) + 128;
  FPadColor[0] = std::clamp(y, 0, 255);
  FPadColor[1] = std::clamp(u, 0, 255);
  FPadColor[2] = std::clamp(v, 0, 255);
}
