/*
 * Turns the settings drop-downs' selected texts into a job's output-options record.
 * ApplyProfileRules finds the selected catalogue row by its display text, takes the setup whose
 * ProfileId equals that row, sets the frame rate and calls the setup's Rule. When a codec
 * drop-down shows "Copy", it runs the rule on a copy of the model with the list's default codec
 * selected, then records that codec as the fallback and writes "copy". The rules share the text
 * helpers NumberPart, FrameSizeText and FrameRateText and the codec-name tables.
 * ProfileDisplayAspects and ProfileSquarePixels use the same setup lookup.
 */
#include "ProfileRules.h"

#include <algorithm>
#include <cstdlib>

#include "CopySettings.h"
#include "PictureShape.h"
#include "ProfileCatalogue.h"
#include "ProfileTable.h"
#include "TextConversions.h"

namespace {

struct TNameMap {
  const char* From;
  const char* To;
};

// Keys are lower-case because the codec names are lower-cased before lookup; the first entry whose
// From matches wins.
constexpr TNameMap VideoCodecMap[] = {
    {"h264", "libx264"}, {"xvid", "libxvid"}, {"wmv2x", "wmv2"}, {"mpeg4_qt", "mpeg4"}};
// A name is mapped only once, so "m4a" gives "mpeg4aac" and is not mapped on to "libfaac".
constexpr TNameMap AudioCodecMap[] = {
    {"aac", "libfaac"},       {"asf", "mp3"},       {"mp3", "libmp3lame"},        {"m4a", "mpeg4aac"},
    {"mpeg4aac", "libfaac"},  {"ra", "ac3"},        {"wma7x", "wmav2"},           {"wav", "pcm_s16le"},
    {"mpeg4aac_qt", "libfaac"}, {"amr_nb", "libamr_nb"}};

// Format keys whose output carries no video stream. "ogg" is among them: the Ogg muxer's default
// video codec would otherwise add a Theora stream to the "Ogg Vorbis Audio" profile's output.
constexpr const char* AudioOnlyKeys[] = {"aac", "ac3", "au", "mp2", "mp3", "wav", "wma", "ra", "m4a", "asf", "amr",
                                         "ogg"};

// The 1001-based rates of the frame-rate lists, as exact fractions.
constexpr TNameMap NtscFrameRates[] = {{"14.985", "15000/1001"},
                                       {"23.975", "24000/1001"},
                                       {"23.976", "24000/1001"},
                                       {"29.97", "30000/1001"},
                                       {"59.94", "60000/1001"}};

// Linear scan. A name with no entry passes through unchanged, so "mpeg1video" reaches the engine
// as it is.
std::string Mapped(const std::string& name, std::span<const TNameMap> map) {
  for (const TNameMap& entry : map) {
    if (name == entry.From) return entry.To;
  }
  return name;
}

// Sizes that keep the input's frame size: the general lists' "Original Video Size" and the Archos
// lists' "Auto".
bool KeepsInputSize(const std::string& text) { return text == "Original Video Size" || text == "Auto"; }

// What the AAC and AMR rules share; `amr` selects the AMR differences.
void DeviceRule(const TWindowModel& model, TOutputOptions& options, bool amr) {
  // Video rates are listed in Kbps, so "000" is appended. AMR audio rates are already in bits per
  // second ("7400 bps" gives 7400), while AAC rates are in Kbps.
  const std::string videoBitrate = NumberPart(model.ComboVideoBitrate.Text()) + "000";
  const std::string audioBitrate = NumberPart(model.ComboAudioBitrate.Text()) + (amr ? "" : "000");
  const std::string sampleRate = NumberPart(model.ComboSamplingRate.Text());
  options.VideoCodec = VideoCodecName(model.ComboVideoCodec.Text());
  // The audio codec is fixed by the rule, whatever the audio drop-down shows.
  options.AudioCodec = amr ? "libamr_nb" : "libfaac";
  options.FrameSize = FrameSizeText(model.ComboVideoSize.Text());
  options.VideoBitrate = StrToInt(videoBitrate);
  options.AudioBitrate = StrToInt(audioBitrate);
  options.AudioSampleRate = StrToInt(sampleRate);
  // Only the AMR rule sets the channels; for AAC devices they are left as the caller set them.
  if (amr) options.AudioChannels = 1;
}

}  // namespace

std::string NumberPart(const std::string& text) {
  // A text with no space gives "". The bit-rate rules then pass only their "000" suffix on to
  // StrToInt.
  const size_t space = text.find(' ');
  return space == std::string::npos ? std::string() : text.substr(0, space);
}

std::string FrameSizeText(const std::string& text) {
  // With no "(" present, find gives npos and the whole text is kept. The "Original Video Size"
  // test runs before spaces are removed, and "352 x 240" becomes "352x240".
  std::string size = text.substr(0, text.find('('));
  if (size == "Original Video Size") return "original";
  std::erase(size, ' ');
  return size;
}

std::string FrameRateText(const std::string& text) {
  // An empty result leaves the frame rate to the engine. "25.0 fps" has no NTSC entry and gives
  // "25.0".
  if (text.empty() || text == "Auto") return "";
  const std::string number = NumberPart(text);
  return Mapped(number, NtscFrameRates);
}

std::string VideoCodecName(const std::string& text) { return Mapped(LowerCase(text), VideoCodecMap); }

std::string AudioCodecName(const std::string& text) { return Mapped(LowerCase(text), AudioCodecMap); }

