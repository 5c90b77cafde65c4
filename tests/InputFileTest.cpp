#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "FFmpeg.h"
#include "Format.h"
#include "IoTestClips.h"
#include "OpenErrors.h"

namespace fs = std::filesystem;

namespace {
class InputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(BindAllLibraries("", true)) << MediaLibraryError();
    av::av_log_set_level(AV_LOG_QUIET);
    Folder = fs::temp_directory_path() / ("clipvane-input-" + std::to_string(getpid()));
    fs::create_directories(Folder);
    Engine.PrepareJob();
  }
  void TearDown() override {
    Engine.FreeFileState();
    fs::remove_all(Folder);
  }
  std::string PathOf(const std::string& name) const { return (Folder / name).string(); }
  std::string Clip(const std::string& name, const TClipSpec& spec) {
    const std::string path = PathOf(name);
    WriteClip(path, spec);
    return path;
  }

  fs::path Folder;
  TCustomFFmpeg Engine;
};

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
}  // namespace

// ---- failures -------------------------------------------------------------------------------------

TEST(OpenErrorText, EachMeaningHasItsText) {
  ASSERT_TRUE(BindAllLibraries("", true)) << MediaLibraryError();
  const std::string io = "f: I/O error occurred\r\nUsually that means that input file is truncated and/or corrupted.";
  const struct {
    int Error;
    std::string Text;
  } rows[] = {
      {AVERROR_INVALIDDATA, "f: Unknown format"},
      {AVERROR(EDOM),
       "f: Incorrect image filename syntax.\r\nUse '%d' to specify the image number:\r\n"
       "  for img1.jpg, img2.jpg, ..., use 'img%d.jpg';\r\n  for img001.jpg, img002.jpg, ..., use 'img%03d.jpg'."},
      {AVERROR(EINVAL), "f: Error while parsing header"},
      {AVERROR(ENOMEM), "f: memory allocation error occurred"},
      {AVERROR(EIO), io},
      {AVERROR_EOF, io},
      {AVERROR(ENOENT), "f: no such file or directory"},
      {AVERROR(EISDIR), "f: Error while opening file"},
      {-1, "f: Error while opening file"},
  };
  for (const auto& row : rows) EXPECT_EQ(TCustomFFmpeg::OpenErrorText("f", row.Error), row.Text) << row.Error;
}

struct TOpenFailureCase {
  const char* Name;
  // Makes the input (or not) and sets options; returns the path to open.
  std::function<std::string(const std::string& folder, TCustomFFmpeg& engine)> Prepare;
  const char* Expected;  // %s is the path
};

class OpenFailureTest : public InputFileTest, public ::testing::WithParamInterface<TOpenFailureCase> {};

TEST_P(OpenFailureTest, ReturnsFalseWithTheTextOfWhatWentWrong) {
  const std::string path = GetParam().Prepare(Folder.string(), Engine);
  const int filesBefore = Engine.FInputFileCount;
  EXPECT_FALSE(Engine.OpenInputFile(path));
  EXPECT_EQ(Engine.FLastErrorText, Format(GetParam().Expected, path.c_str()));
  EXPECT_EQ(Engine.FInputFileCount, filesBefore);
  // The per-file options are consumed by a failed opening too.
  EXPECT_EQ(Engine.FInputFormat, nullptr);
  EXPECT_TRUE(Engine.FVideoCodecName.empty());
  EXPECT_TRUE(Engine.FAudioCodecName.empty());
}

const char* const kIoText = "%s: I/O error occurred\r\nUsually that means that input file is truncated and/or corrupted.";

