// The command-line converter with several files at once: the same outputs as one at a time, refused
// inputs among them, outputs that never collide, Ctrl-C stopping every running file, and Auto kept
// to the CPUs the process may use.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

extern "C" {
#include <libavutil/frame.h>
}

#include "CliConverter.h"
#include "CliOptions.h"
#include "CliRunner.h"
#include "JobSlots.h"
#include "TestMedia.h"

namespace {

using clitest::CliTest;
using clitest::TRunResult;

constexpr const char* Profile = "MP4 - MPEG4 Video";

// What a viewer gets from a file: every decoded picture's luma and every decoded sample.
struct TDecoded {
  std::vector<std::vector<uint8_t>> Pictures;
  std::vector<int16_t> Samples;
  std::string Error;
};

TDecoded Decode(const std::string& path) {
  TDecoded decoded;
  testmedia::DecodeVideoFrames(
      path,
      [&decoded](const AVFrame& frame) {
        std::vector<uint8_t> luma;
        for (int y = 0; y < frame.height; ++y)
          luma.insert(luma.end(), frame.data[0] + y * frame.linesize[0], frame.data[0] + y * frame.linesize[0] + frame.width);
        decoded.Pictures.push_back(std::move(luma));
      },
      &decoded.Error);
  const testmedia::TDecodedAudio audio = testmedia::DecodeAudioSamples(path);
  if (decoded.Error.empty()) decoded.Error = audio.Error;
  decoded.Samples = audio.Samples;
  return decoded;
}

// Lines of the JSON progress whose state is `state`.
std::vector<std::string> LinesWithState(const std::string& out, const std::string& state) {
  std::vector<std::string> lines;
  std::istringstream stream(out);
  for (std::string line; std::getline(stream, line);)
    if (line.find("\"state\":\"" + state + "\"") != std::string::npos) lines.push_back(line);
  return lines;
}

// The text of a JSON line's string field.
std::string Field(const std::string& line, const std::string& name) {
  const std::string key = "\"" + name + "\":\"";
  const size_t start = line.find(key);
  if (start == std::string::npos) return "";
  return line.substr(start + key.size(), line.find('"', start + key.size()) - start - key.size());
}

class CliJobsTest : public CliTest {
 protected:
  // Five clips of several lengths and sizes, in a folder of their own.
  std::vector<std::string> FiveClips() {
    const std::string folder = Folder() + "/in";
    std::filesystem::create_directories(folder);
    std::vector<std::string> clips;
    for (int i = 0; i < 5; ++i) {
      const std::string path = folder + "/clip" + std::to_string(i) + ".avi";
      const std::string error = testmedia::WriteClip(
          path, {.VideoEncoder = "mpeg4", .Width = 160 + 16 * i, .Height = 120, .AudioEncoder = "libmp3lame",
                 .DurationSeconds = 0.6 + 0.3 * i});
      EXPECT_EQ(error, "");
      clips.push_back(path);
    }
    return clips;
  }

