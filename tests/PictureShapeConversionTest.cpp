// Pictures of other shapes converted end to end: outputs keep the input's display shape whatever
// frame size the profile sets, "LetterBox" puts black bands around the picture, and the DVD profile
// writes what a DVD player takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include "ClipCatalogue.h"
#include "ClipProbe.h"
#include "FillComboOutputFormatPAS.h"
#include "ModelConversion.h"

namespace {

constexpr double Standard = 4.0 / 3.0;
constexpr double Wide = 16.0 / 9.0;

// Where the picture lies in a decoded output frame: first and last column and row that are not
// black. Measured on the first picture of the test pattern, whose box starts at the left edge on the
// middle rows and whose luma ramp reaches 143 at the right edge.
struct TPictureArea {
  int Left = -1, Right = -1, Top = -1, Bottom = -1;
  int Width() const { return Right - Left + 1; }
  int Height() const { return Bottom - Top + 1; }
};

TPictureArea MeasurePicture(const AVFrame& frame) {
  constexpr int Black = 40;  // the bands are 16; the box 235, the ramp's right part well above 40
  auto luma = [&](int x, int y) { return int(frame.data[0][y * frame.linesize[0] + x]); };
  TPictureArea area;
  const int middle = frame.height / 2;
  for (int x = 0; x < frame.width && area.Left < 0; ++x)
    if (luma(x, middle) > 128) area.Left = x;  // the box's left edge is the picture's
  for (int x = frame.width - 1; x >= 0 && area.Right < 0; --x)
    if (luma(x, middle) > Black) area.Right = x;
  const int column = std::max(0, area.Right - 4);
  for (int y = 0; y < frame.height && area.Top < 0; ++y)
    if (luma(column, y) > Black) area.Top = y;
  for (int y = frame.height - 1; y >= 0 && area.Bottom < 0; --y)
    if (luma(column, y) > Black) area.Bottom = y;
  return area;
}

class PictureShapeConversionTest : public testmedia::TMediaTest {
 protected:
  // Converts a catalogue clip with a profile's default selections; returns the output's path.
  std::string Convert(const std::string& clip, const std::string& profile, bool letterBox) {
    return ConvertFile(Clip(clip), profile, letterBox);
  }

  // Converts a file with a profile's default selections; returns the output's path.
  std::string ConvertFile(const std::string& input, const std::string& profile, bool letterBox) {
    TWindowModel model;
    EXPECT_TRUE(model.ComboOutputFormat.Select(profile)) << profile;
    SelectOutputFormat(model);
    model.EditOutputFolder = FScratch.Path().string();
    model.ComboLetterBox.Select(letterBox ? "LetterBox" : "None");
    const std::vector<TFileReport> results = ConvertWithModel(model, {input});
    if (results.size() != 1 || results[0].State != "Done") {
      ADD_FAILURE() << input << " into " << profile << ": " << (results.empty() ? "" : results[0].Message);
      return "";
    }
    return results[0].Output;
  }

  static testmedia::TProbedStream OutputVideo(const std::string& path) {
    const testmedia::TProbedFile file = testmedia::ProbeFile(path);
    EXPECT_EQ(file.Error, "") << path;
    const int index = file.FirstStream(AVMEDIA_TYPE_VIDEO);
    EXPECT_GE(index, 0) << path;
    return index < 0 ? testmedia::TProbedStream() : file.Streams[size_t(index)];
  }

