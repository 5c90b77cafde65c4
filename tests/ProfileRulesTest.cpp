// The convert-time rules, the frame-size, frame-rate and aspect texts, the volume table and the
// output names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FFmpeg.h"
#include "FillComboOutputFormatPAS.h"
#include "JobOptions.h"
#include "OutputNames.h"
#include "ProfileRules.h"

namespace {

namespace fs = std::filesystem;

// Picks the profile by its list text, then lets SelectOutputFormat set up the other drop-downs for
// it, so each case starts from that profile's defaults; an unknown profile text fails the check
// but still returns a model.
TWindowModel ModelFor(const std::string& profile) {
  TWindowModel model;
  EXPECT_TRUE(model.ComboOutputFormat.Select(profile)) << profile;
  SelectOutputFormat(model);
  return model;
}

// A drop-down choice a case makes after picking the profile: the item text, which need not be one
// the profile offers (the rules read whatever the drop-down shows); null empties the list.
struct TChoice {
  // A member pointer, applied with .*, so one list of choices can reach any drop-down of the
  // model.
  TDropDown TWindowModel::*DropDown;
  const char* Text;
};

struct TExpected {
  std::string VideoCodec, AudioCodec, FrameSize;
  // -1 is the value a fresh record holds (see the no-profile test below), so an expected -1 in
  // AudioChannels means the rule set no channel count, as in the iPod rows.
  int VideoBitrate, AudioBitrate, AudioSampleRate, AudioChannels;
  bool DisableVideo;
  std::string FrameRate;
};

// Name is both the printed form of the case and the suffix of its test name, so it has to be
// unique and made of letters, digits or underscores only.
struct TRuleCase {
  const char* Name;
  const char* Profile;
  std::vector<TChoice> Choices;
  TExpected Expected;
};

// Some rows choose items the rule overrides or reads loosely: the 3GP H263 row asks for AAC stereo
// yet expects AMR mono, and the WAV row's "8000  Hz" carries two spaces that must still parse as
// 8000.
const TRuleCase RuleCases[] = {
    {"ThreeGPDefaults", "3GP - Mobile Video Format (*.3gp)", {},
     {"mpeg4", "libamr_nb", "176x144", 128000, 7400, 8000, 1, false, ""}},
    {"ThreeGPH263StaysAmrMono", "3GP - Mobile Video Format (*.3gp)",
     {{&TWindowModel::ComboVideoCodec, "H263"}, {&TWindowModel::ComboAudioCodec, "mpeg4aac"},
      {&TWindowModel::ComboAudioChannels, "Stereo"}},
     {"h263", "libamr_nb", "176x144", 128000, 7400, 8000, 1, false, ""}},
    {"ThreeG2AmrRateInBits", "3G2 - Mobile Video Format (*.3g2)", {{&TWindowModel::ComboAudioBitrate, "12200 bps"}},
     {"mpeg4", "libamr_nb", "176x144", 128000, 12200, 8000, 1, false, ""}},
    {"IPodDefaults", "iPod (*.mp4)", {},
     {"mpeg4", "libfaac", "320x240", 512000, 64000, 44100, -1, false, ""}},
    {"IPodMonoLeavesChannelsToTheEngine", "iPod (*.mp4)", {{&TWindowModel::ComboAudioChannels, "Mono"}},
     {"mpeg4", "libfaac", "320x240", 512000, 64000, 44100, -1, false, ""}},
    {"AppleTV1280", "Apple TV H264 (1280 x 720) (*.mp4)", {},
     {"libx264", "libfaac", "1280x720", 2500000, 64000, 48000, -1, false, "24000/1001"}},
    {"AppleTV640", "Apple TV H264 (640 x 480) (*.mp4)", {},
     {"libx264", "libfaac", "640x480", 2000000, 64000, 48000, -1, false, "30000/1001"}},
    {"IPodTouchWideScreen", "iPod Touch Wide Screen (*.mp4)", {},
     {"mpeg4", "libfaac", "720x406", 1500000, 128000, 44100, -1, false, ""}},
    {"IPhoneUsesTheStandardRule", "iPhone (*.mp4)", {},
     {"mpeg4", "libfaac", "480x320", 1200000, 80000, 44100, 2, false, ""}},
    {"Mp4H264AacOriginalSize", "MP4 - MPEG4 Video (*.mp4)",
     {{&TWindowModel::ComboVideoCodec, "H264"}, {&TWindowModel::ComboAudioCodec, "aac"},
      {&TWindowModel::ComboVideoBitrate, "512 Kbps"}},
     {"libx264", "libfaac", "", 512000, 128000, 44100, 2, false, ""}},
    {"Mp4XVid", "MP4 - MPEG4 Video (*.mp4)", {{&TWindowModel::ComboVideoCodec, "XVid"}},
     {"libxvid", "libfaac", "", 1200000, 128000, 44100, 2, false, ""}},
    {"Mp3HasNoVideo", "MP3 - Mpeg Layer3 Audio (*.mp3)", {},
     {"", "libmp3lame", "", 0, 192000, 48000, 2, true, ""}},
    {"AsfHasNoVideo", "ASF - Advance Streaming Format (*.asf)", {},
     {"msmpeg4", "libmp3lame", "", 1200000, 128000, 48000, 2, true, ""}},
    {"OggVorbisHasNoVideo", "OGG - Ogg Vorbis Audio (*.ogg)", {},
     {"", "vorbis", "", 0, 160000, 48000, 2, true, ""}},
    {"M4aMapsOnce", "M4A - Mpeg4 Audio File (*.m4a)", {},
     {"", "libfaac", "", 0, 128000, 48000, 2, true, ""}},
    {"WavDoubleSpaceRate", "WAV - Waveform Audio (*.wav)", {{&TWindowModel::ComboSamplingRate, "8000  Hz"}},
     {"", "pcm_s16le", "", 0, 128000, 8000, 2, true, ""}},
    {"AuBigEndian", "AU - SUN Audio (*.au)", {},
     {"", "pcm_s16be", "", 0, 128000, 48000, 2, true, ""}},
    {"AviMono", "AVI - Audio Video Interleave (*.avi)", {{&TWindowModel::ComboAudioChannels, "Mono"}},
     {"mpeg4", "pcm_s16le", "", 1200000, 128000, 48000, 1, false, ""}},
    {"AviNoChannelChoiceIsMono", "AVI - DivX Video (*.avi)", {{&TWindowModel::ComboAudioChannels, nullptr}},
     {"mpeg4", "libmp3lame", "", 1200000, 128000, 48000, 1, false, ""}},
    {"BlackBerry3GPIsMono", "BlackBerry 3GP Video (*.3gp)", {},
     {"mpeg4", "libamr_nb", "176x144", 120000, 4750, 8000, 1, false, "15"}},
    {"ZuneSizeWithTrailingSpace", "Zune Mpeg4 Video (*.mp4)", {},
     {"mpeg4", "libfaac", "320x240", 1500000, 128000, 44100, 2, false, "30000/1001"}},
    {"ArchosAutoKeepsTheInputSize", "Archos AV500/GMini402 (*.avi)", {{&TWindowModel::ComboVideoSize, "Auto"}},
     {"mpeg4", "libmp3lame", "", 1200000, 128000, 48000, 2, false, ""}},
    {"DvdDefaults", "DVD - VOB (*.vob)", {},
     {"mpeg2video", "ac3", "720x480", 6000000, 224000, 48000, 2, false, "30000/1001"}},
    {"RealDoubleSpaceRate", "RM - Real Video (*.rm)", {},
     {"rv10", "ac3", "320x240", 384000, 128000, 48000, 2, false, ""}},
    {"FlashFrameRate", "FLV - Flash Video (*.flv)", {},
     {"flv", "libmp3lame", "", 200000, 64000, 44100, 2, false, "15.0"}},
    {"EmptyVideoBitrateIsZero", "WMV - Windows Media Video (*.wmv)", {{&TWindowModel::ComboVideoBitrate, nullptr}},
     {"wmv2", "wmav2", "320x240", 0, 128000, 48000, 2, false, ""}},
    {"MpegOneVideo", "MPEG-1 Movie (*.mpg)", {},
     {"mpeg1video", "mp2", "320x240", 1600000, 192000, 44100, 2, false, "25.0"}},
    {"UncompressedAvi", "AVI - Uncompress (*.avi)", {},
     {"rawvideo", "pcm_s16le", "", 1200000, 128000, 48000, 2, false, ""}},
    {"PspDefaults", "PSP Video (*.mp4)", {},
     {"mpeg4", "libfaac", "368x208", 768000, 64000, 24000, 2, false, "30000/1001"}},
};

// Found by argument-dependent lookup, so a failing case prints as its name rather than as the raw
// bytes of the struct.
void PrintTo(const TRuleCase& c, std::ostream* out) { *out << c.Name; }

class RuleTest : public testing::TestWithParam<TRuleCase> {};

TEST_P(RuleTest, FillsTheOutputRecord) {
  const TRuleCase& c = GetParam();
  TWindowModel model = ModelFor(c.Profile);
  for (const TChoice& choice : c.Choices) {
    // A reference, so the selection changes below land in the model handed to the rule.
    TDropDown& dropDown = model.*choice.DropDown;
    if (choice.Text == nullptr) {
      // Nothing selected: the rule then reads an empty text, which gives 0 for the WMV video
      // bitrate and mono for the DivX AVI channels.
      dropDown.ItemIndex = -1;
    } else if (!dropDown.Select(choice.Text)) {
      dropDown.Items.push_back(choice.Text);
      dropDown.ItemIndex = static_cast<int>(dropDown.Items.size()) - 1;
    }
  }
  // A fresh record, so the checks on the untouched fields test the rule and not leftovers.
  TOutputOptions options;
  ApplyProfileRules(model, options);
  const TExpected& e = c.Expected;
  EXPECT_EQ(options.VideoCodec, e.VideoCodec);
  EXPECT_EQ(options.AudioCodec, e.AudioCodec);
  EXPECT_EQ(options.FrameSize, e.FrameSize);
  EXPECT_EQ(options.VideoBitrate, e.VideoBitrate);
  EXPECT_EQ(options.AudioBitrate, e.AudioBitrate);
  EXPECT_EQ(options.AudioSampleRate, e.AudioSampleRate);
  EXPECT_EQ(options.AudioChannels, e.AudioChannels);
  EXPECT_EQ(options.DisableVideo, e.DisableVideo);
  EXPECT_EQ(options.FrameRate, e.FrameRate);
  // The rules leave every other field at its default.
  EXPECT_EQ(options.AudioVolume, -1);
  EXPECT_EQ(options.FrameAspectRatio, "");
  EXPECT_EQ(options.Target, 0);
}

// The lambda names each instance after its case, e.g.
// "Profiles/RuleTest.FillsTheOutputRecord/DvdDefaults".
INSTANTIATE_TEST_SUITE_P(Profiles, RuleTest, testing::ValuesIn(RuleCases),
                         [](const testing::TestParamInfo<TRuleCase>& info) { return info.param.Name; });

// With no profile selected the rule changes nothing: the record keeps an empty codec and -1 for
// bitrate and channels.
TEST(ProfileRules, NoProfileSelectedLeavesTheDefaults) {
  TWindowModel model = ModelFor("iPod (*.mp4)");
  model.ComboOutputFormat.ItemIndex = -1;
  TOutputOptions options;
  ApplyProfileRules(model, options);
  EXPECT_EQ(options.VideoCodec, "");
  EXPECT_EQ(options.VideoBitrate, -1);
  EXPECT_EQ(options.AudioChannels, -1);
}

// An empty sample-rate text fails the integer conversion with EConvertError, yet the codecs are
// already written, so the rule fills the record field by field and a throw leaves the earlier
// fields set.
TEST(ProfileRules, ANumberThatIsNotAnIntegerStopsTheRuleAfterTheCodecs) {
  TWindowModel model = ModelFor("MOV - QuickTime Video (*.mov)");
  model.ComboSamplingRate.ItemIndex = -1;
  TOutputOptions options;
  try {
    ApplyProfileRules(model, options);
    FAIL() << "no conversion error";
  } catch (const EConvertError& error) {
    EXPECT_STREQ(error.what(), "'' is not a valid integer value");
  }
  EXPECT_EQ(options.VideoCodec, "mpeg4");
  EXPECT_EQ(options.AudioCodec, "libfaac");

  // The 3GP rule throws on an empty audio bitrate too, but only after it has set the frame size.
  TWindowModel amr = ModelFor("3GP - Mobile Video Format (*.3gp)");
  amr.ComboAudioBitrate.ItemIndex = -1;
  TOutputOptions amrOptions;
  EXPECT_THROW(ApplyProfileRules(amr, amrOptions), EConvertError);
  EXPECT_EQ(amrOptions.FrameSize, "176x144");
}

// The spaces around the x, a trailing space and the bracketed name are dropped; "Original Video
// Size" becomes "original" and an empty text stays empty.
TEST(ProfileRules, FrameSizeText) {
  const std::pair<const char*, const char*> cases[] = {
      {"704 x 576 (4CIF)", "704x576"}, {"176 x 144 (QCIF)", "176x144"}, {"320 x 240 ", "320x240"},
      {"320 x 240", "320x240"},        {"Original Video Size", "original"}, {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(FrameSizeText(text), expected) << text;
}

// The NTSC rates become exact fractions over 1001, 23.975 as well as 23.976; other rates keep
// their number as written, so "15.0" stays "15.0"; Auto and empty give an empty rate.
TEST(ProfileRules, FrameRateText) {
  const std::pair<const char*, const char*> cases[] = {
      {"Auto", ""},
      {"", ""},
      {"29.97 fps [NTSC]", "30000/1001"},
      {"29.97 fps", "30000/1001"},
      {"23.976 fps [NTSC]", "24000/1001"},
      {"23.975 fps", "24000/1001"},
      {"14.985 fps", "15000/1001"},
      {"59.94 fps", "60000/1001"},
      {"25 fps [PAL]", "25"},
      {"15.0 fps", "15.0"},
      {"11 fps", "11"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(FrameRateText(text), expected) << text;
}

// Each table is applied a single time: "m4a" gives "mpeg4aac", which the table would itself turn
// into "libfaac", so a chained lookup would fail the first audio check.
TEST(ProfileRules, CodecTablesMapOnce) {
  EXPECT_EQ(VideoCodecName("H264"), "libx264");
  EXPECT_EQ(VideoCodecName("XVID"), "libxvid");
  EXPECT_EQ(VideoCodecName("WMV2X"), "wmv2");
  EXPECT_EQ(VideoCodecName("MPEG4_QT"), "mpeg4");
  EXPECT_EQ(VideoCodecName("MSMPEG4"), "msmpeg4");
  EXPECT_EQ(AudioCodecName("m4a"), "mpeg4aac");
  EXPECT_EQ(AudioCodecName("mpeg4aac"), "libfaac");
  EXPECT_EQ(AudioCodecName("asf"), "mp3");
  EXPECT_EQ(AudioCodecName("ra"), "ac3");
  EXPECT_EQ(AudioCodecName("WMA7X"), "wmav2");
  EXPECT_EQ(AudioCodecName("wav"), "pcm_s16le");
  EXPECT_EQ(AudioCodecName("mpeg4aac_qt"), "libfaac");
  EXPECT_EQ(AudioCodecName("flac"), "flac");
}

// Width over height to four decimals with trailing zeros dropped: 720x576 gives 1.25 and 640x320
// gives 2. Surrounding spaces are ignored; an unreadable text or a zero side gives 1.3333.
TEST(JobOptions, AspectFromVideoSize) {
  const std::pair<const char*, const char*> cases[] = {
      {"640x480", "1.3333"}, {"720x576", "1.25"}, {"1280x720", "1.7778"}, {"352x288", "1.2222"},
      {"720x480", "1.5"},    {"640x320", "2"},    {" 720x576 ", "1.25"},  {"", "1.3333"},
      {" ", "1.3333"},       {"abc", "1.3333"},   {"640x", "1.3333"},     {"640x0", "1.3333"},
      {"0x480", "1.3333"},   {"1x3", "0.3333"},   {"3x2", "1.5"},
  };
  for (const auto& [size, expected] : cases) EXPECT_EQ(AspectFromVideoSize(size), expected) << size;
}

// The DVD rule puts the chosen size on the nearest DVD frame, with its norm's rate and preset.
TEST(DVDRule, NearestDVDSizeGivesTheNorm) {
  // One chosen size, and the frame size, rate and preset the rule must turn it into.
  const struct {
    const char* Size;
    const char* FrameSize;
    const char* FrameRate;
    const char* Target;
  } cases[] = {
      {"720 x 480", "720x480", "30000/1001", "target=ntsc-dvd"}, {"720 x 576", "720x576", "25", "target=pal-dvd"},
      {"704 x 576 (4CIF)", "720x576", "25", "target=pal-dvd"},   {"352 x 240", "720x480", "30000/1001", "target=ntsc-dvd"},
      {"128 x 96 (SQCIF)", "720x480", "30000/1001", "target=ntsc-dvd"},
  };
  for (const auto& c : cases) {
    TWindowModel model = ModelFor("DVD - VOB (*.vob)");
    ASSERT_TRUE(model.ComboVideoSize.Select(c.Size)) << c.Size;
    // Every case chooses the PAL rate, so the NTSC rows show the size's norm overriding the chosen
    // rate.
    ASSERT_TRUE(model.ComboVideoFramerate.Select("25 fps [PAL]"));
    TOutputOptions options;
    // A user option set before the rule runs, to check where the preset goes relative to it.
    options.ExtraOptions = "b=5000000";
    ApplyProfileRules(model, options);
    // Sizes that are not DVD frames move to the nearer one: 704x576 to PAL 720x576, and 352x240
    // and 128x96 to NTSC 720x480.
    EXPECT_EQ(options.FrameSize, c.FrameSize) << c.Size;
    EXPECT_EQ(options.FrameRate, c.FrameRate) << c.Size;
    // The preset comes first, so the record's fields and the user's options override it.
    EXPECT_EQ(options.ExtraOptions, std::string(c.Target) + "\nb=5000000") << c.Size;
    // The audio is the DVD's whichever norm the size picks.
    EXPECT_EQ(options.AudioCodec, "ac3");
    EXPECT_EQ(options.AudioBitrate, 224000);
  }
  // Only the DVD profile offers display aspects, two of them; MP4 offers none.
  EXPECT_EQ(ProfileDisplayAspects(ModelFor("DVD - VOB (*.vob)")).size(), 2u);
  EXPECT_TRUE(ProfileDisplayAspects(ModelFor("MP4 - MPEG4 Video (*.mp4)")).empty());
}

TEST(JobOptions, VolumeTable) {
  // One value per slider position, eleven in all; position 5, the default, gives 255.
  const int expected[] = {1, 50, 100, 150, 200, 255, 300, 350, 400, 450, 600};
  for (int position = 0; position < VolumePositionCount; ++position) {
    EXPECT_EQ(VolumeValue(position), expected[position]) << position;
  }
  // Position 5 is labelled 100% and position 10 is labelled 200%.
  EXPECT_STREQ(VolumeTable[5].Label, "100%");
  EXPECT_STREQ(VolumeTable[10].Label, "200%");
  // A fresh model starts the slider at position 5, the 100% position.
  EXPECT_EQ(TWindowModel().TrackBar1, 5);
}

// Output names, in a scratch folder.
class OutputNameTest : public testing::Test {
 protected:
  void SetUp() override {
    // One folder per process under gtest's temp folder, emptied first so that files left by an
    // earlier run cannot make names look taken.
    Folder = fs::path(testing::TempDir()) / ("clipvane-names-" + std::to_string(::getpid()));
    fs::remove_all(Folder);
    fs::create_directories(Folder / "out");
    Model.EditOutputFolder = (Folder / "out").string();
    // The format key decides the extension: MP4 gives ".mp4".
    Model.CurrentFormatKey = "MP4";
  }
  void TearDown() override { fs::remove_all(Folder); }
  // A one-byte file is enough for its name to count as taken.
  void Touch(const std::string& relative) { std::ofstream(Folder / relative) << "x"; }
  // The full path a name gets in the output folder, for comparing with BuildOutputName.
  std::string Out(const std::string& name) { return (Folder / "out" / name).string(); }

  fs::path Folder;
  TWindowModel Model;
};

// A taken name gets -1, then -2, before the extension; with overwriting on, the plain name comes
// back even though it exists.
TEST_F(OutputNameTest, NumbersTheNameUntilItIsFree) {
  const std::string input = "/clips/holiday.avi";
  EXPECT_EQ(BuildOutputName(Model, input), Out("holiday.mp4"));
  Touch("out/holiday.mp4");
  EXPECT_EQ(BuildOutputName(Model, input), Out("holiday-1.mp4"));
  Touch("out/holiday-1.mp4");
  EXPECT_EQ(BuildOutputName(Model, input), Out("holiday-2.mp4"));
  Model.CheckBoxOverWrite = true;
  EXPECT_EQ(BuildOutputName(Model, input), Out("holiday.mp4"));
}

// Only a dot in the file name starts its extension, so "/clips.d/clip" gives clip.avi; a slash
// after the folder changes nothing; an empty key leaves the dot alone.
TEST_F(OutputNameTest, ExtensionsAndFolders) {
  Model.CurrentFormatKey = "AVI";
  EXPECT_EQ(BuildOutputName(Model, "/clips/clip"), Out("clip.avi"));
  EXPECT_EQ(BuildOutputName(Model, "/clips.d/clip"), Out("clip.avi"));
  EXPECT_EQ(BuildOutputName(Model, "/clips/a.b.mov"), Out("a.b.avi"));
  Model.EditOutputFolder += "/";
  EXPECT_EQ(BuildOutputName(Model, "/clips/clip.mp3"), Out("clip.avi"));
  Model.CurrentFormatKey = "";
  EXPECT_EQ(BuildOutputName(Model, "/clips/clip.mp3"), Out("clip."));
  // UniqueOutputName takes the folder, base and extension directly, and the x.d folder does not
  // have to exist.
  EXPECT_EQ(UniqueOutputName((Folder / "x.d" / "clip").string(), ".avi"), (Folder / "x.d" / "clip.avi").string());
}

TEST_F(OutputNameTest, OverwritingNeverTargetsTheInputItself) {
  // Overwriting is on, yet the input itself must not become its own output.
  Model.CheckBoxOverWrite = true;
  Touch("out/movie.mp4");
  EXPECT_EQ(BuildOutputName(Model, Out("movie.mp4")), Out("movie-1.mp4"));
  // Also when the input is reached through another path.
  fs::create_symlink(Folder / "out", Folder / "link");
  // The input is compared as the same file and not by its text, so a path through a link is caught
  // too.
  EXPECT_EQ(BuildOutputName(Model, (Folder / "link" / "movie.mp4").string()), Out("movie-1.mp4"));
  // Another file of that name is still overwritten.
  Touch("out/other.mp4");
  Touch("other.mp4");
  // Folder/other.mp4 is another file than out/other.mp4, so the old output is overwritten.
  EXPECT_EQ(BuildOutputName(Model, (Folder / "other.mp4").string()), Out("other.mp4"));
}

// clip.mp4 and clip.avi listed together, converted to AVI with overwriting on: the first output would
// be the second input, which is not written but given a numbered name.
TEST_F(OutputNameTest, OverwritingNeverTargetsAnotherInputOfTheRun) {
  Model.CheckBoxOverWrite = true;
  Model.CurrentFormatKey = "AVI";
  Touch("out/clip.mp4");
  Touch("out/clip.avi");
  const std::vector<std::string> inputs = {Out("clip.mp4"), Out("clip.avi")};
  // clip.mp4 would become clip.avi, the second input of the run, so it is numbered instead.
  EXPECT_EQ(BuildOutputName(Model, inputs[0], inputs), Out("clip-1.avi"));
  // clip.avi would be written over itself, so it is numbered as well.
  EXPECT_EQ(BuildOutputName(Model, inputs[1], inputs), Out("clip-1.avi"));
  // Without the other input in the run, the old output of that name is overwritten as before.
  EXPECT_EQ(BuildOutputName(Model, inputs[0], {inputs[0]}), Out("clip.avi"));
}

// a/clip.avi and b/clip.mov both named out/clip.mp4: the later one of a run never takes the name of
// an earlier output of that run, overwriting or not, also when that output is not (or no longer) on
// disk.
TEST_F(OutputNameTest, AnOutputOfTheRunIsNeverNamedAgain) {
  // The earlier outputs are passed back in, and none of them is on disk, so each later name must
  // avoid them whichever way overwriting is set.
  for (const bool overwrite : {true, false}) {
    SCOPED_TRACE(overwrite ? "overwriting" : "not overwriting");
    Model.CheckBoxOverWrite = overwrite;
    const std::vector<std::string> inputs = {"/a/clip.avi", "/b/clip.mov", "/c/clip.wmv"};
    std::vector<std::string> outputs;
    // Each output joins the list before the next input's name is built, so the three clips come
    // out as clip, clip-1 and clip-2.
    for (const std::string& input : inputs) outputs.push_back(BuildOutputName(Model, input, inputs, outputs));
    EXPECT_EQ(outputs, (std::vector<std::string>{Out("clip.mp4"), Out("clip-1.mp4"), Out("clip-2.mp4")}));
    // Reached through another spelling of the folder.
    EXPECT_EQ(BuildOutputName(Model, "/d/clip.avi", inputs, {Model.EditOutputFolder + "/./clip.mp4"}),
              Out("clip-1.mp4"));
  }
  // An output of an earlier run is still overwritten.
  Model.CheckBoxOverWrite = true;
  Touch("out/clip.mp4");
  // Here the run has no earlier outputs, so out/clip.mp4, left by a former run, is overwritten
  // under its plain name.
  EXPECT_EQ(BuildOutputName(Model, "/a/clip.avi", {"/a/clip.avi"}, {}), Out("clip.mp4"));
}

}  // namespace
