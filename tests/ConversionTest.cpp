// Whole conversions as a job makes them: named options, input opening, output creation, then the run,
// with stream copy and with re-encoding through the decoders and encoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "FFmpeg.h"
#include "MediaLibraries.h"
#include "TestMedia.h"

using namespace testmedia;
namespace fs = std::filesystem;

namespace {

constexpr AVMediaType Video = AVMEDIA_TYPE_VIDEO, Audio = AVMEDIA_TYPE_AUDIO;

using TOptions = std::vector<std::pair<std::string, std::string>>;

class ConversionTest : public TMediaTest {
 protected:
  void SetUp() override {
    TMediaTest::SetUp();
    FEngine.PrepareJob();
  }

  // input options, the input, output options, the output, then the run; returns the failure text.
  std::string Convert(const std::string& input, const TOptions& inputOptions, const std::string& output,
                      const TOptions& outputOptions) {
    for (const auto& [name, value] : inputOptions) FEngine.SetOption(name, value);
    EXPECT_TRUE(FEngine.OpenInputFile(input)) << FEngine.FLastErrorText;
    for (const auto& [name, value] : outputOptions) FEngine.SetOption(name, value);
    EXPECT_TRUE(FEngine.OpenOutputFile(output)) << FEngine.FLastErrorText;
    std::string error;
    try {
      FEngine.Transcode();
    } catch (const FFMpegException& failure) {
      error = failure.what();
    }
    FEngine.FreeFileState();
    return error;
  }

