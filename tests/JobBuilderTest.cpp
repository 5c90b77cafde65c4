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