void StandardRule(const TWindowModel& model, TOutputOptions& options) {
  const std::string& audioBitrateItem = model.ComboAudioBitrate.Text();
  const std::string videoBitrate = NumberPart(model.ComboVideoBitrate.Text()) + "000";
  // Only "Kbps" items are scaled by 1000. A "bps" item such as "7400 bps" stays 7400.
  const std::string audioBitrate =
      NumberPart(audioBitrateItem) + (audioBitrateItem.find("Kbps") != std::string::npos ? "000" : "");
  const std::string sampleRate = NumberPart(model.ComboSamplingRate.Text());
  options.VideoCodec = VideoCodecName(model.ComboVideoCodec.Text());
  options.AudioCodec = AudioCodecName(model.ComboAudioCodec.Text());
  const std::string& size = model.ComboVideoSize.Text();
  // "Original Video Size" and "Auto" leave FrameSize as the caller set it, so the input's size is
  // kept.
  if (!KeepsInputSize(size)) options.FrameSize = FrameSizeText(size);
  options.AudioChannels = model.ComboAudioChannels.Text() == "Stereo" ? 2 : 1;
  // 3GP and 3G2 are always mono, whatever the channel drop-down shows.
  if (model.CurrentFormatKey == "3GP" || model.CurrentFormatKey == "3G2") options.AudioChannels = 1;
  // The key is lower-cased to match AudioOnlyKeys, so "MP3" matches "mp3".
  const std::string key = LowerCase(model.CurrentFormatKey);
  if (std::find(std::begin(AudioOnlyKeys), std::end(AudioOnlyKeys), key) != std::end(AudioOnlyKeys)) {
    options.DisableVideo = true;
  }
  options.VideoBitrate = StrToInt(videoBitrate);
  options.AudioBitrate = StrToInt(audioBitrate);
  options.AudioSampleRate = StrToInt(sampleRate);
}

void AmrPhoneRule(const TWindowModel& model, TOutputOptions& options) { DeviceRule(model, options, true); }

void AacDeviceRule(const TWindowModel& model, TOutputOptions& options) { DeviceRule(model, options, false); }

void DVDRule(const TWindowModel& model, TOutputOptions& options) {
  StandardRule(model, options);
  int width = 0, height = 0;
  // Nearest DVD height decides the norm. For 540, |540-576|=36 is less than |540-480|=60, so PAL.
  // A tie at 528 and an unparsable size such as "original" both give NTSC.
  const bool pal = ParseFrameSize(options.FrameSize, width, height) && std::abs(height - 576) < std::abs(height - 480);
  options.FrameSize = pal ? "720x576" : "720x480";
  options.FrameRate = pal ? "25" : "30000/1001";
  // The target line goes ahead of any existing extra option lines.
  options.ExtraOptions = std::string(pal ? "target=pal-dvd" : "target=ntsc-dvd") + "\n" + options.ExtraOptions;
}

namespace {
const TProfileSetup* SelectedSetup(const TWindowModel& model) {
  // Matches the display text exactly. The catalogue row number doubles as the profile id, and
  // nullptr results when no row or no setup matches.
  const int row = FindProfile(model.ComboOutputFormat.Text());
  return row < 0 ? nullptr : FindProfileSetup(row);
}
}  // namespace

namespace {
void AddOptionLine(std::string& lines, const std::string& line) {
  // Adds a newline if the existing text lacks a trailing one, so every option stays on its own
  // line.
  if (!lines.empty() && lines.back() != '\n') lines += '\n';
  lines += line + "\n";
}
}  // namespace

void ApplyProfileRules(const TWindowModel& model, TOutputOptions& options) {
  const TProfileSetup* setup = SelectedSetup(model);
  if (setup == nullptr) return;
  // Set before the rule runs, so a rule such as DVDRule can overwrite it.
  options.FrameRate = FrameRateText(model.ComboVideoFramerate.Text());
  const bool copyVideo = IsCopyItem(model.ComboVideoCodec.Text());
  const bool copyAudio = IsCopyItem(model.ComboAudioCodec.Text());
  if (!copyVideo && !copyAudio) {
    setup->Rule(model, options);
    return;
  }
  // A copied stream: the rule runs as with the list's default codec, whose encoder the stream gets
  // when the output cannot hold it as it is; the copy keeps the input's frame size.
  TWindowModel defaults = model;
  // The copied model selects the list's default, so the rule computes the encoder the stream falls
  // back to. For the MOV list, "MPEG4" gives the fallback "mpeg4".
  if (copyVideo) defaults.ComboVideoCodec.Select(setup->VideoCodecs.Selected);
  if (copyAudio) defaults.ComboAudioCodec.Select(setup->AudioCodecs.Selected);
  setup->Rule(defaults, options);
  if (copyVideo) {
    AddOptionLine(options.ExtraOptions, "vcodec_fallback=" + options.VideoCodec);
    options.VideoCodec = "copy";
    // Cleared after the rule, so the copied video keeps the input's frame size even if the rule
    // set one.
    options.FrameSize.clear();
  }
  if (copyAudio) {
    AddOptionLine(options.ExtraOptions, "acodec_fallback=" + options.AudioCodec);
    options.AudioCodec = "copy";
  }
}

std::span<const double> ProfileDisplayAspects(const TWindowModel& model) {
  const TProfileSetup* setup = SelectedSetup(model);
  // An empty span means any aspect is allowed, also when no profile is selected.
  return setup ? setup->DisplayAspects : std::span<const double>();
}

bool ProfileSquarePixels(const TWindowModel& model) {
  const TProfileSetup* setup = SelectedSetup(model);
  // Returns false when no setup is found.
  return setup && setup->SquarePixels;
}
