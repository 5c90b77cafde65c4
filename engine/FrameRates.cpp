#include "FrameRates.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int kLargestTerm = 65535;

// Pictures read ahead to learn a stream's rate, and the packets of all streams read for them.
constexpr int kReadAheadPictures = 300;
constexpr int kReadAheadPackets = 3000;
// Index entries looked at; an hour at 30 pictures a second.
constexpr int kIndexPictures = 108000;
// The pictures the rate of a file whose estimate is its time base is measured on.
constexpr size_t kFirstPictures = 60;
// Distances averaged to learn the rate most pictures come at.
constexpr size_t kSmoothedSteps = 8;
// How much faster than the estimate the rate most pictures come at must be to replace it.
constexpr double kClearlyFaster = 1.2;
// A rate most pictures come at above this is taken for uneven timestamps, not for pictures.
constexpr double kHighestDominantRate = 120;

// The whole or NTSC rate nearest to fps when it lies within the relative tolerance, else 0/0.
AVRational StandardFrameRate(double fps, double tolerance) {
  AVRational best{0, 0};
  double bestError = tolerance;
  auto consider = [&](AVRational candidate) {
    const double error = std::fabs(av_q2d(candidate) / fps - 1.0);
    if (error < bestError) {
      best = candidate;
      bestError = error;
    }
  };
  for (int whole = 1; whole <= 120; ++whole) consider(AVRational{whole, 1});
  for (int whole : {24, 30, 48, 60, 120}) consider(AVRational{whole * 1000, 1001});
  return best;
}

// A measured rate as the standard rate within 1 %, else in the encoders' terms.
AVRational MeasuredRate(double fps) {
  const AVRational standard = StandardFrameRate(fps, 0.01);
  return standard.num > 0 ? standard : av::av_d2q(fps, kLargestTerm);
}

// The times (seconds, unsorted) of the stream's first pictures, read ahead in a reading of the
// file of their own, so that the run's reading stays at the start (seeking back could land after a
// stream's first packets). None when the file cannot be opened again.
std::vector<double> ReadAheadTimes(const AVFormatContext* input, const AVStream* stream) {
  std::vector<double> times;
  AVFormatContext* ahead = nullptr;
  if (!input->url || av::avformat_open_input(&ahead, input->url, input->iformat, nullptr) < 0) return times;
  AVPacket* packet = av::av_packet_alloc();
  const double unit = av_q2d(stream->time_base);
  for (int read = 0; packet && read < kReadAheadPackets && times.size() < kReadAheadPictures &&
                     av::av_read_frame(ahead, packet) >= 0;
       ++read) {
    const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (packet->stream_index == stream->index && time != AV_NOPTS_VALUE) times.push_back(time * unit);
    av::av_packet_unref(packet);
  }
  av::av_packet_free(&packet);
  av::avformat_close_input(&ahead);
  return times;
}

// The times (seconds, unsorted) of the stream's pictures: every one from a complete index, else the
// first ones read ahead. None from a file that cannot be read twice (a pipe), and none from
// programme and transport streams, whose pictures come at their codec's rate, unless their rate is
// not known otherwise.
std::vector<double> PictureTimes(const AVFormatContext* input, const AVStream* stream, bool rateUnknown) {
  std::vector<double> times;
  const int entries = av::avformat_index_get_entries_count(stream);
  if (stream->nb_frames > 1 && entries >= stream->nb_frames) {
    const double unit = av_q2d(stream->time_base);
    for (int i = 0; i < std::min(entries, kIndexPictures); ++i) {
      const AVIndexEntry* entry = av::avformat_index_get_entry(const_cast<AVStream*>(stream), i);
      if (entry && !(entry->flags & AVINDEX_DISCARD_FRAME)) times.push_back(entry->timestamp * unit);
    }
    return times;
  }
  if (!input->pb || !(input->pb->seekable & AVIO_SEEKABLE_NORMAL)) return times;
  if ((input->iformat->flags & AVFMT_TS_DISCONT) && !rateUnknown) return times;
  return ReadAheadTimes(input, stream);
}

// The distances between consecutive pictures of sorted times; equal times give none.
std::vector<double> Steps(const std::vector<double>& sortedTimes) {
  std::vector<double> steps;
  for (size_t i = 1; i < sortedTimes.size(); ++i)
    if (sortedTimes[i] > sortedTimes[i - 1]) steps.push_back(sortedTimes[i] - sortedTimes[i - 1]);
  return steps;
}

