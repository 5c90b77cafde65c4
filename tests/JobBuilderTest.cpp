// The job builder against the real component: the three outcomes and the record it hands over.
#include <gtest/gtest.h>

#include "ClipCatalogue.h"
#include "FillComboOutputFormatPAS.h"
#include "JobBuilder.h"

namespace {

class JobBuilderTest : public testmedia::TMediaTest {
 protected:
  void SetUp() override {
    TMediaTest::SetUp();
    ASSERT_TRUE(Component.BindMediaLibraries("", true));
    ASSERT_TRUE(Model.ComboOutputFormat.Select("MOV - QuickTime Video (*.mov)"));
    SelectOutputFormat(Model);
    Model.EditOutputFolder = FScratch.Path().string();
  }

  ZUVerivERO Component;
  TWindowModel Model;
  TJobBuilder Builder{Component, Model};
  int Index = -1;
  std::string Output;
};

TEST_F(JobBuilderTest, BuildsTheJobWithVolumeAndAspect) {
  Model.TrackBar1 = 10;
  const TFileRow row{"  " + Clip("avi_mpeg4_mp3") + "\t", "160x120"};
  ASSERT_EQ(Builder.BuildJob(row, Index, Output), TBuildOutcome::Built) << Component.LastErrorText();
  EXPECT_EQ(Index, 0);
  EXPECT_EQ(Component.JobCount(), 1);
  EXPECT_EQ(Output, Scratch("mpeg4_mp3.mov"));
  EXPECT_EQ(Builder.JobOutputOptions.FileName, Output);
  EXPECT_EQ(Builder.JobOutputOptions.AudioVolume, 600);
  EXPECT_EQ(Builder.JobOutputOptions.FrameAspectRatio, "1.3333");
  EXPECT_EQ(Builder.JobOutputOptions.VideoCodec, "mpeg4");
  EXPECT_EQ(Builder.JobOutputOptions.AudioCodec, "libfaac");
}

// A copied stream gets no volume, shape, size or pads, and the engine copies it.
TEST_F(JobBuilderTest, ACopyRowCarriesNoScalingOrVolume) {
  Model.TrackBar1 = 10;
  Model.ComboLetterBox.Select("LetterBox");
  Model.ComboAspectRatio.Select("16:9 (Wide Screen)");
  ASSERT_TRUE(Model.ComboVideoCodec.Select("Copy"));
  ASSERT_TRUE(Model.ComboAudioCodec.Select("Copy"));
  const TFileRow row{Clip("mp4_h264_aac"), "160x120"};
  ASSERT_EQ(Builder.BuildJob(row, Index, Output), TBuildOutcome::Built) << Component.LastErrorText();
  const TOutputOptions& options = Builder.JobOutputOptions;
  EXPECT_EQ(options.VideoCodec, "copy");
  EXPECT_EQ(options.AudioCodec, "copy");
  EXPECT_EQ(options.AudioVolume, -1);
  EXPECT_EQ(options.FrameSize, "");
  EXPECT_EQ(options.FrameAspectRatio, "");
  for (int pad : {options.PadTop, options.PadBottom, options.PadLeft, options.PadRight}) EXPECT_EQ(pad, -1);
  EXPECT_EQ(Builder.Notes, "");  // MOV holds H.264 and AAC
}

// A copy the output cannot hold is encoded with the profile's codec, and the builder says so.
TEST_F(JobBuilderTest, ACopyTheOutputCannotHoldIsNoted) {
  ASSERT_TRUE(Model.ComboOutputFormat.Select("FLV - Flash Video (*.flv)"));
  SelectOutputFormat(Model);
  ASSERT_TRUE(Model.ComboVideoCodec.Select("Copy"));
  const TFileRow row{Clip("mpg_mpeg2_mp2"), "160x120"};
  ASSERT_EQ(Builder.BuildJob(row, Index, Output), TBuildOutcome::Built) << Component.LastErrorText();
  EXPECT_EQ(Builder.Notes, "Video: mpeg2video cannot be stored in FLV as it is; encoded with the profile's codec");
  EXPECT_EQ(Component.JobNotes(Index), Builder.Notes);
  EXPECT_EQ(Component.JobNotes(Index + 1), "");
}

TEST_F(JobBuilderTest, AMissingInputIsRefused) {
  const TFileRow row{Scratch("missing.avi"), ""};
  EXPECT_EQ(Builder.BuildJob(row, Index, Output), TBuildOutcome::InputRefused);
  EXPECT_LT(Index, 0);
  EXPECT_EQ(Component.LastErrorText(), Scratch("missing.avi") + ": no such file or directory");
  EXPECT_EQ(Component.JobCount(), 0);
}

TEST_F(JobBuilderTest, ARefusedOutputRemovesTheJob) {
  Builder.ExtraOutputOptions = "s=abc";
  const TFileRow row{Clip("avi_mpeg4_mp3"), "160x120"};
  EXPECT_EQ(Builder.BuildJob(row, Index, Output), TBuildOutcome::OutputRefused);
  EXPECT_EQ(Component.LastErrorText(), "Incorrect frame size");
  EXPECT_EQ(Component.JobCount(), 0);
}

TEST_F(JobBuilderTest, ASettingThatIsNotANumberEscapesAfterTheInputWasAdded) {
  Model.ComboSamplingRate.ItemIndex = -1;
  const TFileRow row{Clip("avi_mpeg4_mp3"), "160x120"};
  EXPECT_THROW(Builder.BuildJob(row, Index, Output), EConvertError);
  EXPECT_EQ(Component.JobCount(), 1);
}

}  // namespace
