// Target presets that depend on the opened input: norm detection from its frame rate and the
// channel count it brings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FFmpeg.h"
#include "EngineMediaTest.h"
#include "TestMedia.h"

namespace {
class TargetInputTest : public testmedia::TEngineMediaTest {
 protected:
  void SetUp() override {
    TEngineMediaTest::SetUp();
    // Every log text the engine emits is collected in Logged. Nothing clears Logged except the
    // explicit clear in the fallback test.
    Engine.FLogCallback = [this](TCustomFFmpeg&, int, const std::string& text) { Logged.push_back(text); };
  }
  void OpenVideoAt(int num, int den) {
    const std::string path = Scratch("input.avi");
    // WriteClip returns an error text, which is empty on success; here it writes a 0.2 s mpeg4 AVI
    // at num/den frames per second.
    ASSERT_EQ(testmedia::WriteClip(path, {.VideoEncoder = "mpeg4", .FrameRateNum = num, .FrameRateDen = den,
                                          .DurationSeconds = 0.2}),
              "");
    ASSERT_TRUE(Engine.OpenInputFile(path)) << Engine.FLastErrorText;
  }
  bool WasLogged(const std::string& text) const {
    return std::find(Logged.begin(), Logged.end(), text) != Logged.end();
  }
  // The video encoder of the output created after the preset.
  const AVCodecContext* VideoEncoderOf(const std::string& name) {
    EXPECT_TRUE(Engine.OpenOutputFile(Scratch(name))) << Engine.FLastErrorText;
    // Takes stream 0 of the most recently opened output, which is the output just created by
    // OpenOutputFile.
    return Engine.FOutputCodecs[Engine.FOutputFileCount - 1][0].Context;
  }

  std::vector<std::string> Logged;
};
}  // namespace

TEST_F(TargetInputTest, DvdAfterAnNtscInputDetectsNtsc) {
  // 30000/1001 is an NTSC rate, so "dvd" without a norm is detected as NTSC. The rate is kept, the
  // encoder's time base is its inverse, and the GOP is 18.
  OpenVideoAt(30000, 1001);
  Engine.SetOption("target", "dvd");
  EXPECT_TRUE(WasLogged("Assuming NTSC for target."));
  EXPECT_EQ(Engine.FFrameWidth, 720);
  EXPECT_EQ(Engine.FFrameHeight, 480);
  EXPECT_EQ(Engine.FFrameRate.Num, 30000);
  EXPECT_EQ(Engine.FFrameRate.Den, 1001);
  const AVCodecContext* video = VideoEncoderOf("disc.vob");
  ASSERT_NE(video, nullptr);
  EXPECT_STREQ(video->codec->name, "mpeg2video");
  EXPECT_EQ(video->width, 720);
  EXPECT_EQ(video->height, 480);
  EXPECT_EQ(video->time_base.num, 1001);
  EXPECT_EQ(video->time_base.den, 30000);
  EXPECT_EQ(video->gop_size, 18);
  EXPECT_STREQ(Engine.FOutputFiles[0]->oformat->name, "dvd");
}

TEST_F(TargetInputTest, UnmatchedRateFallsBackToTheGivenNorm) {
  const struct {
    const char* Fallback;
    int Height;
    int RateNum, RateDen;
    const char* Logged;
  } rows[] = {
      {"pal", 288, 25, 1, "Assuming PAL for target."},
      {"ntsc", 240, 30000, 1001, "Assuming NTSC for target."},
  };
  for (const auto& row : rows) {
    // Each row re-prepares the engine and clears the log, so neither a previous input nor a
    // previous message can satisfy this row.
    Engine.PrepareJob();
    Logged.clear();
    // 15 fps matches neither norm, so the third argument of ApplyTarget decides: PAL gives 288
    // lines at 25 fps, NTSC gives 240 lines at 30000/1001.
    OpenVideoAt(15, 1);
    Engine.ApplyTarget("vcd", "auto", row.Fallback);
    EXPECT_TRUE(WasLogged(row.Logged)) << row.Fallback;
    EXPECT_EQ(Engine.FFrameWidth, 352);
    EXPECT_EQ(Engine.FFrameHeight, row.Height) << row.Fallback;
    EXPECT_EQ(Engine.FFrameRate.Num, row.RateNum) << row.Fallback;
    EXPECT_EQ(Engine.FFrameRate.Den, row.RateDen) << row.Fallback;
  }
}

TEST_F(TargetInputTest, SvcdGivesMonoTwoChannelsAndKeepsMore) {
  const struct {
    const char* Clip;
    int Channels;
  } rows[] = {{"wav_mono", 2}, {"wav_6ch", 6}};
  for (const auto& row : rows) {
    Engine.PrepareJob();
    ASSERT_TRUE(Engine.OpenInputFile(Clip(row.Clip))) << Engine.FLastErrorText;
    // A mono input is raised to 2 channels while a 6-channel input keeps 6, and both get 44100 Hz.
    Engine.ApplyTarget("svcd", "pal", "ntsc");
    EXPECT_EQ(Engine.FAudioChannels, row.Channels) << row.Clip;
    EXPECT_EQ(Engine.FAudioSampleRate, 44100) << row.Clip;
  }
}
