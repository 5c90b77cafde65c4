// Outputs that devices play: every profile's video is 8-bit 4:2:0 whatever the input's pixel format,
// H.264 outputs keep to the profile and level of the device a profile is named for, and inputs of
// odd sizes convert with the encoders that need even sizes (or larger multiples).
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "ClipCatalogue.h"
#include "ClipProbe.h"
#include "FillComboOutputFormatPAS.h"
#include "JobBuilder.h"
#include "ModelConversion.h"

namespace {

using testmedia::TClipSpec;
using testmedia::TProbedFile;
using testmedia::TProbedStream;

// Sources whose pictures no device plays as they are, each with sound.
struct TSource {
  const char* Name;
  const char* File;
  TClipSpec Spec;
};
const TSource Sources[] = {
    {"h264_444", "h264_444.mkv", {.VideoEncoder = "libx264", .PixelFormat = "yuv444p", .AudioEncoder = "aac"}},
    {"h264_422", "h264_422.mkv", {.VideoEncoder = "libx264", .PixelFormat = "yuv422p", .AudioEncoder = "aac"}},
    {"h264_10bit", "h264_10bit.mkv", {.VideoEncoder = "libx264", .PixelFormat = "yuv420p10le", .AudioEncoder = "aac"}},
    {"mjpeg_422", "mjpeg_422.avi", {.VideoEncoder = "mjpeg", .PixelFormat = "yuvj422p", .AudioEncoder = "pcm_s16le"}},
};

const TSource& SourceNamed(const std::string& name) {
  for (const TSource& source : Sources)
    if (name == source.Name) return source;
  throw std::invalid_argument("no source named " + name);
}

class DeviceVideoTest : public testmedia::TMediaTest {
 protected:
  // Writes a source into the scratch folder, checks that it holds the pictures asked for and
  // returns its path.
  std::string WriteSource(const std::string& file, const TClipSpec& clipSpec) {
    const std::string path = WriteScratchClip(file, clipSpec);
    const TProbedFile source = testmedia::ProbeFile(path);
    const int video = source.FirstStream(AVMEDIA_TYPE_VIDEO);
    EXPECT_GE(video, 0);
    if (video >= 0) {
      EXPECT_EQ(source.Streams[video].PixelFormat, clipSpec.PixelFormat.empty() ? "yuv420p" : clipSpec.PixelFormat);
      EXPECT_EQ(source.Streams[video].Width, clipSpec.Width);
      EXPECT_EQ(source.Streams[video].Height, clipSpec.Height);
    }
    return path;
  }

