// The component's operations and properties that need no media file.
#include <gtest/gtest.h>

#include "FFmpegComponent.h"

// A new component must report these defaults before anything is set.
TEST(Component, Defaults) {
  ZUVerivERO component;
  EXPECT_EQ(component.Version(), "2.0b");
  EXPECT_EQ(component.LogLevel(), llInfo);
  EXPECT_EQ(component.ProgressInterval(), 500);
  EXPECT_EQ(component.ThreadPriority(), tpNormal);
  EXPECT_EQ(component.CodecThreads(), 1);
  EXPECT_EQ(component.LastErrorText(), "");
}

TEST(Component, ProgressIntervalIsAtLeast100) {
  ZUVerivERO component;
  // Each pair is the value set and the value read back. Anything under 100, even a negative value,
  // reads as 100; for example 50 gives 100, while 101 stays 101.
  const std::pair<int, int> cases[] = {{50, 100}, {100, 100}, {101, 101}, {-5, 100}, {2000, 2000}};
  for (const auto& [set, read] : cases) {
    component.SetProgressInterval(set);
    EXPECT_EQ(component.ProgressInterval(), read) << set;
  }
}

TEST(Component, LogLevelOfEngineLevels) {
  // Negative engine levels map to quiet, 0 to error, 1 to info, 2 to debug, and 3 or above to all.
  const std::pair<int, TLogLevel> cases[] = {{-8, llQuiet}, {-1, llQuiet}, {0, llError}, {1, llInfo},
                                             {2, llDebug},  {3, llAll},    {7, llAll}};
  for (const auto& [level, expected] : cases) EXPECT_EQ(LogLevelOfEngineLevel(level), expected) << level;
}

TEST(Component, BindingFailureLeavesTheReason) {
  ZUVerivERO component;
  EXPECT_FALSE(component.BindMediaLibraries("/nonexistent-folder", true));
  // rfind with position 0 tests for a prefix: the reason must begin with the library that failed
  // to load.
  EXPECT_EQ(component.LastErrorText().rfind("Load libraray libavcodec.so.", 0), 0u) << component.LastErrorText();
}

TEST(Component, SetOutputFileWithAnInvalidIndexRaises) {
  ZUVerivERO component;
  // With no jobs, index 0 is out of range and throws.
  EXPECT_THROW(component.SetOutputFile(0, "out.avi"), std::out_of_range);
}

TEST(Component, OperationsOnMissingJobsReportInsteadOfRaising) {
  ZUVerivERO component;
  // For a missing job, the failure is recorded in LastErrorText instead of throwing, and ClearJobs
  // resets the text to empty.
  component.RemoveJob(3);
  EXPECT_EQ(component.LastErrorText(), "List index out of bounds (3)");
  component.ClearJobs();
  EXPECT_EQ(component.LastErrorText(), "");
  // With no jobs at all, these calls must simply return.
  component.StopAll();
  component.PauseAll();
  component.ResumeAll();
}
