// The command-line converter as a program: exit status, what it prints, refusals, Ctrl-C.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "ClipCatalogue.h"
#include "ClipProbe.h"

namespace {

struct TRunResult {
  int ExitStatus = -1;  // -1 when the program did not exit normally
  std::string Out;
  std::string Err;
};

// Runs clipvane-cli with the arguments. Each line of its standard output is passed to onLine; when
// that returns true, the program gets SIGINT (once).
TRunResult RunCli(const std::vector<std::string>& args, const std::string& scratch,
                  const std::function<bool(const std::string&)>& onLine = {}) {
  int out[2];
  if (pipe(out) != 0) return {};
  const std::string errPath = scratch + "/stderr.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(CLIPVANE_CLI)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(CLIPVANE_CLI, argv.data());
    _exit(127);
  }
  close(out[1]);
  TRunResult result;
  std::string line;
  bool interrupted = false;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    for (ssize_t i = 0; i < n; ++i) {
      result.Out += buffer[i];
      if (buffer[i] != '\n') {
        line += buffer[i];
        continue;
      }
      if (onLine && !interrupted && onLine(line)) {
        kill(pid, SIGINT);
        interrupted = true;
      }
      line.clear();
    }
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.ExitStatus = WEXITSTATUS(status);
  std::ifstream err(errPath);
  std::stringstream text;
  text << err.rdbuf();
  result.Err = text.str();
  return result;
}

class CliTest : public testmedia::TMediaTest {
 protected:
  TRunResult Run(const std::vector<std::string>& args, const std::function<bool(const std::string&)>& onLine = {}) {
    return RunCli(args, FScratch.Path().string(), onLine);
  }
  std::string Folder() const { return FScratch.Path().string(); }
};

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
  const TRunResult result = Run({"--profile", "PSP", "--video-size", "640 x 480", Clip("avi_mpeg4_mp3")});
  EXPECT_EQ(result.ExitStatus, 2);
  EXPECT_NE(result.Err.find("--video-size \"640 x 480\" is not offered by the profile \"PSP Video (*.mp4)\""),
            std::string::npos)
      << result.Err;
  for (const char* item : {"\"160 x 112\"", "\"320 x 240\"", "\"368 x 208\"", "\"480 x 272\""}) {
    EXPECT_NE(result.Err.find(item), std::string::npos) << result.Err;
  }
}

TEST_F(CliTest, HelpVersionAndProfileList) {
  const TRunResult help = Run({"--help"});
  EXPECT_EQ(help.ExitStatus, 0);
  EXPECT_NE(help.Out.find("--progress json"), std::string::npos);
  const TRunResult version = Run({"--version"});
  EXPECT_EQ(version.ExitStatus, 0);
  EXPECT_NE(version.Out.find("avcodec"), std::string::npos) << version.Out;
  const TRunResult list = Run({"--list-profiles"});
  EXPECT_EQ(list.ExitStatus, 0);
  EXPECT_EQ(std::count(list.Out.begin(), list.Out.end(), '\n'), 54);
  const TRunResult items = Run({"--list-profiles", "--profile", "DVD"});
  EXPECT_NE(items.Out.find("\"724 x 480\" (default)"), std::string::npos) << items.Out;
}

TEST_F(CliTest, AFailingFileIsReportedAndTheOthersStillConvert) {
  const std::string missing = Folder() + "/missing.avi";
  const TRunResult result =
      Run({"--output-folder", Folder(), "--profile", "AVI - DivX", missing, Clip("avi_mpeg4_mp3")});
  EXPECT_EQ(result.ExitStatus, 1) << result.Out << result.Err;
  std::istringstream lines(result.Out);
  std::string first, second;
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_NE(first.find("[1/2] " + missing), std::string::npos) << result.Out;
  EXPECT_NE(first.find("Fail: "), std::string::npos) << result.Out;
  EXPECT_NE(first.find("no such file or directory"), std::string::npos) << result.Out;
  EXPECT_NE(second.find("Done"), std::string::npos) << result.Out;
  const testmedia::TProbedFile output = testmedia::ProbeFile(Folder() + "/mpeg4_mp3.avi");
  EXPECT_EQ(output.Error, "");
  EXPECT_EQ(output.Container, "avi");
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

TEST_F(CliTest, InterruptFinishesTheCurrentFileAsAbort) {
  // Long and slow enough to be still running at the first progress report.
  testmedia::TClipSpec spec;
  spec.VideoEncoder = "mpeg4";
  spec.AudioEncoder = "libmp3lame";
  spec.DurationSeconds = 20;
  const std::string input = Scratch("long.avi");
  ASSERT_EQ(testmedia::WriteClip(input, spec), "");
  const TRunResult result = Run({"--output-folder", Folder(), "--progress", "json", "--profile",
                                 "Apple TV H264 (1280 x 720)", input, Clip("avi_mpeg4_mp3")},
                                [](const std::string& line) { return line.find("\"Converting\"") != std::string::npos; });
  EXPECT_EQ(result.ExitStatus, 1) << result.Out << result.Err;
  EXPECT_NE(result.Out.find("\"state\":\"Abort\""), std::string::npos) << result.Out;
  EXPECT_EQ(result.Out.find("mpeg4_mp3"), std::string::npos) << "a file was started after the stop";
  // The output was finished properly: it can be read back, with what was converted before the stop.
  const testmedia::TProbedFile output = testmedia::ProbeFile(Folder() + "/long.mp4");
  ASSERT_EQ(output.Error, "");
  ASSERT_GE(output.FirstStream(AVMEDIA_TYPE_VIDEO), 0);
  EXPECT_GT(output.Streams[output.FirstStream(AVMEDIA_TYPE_VIDEO)].PacketCount, 0);
  EXPECT_LT(output.Duration / 1e6, 19.0);
}

}  // namespace
