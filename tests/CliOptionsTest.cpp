// The command-line converter's arguments and how they set the window model.
#include <gtest/gtest.h>

#include "CliOptions.h"
#include "JobOptions.h"

namespace {

// Takes the vector by value so each test can pass a brace list of string literals straight to
// ParseCommandLine.
TCliOptions Parse(std::vector<std::string> args) { return ParseCommandLine(args); }

// Runs both parsing and applying on a fresh model, so it catches errors from either stage; returns
// the TUsageError text, or "" when the arguments are accepted.
std::string UsageMessage(const std::vector<std::string>& args) {
  try {
    TWindowModel model;
    ApplyCommandLine(ParseCommandLine(args), model);
  } catch (const TUsageError& error) {
    return error.what();
  }
  return "";
}

// With only file names given, the model gets the first-start settings: the 3GP profile, folder
// ".", overwriting off, volume 255, original aspect, no letterbox, and one job.
TEST(CliOptions, DefaultsAreTheWindowsFirstStart) {
  const TCliOptions options = Parse({"a.avi", "b.mov"});
  EXPECT_EQ(options.Files, (std::vector<std::string>{"a.avi", "b.mov"}));
  TWindowModel model;
  ApplyCommandLine(options, model);
  EXPECT_EQ(model.ComboOutputFormat.Text(), "3GP - Mobile Video Format (*.3gp)");
  EXPECT_EQ(model.CurrentFormatKey, "3GP");
  EXPECT_EQ(model.EditOutputFolder, ".");
  EXPECT_FALSE(model.CheckBoxOverWrite);
  EXPECT_EQ(VolumeValue(model.TrackBar1), 255);
  EXPECT_EQ(model.ComboAspectRatio.Text(), "Original");
  EXPECT_EQ(model.ComboLetterBox.Text(), "None");
  EXPECT_EQ(options.Jobs, 1);
}

// A job count can follow as a separate argument or after "=", and "auto" under either spelling
// parses to 0.
TEST(CliOptions, JobsTakeACountOrAuto) {
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{"--jobs", "3"}, 3}, {{"--jobs=2"}, 2}, {{"-j", "auto"}, 0}, {{"--jobs", "auto"}, 0}, {{"-j", "1"}, 1}};
  // The first argument is printed on failure so the failing spelling shows.
  for (const auto& [args, jobs] : cases) EXPECT_EQ(Parse(args).Jobs, jobs) << args[0];
}

// The "--" ends the options, so "-odd-name.avi" is taken as a file; "--volume 10" reads back as
// 600 and "--aspect 16:9" selects item 2.
TEST(CliOptions, SettingsChooseTheProfilesItems) {
  const TCliOptions options =
      Parse({"--profile", "iPhone Wide", "--video-codec", "H264", "--audio-bitrate=96 Kbps", "--channels", "Mono",
             "--volume", "10", "--aspect", "16:9", "--letterbox", "--output-folder", "/tmp", "--overwrite", "-x", "ss=1", "-x",
             "t=2", "--", "-odd-name.avi"});
  TWindowModel model;
  ApplyCommandLine(options, model);
  EXPECT_EQ(model.ComboOutputFormat.Text(), "iPhone Wide Screen (*.mp4)");
  EXPECT_EQ(model.ComboVideoCodec.Text(), "H264");
  EXPECT_EQ(model.ComboAudioBitrate.Text(), "96 Kbps");
  EXPECT_EQ(model.ComboAudioChannels.Text(), "Mono");
  EXPECT_EQ(VolumeValue(model.TrackBar1), 600);
  EXPECT_EQ(model.ComboAspectRatio.ItemIndex, 2);
  EXPECT_EQ(model.ComboLetterBox.Text(), "LetterBox");
  EXPECT_EQ(model.EditOutputFolder, "/tmp");
  EXPECT_TRUE(model.CheckBoxOverWrite);
  EXPECT_EQ(options.ExtraOptions, (std::vector<std::string>{"ss=1", "t=2"}));
  EXPECT_EQ(options.Files, (std::vector<std::string>{"-odd-name.avi"}));
}

