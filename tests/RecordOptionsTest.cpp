// Record rules that need no job: hook ranges and the timestamp conversion.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "RecordOptions.h"

namespace {

// One parse case. Name becomes the test name's suffix and Text is the input, and every number in
// Text shows up scaled by 1000 in Expected, so "100-200" yields {100000, 200000}.
struct THookRangesCase {
  const char* Name;
  const char* Text;
  std::vector<std::pair<int64_t, int64_t>> Expected;  // microseconds
};

// Prints only the input text, so a failing case reports the string that was parsed rather than the
// whole struct.
void PrintTo(const THookRangesCase& hookCase, std::ostream* out) { *out << hookCase.Text; }

class HookRangesTest : public ::testing::TestWithParam<THookRangesCase> {};

}  // namespace

TEST_P(HookRangesTest, Parses) {
  std::vector<std::pair<int64_t, int64_t>> ranges;
  // Start and End are copied into plain pairs so one EXPECT_EQ compares the whole list, order
  // included, against Expected.
  for (const THookRange& range : ParseHookRanges(GetParam().Text)) ranges.emplace_back(range.Start, range.End);
  EXPECT_EQ(ranges, GetParam().Expected);
}

// In the first case, 9-3 runs backwards and is dropped, and the rest come out ordered by end
// (60000 before 200000) rather than by position in the text. A start that is not a number becomes
// -1 (-1000 after scaling), while an end that is not a number, or one too large for microseconds,
// drops the whole item. Ranges with equal ends keep their text order. The last lambda turns each
// case's Name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, HookRangesTest,
    ::testing::Values(
        THookRangesCase{"SortedByEndAndBackwardsDropped", "100-200,50-60,9-3", {{50000, 60000}, {100000, 200000}}},
        THookRangesCase{"StartNotANumber", "x-300", {{-1000, 300000}}},
        THookRangesCase{"SpacesAroundEverything", "  10 - 20 ,  30-40  ", {{10000, 20000}, {30000, 40000}}},
        THookRangesCase{"HexadecimalForms", "$10-0x20", {{16000, 32000}}},
        THookRangesCase{"EndNotANumberDropped", "5-abc", {}},
        THookRangesCase{"NoDashDropped", "500", {}},
        THookRangesCase{"EmptyText", "", {}},
        THookRangesCase{"EmptyItemsSkipped", ",,7-8,", {{7000, 8000}}},
        THookRangesCase{"EqualEndsKeepTheirOrder", "1-9,2-9", {{1000, 9000}, {2000, 9000}}},
        THookRangesCase{"TooLargeForMicrosecondsCountsAsNotANumber", "1-99999999999999999", {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// The record's date-time is local time; the result is UTC, with the zone's rules on that date.
TEST(Timestamp, LocalDateTimeBecomesUtcSeconds) {
  // A POSIX TZ rule with daylight saving, set before tzset, so the winter and summer dates get
  // different offsets from the library's local-time conversion. The argument is a day count with
  // the time as a fraction, so .5 is noon.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  // 2008-01-01 12:00:00 local (winter, UTC+1) is 11:00:00 UTC.
  EXPECT_EQ(LocalDateTimeToUnixSeconds(39448.5), 1199185200);
  // 2008-07-01 12:00:00 local (summer, UTC+2) is 10:00:00 UTC.
  EXPECT_EQ(LocalDateTimeToUnixSeconds(39630.5), 1214906400);
  // The zone is switched to UTC so the rounding check sees no offset. 25569.0 is the day that maps
  // to the epoch, and 1.4/86400 of a day is 1.4 s, which rounds to 1. TZ stays set to UTC for the
  // rest of the process.
  setenv("TZ", "UTC0", 1);
  tzset();
  // 1970-01-01 00:00:01 in UTC, and rounding to the nearest second.
  EXPECT_EQ(LocalDateTimeToUnixSeconds(25569.0 + 1.4 / 86400), 1);
}

// ---- Records applied to a prepared job ------------------------------------------------------------

namespace {

// Each test gets its libraries bound and a freshly prepared job before any record is applied.
class RecordRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ASSERT in SetUp stops the test before Job is touched if binding fails, and reports the
    // library's error text.
    ASSERT_TRUE(BindAllLibraries("", true)) << MediaLibraryError();
    Job.PrepareJob();
  }
  // Turns the exception from ApplyOutputRecord into its message, or "" when no exception is
  // thrown, so error texts can be compared directly.
  std::string OutputFailure(const TOutputOptions& record) {
    try {
      ApplyOutputRecord(Job, record);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  TFFmpeg Job;
};

}  // namespace

TEST_F(RecordRulesTest, OptionTextTakesEveryKindOfLineBreak) {
  // The text mixes CRLF, lone CR and LF line ends, has blank lines at the end and leading spaces
  // before the first key. Every line still lands on its field.
  ApplyOptionText(Job, "  title=My Title\r\nauthor=A=B\rvol=300\n\n");
  EXPECT_EQ(Job.FTitle, "My Title");
  EXPECT_EQ(Job.FAuthor, "A=B");  // everything after the first "=" is the value
  EXPECT_EQ(Job.FAudioVolume, 300);
}

TEST_F(RecordRulesTest, OutputFieldsComeAfterTheOptionText) {
  TOutputOptions record;
  // The text sets vol=100 and a title, but the record's own fields are applied afterwards, so 300
  // and "From record" win. The bare line "an" has no "=" and still sets the audio-disabled flag.
  record.ExtraOptions = "vol=100\ntitle=From text\nan\ncomment=Kept";
  record.AudioVolume = 300;
  std::strcpy(record.Title, "From record");
  ApplyOutputRecord(Job, record);
  EXPECT_EQ(Job.FAudioVolume, 300);
  EXPECT_EQ(Job.FTitle, "From record");
  EXPECT_EQ(Job.FComment, "Kept");    // an empty text field changes nothing
  EXPECT_EQ(Job.FAudioDisabled, 1);  // DisableAudio False never switches the flag off
}

TEST_F(RecordRulesTest, OutputFieldsUseTheNamedOptionChecks) {
  TOutputOptions record;
  record.CropTop = 3;
  // 3 is odd, so the named crop check rejects it with its own message.
  EXPECT_EQ(OutputFailure(record), "Top crop size must be a multiple of 2");
  // The record is reset so the odd crop no longer fails, and only the bad format can cause the
  // second error.
  record.Initialise();
  record.FileFormat = "nosuchformat";
  EXPECT_EQ(OutputFailure(record), "Unknown output format: nosuchformat");
}

TEST_F(RecordRulesTest, RecordingTimeAndTimestamp) {
  TOutputOptions record;
  ApplyOutputRecord(Job, record);
  EXPECT_EQ(Job.FRecordingTime, INT64_MAX);  // unset fields change nothing
  EXPECT_EQ(Job.FRecTimestamp, 0);
  record.RecordingTime = 2500;
  record.Timestamp = 0.0;  // now
  // Reading the clock before and after the call brackets the "now" timestamp; it must fall inside
  // [before, time after].
  const int64_t before = std::time(nullptr);
  ApplyOutputRecord(Job, record);
  // 2500 in the record becomes 2500 × 1000 in FRecordingTime, while FTotalDuration keeps the
  // record's 2500 unscaled.
  EXPECT_EQ(Job.FRecordingTime, 2500000);
  EXPECT_EQ(Job.FTotalDuration, 2500);
  EXPECT_GE(Job.FRecTimestamp, before);
  EXPECT_LE(Job.FRecTimestamp, std::time(nullptr));
}

TEST_F(RecordRulesTest, TargetDvdWithAutoNormFallsBackToNtsc) {
  TOutputOptions record;
  record.Target = 3;
  record.TargetNorm = 0;
  record.TargetFallbackNorm = 2;
  // At 20 fps the rate matches neither norm, so the fallback norm from the record decides and the
  // frame is 720×480.
  Job.FFrameRate = {20, 1};  // as an opened input with 20 fps would leave it: neither PAL nor NTSC
  ApplyOutputRecord(Job, record);
  ASSERT_NE(Job.FOutputFormat, nullptr);
  EXPECT_STREQ(Job.FOutputFormat->name, "dvd");
  EXPECT_EQ(Job.FFrameWidth, 720);
  EXPECT_EQ(Job.FFrameHeight, 480);
}

TEST_F(RecordRulesTest, InputRecord) {
  TInputOptions record;
  record.StartTime = 0;
  ApplyInputRecord(Job, record);
  // The record's defaults leave the job untouched: StartTime 0 sets no seek, and the default
  // ProgramID is not applied.
  EXPECT_EQ(Job.FStartTime, 0);  // 0 does not seek
  EXPECT_EQ(Job.FProgramID, 0);  // -1 is not applied
  record.StartTime = 1500;
  record.ProgramID = 3;
  ApplyInputRecord(Job, record);
  EXPECT_EQ(Job.FStartTime, 1500000);
  EXPECT_EQ(Job.FProgramID, 3);
  record.FileFormat = "nosuchformat";
  // The inner catch checks the message and then rethrows, so EXPECT_THROW still sees the exception
  // and checks its type.
  EXPECT_THROW(
      {
        try {
          ApplyInputRecord(Job, record);
        } catch (const FFMpegException& e) {
          EXPECT_STREQ(e.what(), "Unknown input format: nosuchformat");
          throw;
        }
      },
      FFMpegException);
}
