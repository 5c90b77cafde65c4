// The texts of a file row in the window's list (and the command-line converter's equivalents): the
// probed video size, frame rate and duration, and the progress percentage.
#pragma once

#include <cstdint>
#include <string>

class TAVProbe;

// Hours, minutes and seconds of a number of seconds, each at least two digits, joined by separator:
// 3725 gives "01:02:05", 360000 "100:00:00"; a negative value keeps its minus sign.
std::string FormatDuration(double seconds, char separator);

// The "Duration" column of a container duration in microseconds: whole seconds (truncated) as
// FormatDuration with ":", or "Unknown" when that is negative (the library's no-duration marker).
std::string DurationText(int64_t durationUs);

// The "FrameRate" column of a frame rate: rounded to two decimals (ties to even) in its shortest
// form ("25", "29.97", "23.98"); "Unknown" without a usable rate (zero denominator or no rate).
std::string FrameRateText(int numerator, int denominator);

// The probed file's "Video Size" column: "WxH" of its first video stream, " " without video.
std::string VideoSizeText(const TAVProbe& probe);
// The display aspect of the probed file's first video stream (width x sample aspect / height); 0
// without video or without a known sample aspect.
double ProbedDisplayAspect(const TAVProbe& probe);
// The probed file's "FrameRate" column: FrameRateText of its first video stream, " " without video.
std::string ProbedFrameRateText(const TAVProbe& probe);

// How much of the output is done, 0 to 100: currentMs × 100 ÷ totalMs, truncated and clamped; -1
// when the total is not known (0 or less).
int ProgressPercentage(int64_t currentMs, int64_t totalMs);