  std::string OutputFolder(const std::string& name) {
    const std::string folder = Folder() + "/" + name;
    std::filesystem::create_directories(folder);
    return folder;
  }
};

// Two and three at once give, file for file, the pictures and samples that one at a time gives.
TEST_F(CliJobsTest, SeveralAtOnceGiveTheOutputsOfOneAtATime) {
  const std::vector<std::string> clips = FiveClips();
  std::vector<std::string> args = {"--profile", Profile, "--progress", "json"};
  args.insert(args.end(), clips.begin(), clips.end());
  std::map<std::string, std::string> folders;
  for (const std::string jobs : {"1", "2", "3"}) {
    std::vector<std::string> run = args;
    run.insert(run.end(), {"--jobs", jobs, "--output-folder", folders[jobs] = OutputFolder("jobs" + jobs)});
    const TRunResult result = Run(run);
    ASSERT_EQ(result.ExitStatus, 0) << jobs << " jobs\n" << result.Out << result.Err;
    EXPECT_EQ(LinesWithState(result.Out, "Done").size(), 5u) << result.Out;
  }
  for (int i = 0; i < 5; ++i) {
    const std::string name = "/clip" + std::to_string(i) + ".mp4";
    const TDecoded one = Decode(folders["1"] + name);
    ASSERT_EQ(one.Error, "") << name;
    ASSERT_FALSE(one.Pictures.empty());
    ASSERT_FALSE(one.Samples.empty());
    for (const std::string jobs : {"2", "3"}) {
      const TDecoded several = Decode(folders[jobs] + name);
      ASSERT_EQ(several.Error, "") << name;
      EXPECT_EQ(several.Pictures.size(), one.Pictures.size()) << name << " with " << jobs << " jobs";
      EXPECT_TRUE(several.Pictures == one.Pictures) << name << " with " << jobs << " jobs";
      EXPECT_TRUE(several.Samples == one.Samples) << name << " with " << jobs << " jobs";
    }
  }
}

// Inputs that cannot be read fail on their own lines; the others convert, and the text tally counts
// them all.
TEST_F(CliJobsTest, RefusedInputsAmongSeveralAtOnce) {
  const std::vector<std::string> clips = FiveClips();
  const std::string notMedia = Folder() + "/in/notes.avi";
  std::ofstream(notMedia) << "not a clip\n";
  const std::string missing = Folder() + "/in/missing.avi";
  const TRunResult result = Run({"--profile", Profile, "--jobs", "3", "--output-folder", OutputFolder("out"),
                                 clips[0], missing, clips[1], notMedia, clips[2]});
  EXPECT_EQ(result.ExitStatus, 1) << result.Out << result.Err;
  std::istringstream lines(result.Out);
  std::map<std::string, std::string> lineOf;
  std::string tally;
  for (std::string line; std::getline(lines, line);) {
    for (const std::string& file : {clips[0], missing, clips[1], notMedia, clips[2]})
      if (line.find("] " + file + " ") != std::string::npos) lineOf[file] = line;
    tally = line;
  }
  EXPECT_NE(lineOf[missing].find("Fail: " + missing + ": no such file or directory"), std::string::npos) << result.Out;
  EXPECT_NE(lineOf[notMedia].find("Fail: "), std::string::npos) << result.Out;
  for (int i = 0; i < 3; ++i) EXPECT_NE(lineOf[clips[i]].find("  Done"), std::string::npos) << result.Out;
  EXPECT_EQ(tally, "3 done, 2 failed") << result.Out;
  // A refused input leaves no output behind.
  EXPECT_FALSE(std::filesystem::exists(Folder() + "/out/missing.mp4"));
  EXPECT_FALSE(std::filesystem::exists(Folder() + "/out/notes.mp4"));
}

// Inputs called alike in two folders, and one input given twice, converting at once with
// overwriting on: each gets an output of its own, holding its own input.
TEST_F(CliJobsTest, SameNamedInputsNeverShareAnOutput) {
  std::filesystem::create_directories(Folder() + "/a");
  std::filesystem::create_directories(Folder() + "/b");
  const std::string a = Folder() + "/a/clip.avi";
  const std::string b = Folder() + "/b/clip.avi";
  ASSERT_EQ(testmedia::WriteClip(a, {.VideoEncoder = "mpeg4", .AudioEncoder = "libmp3lame", .DurationSeconds = 1.0}), "");
  ASSERT_EQ(testmedia::WriteClip(b, {.VideoEncoder = "mpeg4", .AudioEncoder = "libmp3lame", .DurationSeconds = 2.0}), "");
  const std::string out = OutputFolder("out");
  // An output of an earlier run is replaced, but by one file only.
  std::ofstream(out + "/clip.mp4") << "old";
  const TRunResult result =
      Run({"--profile", Profile, "--jobs", "3", "--overwrite", "--progress", "json", "--output-folder", out, a, b, a});
  ASSERT_EQ(result.ExitStatus, 0) << result.Out << result.Err;
  const auto ends = LinesWithState(result.Out, "Done");
  ASSERT_EQ(ends.size(), 3u) << result.Out;
  std::set<std::string> outputs;
  for (const std::string& line : ends) {
    const std::string input = Field(line, "file");
    const std::string output = Field(line, "output");
    outputs.insert(output);
    // One second or two of pictures (the profile's rate may add one).
    const int expectedPictures = input == b ? 50 : 25;
    std::string error;
    EXPECT_NEAR(testmedia::DecodeVideoFrames(output, [](const AVFrame&) {}, &error), expectedPictures, 2)
        << input << " -> " << output << " " << error;
  }
  EXPECT_EQ(outputs, (std::set<std::string>{out + "/clip.mp4", out + "/clip-1.mp4", out + "/clip-2.mp4"}));
}

// Ctrl-C with several files converting stops every one of them, each finished properly as "Abort",
// and starts no other.
TEST_F(CliJobsTest, InterruptStopsEveryRunningFile) {
  std::vector<std::string> inputs;
  for (const char* name : {"long1.avi", "long2.avi"}) {
    inputs.push_back(Scratch(name));
    ASSERT_EQ(testmedia::WriteClip(inputs.back(), {.VideoEncoder = "mpeg4", .AudioEncoder = "libmp3lame",
                                                   .DurationSeconds = 20}),
              "");
  }
  inputs.push_back(Clip("avi_mpeg4_mp3"));
  std::vector<std::string> args = {"--output-folder", Folder(), "--progress", "json", "--jobs", "2", "--profile",
                                   "Apple TV H264 (1280 x 720)"};
  args.insert(args.end(), inputs.begin(), inputs.end());
  const TRunResult result =
      Run(args, [](const std::string& line) { return line.find("\"Converting\"") != std::string::npos; });
  EXPECT_EQ(result.ExitStatus, 1) << result.Out << result.Err;
  EXPECT_EQ(LinesWithState(result.Out, "Abort").size(), 2u) << result.Out;
  EXPECT_EQ(result.Out.find("mpeg4_mp3"), std::string::npos) << "a file was started after the stop";
  EXPECT_NE(result.Err.find("the running outputs are being finished"), std::string::npos) << result.Err;
  for (const char* name : {"/long1.mp4", "/long2.mp4"}) {
    std::string error;
    EXPECT_GT(testmedia::DecodeVideoFrames(Folder() + name, [](const AVFrame&) {}, &error), 0) << name << error;
  }
}

// In the process: how many files ran at once.
class CliJobsInProcessTest : public CliJobsTest {
 protected:
  int MostAtOnce(int jobs, const std::vector<std::string>& files) {
    TCliOptions options;
    options.Profile = "AAC";
    options.OutputFolder = OutputFolder("out" + std::to_string(++FRuns));
    TWindowModel model;
    ApplyCommandLine(options, model);
    ZUVerivERO component;
    EXPECT_TRUE(component.BindMediaLibraries("", true));
    component.SetCodecThreads(0);
    FILE* progress = std::tmpfile();
    TCliReport report(true, progress);
    int most = 0;
    {
      TCliConverter converter(component, model, report);
      const std::vector<TFileReport> reports = converter.Run(files, "", jobs);
      EXPECT_EQ(reports.size(), files.size());
      for (const TFileReport& file : reports) EXPECT_EQ(file.State, "Done") << file.File << ": " << file.Message;
      most = converter.MostAtOnce();
    }
    std::fclose(progress);
    return most;
  }

