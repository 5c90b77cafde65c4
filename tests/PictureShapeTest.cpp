// The picture's shape of a job: the display aspect the output is marked with, and the letterbox that
// fits the picture inside the profile's frame.
#include <gtest/gtest.h>

#include "FillComboOutputFormatPAS.h"
#include "JobBuilder.h"
#include "PictureShape.h"

namespace {

constexpr double Wide = 16.0 / 9.0;
constexpr double Standard = 4.0 / 3.0;
constexpr double DVDAspects[] = {Standard, Wide};

struct TShapeCase {
  const char* Name;
  double InputAspect;
  int InputWidth, InputHeight;
  int AspectPosition;
  bool LetterBox;
  bool DVD;
  const char* ProfileSize;  // the rule's FrameSize
  // Expected record fields.
  const char* Aspect;
  const char* FrameSize;
  int Top, Bottom, Left, Right;
};

const TShapeCase ShapeCases[] = {
    // "None": the picture fills the frame; the output is marked with the input's display shape.
    {"OriginalSquarePixels", 1.25, 720, 576, apOriginal, false, false, "320x240", "1.25", "320x240", -1, -1, -1, -1},
    {"OriginalWideDVDSource", Wide, 720, 576, apOriginal, false, false, "320x240", "1.7778", "320x240", -1, -1, -1, -1},
    {"OriginalTallPixels", Standard, 240, 320, apOriginal, false, false, "", "1.3333", "", -1, -1, -1, -1},
    {"ChosenStandard", Wide, 720, 576, apStandard, false, false, "320x240", "4:3", "320x240", -1, -1, -1, -1},
    {"ChosenWide", 1.25, 720, 576, apWide, false, false, "320x240", "16:9", "320x240", -1, -1, -1, -1},
    {"NothingChosen", 1.25, 720, 576, -1, false, false, "320x240", "", "320x240", -1, -1, -1, -1},
    // A DVD is marked 4:3 or 16:9, whichever is nearer the input's shape.
    {"DVDSquareIsStandard", 1.0, 320, 320, apOriginal, false, true, "720x480", "4:3", "720x480", -1, -1, -1, -1},
    {"DVDThreeByTwoIsStandard", 1.5, 720, 480, apOriginal, false, true, "720x480", "4:3", "720x480", -1, -1, -1, -1},
    {"DVDCinemaIsWide", 2.35, 704, 300, apOriginal, false, true, "720x576", "16:9", "720x576", -1, -1, -1, -1},
    // "LetterBox": a wide picture in a 4:3 device frame gets bands above and below.
    {"WideIntoDeviceFrame", Wide, 720, 576, apOriginal, true, false, "320x240", "320:240", "320x180", 30, 30, 0, 0},
    {"SameShapeGetsNoBands", Standard, 240, 320, apOriginal, true, false, "320x240", "320:240", "320x240", -1, -1, -1, -1},
    {"TallIntoDeviceFrame", 0.75, 240, 320, apOriginal, true, false, "320x240", "320:240", "180x240", 0, 0, 70, 70},
    {"KeptInputSizeKeepsItsShape", Wide, 720, 576, apOriginal, true, false, "", "1.7778", "", -1, -1, -1, -1},
    // Bands of an odd half: both stay even.
    {"UnevenBands", 1.6, 640, 400, apOriginal, true, false, "320x240", "320:240", "320x200", 20, 20, 0, 0},
    {"OddHalfBand", 1.416, 708, 500, apOriginal, true, false, "320x240", "320:240", "320x226", 6, 8, 0, 0},
    // The chosen aspect is the frame's shape; a kept input size is made even first.
    {"ChosenWideFrame", Standard, 640, 480, apWide, true, false, "", "16:9", "480x480", 0, 0, 80, 80},
    {"ChosenWideOddInput", Standard, 321, 241, apWide, true, false, "", "16:9", "240x240", 0, 0, 40, 40},
    // DVD: a square picture gets bars at the sides of a 4:3 frame, a cinema picture above and below.
    {"DVDSquareGetsSideBars", 1.0, 320, 320, apOriginal, true, true, "720x576", "4:3", "540x576", 0, 0, 90, 90},
    {"DVDCinemaGetsBands", 2.35, 704, 300, apOriginal, true, true, "720x480", "16:9", "720x364", 58, 58, 0, 0},
    {"DVDWideFitsWide", Wide, 720, 576, apOriginal, true, true, "720x576", "16:9", "720x576", -1, -1, -1, -1},
};

void PrintTo(const TShapeCase& c, std::ostream* out) { *out << c.Name; }

class PictureShapeTest : public testing::TestWithParam<TShapeCase> {};

TEST_P(PictureShapeTest, WritesAspectSizeAndBands) {
  const TShapeCase& c = GetParam();
  const TPictureShapeChoice choice{.InputAspect = c.InputAspect,
                                   .InputWidth = c.InputWidth,
                                   .InputHeight = c.InputHeight,
                                   .AspectPosition = c.AspectPosition,
                                   .LetterBox = c.LetterBox,
                                   .DisplayAspects = c.DVD ? std::span<const double>(DVDAspects)
                                                           : std::span<const double>()};
  TOutputOptions options;
  options.FrameSize = c.ProfileSize;
  ApplyPictureShape(choice, options);
  EXPECT_EQ(options.FrameAspectRatio, c.Aspect);
  EXPECT_EQ(options.FrameSize, c.FrameSize);
  EXPECT_EQ(options.PadTop, c.Top);
  EXPECT_EQ(options.PadBottom, c.Bottom);
  EXPECT_EQ(options.PadLeft, c.Left);
  EXPECT_EQ(options.PadRight, c.Right);
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureShapeTest, testing::ValuesIn(ShapeCases),
                         [](const testing::TestParamInfo<TShapeCase>& info) { return info.param.Name; });

// Whatever the shapes, the picture and its bands fill the frame, the bands are even and the
// picture keeps its shape to within the rounding to even pixels.
TEST(FitPicture, FillsTheFrameWithEvenBands) {
  for (const double frame : {1.0, Standard, 1.5, Wide, 2.35}) {
    for (const double picture : {0.5, 0.75, 1.0, 1.22, Standard, Wide, 2.39, 4.0}) {
      for (const auto& [width, height] : {std::pair{320, 240}, {720, 576}, {176, 144}, {722, 482}}) {
        const TLetterBox box = FitPicture(width, height, frame, picture);
        SCOPED_TRACE(testing::Message() << width << "x" << height << " frame " << frame << " picture " << picture);
        EXPECT_EQ(box.Left + box.Width + box.Right, width);
        EXPECT_EQ(box.Top + box.Height + box.Bottom, height);
        for (const int band : {box.Top, box.Bottom, box.Left, box.Right}) {
          EXPECT_GE(band, 0);
          EXPECT_EQ(band % 2, 0);
        }
        EXPECT_LE(std::abs(box.Top - box.Bottom), 2);
        EXPECT_LE(std::abs(box.Left - box.Right), 2);
        const double shown = frame * box.Width / width * height / box.Height;
        EXPECT_NEAR(shown, picture, picture * 2.0 / std::min(box.Width, box.Height) + 1e-9);
      }
    }
  }
}

TEST(ParseFrameSize, ReadsWidthAndHeight) {
  int width = 0, height = 0;
  EXPECT_TRUE(ParseFrameSize("720x576", width, height));
  EXPECT_EQ(width, 720);
  EXPECT_EQ(height, 576);
  for (const char* text : {"", " ", "original", "720x", "x576", "0x576", "7.5x2", "axb"})
    EXPECT_FALSE(ParseFrameSize(text, width, height)) << text;
}

// The job builder reads the row's probed aspect (square pixels without one), the aspect and zoom
// drop-downs and the profile's allowed aspects.
TEST(PictureShapeOfRow, TakesTheRowAndTheSelections) {
  TWindowModel model;
  ASSERT_TRUE(model.ComboOutputFormat.Select("DVD - VOB (*.vob)"));
  SelectOutputFormat(model);
  TPictureShapeChoice choice = PictureShapeOfRow(model, TFileRow{"a.vob", "720x576", Wide});
  EXPECT_DOUBLE_EQ(choice.InputAspect, Wide);
  EXPECT_EQ(choice.InputWidth, 720);
  EXPECT_EQ(choice.InputHeight, 576);
  EXPECT_FALSE(choice.LetterBox);
  EXPECT_EQ(choice.DisplayAspects.size(), 2u);

  ASSERT_TRUE(model.ComboLetterBox.Select("LetterBox"));
  model.ComboAspectRatio.ItemIndex = apWide;
  choice = PictureShapeOfRow(model, TFileRow{"a.vob", "720x576"});
  EXPECT_DOUBLE_EQ(choice.InputAspect, 1.25);
  EXPECT_TRUE(choice.LetterBox);
  EXPECT_EQ(choice.AspectPosition, apWide);

  choice = PictureShapeOfRow(model, TFileRow{"a.wav", " "});
  EXPECT_NEAR(choice.InputAspect, Standard, 1e-4);
  EXPECT_EQ(choice.InputWidth, 0);
}

// A format that allows only a few display shapes puts bands around a picture more than 2 % off the
// shape its frame gets, whatever the zoom.
TEST(FixedShapeDistorts, WhenThePictureIsOffTheFramesShape) {
  constexpr double VCDAspects[] = {Standard};
  const struct {
    const char* Name;
    double InputAspect;
    int AspectPosition;
    std::span<const double> Allowed;
    bool Distorts;
  } cases[] = {
      {"SquareOnDVD", 1.0, apOriginal, DVDAspects, true},
      {"ThreeByTwoOnDVD", 1.5, apOriginal, DVDAspects, true},
      {"ThreeByOneOnDVD", 3.0, apOriginal, DVDAspects, true},
      {"TallOnDVD", 0.33, apOriginal, DVDAspects, true},
      {"WideOnDVD", Wide, apOriginal, DVDAspects, false},
      {"NearlyStandardOnDVD", 1.35, apOriginal, DVDAspects, false},
      {"StandardInAChosenWideFrame", Standard, apWide, DVDAspects, true},
      {"WideOnVCD", Wide, apOriginal, VCDAspects, true},
      {"AnyShapeWhereAnyIsAllowed", 3.0, apOriginal, {}, false},
      {"UnknownShape", 0.0, apOriginal, DVDAspects, false},
  };
  for (const auto& c : cases) {
    const TPictureShapeChoice choice{.InputAspect = c.InputAspect, .AspectPosition = c.AspectPosition,
                                     .DisplayAspects = c.Allowed};
    EXPECT_EQ(FixedShapeDistorts(choice), c.Distorts) << c.Name;
  }
}

// Formats without a sample aspect show every pixel square: a kept size of other pixels becomes the
// square-pixel size of the shape shown, at the input's height.
TEST(ApplyPictureShape, SquarePixelFormatsGetTheShapeInSquarePixels) {
  const struct {
    const char* Name;
    double InputAspect;
    int InputWidth, InputHeight;
    int AspectPosition;
    const char* ProfileSize;
    const char* FrameSize;
  } cases[] = {
      {"StandardInTallPixels", Standard, 352, 480, apOriginal, "", "640x480"},
      {"WideNTSC", Wide, 720, 480, apOriginal, "original", "854x480"},
      {"SquareStaysAsItIs", Standard, 320, 240, apOriginal, "", ""},
      {"OddSquareStaysAsItIs", 321.0 / 241.0, 321, 241, apOriginal, "", ""},
      {"ChosenStandard", Wide, 854, 480, apStandard, "", "640x480"},
      {"OddHeightBecomesEven", Wide, 720, 481, apOriginal, "", "854x480"},
      {"ChosenSizeStays", Wide, 720, 480, apOriginal, "320x240", "320x240"},
  };
  for (const auto& c : cases) {
    const TPictureShapeChoice choice{.InputAspect = c.InputAspect,
                                     .InputWidth = c.InputWidth,
                                     .InputHeight = c.InputHeight,
                                     .AspectPosition = c.AspectPosition,
                                     .DisplayAspects = {},
                                     .SquarePixels = true};
    TOutputOptions options;
    options.FrameSize = c.ProfileSize;
    ApplyPictureShape(choice, options);
    EXPECT_EQ(options.FrameSize, c.FrameSize == std::string("") ? std::string(c.ProfileSize) : c.FrameSize) << c.Name;
    EXPECT_EQ(options.PadLeft + options.PadRight + options.PadTop + options.PadBottom, -4) << c.Name;
  }
}

// The job builder forces the bands on a fixed-shape format and tells which formats show square pixels.
TEST(PictureShapeOfRow, BandsForFixedShapesAndSquarePixelFormats) {
  TWindowModel model;
  ASSERT_TRUE(model.ComboOutputFormat.Select("DVD - VOB (*.vob)"));
  SelectOutputFormat(model);
  EXPECT_TRUE(PictureShapeOfRow(model, TFileRow{"a.avi", "480x320", 1.5}).LetterBox);
  EXPECT_FALSE(PictureShapeOfRow(model, TFileRow{"a.avi", "720x480", Wide}).LetterBox);
  EXPECT_FALSE(PictureShapeOfRow(model, TFileRow{"a.avi", "720x480", Wide}).SquarePixels);

  for (const char* profile : {"FLV - Flash Video (*.flv)", "SWF - Flash Swf (*.swf)", "RM - Real Video (*.rm)"}) {
    ASSERT_TRUE(model.ComboOutputFormat.Select(profile)) << profile;
    SelectOutputFormat(model);
    const TPictureShapeChoice choice = PictureShapeOfRow(model, TFileRow{"a.avi", "352x480", Standard});
    EXPECT_TRUE(choice.SquarePixels) << profile;
    EXPECT_FALSE(choice.LetterBox) << profile;
  }
  ASSERT_TRUE(model.ComboOutputFormat.Select("MP4 - MPEG4 Video (*.mp4)"));
  SelectOutputFormat(model);
  EXPECT_FALSE(PictureShapeOfRow(model, TFileRow{"a.avi", "352x480", Standard}).SquarePixels);
}

}  // namespace
