// The command-line converter converting: failing files, JSON progress, deinterlacing and a video hook
// module, Ctrl-C.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

extern "C" {
#include <libavutil/frame.h>
}

#include "CliRunner.h"
#include "ClipProbe.h"
#include "ClipWriter.h"
#include "FileDamage.h"

namespace {

using clitest::CliTest;
using clitest::TRunResult;

// A clip long and slow enough, converted to H.264 at 720p, to be still running at the first
// progress report; returns the writer's error, empty on success.
std::string WriteLongClip(const std::string& path) {
  return testmedia::WriteClip(path, {.VideoEncoder = "mpeg4", .AudioEncoder = "libmp3lame", .DurationSeconds = 20});
}

// The JSON progress line of a file that is being converted.
bool StartedConverting(const std::string& line) { return line.find("\"Converting\"") != std::string::npos; }

TEST_F(CliTest, AFailingFileIsReportedAndTheOthersStillConvert) {
  const std::string missing = Folder() + "/missing.avi";
  const TRunResult result =
      Run({"--output-folder", Folder(), "--profile", "AVI - DivX", missing, Clip("avi_mpeg4_mp3")});
  EXPECT_EQ(result.ExitStatus, 1) << result.Out << result.Err;
  std::istringstream lines(result.Out);
  std::string first, second, tally;
  std::getline(lines, first);
  std::getline(lines, second);
  std::getline(lines, tally);
  EXPECT_NE(first.find("[1/2] " + missing), std::string::npos) << result.Out;
  EXPECT_NE(first.find("Fail: "), std::string::npos) << result.Out;
  EXPECT_NE(first.find("no such file or directory"), std::string::npos) << result.Out;
  EXPECT_NE(second.find("Done"), std::string::npos) << result.Out;
  EXPECT_EQ(tally, "1 done, 1 failed") << result.Out;
  const testmedia::TProbedFile output = testmedia::ProbeFile(Folder() + "/mpeg4_mp3.avi");
  EXPECT_EQ(output.Error, "");
  EXPECT_EQ(output.Container, "avi");
}

// "--video-codec Copy --audio-codec Copy" with a cut: the copy starts at the key frame before "ss"
// and says so; a stream the output cannot hold is encoded, and the file's line says so.
TEST_F(CliTest, CopyWithACutStartsAtAKeyFrameAndNotesWhatWasEncoded) {
  const std::string clip = Folder() + "/gop.mp4";
  ASSERT_EQ(testmedia::WriteClip(clip, {.VideoEncoder = "libx264", .AudioEncoder = "aac", .DurationSeconds = 3}), "");
  TRunResult result = Run({"--output-folder", Folder(), "--profile", "MOV - QuickTime", "--video-codec", "Copy",
                           "--audio-codec", "Copy", "-x", "ss=1.5", "-x", "t=1", "--log", clip});
  EXPECT_EQ(result.ExitStatus, 0) << result.Out << result.Err;
  EXPECT_NE(result.Out.find("Done"), std::string::npos) << result.Out;
  EXPECT_EQ(result.Out.find("cannot be stored"), std::string::npos) << result.Out;
  EXPECT_NE(result.Err.find("The cut starts at the key frame at "), std::string::npos) << result.Err;
  const testmedia::TProbedFile cut = testmedia::ProbeFile(Folder() + "/gop.mov");
  ASSERT_EQ(cut.Error, "");
  EXPECT_EQ(cut.Streams[cut.FirstStream(AVMEDIA_TYPE_VIDEO)].CodecName, "h264");
  // From the key frame at or before 1.5 s, one second: at least 1 s and at most one GOP more.
  EXPECT_GE(cut.Duration / 1e6, 0.95);
  EXPECT_LE(cut.Duration / 1e6, 3.0);
  bool first = true, firstIsKey = false;
  testmedia::DecodeVideoFrames(Folder() + "/gop.mov", [&](const AVFrame& frame) {
    if (first) firstIsKey = frame.key_frame;
    first = false;
  });
  EXPECT_TRUE(firstIsKey);

  result = Run({"--output-folder", Folder(), "--profile", "FLV", "--video-codec", "Copy", Clip("mpg_mpeg2_mp2")});
  EXPECT_EQ(result.ExitStatus, 0) << result.Out << result.Err;
  EXPECT_NE(result.Out.find("Done: Video: mpeg2video cannot be stored in FLV as it is; encoded with the profile's codec"),
            std::string::npos)
      << result.Out;
}

TEST_F(CliTest, JsonProgressGivesOneObjectPerLine) {
  const TRunResult result = Run({"--output-folder", Folder(), "--progress", "json", "--profile", "WAV",
                                 "-x", "t=0.5", Clip("avi_mpeg4_mp3")});
  EXPECT_EQ(result.ExitStatus, 0) << result.Out << result.Err;
  std::istringstream lines(result.Out);
  std::string line, last;
  while (std::getline(lines, line)) {
    EXPECT_EQ(line.front(), '{');
    EXPECT_EQ(line.back(), '}');
    for (const char* key : {"\"file\":", "\"percentage\":", "\"frame\":", "\"size\":", "\"state\":", "\"message\":"}) {
      EXPECT_NE(line.find(key), std::string::npos) << line;
    }
    last = line;
  }
  EXPECT_NE(last.find("\"state\":\"Done\""), std::string::npos) << last;
  // The extra option reached the engine: half a second of sound.
  const testmedia::TProbedFile output = testmedia::ProbeFile(Folder() + "/mpeg4_mp3.wav");
  ASSERT_EQ(output.Error, "");
  EXPECT_NEAR(output.Duration / 1e6, 0.5, 0.05);
}

// Luma combing: the vertical second differences of each line against its neighbours over the same
// against the lines two away; interlaced pictures with motion give well above 1.
double MeanCombRatio(const std::string& path) {
  double sum = 0;
  const int pictures = testmedia::DecodeVideoFrames(path, [&](const AVFrame& frame) {
    double adjacent = 0, sameField = 0;
    for (int y = 2; y + 2 < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x) {
        auto at = [&](int row) { return int{frame.data[0][row * frame.linesize[0] + x]}; };
        adjacent += std::abs(2 * at(y) - at(y - 1) - at(y + 1));
        sameField += std::abs(2 * at(y) - at(y - 2) - at(y + 2));
      }
    sum += sameField > 0 ? adjacent / sameField : 0.0;
  });
  return pictures > 0 ? sum / pictures : 0.0;
}

TEST_F(CliTest, DeinterlaceAndAVideoHookModuleChangeThePictures) {
  testmedia::TClipSpec clipSpec;
  clipSpec.Container = "matroska";
  clipSpec.VideoEncoder = "ffv1";
  clipSpec.Width = 320;
  clipSpec.Height = 240;
  clipSpec.Interlaced = true;
  const std::string input = Scratch("interlaced.mkv");
  ASSERT_EQ(testmedia::WriteClip(input, clipSpec), "");
  ASSERT_GT(MeanCombRatio(input), 2.0);

  const TRunResult result = Run({"--output-folder", Folder(), "--profile", "AVI - DivX", "--video-bitrate",
                                 "2500 Kbps", "--deinterlace", "-x", std::string("vhook=") + BOX_HOOK +
                                 " 16 16 48 32 00FF00", input});
  ASSERT_EQ(result.ExitStatus, 0) << result.Out << result.Err;
  const std::string output = Folder() + "/interlaced.avi";
  EXPECT_LT(MeanCombRatio(output), 1.2);
  // The module's green box (luma 144) is in every picture.
  int pictures = 0, boxed = 0;
  testmedia::DecodeVideoFrames(output, [&](const AVFrame& frame) {
    ++pictures;
    if (std::abs(frame.data[0][32 * frame.linesize[0] + 40] - 144) <= 12) ++boxed;
  });
  EXPECT_EQ(pictures, clipSpec.VideoFrameCount());
  EXPECT_EQ(boxed, pictures);
}

TEST_F(CliTest, InterruptFinishesTheCurrentFileAsAbort) {
  const std::string input = Scratch("long.avi");
  ASSERT_EQ(WriteLongClip(input), "");
  const TRunResult result = Run({"--output-folder", Folder(), "--progress", "json", "--profile",
                                 "Apple TV H264 (1280 x 720)", input, Clip("avi_mpeg4_mp3")},
                                StartedConverting);
  EXPECT_EQ(result.ExitStatus, 1) << result.Out << result.Err;
  EXPECT_NE(result.Out.find("\"state\":\"Abort\""), std::string::npos) << result.Out;
  EXPECT_EQ(result.Out.find("mpeg4_mp3"), std::string::npos) << "a file was started after the stop";
  // The output was finished properly: it can be read back, with what was converted before the stop.
  const testmedia::TProbedFile output = testmedia::ProbeFile(Folder() + "/long.mp4");
  ASSERT_EQ(output.Error, "");
  ASSERT_GE(output.FirstStream(AVMEDIA_TYPE_VIDEO), 0);
  EXPECT_GT(output.Streams[output.FirstStream(AVMEDIA_TYPE_VIDEO)].PacketCount, 0);
  std::string error;
  EXPECT_GT(testmedia::DecodeVideoFrames(Folder() + "/long.mp4", [](const AVFrame&) {}, &error), 0) << error;
  EXPECT_LT(output.Duration / 1e6, 19.0);
}

// With overwriting on, clip.mp4's output would be clip.avi, the next input: it gets a numbered name,
// and both inputs survive unchanged.
TEST_F(CliTest, OverwritingNeverWritesAnotherInput) {
  const std::string mp4 = Folder() + "/clip.mp4";
  const std::string avi = Folder() + "/clip.avi";
  std::filesystem::copy_file(Clip("mp4_h264_aac"), mp4);
  std::filesystem::copy_file(Clip("avi_mpeg4_mp3"), avi);
  const auto aviSize = std::filesystem::file_size(avi);
  const TRunResult result =
      Run({"--overwrite", "--output-folder", Folder(), "--profile", "AVI - Audio Video Interleave", mp4, avi});
  EXPECT_EQ(result.ExitStatus, 0) << result.Out << result.Err;
  EXPECT_EQ(std::filesystem::file_size(avi), aviSize);
  EXPECT_EQ(testmedia::ProbeFile(avi).Streams.size(), 2u);
  EXPECT_NE(result.Out.find("clip-1.avi"), std::string::npos) << result.Out;
  EXPECT_EQ(testmedia::ProbeFile(Folder() + "/clip-1.avi").Error, "");
}

// a/clip.avi and b/clip.mp4 both become out/clip.avi: with overwriting on, the second gets a
// numbered name instead of replacing the first.
TEST_F(CliTest, TwoInputsOfOneNameGiveTwoOutputs) {
  for (const char* folder : {"/a", "/b", "/out"}) std::filesystem::create_directory(Folder() + folder);
  std::filesystem::copy_file(Clip("avi_mpeg4_mp3"), Folder() + "/a/clip.avi");
  std::filesystem::copy_file(Clip("mp4_h264_aac"), Folder() + "/b/clip.mp4");
  const TRunResult result = Run({"--overwrite", "--output-folder", Folder() + "/out", "--profile",
                                 "AVI - Audio Video Interleave", Folder() + "/a/clip.avi", Folder() + "/b/clip.mp4"});
  EXPECT_EQ(result.ExitStatus, 0) << result.Out << result.Err;
  EXPECT_NE(result.Out.find("2 done"), std::string::npos) << result.Out;
  const testmedia::TProbedFile first = testmedia::ProbeFile(Folder() + "/out/clip.avi");
  const testmedia::TProbedFile second = testmedia::ProbeFile(Folder() + "/out/clip-1.avi");
  EXPECT_EQ(first.Error, "");
  EXPECT_EQ(second.Error, "");
}

}  // namespace

