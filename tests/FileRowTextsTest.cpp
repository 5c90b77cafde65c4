// The texts of the window's file rows, and the time left of a run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileRowTexts.h"
#include "OpenDialogFilter.h"
#include "RunEstimate.h"
#include "RunTally.h"

namespace {

TEST(FileRowTextsTest, FormatDuration) {
  const struct {
    double Seconds;
    const char* Text;
  } cases[] = {{0, "00:00:00"},     {59, "00:00:59"},       {3725, "01:02:05"},  {360000, "100:00:00"},
               {59.6, "00:00:60"},  {-5, "00:00:-05"},      {125 * 60, "02:05:00"}};
  for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.Seconds, ':'), c.Text) << c.Seconds;
  EXPECT_EQ(FormatDuration(3725, '.'), "01.02.05");
}

TEST(FileRowTextsTest, DurationTextTruncatesAndMarksUnknown) {
  EXPECT_EQ(DurationText(3725999999), "01:02:05");
  EXPECT_EQ(DurationText(999999), "00:00:00");
  EXPECT_EQ(DurationText(INT64_MIN), "Unknown");  // the library's no-duration marker
  EXPECT_EQ(DurationText(-1000000), "Unknown");
}

TEST(FileRowTextsTest, FrameRateRoundedToTwoDecimals) {
  const struct {
    int Num, Den;
    const char* Text;
  } cases[] = {{25, 1, "25"},          {30000, 1001, "29.97"}, {24000, 1001, "23.98"}, {25, 2, "12.5"},
               {90000, 2999, "30.01"}, {1, 8, "0.12"},         {3, 8, "0.38"},         {25, 0, "Unknown"},
               {0, 0, "Unknown"},      {0, 1, "Unknown"}};
  for (const auto& c : cases) EXPECT_EQ(FrameRateText(c.Num, c.Den), c.Text) << c.Num << "/" << c.Den;
}

TEST(FileRowTextsTest, ProgressPercentage) {
  EXPECT_EQ(ProgressPercentage(150, 100), 100);
  EXPECT_EQ(ProgressPercentage(999, 1000), 99);
  EXPECT_EQ(ProgressPercentage(-20, 1000), 0);
  EXPECT_EQ(ProgressPercentage(500, 0), -1);
}

TEST(FileRowTextsTest, OpenDialogFilterKeepsThePairsInOrder) {
  const auto filters = OpenDialogFilters();
  ASSERT_EQ(filters.size(), 24u);
  EXPECT_STREQ(filters[0].Description, "All Supported Files");
  EXPECT_STREQ(filters[23].Description, "Windows Media Files(*.wma, *.wmv, *.asf, *.asx)");
  const std::string text = OpenDialogFilterText();
  EXPECT_EQ(text.rfind("QuickTime Files (*.mov, *.qt)|*.mov; *.qt|", std::string::npos) != std::string::npos, true);
  EXPECT_EQ(text.back(), '|');
  EXPECT_EQ(text.substr(0, 32), "All Supported Files|*.avi;*.mpeg");
}

using namespace std::chrono_literals;

TEST(RunTallyTest, CountsTheEndStates) {
  const struct {
    std::vector<std::string> States;
    const char* Text;
    bool AllDone;
  } cases[] = {
      {{}, "0 done", true},
      {{"Done", "Done"}, "2 done", true},
      {{"Done", "Fail", "Done", "Abort", "Done", "Done"}, "4 done, 1 failed, 1 stopped", false},
      {{"Fail", "Fail"}, "0 done, 2 failed", false},
      {{"Abort", "Error", "", "50%"}, "0 done, 1 stopped", false},  // other texts are no end state
  };
  for (const auto& c : cases) {
    TRunTally tally;
    for (const std::string& state : c.States) tally.Count(state);
    EXPECT_EQ(tally.Text(), c.Text);
    EXPECT_EQ(tally.AllDone(), c.AllDone) << c.Text;
  }
}