  std::vector<std::string> AudioFiles(int count) {
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
      files.push_back(Scratch("tone" + std::to_string(i) + ".wav"));
      EXPECT_EQ(testmedia::WriteClip(files.back(), {.AudioEncoder = "pcm_s16le", .DurationSeconds = 6}), "");
    }
    return files;
  }

  int FRuns = 0;
};

// Auto, and any fixed number, never run more files at once than the CPUs the process may use.
TEST_F(CliJobsInProcessTest, NeverMoreFilesAtOnceThanCpus) {
  const std::vector<std::string> files = AudioFiles(4);
  const int cpus = TJobSlots::UsableCpus();
  const int autoMost = MostAtOnce(TJobSlots::Auto, files);
  EXPECT_GE(autoMost, 1);
  EXPECT_LE(autoMost, cpus);
  EXPECT_EQ(MostAtOnce(cpus + 2, files), std::min(cpus, 4));
  EXPECT_EQ(MostAtOnce(1, files), 1);

  // Kept to one CPU, Auto and a fixed number run one file at a time.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
  ASSERT_EQ(TJobSlots::UsableCpus(), 1);
  EXPECT_EQ(MostAtOnce(TJobSlots::Auto, files), 1);
  EXPECT_EQ(MostAtOnce(3, files), 1);
}

}  // namespace