INSTANTIATE_TEST_SUITE_P(
    Rows, OpenFailureTest,
    ::testing::Values(
        TOpenFailureCase{"MissingFile", [](const std::string& folder, TCustomFFmpeg&) { return folder + "/none.avi"; },
                         "%s: no such file or directory"},
        TOpenFailureCase{"TextRenamedAvi",
                         [](const std::string& folder, TCustomFFmpeg&) {
                           WriteText(folder + "/text.avi", "This is a shopping list, not a film.\n");
                           return folder + "/text.avi";
                         },
                         "%s: Unknown format"},
        TOpenFailureCase{"EmptyFile",
                         [](const std::string& folder, TCustomFFmpeg&) {
                           WriteText(folder + "/empty.mp4", "");
                           return folder + "/empty.mp4";
                         },
                         kIoText},
        TOpenFailureCase{"TruncatedAvi",
                         [](const std::string& folder, TCustomFFmpeg&) {
                           const std::string path = folder + "/cut.avi";
                           WriteClip(path, TClipSpec{});
                           fs::resize_file(path, fs::file_size(path) / 2);
                           return path;
                         },
                         kIoText},
        TOpenFailureCase{"TruncatedMp4",
                         [](const std::string& folder, TCustomFFmpeg&) {
                           const std::string path = folder + "/cut.mp4";
                           WriteClip(path, TClipSpec{});
                           fs::resize_file(path, 200);
                           return path;
                         },
                         kIoText},
        TOpenFailureCase{"Directory", [](const std::string& folder, TCustomFFmpeg&) { return folder; },
                         "%s: Error while opening file"},
        TOpenFailureCase{"ForcedDemuxerRejectsTheHeader",
                         [](const std::string& folder, TCustomFFmpeg& engine) {
                           WriteText(folder + "/text.avi", "This is a shopping list, not a film.\n");
                           engine.FInputFormat = av::av_find_input_format("avi");
                           return folder + "/text.avi";
                         },
                         "%s: Error while parsing header"},
        TOpenFailureCase{"ForcedDemuxerFindsNoStreams",
                         [](const std::string& folder, TCustomFFmpeg& engine) {
                           const std::string path = folder + "/clip.avi";
                           WriteClip(path, TClipSpec{});
                           engine.FInputFormat = av::av_find_input_format("mpeg");
                           return path;
                         },
                         "%s: could not find codec parameters"},
        TOpenFailureCase{"UnknownDecoder",
                         [](const std::string& folder, TCustomFFmpeg& engine) {
                           engine.FVideoCodecName = "nosuchcodec";
                           return folder + "/none.avi";
                         },
                         "Unknown decoder 'nosuchcodec'"},
        TOpenFailureCase{"DecoderOfAnotherKind",
                         [](const std::string& folder, TCustomFFmpeg& engine) {
                           engine.FAudioCodecName = "mpeg4";
                           return folder + "/none.avi";
                         },
                         "Invalid decoder type 'mpeg4'"}),
    [](const ::testing::TestParamInfo<TOpenFailureCase>& info) { return std::string(info.param.Name); });

// ---- what the input teaches the engine -----------------------------------------------------------

TEST_F(InputFileTest, VideoWithoutSampleAspectGivesWidthOverHeight) {
  TClipSpec spec;
  spec.Width = 640;
  spec.Height = 480;
  spec.Frames = 2;
  const std::string path = Clip("square.avi", spec);
  ASSERT_TRUE(Engine.OpenInputFile(path)) << Engine.FLastErrorText;
  EXPECT_EQ(Engine.FFrameWidth, 640);
  EXPECT_EQ(Engine.FFrameHeight, 480);
  EXPECT_FLOAT_EQ(Engine.FFrameAspectRatio, 640.0f / 480.0f);
  EXPECT_EQ(Engine.FFramePixFmt, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(Engine.FFrameRate.Num, 25);
  EXPECT_EQ(Engine.FFrameRate.Den, 1);
}

TEST_F(InputFileTest, SampleAspectGivesTheDisplayAspect) {
  TClipSpec spec;
  spec.Width = 96;
  spec.Height = 64;
  spec.SampleAspect = AVRational{4, 3};
  spec.Frames = 2;
  ASSERT_TRUE(Engine.OpenInputFile(Clip("wide.mp4", spec))) << Engine.FLastErrorText;
  EXPECT_FLOAT_EQ(Engine.FFrameAspectRatio, 2.0f);  // 4/3 x 96/64
}

TEST_F(InputFileTest, AudioOnlyInputLeavesTheFrameFieldsAlone) {
  TClipSpec spec;
  spec.VideoCodec.clear();
  spec.AudioCodec = "mp2";
  spec.Channels = 1;
  spec.SampleRate = 22050;
  ASSERT_TRUE(Engine.OpenInputFile(Clip("voice.mp2", spec))) << Engine.FLastErrorText;
  EXPECT_EQ(Engine.FFrameWidth, 0);
  EXPECT_EQ(Engine.FFrameHeight, 0);
  EXPECT_EQ(Engine.FFrameRate.Num, 0);
  EXPECT_EQ(Engine.FFrameRate.Den, 0);
  EXPECT_EQ(Engine.FFramePixFmt, -1);
  EXPECT_EQ(Engine.FAudioChannels, 1);
  EXPECT_EQ(Engine.FAudioSampleRate, 22050);
}

TEST_F(InputFileTest, EveryStreamGetsItsDecoderContext) {
  TClipSpec spec;
  spec.AudioCodec = "mp2";
  const std::string path = Clip("both.avi", spec);
  Engine.FVideoCodecName = "mpeg4";
  ASSERT_TRUE(Engine.OpenInputFile(path)) << Engine.FLastErrorText;
  AVFormatContext* input = Engine.FInputFiles[0];
  ASSERT_EQ(Engine.FInputCodecs[0].size(), input->nb_streams);
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVCodecContext* decoder = Engine.FInputCodecs[0][i];
    ASSERT_NE(decoder, nullptr);
    ASSERT_NE(decoder->codec, nullptr);
    EXPECT_EQ(decoder->codec_id, input->streams[i]->codecpar->codec_id);
    EXPECT_EQ(decoder->pkt_timebase.num, input->streams[i]->time_base.num);
    EXPECT_EQ(decoder->pkt_timebase.den, input->streams[i]->time_base.den);
    EXPECT_EQ(decoder->thread_count, 1);
  }
  EXPECT_EQ(Engine.FInputCodecs[0][0]->width, 64);
  EXPECT_EQ(Engine.FInputCodecs[0][1]->sample_rate, 44100);
  EXPECT_TRUE(Engine.FVideoCodecName.empty());
}