  TCustomFFmpeg FEngine;
};

double Seconds(int64_t microseconds) { return microseconds / 1e6; }

TEST_F(ConversionTest, CopyFromAStartPositionForAGivenTime) {
  const std::string target = Scratch("part.mkv");
  ASSERT_EQ(Convert(Clip("avi_mpeg4_mp3"), {{"ss", "0.3"}}, target,
                    {{"vcodec", "copy"}, {"acodec", "copy"}, {"t", "0.4"}}),
            "");
  EXPECT_TRUE(FEngine.FFinished);
  const TProbedFile out = ProbeFile(target);
  ASSERT_EQ(out.Error, "");
  ASSERT_EQ(out.Streams.size(), 2u);
  // The copy begins at the key frame before 0.3 s (the start of the clip) and ends after 0.4 s of it.
  EXPECT_GT(Seconds(out.Duration), 0.35);
  EXPECT_LT(Seconds(out.Duration), 0.8);
}

struct TReencodeCase {
  const char* Clip;
  const char* Output;
  bool HasVideo;
  TOptions Options{};
};
void PrintTo(const TReencodeCase& c, std::ostream* out) { *out << c.Clip << " -> " << c.Output; }

class ReencodeTest : public ConversionTest, public ::testing::WithParamInterface<TReencodeCase> {};

TEST_P(ReencodeTest, ReencodedClipKeepsItsPicturesAndLength) {
  const TReencodeCase& c = GetParam();
  const std::string source = Clip(c.Clip);
  const std::string target = Scratch(c.Output);
  ASSERT_EQ(Convert(source, {}, target, c.Options), "");
  EXPECT_TRUE(FEngine.FFinished);

  const TProbedFile out = ProbeFile(target);
  ASSERT_EQ(out.Error, "");
  ASSERT_EQ(out.CountStreams(Video), c.HasVideo ? 1 : 0);
  ASSERT_EQ(out.CountStreams(Audio), 1);
  if (c.HasVideo) {
    // Every input picture goes out; the last one may be shown for one more picture time where the
    // container says the video lasts that much longer (the MPEG-4 AVI clip ends on a skipped picture).
    const int pictures = DecodeVideoFrames(source, [](const AVFrame&) {});
    EXPECT_NEAR(DecodeVideoFrames(target, [](const AVFrame&) {}), pictures, 1);
  }
  const TDecodedAudio original = DecodeAudioSamples(source), converted = DecodeAudioSamples(target);
  ASSERT_EQ(converted.Error, "");
  EXPECT_NEAR(converted.Seconds(), original.Seconds(), 0.06);
}

INSTANTIATE_TEST_SUITE_P(Formats, ReencodeTest,
                         ::testing::Values(TReencodeCase{"avi_mpeg4_mp3", "out.mpg", true},
                                           TReencodeCase{"mp4_h264_aac", "out.avi", true},
                                           TReencodeCase{"mkv_subrip", "out.flv", true},
                                           TReencodeCase{"mpg_mpeg2_mp2", "out.mp3", false, {{"vn", ""}}},
                                           TReencodeCase{"wav_mono", "out.wav", false},
                                           TReencodeCase{"avi_mpeg4_mp3", "mixed.mkv", true, {{"vcodec", "copy"}}},
                                           TReencodeCase{"mp4_h264_aac", "mixed.mkv", true, {{"acodec", "copy"}}},
                                           TReencodeCase{"avi_mpeg4_mp3", "out.mp4", true}));

// The volume applies to the decoded samples: 512 doubles them and clamps at full scale.
TEST_F(ConversionTest, VolumeScalesTheDecodedSamples) {
  const std::string source = Clip("wav_s16");
  const std::string target = Scratch("loud.wav");
  ASSERT_EQ(Convert(source, {}, target, {{"vol", "512"}}), "");
  const TDecodedAudio original = DecodeAudioSamples(source), louder = DecodeAudioSamples(target);
  ASSERT_EQ(louder.Error, "");
  ASSERT_EQ(louder.Samples.size(), original.Samples.size());
  for (size_t i = 0; i < original.Samples.size(); ++i) {
    const int expected = std::clamp(original.Samples[i] * 2, -32768, 32767);
    ASSERT_EQ(louder.Samples[i], expected) << "sample " << i;
  }
  EXPECT_EQ(*std::max_element(louder.Samples.begin(), louder.Samples.end()), 32767);
}

// The progress callback may ask the run to stop: the run drains, writes the trailer and reports it
// did not finish.
TEST_F(ConversionTest, StopFromTheProgressCallbackLeavesAPlayableFile) {
  const std::string target = Scratch("stopped.avi");
  int reports = 0;
  FEngine.FProgressInterval = 0;
  FEngine.FProgressCallback = [&](TCustomFFmpeg& engine, int frame, int, int, float, float, int64_t, int) {
    ++reports;
    if (frame >= 5) engine.FStopRequested = true;
  };
  ASSERT_EQ(Convert(Clip("avi_mpeg4_mp3"), {}, target, {}), "");
  EXPECT_FALSE(FEngine.FFinished);
  EXPECT_GT(reports, 0);
  const TProbedFile out = ProbeFile(target);
  ASSERT_EQ(out.Error, "");
  const int pictures = DecodeVideoFrames(target, [](const AVFrame&) {});
  EXPECT_GE(pictures, 5);
  EXPECT_LT(pictures, 20);
}

// Decoding damaged data fails packet by packet; the run goes on and never crashes.
struct TDamageCase {
  const char* Name;
  const char* Clip;
  bool Truncate;
};
void PrintTo(const TDamageCase& c, std::ostream* out) { *out << c.Name; }

class DamagedReencodeTest : public ConversionTest, public ::testing::WithParamInterface<TDamageCase> {};

TEST_P(DamagedReencodeTest, ReencodingADamagedClipEndsCleanly) {
  const TDamageCase& c = GetParam();
  const std::string source = Clip(c.Clip);
  const std::string damaged = Scratch(std::string("damaged") + fs::path(source).extension().string());
  ASSERT_EQ(c.Truncate ? WriteTruncatedCopy(source, damaged, fs::file_size(source) * 2 / 3)
                       : WriteGarbledCopy(source, damaged, 4000),
            "");
  const std::string target = Scratch("out.avi");
  const std::string error = Convert(damaged, {}, target, {});
  if (error.empty()) {
    EXPECT_EQ(ProbeFile(target).Error, "");
  } else {
    EXPECT_FALSE(fs::exists(target)) << error;
  }
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedReencodeTest,
                         ::testing::Values(TDamageCase{"truncated_avi", "avi_mpeg4_mp3", true},
                                           TDamageCase{"garbled_avi", "avi_mpeg4_mp3", false},
                                           TDamageCase{"garbled_mpg", "mpg_mpeg2_mp2", false},
                                           TDamageCase{"garbled_mkv", "mkv_subrip", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace

namespace {

// "fs" ends the run once the output has grown past the limit; the file is still finished.
TEST_F(ConversionTest, FileSizeLimitEndsTheRun) {
  const std::string target = Scratch("small.avi");
  ASSERT_EQ(Convert(Clip("avi_mpeg4_mp3"), {}, target, {{"fs", "20000"}}), "");
  EXPECT_TRUE(FEngine.FFinished);
  ASSERT_EQ(ProbeFile(target).Error, "");
  EXPECT_LT(fs::file_size(target), 40000u);
  EXPECT_LT(DecodeVideoFrames(target, [](const AVFrame&) {}), 25);
}

// A disk that is full ends the run with a failure, never a finished file.
TEST_F(ConversionTest, WriteErrorEndsTheRunWithItsMessage) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const std::string error = Convert(Clip("avi_mpeg4_mp3"), {}, "/dev/full", {{"f", "avi"}});
  EXPECT_FALSE(FEngine.FFinished);
  // Small writes are buffered: the failure shows when the buffer is flushed, in a packet or at the end.
  EXPECT_TRUE(error.rfind("av_interleaved_write_frame(): ", 0) == 0 ||
              error == "Could not write trailer for output file #0: " + MediaErrorText(AVERROR(ENOSPC)))
      << error;
}

}  // namespace

namespace {

// The tag asked for with "vtag" also marks a copied stream.
TEST_F(ConversionTest, CopiedVideoKeepsTheTagAskedFor) {
  const std::string target = Scratch("tagged.avi");
  ASSERT_EQ(Convert(Clip("avi_mpeg4_mp3"), {}, target, {{"vcodec", "copy"}, {"vtag", "DX50"}, {"an", ""}}), "");
  AVFormatContext* output = nullptr;
  ASSERT_GE(av::avformat_open_input(&output, target.c_str(), nullptr, nullptr), 0);
  ASSERT_EQ(output->nb_streams, 1u);
  EXPECT_EQ(output->streams[0]->codecpar->codec_tag, MKTAG('D', 'X', '5', '0'));
  av::avformat_close_input(&output);
}

// A run from which no picture and no sample reaches an encoder has converted nothing: it fails with
// the input's name and leaves no output; a stopped one leaves none either, without failing.
TEST_F(ConversionTest, ARunThatConvertsNothingFailsAndLeavesNoOutput) {
  const std::string input = Scratch("no_samples.wav"), target = Scratch("nothing.wav");
  ASSERT_EQ(WriteWav(input, 1, 0), "");
  const std::string error = Convert(input, {}, target, {{"acodec", "pcm_s16le"}});
  EXPECT_EQ(error, input + ": no picture or sound could be converted from this input");
  EXPECT_FALSE(fs::exists(target));

  // Past the end of the input nothing is converted either.
  FEngine.PrepareJob();
  EXPECT_NE(Convert(Clip("wav_s16"), {{"ss", "5"}}, target, {{"acodec", "pcm_s16le"}}), "");
  EXPECT_FALSE(fs::exists(target));
}

struct TMissingKindCase {
  const char* Name;
  const char* Clip;
  TOptions OutputOptions;
  const char* Lacking;
};
void PrintTo(const TMissingKindCase& c, std::ostream* out) { *out << c.Name; }

class MissingKindTest : public ConversionTest, public ::testing::WithParamInterface<TMissingKindCase> {};

// An output left without a stream says which kind of stream the input lacks.
TEST_P(MissingKindTest, AnOutputWithoutStreamsSaysWhatTheInputLacks) {
  const TMissingKindCase& c = GetParam();
  const bool silentVideo = c.Clip == std::string("video_only");
  const std::string input = silentVideo ? Scratch("video_only.avi") : Clip(c.Clip);
  if (silentVideo) {
    ASSERT_EQ(WriteClip(input, {.VideoEncoder = "mpeg4"}), "");
  }
  const std::string error = Convert(input, {}, Scratch("out.mkv"), c.OutputOptions);
  EXPECT_EQ(error, "Output file does not contain any stream: the input " + input + " has " + c.Lacking);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MissingKindTest,
    ::testing::Values(TMissingKindCase{"audio_output_of_a_silent_video", "video_only", {{"vn", ""}}, "no audio"},
                      TMissingKindCase{"video_output_of_a_sound_file", "wav_s16", {{"an", ""}}, "no video"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A stream whose codec the libraries have no decoder for is named by its container tag.
TEST_F(ConversionTest, AnUndecodableCodecIsNamed) {
  const std::string input = Scratch("unknown_codec.wav");
  ASSERT_EQ(WriteWav(input, 0x1234, 44100), "");
  EXPECT_EQ(Convert(input, {}, Scratch("out.wav"), {{"acodec", "pcm_s16le"}}),
            "Unsupported codec (id=0) for input stream #0.0: the media libraries cannot decode codec tag 0x1234");
}

}  // namespace

namespace {

struct TSizeChangeCase {
  const char* Name;
  TOptions OutputOptions;
  int Width, Height;  // of the output
};
void PrintTo(const TSizeChangeCase& c, std::ostream* out) { *out << c.Name; }

class SizeChangeTest : public ConversionTest, public ::testing::WithParamInterface<TSizeChangeCase> {};

// A stream whose pictures change size half-way (two recordings joined, or damaged data) is scaled
// into the output's size throughout, whether or not the set-up needed a scaler.
TEST_P(SizeChangeTest, PicturesOfAnotherSizeAreScaledIntoTheOutput) {
  const std::string small = Scratch("small.ts"), large = Scratch("large.ts"), joined = Scratch("joined.ts");
  ASSERT_EQ(WriteClip(small, {.VideoEncoder = "mpeg2video", .Width = 160, .Height = 120}), "");
  ASSERT_EQ(WriteClip(large, {.VideoEncoder = "mpeg2video", .Width = 320, .Height = 240}), "");
  {
    std::ofstream out(joined, std::ios::binary);
    for (const std::string& part : {small, large}) out << std::ifstream(part, std::ios::binary).rdbuf();
  }
  const std::string target = Scratch("out.avi");
  TOptions options = GetParam().OutputOptions;
  options.push_back({"vcodec", "mpeg4"});
  ASSERT_EQ(Convert(joined, {}, target, options), "");
  // The luma ramps from 16 to 143 across the whole picture: a picture cut to the output's size
  // instead of scaled would end its top row near 80.
  int cut = 0;
  EXPECT_GT(DecodeVideoFrames(target, [&](const AVFrame& frame) {
              EXPECT_EQ(frame.width, GetParam().Width);
              EXPECT_EQ(frame.height, GetParam().Height);
              if (frame.data[0][2 * frame.linesize[0] + frame.width - 3] < 115) ++cut;
            }),
            40);
  EXPECT_EQ(cut, 0);
}

INSTANTIATE_TEST_SUITE_P(Scaling, SizeChangeTest,
                         ::testing::Values(TSizeChangeCase{"without_scaler", {}, 160, 120},
                                           TSizeChangeCase{"with_scaler", {{"s", "176x144"}}, 176, 144}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