// Values match ignoring case and blanks, but the model keeps the item exactly as listed, for
// example "400 kbps" selects "400  Kbps" with two spaces and "320 x 240" selects "320 x 240 " with
// a trailing blank.
TEST(CliOptions, ItemsMatchAsShownOrIgnoringCaseAndBlanks) {
  TWindowModel model;
  ApplyCommandLine(Parse({"--profile", "Zune Mpeg4", "--video-size", "320 x 240"}), model);
  EXPECT_EQ(model.ComboVideoSize.Text(), "320 x 240 ");
  ApplyCommandLine(Parse({"--profile", "RM - Real", "--video-bitrate", "400 kbps", "--sample-rate", "8000 Hz"}), model);
  EXPECT_EQ(model.ComboVideoBitrate.Text(), "400  Kbps");
  EXPECT_EQ(model.ComboSamplingRate.Text(), "8000  Hz");
}

// A profile is found by its full text in any case or by a part matching exactly one row; "" gives
// the default row, and refused texts throw straight from FindOutputFormat.
TEST(CliOptions, ProfileByTextOrUniquePart) {
  struct TCase {
    const char* Text;
    const char* Profile;  // null: refused
  } cases[] = {
      {"", "3GP - Mobile Video Format (*.3gp)"},
      {"iPod (*.mp4)", "iPod (*.mp4)"},
      {"ipod (*.MP4)", "iPod (*.mp4)"},
      {"ogg", "OGG - Ogg Vorbis Audio (*.ogg)"},
      {"PS3 Video(720P)", "PS3 Video(720P) (*.mp4)"},
      {"iPod", nullptr},       // several
      {"Betamax", nullptr},    // none
      {"-----", nullptr},      // separators are not profiles
      {"iPod Touchx", nullptr},  // unlisted catalogue rows are not offered
  };
  for (const TCase& c : cases) {
    if (c.Profile == nullptr) {
      EXPECT_THROW(FindOutputFormat(c.Text), TUsageError) << c.Text;
    } else {
      TWindowModel model;
      ApplyCommandLine(Parse({"--profile", c.Text}), model);
      EXPECT_EQ(model.ComboOutputFormat.Text(), c.Profile) << c.Text;
    }
  }
  // An ambiguous part is refused with a message listing every matching row.
  const std::string several = UsageMessage({"--profile", "Apple TV H264"});
  EXPECT_NE(several.find("Apple TV H264 (320 x 240) (*.mp4)"), std::string::npos) << several;
  EXPECT_NE(several.find("Apple TV H264 (1280 x 720) (*.mp4)"), std::string::npos) << several;
}

// A value the chosen profile lacks is refused with a message naming the option, the value and the
// profile, then quoting each valid item.
TEST(CliOptions, RefusedItemsListTheValidOnes) {
  const std::string message = UsageMessage({"--profile", "3G2", "--video-size", "640 x 480"});
  EXPECT_NE(message.find("--video-size \"640 x 480\" is not offered by the profile "
                         "\"3G2 - Mobile Video Format (*.3g2)\""),
            std::string::npos)
      << message;
  for (const char* item : {"\"128 x 96 (SQCIF)\"", "\"176 x 144 (QCIF)\"", "\"352 x 288 (CIF)\""}) {
    EXPECT_NE(message.find(item), std::string::npos) << message;
  }
  // An audio-only profile offers no video codec, so any one is refused.
  EXPECT_NE(UsageMessage({"--profile", "MP3", "--video-codec", "MPEG4"}).find("not offered"), std::string::npos);
}

// Each case fails already in ParseCommandLine: "--volume 11" is out of range though 10 is
// accepted, "--jobs 0" is refused though "auto" parses to 0, and an option missing its value fails
// too.
TEST(CliOptions, MalformedArgumentsAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"--volume", "11"}, {"--volume", "x"},   {"--volume"},       {"--aspect", "2:1"}, {"--progress", "xml"},
      {"-x", "novalue"},  {"-x", "=1"},        {"--colour", "red"}, {"--profile"},
      {"--jobs", "0"},    {"--jobs", "Auto2"}, {"--jobs"},         {"-j", "-1"},
  };
  for (const auto& args : cases) EXPECT_THROW(Parse(args), TUsageError) << args[0];
}

}  // namespace