TEST_F(InputFileTest, DisabledKindsAreDiscardedAndRateEmulationIsKeptPerFile) {
  TClipSpec spec;
  spec.AudioCodec = "mp2";
  const std::string path = Clip("both.avi", spec);
  Engine.FVideoDisabled = 1;
  Engine.FRateEmulation = 1;
  ASSERT_TRUE(Engine.OpenInputFile(path)) << Engine.FLastErrorText;
  EXPECT_EQ(Engine.FInputFiles[0]->streams[0]->discard, AVDISCARD_ALL);
  EXPECT_NE(Engine.FInputFiles[0]->streams[1]->discard, AVDISCARD_ALL);
  EXPECT_EQ(Engine.FInputRateEmulation[0], 1);
  EXPECT_EQ(Engine.FRateEmulation, 0);
}

TEST_F(InputFileTest, StartTimeSeeksTheInputAndIsConsumed) {
  TClipSpec spec;
  spec.Frames = 25;  // one second, a key frame every 12 frames
  const std::string path = Clip("second.avi", spec);
  Engine.FStartTime = 500000;
  ASSERT_TRUE(Engine.OpenInputFile(path)) << Engine.FLastErrorText;
  EXPECT_EQ(Engine.FStartTime, 0);
  AVFormatContext* input = Engine.FInputFiles[0];
  const int64_t start = input->start_time == AV_NOPTS_VALUE ? 0 : input->start_time;
  EXPECT_EQ(Engine.FInputTsOffsets[0], -(500000 + start));

  // The first packet read is the key frame at or before 0.5 s, not the first frame of the file.
  AVPacket* packet = av::av_packet_alloc();
  ASSERT_GE(av::av_read_frame(input, packet), 0);
  const AVRational base = input->streams[packet->stream_index]->time_base;
  EXPECT_GE(static_cast<double>(packet->dts) * base.num / base.den, 0.4);
  av::av_packet_free(&packet);
}

TEST_F(InputFileTest, TotalDurationIsTheLongestInput) {
  TClipSpec longer;
  longer.Frames = 25;
  TClipSpec shorter;
  shorter.Frames = 5;
  EXPECT_EQ(Engine.FTotalDuration, -1);
  ASSERT_TRUE(Engine.OpenInputFile(Clip("long.avi", longer))) << Engine.FLastErrorText;
  EXPECT_NEAR(Engine.FTotalDuration, 1000, 40);
  const int afterFirst = Engine.FTotalDuration;
  ASSERT_TRUE(Engine.OpenInputFile(Clip("short.avi", shorter))) << Engine.FLastErrorText;
  EXPECT_EQ(Engine.FTotalDuration, afterFirst);
  EXPECT_EQ(Engine.FInputFileCount, 2);
}

TEST_F(InputFileTest, TimestampOffsetIsKeptWithCopiedTimestamps) {
  const std::string path = Clip("clip.avi", TClipSpec{});
  Engine.FInputTsOffset = 2000000;
  Engine.FCopyTimestamps = true;
  ASSERT_TRUE(Engine.OpenInputFile(path)) << Engine.FLastErrorText;
  EXPECT_EQ(Engine.FInputTsOffsets[0], 2000000);
}
