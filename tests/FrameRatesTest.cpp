// The rate most pictures of an input come at, from the distances between their times.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ClipCatalogue.h"
#include "FrameRates.h"

using namespace testmedia;

namespace {

// Distances between pictures at the given rates (`count` pictures each), their times rounded to a
// time base of `ticks` per second as a muxer stores them.
std::vector<double> Steps(std::initializer_list<std::pair<int, double>> stretches, int ticks = 90000) {
  std::vector<double> times{0};
  double exact = 0;
  for (const auto& [count, rate] : stretches)
    for (int i = 0; i < count; ++i) {
      exact += 1 / rate;
      times.push_back(std::round(exact * ticks) / ticks);
    }
  std::vector<double> steps;
  for (size_t i = 1; i < times.size(); ++i) steps.push_back(times[i] - times[i - 1]);
  return steps;
}

// Pictures at 30 a second in milliseconds, each up to 8 ms early or late.
std::vector<double> JitteredSteps() {
  std::vector<double> steps;
  for (int i = 1; i < 60; ++i) {
    const auto time = [](int k) { return (std::llround(k * 1000.0 / 30) + (k * 7919) % 17 - 8) / 1000.0; };
    steps.push_back(time(i) - time(i - 1));
  }
  return steps;
}

struct TStepsCase {
  const char* Name;
  std::vector<double> Steps;
  AVRational Dominant;
  bool Varies;
};

class FrameRatesTest : public TMediaTest {};

TEST_F(FrameRatesTest, DominantRateIsTheRateMostPicturesComeAt) {
  const TStepsCase cases[] = {
      {"constant 25", Steps({{99, 25}}), {25, 1}, false},
      {"NTSC in milliseconds", Steps({{120, 30000 / 1001.0}}, 1000), {30000, 1001}, false},
      {"30 in milliseconds", Steps({{120, 30}}, 1000), {30, 1}, false},
      {"a phone's 30.01", Steps({{40, 90000 / 2999.0}}), {30, 1}, false},
      {"slow start, most at 30", Steps({{54, 10}, {80, 30}, {31, 60}}, 1000), {30, 1}, true},
      {"most at 60", Steps({{29, 30}, {10, 10}, {60, 60}}), {60, 1}, true},
      {"a tie goes to the faster", Steps({{30, 10}, {30, 30}}), {30, 1}, true},
      {"a few gaps do not make a varying rate", Steps({{45, 25}, {3, 12.5}, {45, 25}}), {25, 1}, false},
      // The jitter leaves the average within a percent of 30, nearest to 29.97.
      {"30 in milliseconds with jitter", JitteredSteps(), {30000, 1001}, false},
      {"no distance", {}, {0, 0}, false},
      {"equal times only", std::vector<double>(5, 0.0), {0, 0}, false},
  };
  for (const TStepsCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const AVRational dominant = DominantFrameRate(c.Steps);
    EXPECT_EQ(dominant.num, c.Dominant.num);
    EXPECT_EQ(dominant.den, c.Dominant.den);
    EXPECT_EQ(StepsVary(c.Steps), c.Varies);
  }
}

}  // namespace