TEST(RunEstimateTest, NoFigureBeforeTheFirstMeasure) {
  TRunEstimate estimate;
  const auto start = TRunEstimate::TClock::now();
  estimate.StartRun(start);
  EXPECT_EQ(estimate.Text(), "");
  estimate.Progress(start + 1s, 0, 10000, 0);  // nothing converted yet: no speed
  EXPECT_EQ(estimate.Text(), "");
}

TEST(RunEstimateTest, RestOfTheFileAndTheQueueAtTheMeasuredSpeed) {
  TRunEstimate estimate;
  const auto start = TRunEstimate::TClock::now();
  estimate.StartRun(start);
  // 10 s of media in 2 s: five times real time. 50 s of this file and 100 s queued remain: 30 s.
  estimate.Progress(start + 2s, 10000, 60000, 100000);
  EXPECT_EQ(estimate.Text(), "Time left: 00:00:30");
  estimate.FileEnded(true);
  // The next file: the whole 60 s before it plus 20 s of it, in 16 s; 80 s of it and 20 s queued.
  estimate.Progress(start + 16s, 20000, 100000, 20000);
  EXPECT_EQ(estimate.Text(), "Time left: 00:00:20");
  // A queued file of unknown length, or a file without a total: unknown.
  estimate.Progress(start + 17s, 21000, 100000, std::nullopt);
  EXPECT_EQ(estimate.Text(), "Time left: unknown");
  estimate.Progress(start + 17s, 21000, 0, 0);
  EXPECT_EQ(estimate.Text(), "Time left: unknown");
  estimate.Stop();
  EXPECT_EQ(estimate.Text(), "");
  estimate.Progress(start + 18s, 22000, 100000, 0);
  EXPECT_EQ(estimate.Text(), "");
}

// Two files at once: the speed is all the media they converted over the run's wall time, and what is
// left is the rest of both plus the queue.
TEST(RunEstimateTest, SeveralFilesAtOnce) {
  TRunEstimate estimate;
  const auto start = TRunEstimate::TClock::now();
  estimate.StartRun(start);
  estimate.FileStarted(60000, 60000, 1);
  estimate.FileStarted(30000, 30000, 2);
  EXPECT_EQ(estimate.Percentage(), 0);
  // 10 s + 10 s of media in 4 s; 50 s + 20 s of them and 30 s queued remain: 100 s at 5x, 20 s.
  estimate.Progress(start + 4s, 10000, 60000, 30000, 1);
  estimate.Progress(start + 4s, 10000, 30000, 30000, 2);
  EXPECT_EQ(estimate.Text(), "Time left: 00:00:20");
  EXPECT_EQ(estimate.Percentage(), 16);  // 20 s of 120 s
  // The second file ends whole; a third (30 s, the queued one) starts with nothing queued after it.
  estimate.FileEnded(true, 2);
  estimate.FileStarted(30000, 0, 3);
  EXPECT_EQ(estimate.Percentage(), 33);  // 40 s of 120 s, as the bar showed before the start
  estimate.Progress(start + 8s, 20000, 60000, 0, 1);
  // 30 + 20 s in 8 s; 40 s + 30 s left at 6.25x: 11.2 s, shown as 12.
  EXPECT_EQ(estimate.Text(), "Time left: 00:00:12");
  EXPECT_EQ(estimate.Percentage(), 41);  // 50 s of 120 s
  // A file of unknown length among them: neither figure is known.
  estimate.FileStarted(0, 0, 4);
  EXPECT_EQ(estimate.Percentage(), -1);
  estimate.Progress(start + 9s, 21000, 60000, 0, 1);
  EXPECT_EQ(estimate.Text(), "Time left: unknown");
  // A stopped file counts what it converted; an unknown one that ends takes its unknown with it.
  estimate.FileEnded(false, 4);
  estimate.FileEnded(false, 3);
  estimate.FileEnded(false, 1);
  EXPECT_EQ(estimate.Percentage(), 100);  // nothing is left to do
  estimate.Stop();
  EXPECT_EQ(estimate.Percentage(), -1);
}

}  // namespace
