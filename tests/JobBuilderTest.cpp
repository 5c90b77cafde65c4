// The job builder against the real component: the three outcomes and the record it hands over.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

namespace {

// Outputs named for a whole run before any job is built: the same input twice and an input called
// alike in another folder each get their own numbered name; the jobs, built in any order, use them.
TEST_F(JobBuilderTest, OutputsNamedBeforeTheJobsAreTheOnesTheJobsGet) {
  const std::string other = Scratch("other");
  std::filesystem::create_directories(other);
  std::filesystem::copy_file(Clip("avi_mpeg4_mp3"), other + "/mpeg4_mp3.avi");
  const std::vector<std::string> inputs = {Clip("avi_mpeg4_mp3"), other + "/mpeg4_mp3.avi", Clip("avi_mpeg4_mp3")};
  Builder.StartRun(inputs);
  std::vector<std::string> named;
  for (const std::string& input : inputs) named.push_back(Builder.NameOutput(input));
  EXPECT_EQ(named, (std::vector<std::string>{Scratch("mpeg4_mp3.mov"), Scratch("mpeg4_mp3-1.mov"),
                                             Scratch("mpeg4_mp3-2.mov")}));
  // Built last to first: the second input still gets its own name, and the same input twice gets
  // the names in their order.
  ASSERT_EQ(Builder.BuildJob({inputs[1], "160x120"}, Index, Output), TBuildOutcome::Built);
  EXPECT_EQ(Output, named[1]);
  ASSERT_EQ(Builder.BuildJob({inputs[0], "160x120"}, Index, Output), TBuildOutcome::Built);
  EXPECT_EQ(Output, named[0]);
  ASSERT_EQ(Builder.BuildJob({inputs[2], "160x120"}, Index, Output), TBuildOutcome::Built);
  EXPECT_EQ(Output, named[2]);
  // An input that was not named beforehand is named at its build, apart from all of them.
  ASSERT_EQ(Builder.BuildJob({inputs[0], "160x120"}, Index, Output), TBuildOutcome::Built);
  EXPECT_EQ(Output, Scratch("mpeg4_mp3-3.mov"));
}

// A name decided before the run that is no longer free when the job is built: a file dropped into
// the list since (overwriting on), or a file that appeared there (overwriting off). The job gets a
// name of its own instead, and no input or newcomer is written over.
TEST_F(JobBuilderTest, ANamedOutputThatIsNoLongerFreeIsNamedAgain) {
  for (const bool overwrite : {true, false}) {
    SCOPED_TRACE(overwrite ? "overwriting" : "not overwriting");
    Model.CheckBoxOverWrite = overwrite;
    const std::string input = Clip("avi_mpeg4_mp3");
    Builder.StartRun({input});
    const std::string named = Builder.NameOutput(input);
    const std::string arrived = overwrite ? "dropped" : "appeared";
    std::filesystem::remove(named);
    { std::ofstream(named) << arrived; }
    if (overwrite) Builder.AddRunInput(named);
    ASSERT_EQ(Builder.BuildJob({input, "160x120"}, Index, Output), TBuildOutcome::Built);
    EXPECT_NE(Output, named);
    EXPECT_EQ(Output, Scratch("mpeg4_mp3-1.mov"));
    std::ifstream kept(named);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, arrived);
    Component.ClearJobs();
    for (const std::string& file : {named, Output}) std::filesystem::remove(file);
  }
}

}  // namespace
