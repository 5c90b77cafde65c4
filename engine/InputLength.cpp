#include "InputLength.h"

#include <algorithm>

#include "MediaLibraries.h"

namespace {

constexpr AVRational Microseconds{1, AV_TIME_BASE};

// A container's length counts as supported by its streams when it is no more than this past their
// span (containers round up, and audio streams end on whole frames).
int64_t Slack(int64_t span) { return std::max<int64_t>(AV_TIME_BASE, span / 10); }

}  // namespace

int64_t LateStreamShift(const AVFormatContext* input, const AVStream* stream, double thresholdSeconds) {
  if (input->start_time == AV_NOPTS_VALUE || stream->start_time == AV_NOPTS_VALUE) return 0;
  const int64_t late = av::av_rescale_q(stream->start_time, stream->time_base, Microseconds) - input->start_time;
  return late > thresholdSeconds * 1e6 ? -late : 0;
}

int64_t ConvertedLength(const AVFormatContext* input, double thresholdSeconds) {
  const bool containerKnown = input->start_time != AV_NOPTS_VALUE && input->duration != AV_NOPTS_VALUE;
  int64_t first = INT64_MAX, last = INT64_MIN;
  bool moved = false;
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVStream* stream = input->streams[i];
    if (stream->start_time == AV_NOPTS_VALUE) continue;
    const int64_t shift = LateStreamShift(input, stream, thresholdSeconds);
    moved = moved || shift != 0;
    const int64_t start = av::av_rescale_q(stream->start_time, stream->time_base, Microseconds);
    int64_t end;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
      end = start + av::av_rescale_q(stream->duration, stream->time_base, Microseconds);
    else if (shift != 0 && containerKnown)
      end = input->start_time + input->duration;  // a late stream is what reaches the container's end
    else
      end = INT64_MIN;  // not known
    first = std::min(first, start + shift);
    if (end != INT64_MIN) last = std::max(last, end + shift);
  }
  if (first > last) return input->duration;  // no stream knows its span
  const int64_t span = last - first;
  if (!moved && input->duration != AV_NOPTS_VALUE && input->duration <= span + Slack(span)) return input->duration;
  return span;
}
