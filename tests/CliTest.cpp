// The command-line converter as a program: usage errors, refusals, help and the profile list.
#include <gtest/gtest.h>

#include <algorithm>

#include "CliRunner.h"

namespace {

using clitest::CliTest;
using clitest::TRunResult;

// Every case must exit with 2, and its message must start with the program's name.
TEST_F(CliTest, UsageErrorsExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},                                               // no file
      {"--volume", "12", "a.avi"},                      // out of range
      {"--no-such-option", "a.avi"},                    //
      {"--profile", "iPod", "a.avi"},                   // ambiguous
      {"--output-folder", Folder() + "/missing", "a.avi"},  // no such folder
  };
  for (const auto& args : cases) {
    const TRunResult result = Run(args);
    EXPECT_EQ(result.ExitStatus, 2) << result.Err;
    EXPECT_NE(result.Err.find("clipvane-cli: "), std::string::npos) << result.Err;
  }
}

TEST_F(CliTest, RefusedSettingListsTheValidItems) {
  // The PSP profile does not offer this size, so the refusal must name the profile and list each
  // size it does offer.
  const TRunResult result = Run({"--profile", "PSP", "--video-size", "640 x 480", Clip("avi_mpeg4_mp3")});
  EXPECT_EQ(result.ExitStatus, 2);
  EXPECT_NE(result.Err.find("--video-size \"640 x 480\" is not offered by the profile \"PSP Video (*.mp4)\""),
            std::string::npos)
      << result.Err;
  // Each offered size must appear quoted, in the same form as the refused value.
  for (const char* item : {"\"160 x 112\"", "\"320 x 240\"", "\"368 x 208\"", "\"480 x 272\""}) {
    EXPECT_NE(result.Err.find(item), std::string::npos) << result.Err;
  }
}

TEST_F(CliTest, HelpVersionAndProfileList) {
  const TRunResult help = Run({"--help"});
  EXPECT_EQ(help.ExitStatus, 0);
  // The help must mention these options.
  EXPECT_NE(help.Out.find("--progress json"), std::string::npos);
  EXPECT_NE(help.Out.find("--letterbox"), std::string::npos);
  const TRunResult version = Run({"--version"});
  EXPECT_EQ(version.ExitStatus, 0);
  // The version text must name the avcodec library.
  EXPECT_NE(version.Out.find("avcodec"), std::string::npos) << version.Out;
  const TRunResult list = Run({"--list-profiles"});
  EXPECT_EQ(list.ExitStatus, 0);
  // Only newline characters are counted, so the list must end each of its 54 lines with one.
  EXPECT_EQ(std::count(list.Out.begin(), list.Out.end(), '\n'), 54);
  // With a profile given, the list shows that profile's items and marks the default.
  const TRunResult items = Run({"--list-profiles", "--profile", "DVD"});
  EXPECT_NE(items.Out.find("\"720 x 480\" (default)"), std::string::npos) << items.Out;
}

}  // namespace
