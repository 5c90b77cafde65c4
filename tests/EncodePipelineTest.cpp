// Encoders on threads of their own: the same pictures, sound and first-pass statistics as the single
// loop, failures and stops that end the run as before, and jobs that survive pause, resume and stop
// storms with one termination and a playable file.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <ostream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "EncodePipeline.h"
#include "FFmpeg.h"
#include "FFmpegComponent.h"
#include "MediaLibraries.h"
#include "TestMedia.h"

using namespace testmedia;
using namespace std::chrono_literals;

namespace {

using TOptions = std::vector<std::pair<std::string, std::string>>;

// What a run wrote, as it decodes: every picture's time and a hash of its visible pixels, the sound.
struct TDecodedOutput {
  std::vector<std::pair<int64_t, uint64_t>> Pictures;
  TDecodedAudio Sound;
  int Duplicated = 0, Dropped = 0;
  bool Finished = false;
  std::string Error;
};

uint64_t PictureHash(const AVFrame& frame) {
  uint64_t hash = 1469598103934665603ull;
  const AVPixFmtDescriptor* format = av::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
  for (int plane = 0; plane < 3 && frame.data[plane]; ++plane) {
    const int shiftX = plane ? format->log2_chroma_w : 0, shiftY = plane ? format->log2_chroma_h : 0;
    const int width = -((-frame.width) >> shiftX), height = -((-frame.height) >> shiftY);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) hash = (hash ^ frame.data[plane][y * frame.linesize[plane] + x]) * 1099511628211ull;
  }
  return hash;
}

std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

class EncodePipelineTest : public TMediaTest {
 protected:
  void SetUp() override {
    TMediaTest::SetUp();
    av::av_log_set_level(AV_LOG_QUIET);
  }

  // Converts with or without encoder threads; `threads` is the codecs' own thread count.
  TDecodedOutput Convert(const std::string& input, const std::string& output, const TOptions& options, int pipeline,
                         int threads = 1) {
    TCustomFFmpeg engine;
    engine.PrepareJob();
    engine.FPipeline = pipeline;
    engine.FThreadCount = threads;
    TDecodedOutput result;
    bool usedThreads = false;
    engine.FProgressCallback = [&](TCustomFFmpeg& running, int, int, int, float, float, int64_t, int) {
      usedThreads |= running.FEncodePipeline != nullptr;
    };
    engine.FProgressInterval = 0;
    if (!engine.OpenInputFile(input)) {
      result.Error = engine.FLastErrorText;
      return result;
    }
    for (const auto& [name, value] : options) engine.SetOption(name, value);
    if (!engine.OpenOutputFile(output)) {
      result.Error = engine.FLastErrorText;
      return result;
    }
    try {
      engine.Transcode();
    } catch (const FFMpegException& failure) {
      result.Error = failure.what();
    }
    EXPECT_EQ(usedThreads, pipeline == 1) << output;
    result.Finished = engine.FFinished;
    result.Duplicated = engine.FFramesDuplicated;
    result.Dropped = engine.FFramesDropped;
    engine.FreeFileState();
    if (!result.Error.empty()) return result;
    std::string error;
    DecodeVideoFrames(output, [&](const AVFrame& frame) {
      result.Pictures.emplace_back(frame.best_effort_timestamp, PictureHash(frame));
    }, &error);
    result.Sound = DecodeAudioSamples(output);
    return result;
  }
};

struct TProfileCase {
  const char* Name;
  const char* Clip;
  const char* Output;
  TOptions Options;
  int CodecThreads = 1;
  bool Repeats = false;  // the sync repeats pictures
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const TProfileCase& profile, std::ostream* out) { *out << profile.Name; }

class SameOutputTest : public EncodePipelineTest, public ::testing::WithParamInterface<TProfileCase> {};

