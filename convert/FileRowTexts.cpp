/*
 * Builds the list's column texts from probe results and engine counters: durations go through
 * FormatDuration and its TwoDigits padding, frame rates through FrameRateText, and each probe
 * reader asks TAVProbe for stream -1 only once the video stream count is above zero.
 */
#include "FileRowTexts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "AVProbe.h"

namespace {

// At least two digits, a minus sign in front of them: 5 "05", 125 "125", -5 "-05".
std::string TwoDigits(int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (digits.size() < 2) digits.insert(0, 1, '0');
  return value < 0 ? "-" + digits : digits;
}

}  // namespace

std::string FormatDuration(double seconds, char separator) {
  int64_t minutes = static_cast<int64_t>(std::trunc(seconds / 60));
  // The seconds left after whole minutes, rounded: 3725 gives 62 minutes and 5, then 1 hour and 2
  // minutes.
  const int64_t rest = static_cast<int64_t>(std::nearbyint(seconds - static_cast<double>(minutes) * 60));
  const int64_t hours = minutes / 60;
  minutes %= 60;
  return TwoDigits(hours) + separator + TwoDigits(minutes) + separator + TwoDigits(rest);
}

std::string DurationText(int64_t durationUs) {
  // Division truncates toward zero, so -500000 µs gives 00:00:00; from -1000000 on, a part carries
  // a minus sign and the text becomes Unknown.
  const std::string text = FormatDuration(static_cast<double>(durationUs / 1000000), ':');
  return text.find('-') == std::string::npos ? text : "Unknown";
}

std::string FrameRateText(int numerator, int denominator) {
  if (denominator == 0 || numerator <= 0 || denominator < 0) return "Unknown";
  const double rate = std::nearbyint(static_cast<double>(numerator) / denominator * 100) / 100;
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, rate, std::chars_format::fixed, 2).ptr;
  // 30000/1001 gives 29.97; 25/1 prints as 25.00 and loses its zeros back to the point, where the
  // loop stops (so 10.00 keeps 10), and then the point.
  std::string result(text, end);
  while (result.back() == '0') result.pop_back();
  if (result.back() == '.') result.pop_back();
  return result;
}

std::string VideoSizeText(const TAVProbe& probe) {
  if (probe.VideoStreamCount() <= 0) return " ";
  TAVVideoStreamInfo info;
  probe.GetVideoStreamInfo(-1, info);
  return std::to_string(info.Width) + "x" + std::to_string(info.Height);
}

double ProbedDisplayAspect(const TAVProbe& probe) {
  if (probe.VideoStreamCount() <= 0) return 0.0;
  TAVVideoStreamInfo info;
  probe.GetVideoStreamInfo(-1, info);
  return info.DisplayAspectRatio > 0.0f ? info.DisplayAspectRatio : 0.0;
}

std::string ProbedFrameRateText(const TAVProbe& probe) {
  if (probe.VideoStreamCount() <= 0) return " ";
  TAVVideoStreamInfo info;
  probe.GetVideoStreamInfo(-1, info);
  return FrameRateText(info.FrameRateNum, info.FrameRateDen);
}

int ProgressPercentage(int64_t currentMs, int64_t totalMs) {
  if (totalMs <= 0) return -1;
  // Integer arithmetic: 1500 of 4000 gives 37.
  return static_cast<int>(std::clamp<int64_t>(currentMs * 100 / totalMs, 0, 100));
}