  // Converts `input` with the profile's default selections, the video codec item and the size item
  // when given; returns the output's video stream after checking that the file is "Done".
  TProbedStream Convert(const std::string& input, const std::string& profile, const std::string& codecItem = "",
                        const std::string& sizeItem = "") {
    TWindowModel model;
    EXPECT_TRUE(model.ComboOutputFormat.Select(profile)) << profile;
    SelectOutputFormat(model);
    if (!codecItem.empty()) {
      EXPECT_TRUE(model.ComboVideoCodec.Select(codecItem)) << codecItem;
    }
    if (!sizeItem.empty()) {
      EXPECT_TRUE(model.ComboVideoSize.Select(sizeItem)) << sizeItem;
    }
    model.EditOutputFolder = FScratch.Path().string();

    const std::vector<TFileReport> results = ConvertWithModel(model, {input});
    if (results.size() != 1 || results[0].State != "Done") {
      ADD_FAILURE() << profile << ": " << (results.empty() ? "no result" : results[0].Message);
      return {};
    }
    const TProbedFile output = testmedia::ProbeFile(results[0].Output);
    EXPECT_EQ(output.Error, "");
    const int video = output.FirstStream(AVMEDIA_TYPE_VIDEO);
    if (video < 0) {
      ADD_FAILURE() << profile << ": no video in " << results[0].Output;
      return {};
    }
    // The pictures decode.
    std::string error;
    EXPECT_GT(testmedia::DecodeVideoFrames(results[0].Output, [](const AVFrame&) {}, &error), 0) << error;
    EXPECT_EQ(output.CountStreams(AVMEDIA_TYPE_AUDIO), 1) << profile;
    return output.Streams[video];
  }
};

// ---- H.264 within the device's profile and level ------------------------------------------------

constexpr int Baseline = 66, Main = 77;

struct TH264Case {
  const char* Profile;
  const char* Source;
  int H264Profile;  // what the device decodes
  int MaxLevel;     // the highest level it decodes (level x 10); 0 = any
};
void PrintTo(const TH264Case& row, std::ostream* out) { *out << row.Profile << " from " << row.Source; }

class H264DeviceTest : public DeviceVideoTest, public testing::WithParamInterface<TH264Case> {};

// The limits are the devices' published ones: iPod at 320x240 Baseline 1.3, at 640x480 Baseline 3.0;
// iPod touch, iPhone and Zune Baseline 3.0; Apple TV Main 3.1; PSP Main 3.0; PS3 Main 4.1 (High is
// not asked for); 3GP phones Baseline 1.3. A row that names no device gets Main at any level.
TEST_P(H264DeviceTest, Is8Bit420WithinTheDevicesProfileAndLevel) {
  const TH264Case& row = GetParam();
  const TSource& source = SourceNamed(row.Source);
  const TProbedStream video = Convert(WriteSource(source.File, source.Spec), row.Profile, "H264");
  EXPECT_EQ(video.CodecName, "h264");
  EXPECT_EQ(video.PixelFormat, "yuv420p");
  EXPECT_EQ(video.Profile & ~FF_PROFILE_H264_CONSTRAINED, row.H264Profile);
  EXPECT_GT(video.Level, 0);
  if (row.MaxLevel > 0) {
    EXPECT_LE(video.Level, row.MaxLevel);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, H264DeviceTest,
    testing::Values(TH264Case{"iPhone (*.mp4)", "h264_444", Baseline, 30},
                    TH264Case{"iPhone Wide Screen (*.mp4)", "mjpeg_422", Baseline, 30},
                    TH264Case{"iPod (*.mp4)", "h264_422", Baseline, 13},
                    TH264Case{"iPod Extra (640 x 480) (*.mp4)", "mjpeg_422", Baseline, 30},
                    TH264Case{"iPod Touch Wide Screen (*.mp4)", "h264_10bit", Baseline, 30},
                    TH264Case{"Apple TV H264 (1280 x 720) (*.mp4)", "h264_444", Main, 31},
                    TH264Case{"Apple TV H264 (320 x 240) (*.mp4)", "h264_10bit", Main, 31},
                    TH264Case{"Zune Mpeg4 Video (*.mp4)", "h264_422", Baseline, 30},
                    TH264Case{"PSP Video (*.mp4)", "h264_444", Main, 30},
                    TH264Case{"PS3 Video(720P) (*.mp4)", "h264_422", Main, 41},
                    TH264Case{"PS3 Video(1080P) (*.mp4)", "h264_10bit", Main, 41},
                    TH264Case{"3GP - Mobile Video Format (*.3gp)", "h264_444", Baseline, 13},
                    TH264Case{"AVI - Audio Video Interleave (*.avi)", "h264_422", Main, 0}),
    [](const testing::TestParamInfo<TH264Case>& info) { return std::to_string(info.index) + "_" + info.param.Source; });

// A 60 pictures a second input with the frame rate "Auto": the device takes 30, the level stays the
// device's, and the output keeps every second picture.
TEST_F(DeviceVideoTest, FasterInputsKeepEverySecondPicture) {
  const std::string input = WriteSource(
      "fast.mkv", {.VideoEncoder = "libx264", .FrameRateNum = 60, .AudioEncoder = "aac", .DurationSeconds = 1.0});
  const struct {
    const char* Profile;
    const char* CodecItem;
    const char* Codec;
  } rows[] = {
      {"iPhone Wide Screen (*.mp4)", "H264", "h264"},
      {"iPod (*.mp4)", "MPEG4", "mpeg4"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Profile);
    const TProbedStream video = Convert(input, row.Profile, row.CodecItem);
    EXPECT_EQ(video.CodecName, row.Codec);
    EXPECT_EQ(av_cmp_q(video.FrameRate, AVRational{30, 1}), 0) << video.FrameRate.num << "/" << video.FrameRate.den;
    EXPECT_NEAR(video.PacketCount, 30, 2);
    if (video.CodecName == "h264") {
      EXPECT_LE(video.Level, 30);
    }
  }
}

// ---- the other encoders: 4:2:0 too ----------------------------------------------------------------

struct TOtherCase {
  const char* Profile;
  const char* CodecItem;  // "" = the profile's default
  const char* Source;
  const char* Codec;      // the output's codec
};
void PrintTo(const TOtherCase& row, std::ostream* out) { *out << row.Profile << " from " << row.Source; }

class OtherEncoderTest : public DeviceVideoTest, public testing::WithParamInterface<TOtherCase> {};

TEST_P(OtherEncoderTest, Is8Bit420) {
  const TOtherCase& row = GetParam();
  const TSource& source = SourceNamed(row.Source);
  const TProbedStream video = Convert(WriteSource(source.File, source.Spec), row.Profile, row.CodecItem);
  EXPECT_EQ(video.CodecName, row.Codec);
  EXPECT_EQ(video.PixelFormat, "yuv420p");
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, OtherEncoderTest,
    testing::Values(TOtherCase{"MP4 - MPEG4 Video (*.mp4)", "", "h264_444", "mpeg4"},
                    TOtherCase{"AVI - XviD Video (*.avi)", "", "h264_422", "mpeg4"},
                    TOtherCase{"iPod (*.mp4)", "MPEG4", "h264_10bit", "mpeg4"},
                    TOtherCase{"MPEG-2 Movie (*.mpg)", "", "h264_422", "mpeg2video"},
                    TOtherCase{"AVI - Uncompress (*.avi)", "", "h264_444", "rawvideo"},
                    TOtherCase{"MOV - QuickTime Video (*.mov)", "", "mjpeg_422", "mpeg4"}),
    [](const testing::TestParamInfo<TOtherCase>& info) { return std::to_string(info.index) + "_" + info.param.Source; });

// ---- odd sizes -----------------------------------------------------------------------------------

struct TOddSizeCase {
  const char* Profile;
  const char* CodecItem;
  int Multiple;  // what the encoder needs of both sides
};
void PrintTo(const TOddSizeCase& row, std::ostream* out) { *out << row.Profile << " " << row.CodecItem; }

class OddSizeTest : public DeviceVideoTest, public testing::WithParamInterface<TOddSizeCase> {};

// With "Original Video Size" the output keeps the input's size as near as the encoder allows: each
// side the nearest multiple the encoder needs (within half of it).
TEST_P(OddSizeTest, ConvertsAtTheNearestSizeTheEncoderTakes) {
  const TOddSizeCase& row = GetParam();
  const std::pair<int, int> sizes[] = {{720, 405}, {640, 465}, {274, 269}, {84, 33}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const std::string file = "odd" + std::to_string(width) + "x" + std::to_string(height) + ".avi";
    const std::string input = WriteSource(file, {.VideoEncoder = "mpeg4", .Width = width, .Height = height,
                                                 .AudioEncoder = "libmp3lame", .DurationSeconds = 0.4});
    const TProbedStream video = Convert(input, row.Profile, row.CodecItem, "Original Video Size");
    EXPECT_EQ(video.Width % row.Multiple, 0);
    EXPECT_EQ(video.Height % row.Multiple, 0);
    EXPECT_LE(std::abs(video.Width - width), row.Multiple / 2);
    EXPECT_LE(std::abs(video.Height - height), row.Multiple / 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Encoders, OddSizeTest,
                         testing::Values(TOddSizeCase{"AVI - XviD Video (*.avi)", "XVID", 2},
                                         TOddSizeCase{"AVI - Audio Video Interleave (*.avi)", "H264", 2},
                                         TOddSizeCase{"WMV - Windows Media Video (*.wmv)", "WMV2", 2},
                                         TOddSizeCase{"RM - Real Video (*.rm)", "RV10", 16},
                                         TOddSizeCase{"RM - Real Video (*.rm)", "RV20", 4}),
                         [](const testing::TestParamInfo<TOddSizeCase>& info) {
                           return std::to_string(info.index) + "_" + info.param.CodecItem;
                         });

// H.263 knows five picture sizes; the phone profiles' other sizes become the smallest that holds them.
TEST_F(DeviceVideoTest, H263GetsItsStandardSizeThatHoldsThePicture) {
  const std::string input = WriteSource("plain.avi", {.VideoEncoder = "mpeg4", .AudioEncoder = "libmp3lame",
                                                      .DurationSeconds = 0.4});
  const struct {
    const char* Profile;
    const char* Size;
    int Width, Height;
  } rows[] = {
      {"3GP - Mobile Video Format (*.3gp)", "320 x 240 (VGA)", 352, 288},
      {"3G2 - Mobile Video Format (*.3g2)", "160 x 120 (QVGA)", 176, 144},
      {"BlackBerry 3GP Video (*.3gp)", "240 x 180", 352, 288},
      {"BlackBerry AVI Video (*.avi)", "176 x 144", 176, 144},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Profile);
    const TProbedStream video = Convert(input, row.Profile, "H263", row.Size);
    EXPECT_EQ(video.CodecName, "h263");
    EXPECT_EQ(video.Width, row.Width);
    EXPECT_EQ(video.Height, row.Height);
  }
}

// ---- the job builder -----------------------------------------------------------------------------

// The device's needs come first in the job's extra options, so that the user's extra options (the
// command line's -x, the window's) can still change them; audio-only profiles get none.
TEST_F(DeviceVideoTest, JobBuilderPutsTheDevicesNeedsBeforeTheExtraOptions) {
  const struct {
    const char* Profile;
    const char* CodecItem;
    const char* Expected;
  } rows[] = {
      {"iPhone (*.mp4)", "H264",
       "pix_fmt=yuv420p\nmax_frame_rate=30\nvprofile=66\nvmaxrate=10000000\nvbufsize=10000000\n"},
      {"PS3 Video (*.mp4)", "H264",
       "pix_fmt=yuv420p\nmax_frame_rate=30\nvprofile=77\nvmaxrate=50000000\nvbufsize=62500000\n"},
      {"AVI - Audio Video Interleave (*.avi)", "H264", "pix_fmt=yuv420p\nvprofile=77\n"},
      {"iPhone (*.mp4)", "MPEG4", "pix_fmt=yuv420p\nmax_frame_rate=30\n"},
      {"MP3 - Mpeg Layer3 Audio (*.mp3)", "", ""},
  };
  ZUVerivERO component;
  ASSERT_TRUE(component.BindMediaLibraries("", true));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Profile);
    TWindowModel model;
    ASSERT_TRUE(model.ComboOutputFormat.Select(row.Profile));
    SelectOutputFormat(model);
    if (*row.CodecItem) {
      ASSERT_TRUE(model.ComboVideoCodec.Select(row.CodecItem));
    }
    model.EditOutputFolder = FScratch.Path().string();
    TJobBuilder builder(component, model);
    builder.ExtraOutputOptions = "pix_fmt=yuv422p";
    int index = -1;
    std::string output;
    ASSERT_EQ(builder.BuildJob({Clip("avi_mpeg4_mp3"), "160x120"}, index, output), TBuildOutcome::Built)
        << component.LastErrorText();
    EXPECT_EQ(builder.JobOutputOptions.ExtraOptions, std::string(row.Expected) + "pix_fmt=yuv422p");
    component.RemoveJob(index);
  }
}

}  // namespace