  // The first decoded picture's area.
  static TPictureArea FirstPictureArea(const std::string& path) {
    TPictureArea area;
    bool first = true;
    std::string error;
    testmedia::DecodeVideoFrames(
        path,
        [&](const AVFrame& frame) {
          if (first) area = MeasurePicture(frame);
          first = false;
        },
        &error);
    EXPECT_EQ(error, "") << path;
    return area;
  }
};

struct TShapeCase {
  const char* Clip;
  const char* Profile;
  double DisplayAspect;  // what the output must show
};

// Display shapes by the profiles' tables: MPEG-4 in MP4 at "320 x 240 (VGA)", MPEG-4 in AVI at the
// input's own size, DVD at 720 x 480 marked 4:3 or 16:9 (a square picture is stretched to 4:3).
const TShapeCase ShapeCases[] = {
    {"avi_wide_pal", "MP4 - MPEG4 Video (*.mp4)", Wide},
    {"avi_wide_pal", "AVI - Audio Video Interleave (*.avi)", Wide},
    {"avi_wide_pal", "DVD - VOB (*.vob)", Wide},
    {"avi_tall_pixels", "MP4 - MPEG4 Video (*.mp4)", Standard},
    {"avi_tall_pixels", "AVI - Audio Video Interleave (*.avi)", Standard},
    {"avi_tall_pixels", "DVD - VOB (*.vob)", Standard},
    {"avi_square", "DVD - VOB (*.vob)", Standard},
};

TEST_F(PictureShapeConversionTest, OutputsKeepTheDisplayShape) {
  for (const TShapeCase& c : ShapeCases) {
    SCOPED_TRACE(std::string(c.Clip) + " into " + c.Profile);
    const std::string output = Convert(c.Clip, c.Profile, false);
    if (output.empty()) continue;
    const testmedia::TProbedStream video = OutputVideo(output);
    EXPECT_NEAR(video.DisplayAspect(), c.DisplayAspect, c.DisplayAspect * 0.01)
        << video.Width << "x" << video.Height << " SAR " << video.SampleAspect.num << ":" << video.SampleAspect.den;
  }
}

TEST_F(PictureShapeConversionTest, DVDIsMainProfileAtMainLevel) {
  const std::string output = Convert("avi_wide_pal", "DVD - VOB (*.vob)", false);
  ASSERT_FALSE(output.empty());
  const testmedia::TProbedFile file = testmedia::ProbeFile(output);
  ASSERT_EQ(file.Error, "");
  EXPECT_EQ(file.Container, "mpeg");
  const testmedia::TProbedStream& video = file.Streams.at(size_t(file.FirstStream(AVMEDIA_TYPE_VIDEO)));
  EXPECT_EQ(video.CodecName, "mpeg2video");
  EXPECT_EQ(video.Width, 720);
  EXPECT_EQ(video.Height, 480);  // the profile's default size is NTSC's
  EXPECT_EQ(av_cmp_q(video.FrameRate, {30000, 1001}), 0);
  EXPECT_EQ(video.Profile, FF_PROFILE_MPEG2_MAIN);
  EXPECT_EQ(video.Level, 8);  // Main Level
}

TEST_F(PictureShapeConversionTest, LetterBoxPutsBandsAboveAndBelowAWidePicture) {
  const std::string output = Convert("avi_wide_pal", "Apple TV H264 (320 x 240) (*.mp4)", true);
  ASSERT_FALSE(output.empty());
  const testmedia::TProbedStream video = OutputVideo(output);
  ASSERT_EQ(video.Width, 320);
  ASSERT_EQ(video.Height, 240);
  EXPECT_NEAR(video.DisplayAspect(), Standard, Standard * 0.01);
  // 320 x 180 of picture between two bands of 30 rows.
  const TPictureArea area = FirstPictureArea(output);
  EXPECT_NEAR(area.Top, 30, 2);
  EXPECT_NEAR(video.Height - 1 - area.Bottom, 30, 2);
  EXPECT_LE(area.Left, 2);
  EXPECT_GE(area.Right, video.Width - 3);
  EXPECT_NEAR(area.Width() * av_q2d(video.SampleAspect) / area.Height(), Wide, Wide * 0.03);
}

TEST_F(PictureShapeConversionTest, LetterBoxPutsBarsBesideASquarePictureOnDVD) {
  const std::string output = Convert("avi_square", "DVD - VOB (*.vob)", true);
  ASSERT_FALSE(output.empty());
  const testmedia::TProbedStream video = OutputVideo(output);
  ASSERT_EQ(video.Width, 720);
  ASSERT_EQ(video.Height, 480);
  EXPECT_NEAR(video.DisplayAspect(), Standard, Standard * 0.01);
  // A 4:3 frame 720 pixels wide shows a square picture 540 pixels wide between bars of 90.
  const TPictureArea area = FirstPictureArea(output);
  EXPECT_NEAR(area.Left, 90, 3);
  EXPECT_NEAR(video.Width - 1 - area.Right, 90, 3);
  EXPECT_LE(area.Top, 2);
  EXPECT_GE(area.Bottom, video.Height - 3);
  EXPECT_NEAR(area.Width() * av_q2d(video.SampleAspect) / area.Height(), 1.0, 0.03);
}

// The picture's area in a decoded frame of a plain bright clip, in pixels with fractions: along
// the middle row and the middle column, each pixel counts by how far it lies from black (16) to
// the clip's brightness, so that soft edges count by half.
struct TBrightArea {
  double Width = 0.0, Height = 0.0;
};

TBrightArea MeasureBrightArea(const AVFrame& frame) {
  auto share = [&](int x, int y) {
    const double luma = frame.data[0][y * frame.linesize[0] + x];
    return std::clamp((luma - 16.0) / (testmedia::BrightLuma - 16.0), 0.0, 1.0);
  };
  TBrightArea area;
  for (int x = 0; x < frame.width; ++x) area.Width += share(x, frame.height / 2);
  for (int y = 0; y < frame.height; ++y) area.Height += share(frame.width / 2, y);
  return area;
}

struct TBrightClip {
  const char* Name;
  int Width, Height;
  int SampleAspectNum, SampleAspectDen;
  double DisplayAspect() const { return double(Width) * SampleAspectNum / SampleAspectDen / Height; }
};

// Shapes that a disc's 4:3 and 16:9 cannot show, and pictures of tall or wide pixels.
constexpr TBrightClip BrightClips[] = {
    {"tall", 160, 480, 1, 1},                // 0.33:1
    {"three_by_two", 480, 320, 1, 1},        // 1.5:1
    {"three_by_one", 720, 240, 1, 1},        // 3:1
    {"standard_in_tall_pixels", 352, 480, 20, 11},  // 4:3
    {"wide_ntsc", 720, 480, 32, 27},         // 16:9
};

// Disc outputs mark their frame 4:3 or 16:9 and put bands around a picture of another shape; FLV
// and the other formats without a sample aspect get square pixels of the picture's shape. Either
// way the picture is shown in its own shape.
TEST_F(PictureShapeConversionTest, EveryShapeIsShownInItsOwnShape) {
  for (const TBrightClip& clip : BrightClips) {
    const std::string input = WriteScratchClip(std::string(clip.Name) + ".avi",
                                               {.VideoEncoder = "mpeg4",
                                                .Width = clip.Width,
                                                .Height = clip.Height,
                                                .Bright = true,
                                                .SampleAspectNum = clip.SampleAspectNum,
                                                .SampleAspectDen = clip.SampleAspectDen,
                                                .AudioEncoder = "libmp3lame",
                                                .DurationSeconds = 0.2});
    for (const char* profile : {"DVD - VOB (*.vob)", "Super Video CD (*.mpg)", "Video CD (*.mpg)",
                                "FLV - Flash Video (*.flv)"}) {
      SCOPED_TRACE(std::string(clip.Name) + " into " + profile);
      const std::string output = ConvertFile(input, profile, false);
      if (output.empty()) continue;
      const testmedia::TProbedStream video = OutputVideo(output);
      TBrightArea area;
      bool first = true;
      std::string error;
      testmedia::DecodeVideoFrames(
          output,
          [&](const AVFrame& frame) {
            if (first) area = MeasureBrightArea(frame);
            first = false;
          },
          &error);
      ASSERT_EQ(error, "");
      ASSERT_GT(area.Height, 0.0);
      const double sampleAspect = video.SampleAspect.num > 0 ? av_q2d(video.SampleAspect) : 1.0;
      const double shown = area.Width * sampleAspect / area.Height;
      EXPECT_NEAR(shown, clip.DisplayAspect(), clip.DisplayAspect() * 0.02)
          << video.Width << "x" << video.Height << " SAR " << video.SampleAspect.num << ":" << video.SampleAspect.den
          << ", picture " << area.Width << " x " << area.Height;
    }
  }
}

// H.263 says 12:11 for its standard sizes whatever the picture; a 3GP file of square pixels says
// 1:1 in its container, and players follow the container.
TEST_F(PictureShapeConversionTest, TheContainersSampleAspectWinsOverTheCodecs) {
  const std::string input = WriteScratchClip("square.3gp", {.VideoEncoder = "h263",
                                                            .Width = 176,
                                                            .Height = 144,
                                                            .SampleAspectNum = 1,
                                                            .SampleAspectDen = 1,
                                                            .DurationSeconds = 0.2});
  const std::string output = ConvertFile(input, "MP4 - MPEG4 Video (*.mp4)", false);
  ASSERT_FALSE(output.empty());
  const testmedia::TProbedStream video = OutputVideo(output);
  EXPECT_EQ(video.Width, 176);
  EXPECT_NEAR(video.DisplayAspect(), 176.0 / 144.0, 0.005)
      << "SAR " << video.SampleAspect.num << ":" << video.SampleAspect.den;
}

// A clip shorter than one audio frame of the DVD's AC-3, with one picture or none, ends with a
// DVD file that holds what it had, or fails; it never ends "Done" without a file.
TEST_F(PictureShapeConversionTest, AVeryShortInputGivesAValidDVDOrFails) {
  const struct {
    const char* Name;
    testmedia::TClipSpec Spec;
  } clips[] = {
      {"short.avi", {.VideoEncoder = "mpeg4", .FrameRateNum = 50, .AudioEncoder = "libmp3lame", .DurationSeconds = 0.019}},
      {"short.mp4", {.VideoEncoder = "libx264", .FrameRateNum = 50, .AudioEncoder = "aac", .DurationSeconds = 0.019}},
      {"short.mpg", {.VideoEncoder = "mpeg2video", .FrameRateNum = 50, .AudioEncoder = "mp2", .DurationSeconds = 0.019}},
      {"picture_only.avi", {.VideoEncoder = "mpeg4", .FrameRateNum = 50, .DurationSeconds = 0.019}},
      {"sound_only.wav", {.AudioEncoder = "pcm_s16le", .DurationSeconds = 0.019}},
  };
  for (const auto& clip : clips) {
    SCOPED_TRACE(clip.Name);
    const std::string input = Scratch(clip.Name);
    ASSERT_EQ(testmedia::WriteClip(input, clip.Spec), "");
    TWindowModel model;
    ASSERT_TRUE(model.ComboOutputFormat.Select("DVD - VOB (*.vob)"));
    SelectOutputFormat(model);
    model.EditOutputFolder = FScratch.Path().string();
    const std::vector<TFileReport> results = ConvertWithModel(model, {input});
    ASSERT_EQ(results.size(), 1u);
    if (results[0].State != "Done") {
      EXPECT_EQ(results[0].State, "Fail");
      EXPECT_FALSE(std::filesystem::exists(results[0].Output));
      continue;
    }
    const testmedia::TProbedFile file = testmedia::ProbeFile(results[0].Output);
    ASSERT_EQ(file.Error, "");
    const bool picture = !clip.Spec.VideoEncoder.empty(), sound = !clip.Spec.AudioEncoder.empty();
    EXPECT_EQ(file.CountStreams(AVMEDIA_TYPE_VIDEO), picture ? 1 : 0);
    EXPECT_EQ(file.CountStreams(AVMEDIA_TYPE_AUDIO), sound ? 1 : 0);
    for (const testmedia::TProbedStream& stream : file.Streams)
      if (stream.Type == AVMEDIA_TYPE_VIDEO || stream.Type == AVMEDIA_TYPE_AUDIO) {
        EXPECT_GT(stream.PacketCount, 0);
      }
  }
}

}  // namespace