namespace {

// The files in a folder, by name.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

// Inputs from which nothing can be converted end "Fail", each with a message that names it, and no
// output is left; the messages show their line breaks as line feeds.
TEST_F(CliTest, InputsWithNothingToConvertFailAndLeaveNoOutput) {
  struct TCase {
    std::string Input;
    std::string Says;  // part of the message
  };
  const std::string inputs = Folder() + "/in", outputs = Folder() + "/out";
  std::filesystem::create_directories(inputs);
  std::filesystem::create_directories(outputs);
  const std::vector<TCase> cases = {
      {inputs + "/empty.mp4", "input file is truncated"},
      {inputs + "/mangled.mp3", "no picture or sound could be converted from this input"},
      {inputs + "/no_samples.wav", "no picture or sound could be converted from this input"},
      {inputs + "/dwvw.aiff", "the media libraries cannot decode this file (unknown or unsupported codec tag: DWVW)"},
  };
  ASSERT_EQ(testmedia::WriteEmptyFile(cases[0].Input), "");
  // Over the 64 KiB the demuxer searches for a first frame, so that it opens it (with 0 Hz and no
  // channel) rather than failing at the header as it does with a shorter one.
  const std::string mp3 = inputs + "/tone.mp3";
  ASSERT_EQ(testmedia::WriteClip(mp3, {.AudioEncoder = "libmp3lame", .AudioBitRate = 192000, .DurationSeconds = 4}),
            "");
  ASSERT_EQ(testmedia::WriteAsciiOnlyCopy(mp3, cases[1].Input), "");
  std::filesystem::remove(mp3);
  ASSERT_EQ(testmedia::WriteWav(cases[2].Input, 1, 0), "");
  ASSERT_EQ(testmedia::WriteDwvwAiff(cases[3].Input), "");
  std::vector<std::string> args = {"--output-folder", outputs, "--profile", "MP4 - MPEG4"};
  for (const TCase& c : cases) args.push_back(c.Input);
  const TRunResult result = Run(args);
  EXPECT_EQ(result.ExitStatus, 1) << result.Out << result.Err;
  EXPECT_EQ(result.Out.find('\r'), std::string::npos) << result.Out;
  for (const TCase& c : cases) {
    const size_t line = result.Out.find("] " + c.Input);
    ASSERT_NE(line, std::string::npos) << result.Out;
    const std::string report = result.Out.substr(line, result.Out.find("\n[", line) - line);
    EXPECT_NE(report.find("  Fail: " + c.Input + ": "), std::string::npos) << report;
    EXPECT_NE(report.find(c.Says), std::string::npos) << report;
  }
  EXPECT_EQ(FilesIn(outputs), std::vector<std::string>{}) << "an output was left";
}

TEST_F(CliTest, AnAudioProfileOnASilentVideoSaysTheInputHasNoAudio) {
  const std::string input = Folder() + "/silent.avi";
  ASSERT_EQ(testmedia::WriteClip(input, {.VideoEncoder = "mpeg4"}), "");
  const TRunResult result = Run({"--output-folder", Folder(), "--profile", "MP3", input});
  EXPECT_EQ(result.ExitStatus, 1) << result.Out << result.Err;
  EXPECT_NE(result.Out.find("Fail: Output file does not contain any stream: the input " + input + " has no audio"),
            std::string::npos)
      << result.Out;
  EXPECT_FALSE(std::filesystem::exists(Folder() + "/silent.mp3"));
}

// "-x" options come after the profile's settings: "async=1" fills the half second before the
// sound starts with silence, which the record's own "async" would otherwise have switched off.
TEST_F(CliTest, ExtraOptionsTakeEffectOverTheProfile) {
  const std::string input = Folder() + "/late_sound.mkv";
  ASSERT_EQ(testmedia::WriteClip(input, {.VideoEncoder = "mpeg4", .AudioEncoder = "pcm_s16le",
                                         .AudioStartSeconds = 0.5}),
            "");
  const std::string plain = Folder() + "/plain", synced = Folder() + "/synced";
  std::filesystem::create_directories(plain);
  std::filesystem::create_directories(synced);
  const TRunResult without = Run({"--output-folder", plain, "--profile", "WAV", input});
  ASSERT_EQ(without.ExitStatus, 0) << without.Out << without.Err;
  const TRunResult with = Run({"--output-folder", synced, "--profile", "WAV", "-x", "async=1", input});
  ASSERT_EQ(with.ExitStatus, 0) << with.Out << with.Err;
  const testmedia::TProbedFile plainOutput = testmedia::ProbeFile(plain + "/late_sound.wav");
  const testmedia::TProbedFile syncedOutput = testmedia::ProbeFile(synced + "/late_sound.wav");
  ASSERT_EQ(plainOutput.Error, "");
  ASSERT_EQ(syncedOutput.Error, "");
  EXPECT_NEAR(plainOutput.Duration / 1e6, 1.0, 0.05);
  EXPECT_NEAR(syncedOutput.Duration / 1e6, 1.5, 0.05);
}

struct TInterruptCase {
  const char* Name;
  int Interrupts;
  int ExitStatus;
  const char* Says;  // on standard error
};
void PrintTo(const TInterruptCase& c, std::ostream* out) { *out << c.Name; }

class InterruptTest : public CliTest, public ::testing::WithParamInterface<TInterruptCase> {};

// Ctrl-C pressed twice still lets the output be finished with its trailer; three times within a
// few seconds quits at once, saying so.
TEST_P(InterruptTest, RepeatedInterrupts) {
  const TInterruptCase& c = GetParam();
  const std::string input = Scratch("long.avi");
  ASSERT_EQ(WriteLongClip(input), "");
  const TRunResult result = Run({"--output-folder", Folder(), "--progress", "json", "--profile",
                                 "Apple TV H264 (1280 x 720)", input},
                                StartedConverting,
                                c.Interrupts);
  EXPECT_EQ(result.ExitStatus, c.ExitStatus) << result.Out << result.Err;
  EXPECT_NE(result.Err.find(c.Says), std::string::npos) << result.Err;
  if (c.ExitStatus != 1) return;
  EXPECT_NE(result.Out.find("\"state\":\"Abort\""), std::string::npos) << result.Out;
  const testmedia::TProbedFile output = testmedia::ProbeFile(Folder() + "/long.mp4");
  ASSERT_EQ(output.Error, "");
  std::string error;
  EXPECT_GT(testmedia::DecodeVideoFrames(Folder() + "/long.mp4", [](const AVFrame&) {}, &error), 0) << error;
}

INSTANTIATE_TEST_SUITE_P(Interrupts, InterruptTest,
                         ::testing::Values(TInterruptCase{"twice", 2, 1, "still finishing the current output"},
                                           TInterruptCase{"three_times", 3, 130, "quitting at once"}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace

namespace {

// The output description in the log is written once the encoders are open, so it shows what they
// make (before, an audio stream showed "0 channels").
TEST_F(CliTest, TheLoggedOutputDescriptionShowsTheOpenEncoders) {
  const TRunResult result =
      Run({"--log", "--output-folder", Folder(), "--profile", "MP3", Clip("avi_mpeg4_mp3")});
  ASSERT_EQ(result.ExitStatus, 0) << result.Out << result.Err;
  const size_t output = result.Err.find("Output #0");
  ASSERT_NE(output, std::string::npos) << result.Err;
  const size_t stream = result.Err.find("Stream #0:0", output);
  ASSERT_NE(stream, std::string::npos) << result.Err;
  const std::string line = result.Err.substr(stream, result.Err.find('\n', stream) - stream);
  EXPECT_NE(line.find("Audio: mp3"), std::string::npos) << line;
  EXPECT_NE(line.find("stereo"), std::string::npos) << line;
}

}  // namespace