// The distances averaged over a few pictures at a time: timestamps rounded to a coarse time base or
// written with jitter scatter single distances, not the rate. Distances of equal times are left out.
std::vector<double> SmoothedSteps(const std::vector<double>& steps) {
  std::vector<double> positive;
  for (double step : steps)
    if (step > 0) positive.push_back(step);
  if (positive.size() < kSmoothedSteps) return positive;
  std::vector<double> smoothed;
  double sum = 0;
  for (size_t i = 0; i < positive.size(); ++i) {
    sum += positive[i];
    if (i >= kSmoothedSteps) sum -= positive[i - kSmoothedSteps];
    if (i + 1 >= kSmoothedSteps) smoothed.push_back(sum / kSmoothedSteps);
  }
  return smoothed;
}

// The largest group of distances within 10 % of its shortest (the faster on a tie): how many, and
// their sum. The distances are sorted.
struct TStepGroup {
  size_t Count = 0;
  double Sum = 0;
};
TStepGroup LargestStepGroup(std::vector<double>& steps) {
  std::sort(steps.begin(), steps.end());
  TStepGroup largest;
  for (size_t first = 0; first < steps.size();) {
    TStepGroup group;
    size_t next = first;
    for (; next < steps.size() && steps[next] <= steps[first] * 1.1; ++next) {
      ++group.Count;
      group.Sum += steps[next];
    }
    if (group.Count > largest.Count) largest = group;
    first = next;
  }
  return largest;
}

}  // namespace

AVRational DominantFrameRate(const std::vector<double>& steps) {
  std::vector<double> smoothed = SmoothedSteps(steps);
  const TStepGroup group = LargestStepGroup(smoothed);
  if (group.Count == 0) return AVRational{0, 0};
  return MeasuredRate(group.Count / group.Sum);
}

bool StepsVary(const std::vector<double>& steps) {
  std::vector<double> smoothed = SmoothedSteps(steps);
  const TStepGroup group = LargestStepGroup(smoothed);
  return (smoothed.size() - group.Count) * 5 > smoothed.size();
}

TInputFrameRate EstimateFrameRate(AVFormatContext* input, AVStream* stream) {
  const AVRational guess = av::av_guess_frame_rate(input, stream, nullptr);
  const bool timeBaseOnly = guess.num > 0 && av_cmp_q(guess, av_inv_q(stream->time_base)) == 0 && av_q2d(guess) > 120;
  std::vector<double> times = PictureTimes(input, stream, !(guess.num > 0 && guess.den > 0) || timeBaseOnly);
  std::sort(times.begin(), times.end());

  TInputFrameRate result;
  if (guess.num > 0 && guess.den > 0 && !timeBaseOnly) {
    result.Rate = guess;
  } else if (times.size() >= 2) {
    const size_t first = std::min(times.size(), kFirstPictures);
    if (times[first - 1] > times[0]) result.Rate = MeasuredRate((first - 1) / (times[first - 1] - times[0]));
  }

  const std::vector<double> steps = Steps(times);
  result.Varies = FrameRateVaries(stream) || StepsVary(steps);
  if (result.Varies) {
    const AVRational dominant = DominantFrameRate(steps);
    if (dominant.num > 0 && av_q2d(dominant) <= kHighestDominantRate && av_q2d(dominant) > av_q2d(result.Rate) * kClearlyFaster)
      result.Rate = dominant;
  }
  return result;
}

AVRational FitFrameRate(AVRational rate) {
  if (rate.num <= 0 || rate.den <= 0) return rate;
  av::av_reduce(&rate.num, &rate.den, rate.num, rate.den, INT_MAX);
  if (rate.num <= kLargestTerm && rate.den <= kLargestTerm) return rate;
  const AVRational standard = StandardFrameRate(av_q2d(rate), 0.001);
  if (standard.num > 0) return standard;
  av::av_reduce(&rate.num, &rate.den, rate.num, rate.den, kLargestTerm);
  return rate;
}

bool FrameRateVaries(const AVStream* stream) {
  const AVRational average = stream->avg_frame_rate, step = stream->r_frame_rate;
  if (average.num <= 0 || average.den <= 0 || step.num <= 0 || step.den <= 0) return false;
  return std::fabs(av_q2d(average) / av_q2d(step) - 1.0) > 0.01;
}