TEST_P(SameOutputTest, PipelinedRunWritesWhatTheSingleLoopWrites) {
  const TProfileCase& profile = GetParam();
  const TDecodedOutput serial =
      Convert(Clip(profile.Clip), Scratch(std::string("serial.") + profile.Output), profile.Options, 0,
              profile.CodecThreads);
  const TDecodedOutput pipelined =
      Convert(Clip(profile.Clip), Scratch(std::string("pipelined.") + profile.Output), profile.Options, 1,
              profile.CodecThreads);
  ASSERT_EQ(serial.Error, "");
  ASSERT_EQ(pipelined.Error, "");
  EXPECT_TRUE(pipelined.Finished);
  ASSERT_GT(serial.Pictures.size(), 10u);
  EXPECT_EQ(pipelined.Pictures, serial.Pictures);
  ASSERT_EQ(serial.Sound.Error, "");
  ASSERT_GT(serial.Sound.FrameCount(), 0);
  EXPECT_EQ(pipelined.Sound.SampleRate, serial.Sound.SampleRate);
  EXPECT_EQ(pipelined.Sound.Channels, serial.Sound.Channels);
  EXPECT_TRUE(pipelined.Sound.Samples == serial.Sound.Samples);
  EXPECT_EQ(pipelined.Duplicated, serial.Duplicated);
  if (profile.Repeats) {
    EXPECT_GT(serial.Duplicated, 0);
  }
  EXPECT_EQ(pipelined.Dropped, serial.Dropped);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, SameOutputTest,
    ::testing::Values(
        TProfileCase{"Mpeg4Aac", "mp4_h264_aac", "mp4",
                     {{"vcodec", "mpeg4"}, {"b", "1200000"}, {"acodec", "aac"}, {"ab", "128000"}, {"ar", "44100"}}},
        TProfileCase{"H264Aac48k", "mp4_h264_aac", "mp4",
                     {{"vcodec", "libx264"}, {"b", "2500000"}, {"acodec", "aac"}, {"ab", "64000"}, {"ar", "48000"}},
                     2},
        // Scaled pictures, resampled mono sound, and a source of another frame rate.
        TProfileCase{"ScaledMp3Mono", "mpg_mpeg2_mp2", "avi",
                     {{"vcodec", "mpeg4"}, {"s", "176x144"}, {"r", "15"}, {"acodec", "libmp3lame"}, {"ar", "22050"},
                      {"ac", "1"}}},
        // A hole in the pictures: repeats over the gap, silence inserted by audio sync.
        TProfileCase{"GapWithSync", "mkv_gap", "mkv",
                     {{"vcodec", "mpeg2video"}, {"acodec", "mp2"}, {"async", "1"}}, 1, true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EncodePipelineTest, FirstPassStatisticsAreTheSame) {
  std::string logs[2];
  for (int pipeline = 0; pipeline < 2; ++pipeline) {
    const std::string name = Scratch(pipeline ? "pipelined" : "serial");
    const TDecodedOutput out = Convert(Clip("avi_mpeg4_mp3"), name + ".avi",
                                       {{"vcodec", "mpeg4"}, {"pass", "1"}, {"passlogfile", name}}, pipeline);
    ASSERT_EQ(out.Error, "");
    logs[pipeline] = FileText(name + "-0.log");
  }
  EXPECT_GT(logs[0].size(), 100u);
  EXPECT_EQ(logs[1], logs[0]);
}

// Where the muxers' progress steers the run ("t", several inputs) or the statistics file wants each
// picture's size at once, the single loop runs even when threads are asked for.
TEST_F(EncodePipelineTest, RunsThatDependOnTheMuxersUseTheSingleLoop) {
  TCustomFFmpeg engine;
  engine.PrepareJob();
  engine.FPipeline = 1;
  bool usedThreads = true;
  engine.FProgressInterval = 0;
  engine.FProgressCallback = [&](TCustomFFmpeg& running, int, int, int, float, float, int64_t, int) {
    usedThreads &= running.FEncodePipeline != nullptr;
  };
  ASSERT_TRUE(engine.OpenInputFile(Clip("avi_mpeg4_mp3")));
  engine.SetOption("t", "0.5");
  ASSERT_TRUE(engine.OpenOutputFile(Scratch("limited.mp4")));
  engine.Transcode();
  EXPECT_FALSE(usedThreads);
  engine.FreeFileState();
}

// A frame-threaded decoder gives each picture back as many packets later as it has threads. The
// pictures keep the times a single thread gives them, so the output has the same pictures at the
// same times whatever the thread count (before, an AVI's first picture was repeated once per extra
// thread and every picture came that much later than its sound). A cut finds the decoder still
// holding pictures when the run stops reading: they come after the output's end and count as
// neither dropped nor repeated.
TEST_F(EncodePipelineTest, DecoderThreadsDoNotMoveThePictures) {
  for (const char* clip : {"avi_mpeg4_mp3", "mkv_gap", "mp4_h264_aac"}) {
    for (const char* cut : {"", "0.5"}) {
      SCOPED_TRACE(std::string(clip) + " cut " + cut);
      TOptions options = {{"vcodec", "mpeg4"}, {"qscale", "3"}, {"acodec", "mp2"}};
      if (*cut) options.emplace_back("t", cut);
      TDecodedOutput outputs[2];
      std::vector<int64_t> times[2];
      for (int run = 0; run < 2; ++run) {
        outputs[run] = Convert(Clip(clip), Scratch(std::string("threads") + std::to_string(run) + ".mkv"), options,
                               0, run == 0 ? 1 : 4);
        ASSERT_EQ(outputs[run].Error, "");
        for (const auto& picture : outputs[run].Pictures) times[run].push_back(picture.first);
      }
      ASSERT_GT(times[0].size(), 5u);
      EXPECT_EQ(times[1], times[0]);
      EXPECT_EQ(outputs[1].Duplicated, outputs[0].Duplicated);
      EXPECT_EQ(outputs[1].Dropped, outputs[0].Dropped);
    }
  }
}

TEST_F(EncodePipelineTest, AvailableCpusAreCounted) {
  const int cpus = AvailableCpuCount();
  EXPECT_GE(cpus, 1);
  EXPECT_LE(cpus, static_cast<int>(std::thread::hardware_concurrency()));
}

// ---- Jobs: stop, pause and resume while the encoder threads run ----------------------------------

class PipelinedJobsTest : public TMediaTest {
 protected:
  void SetUp() override {
    TMediaTest::SetUp();
    ASSERT_TRUE(Component.BindMediaLibraries("", true)) << Component.LastErrorText();
    Component.SetPipeline(1);
    Component.OnTerminate = [this](int index, bool finished, bool exception, const std::string& message) {
      std::lock_guard lock(FMutex);
      FTerminations.push_back({index, finished, exception, message});
    };
    Component.OnProgress = [this](int, int frameNumber, int, int, float, float, int64_t, int) {
      FLastFrame = frameNumber;
    };
  }
  struct TTermination {
    int Index;
    bool Finished;
    bool Exception;
    std::string Message;
  };
  std::vector<TTermination> Terminations() {
    std::lock_guard lock(FMutex);
    return FTerminations;
  }
  bool WaitAllDone() {
    for (int i = 0; i < 600; ++i) {
      for (const TTermination& t : Terminations())
        if (t.Index == -1) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
  // A job converting a long clip to MPEG-4 and AAC, long enough to be caught running; a larger
  // frame size makes every picture dearer, so the job stays running for a storm of calls.
  int AddJob(const std::string& output, const std::string& frameSize = "") {
    TClipSpec clipSpec;
    clipSpec.VideoEncoder = "mpeg4";
    clipSpec.Width = 320;
    clipSpec.Height = 240;
    clipSpec.AudioEncoder = "aac";
    clipSpec.DurationSeconds = 20;
    const std::string clip = Scratch("long.mp4");
    if (!std::filesystem::exists(clip)) {
      EXPECT_EQ(WriteClip(clip, clipSpec), "");
    }
    const int index = Component.AddInputFile(clip, nullptr);
    EXPECT_GE(index, 0) << Component.LastErrorText();
    TOutputOptions options;
    options.VideoCodec = "mpeg4";
    options.AudioCodec = "aac";
    options.FrameSize = frameSize;
    EXPECT_TRUE(Component.SetOutputFile(index, output, &options)) << Component.LastErrorText();
    return index;
  }
  static double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }

  std::mutex FMutex;
  std::vector<TTermination> FTerminations;
  std::atomic<int> FLastFrame{0};
  ZUVerivERO Component;  // last: destroyed first, while its event handlers can still record
};

TEST_F(PipelinedJobsTest, PausedJobRunsNoCodecWork) {
  const std::string output = Scratch("paused.mp4");
  AddJob(output);
  Component.StartConversion(1);
  for (int i = 0; i < 600 && FLastFrame < 25; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_GE(FLastFrame, 25);
  Component.PauseAll();
  std::this_thread::sleep_for(300ms);  // every thread reaches its pause point
  const double cpuAtPause = CpuSeconds();
  const int frameAtPause = FLastFrame;
  std::this_thread::sleep_for(500ms);
  EXPECT_LT(CpuSeconds() - cpuAtPause, 0.05);
  EXPECT_EQ(FLastFrame, frameAtPause);
  Component.ResumeAll();
  ASSERT_TRUE(WaitAllDone());
  const auto terminations = Terminations();
  ASSERT_EQ(terminations.size(), 2u);
  EXPECT_TRUE(terminations[0].Finished) << terminations[0].Message;
  EXPECT_EQ(ProbeFile(output).Error, "");
}

TEST_F(PipelinedJobsTest, StopPauseAndResumeStormsEndWithOneTerminationAndAPlayableFile) {
  const std::string output = Scratch("storm.mp4");
  AddJob(output, "1280x720");
  Component.StartConversion(1);
  for (int i = 0; i < 600 && FLastFrame < 10; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_GE(FLastFrame, 10);
  for (int round = 0; round < 200; ++round) {
    Component.PauseAll();
    if (round % 7 == 0) std::this_thread::sleep_for(1ms);
    Component.ResumeAll();
  }
  // Stops arriving while paused, while running and again after the first.
  std::thread stormer([this] {
    for (int round = 0; round < 50; ++round) {
      Component.PauseAll();
      Component.ResumeAll();
    }
  });
  Component.PauseAll();
  const int frameAtStop = FLastFrame;
  Component.StopAll();
  Component.ResumeAll();
  Component.StopAll();
  stormer.join();
  ASSERT_LT(frameAtStop, 500) << "the job ended before it could be stopped";
  Component.ResumeAll();
  ASSERT_TRUE(WaitAllDone());
  const auto terminations = Terminations();
  ASSERT_EQ(terminations.size(), 2u);
  EXPECT_EQ(terminations[0].Index, 0);
  EXPECT_FALSE(terminations[0].Finished);
  EXPECT_FALSE(terminations[0].Exception) << terminations[0].Message;
  EXPECT_EQ(terminations[1].Index, -1);
  const TProbedFile out = ProbeFile(output);
  ASSERT_EQ(out.Error, "");
  EXPECT_GT(out.Streams[out.FirstStream(AVMEDIA_TYPE_VIDEO)].PacketCount, 0);
  std::string error;
  EXPECT_GT(DecodeVideoFrames(output, [](const AVFrame&) {}, &error), 0) << error;
  EXPECT_GT(DecodeAudioSamples(output).FrameCount(), 0);
}

}  // namespace
