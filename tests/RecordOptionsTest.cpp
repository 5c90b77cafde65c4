// Record rules that need no job: hook ranges and the timestamp conversion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "RecordOptions.h"

namespace {

struct THookRangesCase {
  const char* Name;
  const char* Text;
  std::vector<std::pair<int64_t, int64_t>> Expected;  // microseconds
};

void PrintTo(const THookRangesCase& hookCase, std::ostream* out) { *out << hookCase.Text; }

class HookRangesTest : public ::testing::TestWithParam<THookRangesCase> {};

}  // namespace

TEST_P(HookRangesTest, Parses) {
  std::vector<std::pair<int64_t, int64_t>> ranges;
  for (const THookRange& range : ParseHookRanges(GetParam().Text)) ranges.emplace_back(range.Start, range.End);
  EXPECT_EQ(ranges, GetParam().Expected);
}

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
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  // 2008-01-01 12:00:00 local (winter, UTC+1) is 11:00:00 UTC.
  EXPECT_EQ(LocalDateTimeToUnixSeconds(39448.5), 1199185200);
  // 2008-07-01 12:00:00 local (summer, UTC+2) is 10:00:00 UTC.
  EXPECT_EQ(LocalDateTimeToUnixSeconds(39630.5), 1214906400);
  setenv("TZ", "UTC0", 1);
  tzset();
  // 1970-01-01 00:00:01 in UTC, and rounding to the nearest second.
  EXPECT_EQ(LocalDateTimeToUnixSeconds(25569.0 + 1.4 / 86400), 1);
}
