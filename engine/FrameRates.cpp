#include "FrameRates.h"

#include <climits>
#include <cmath>
#include <vector>

namespace {

constexpr int kLargestTerm = 65535;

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

// Frames per second of the stream's first pictures (up to 60, within the file's first 500 packets);
// 0 when fewer than two carry a timestamp.
double MeasuredFrameRate(AVFormatContext* input, const AVStream* stream) {
  AVPacket* packet = av::av_packet_alloc();
  if (!packet) return 0;
  std::vector<int64_t> times;
  for (int read = 0; read < 500 && times.size() < 60 && av::av_read_frame(input, packet) >= 0; ++read) {
    if (packet->stream_index == stream->index && packet->dts != AV_NOPTS_VALUE) times.push_back(packet->dts);
    av::av_packet_unref(packet);
  }
  av::av_packet_free(&packet);
  if (times.size() < 2 || times.back() <= times.front()) return 0;
  return (times.size() - 1) / ((times.back() - times.front()) * av_q2d(stream->time_base));
}

}  // namespace

AVRational EstimateFrameRate(AVFormatContext* input, AVStream* stream) {
  const AVRational guess = av::av_guess_frame_rate(input, stream, nullptr);
  const bool timeBaseOnly = guess.num > 0 && av_cmp_q(guess, av_inv_q(stream->time_base)) == 0 && av_q2d(guess) > 120;
  if (guess.num > 0 && guess.den > 0 && !timeBaseOnly) return guess;
  // Reading ahead needs a way back.
  if (!input->pb || !(input->pb->seekable & AVIO_SEEKABLE_NORMAL)) return AVRational{25, 1};
  const double fps = MeasuredFrameRate(input, stream);
  av::av_seek_frame(input, -1, input->start_time != AV_NOPTS_VALUE ? input->start_time : 0, AVSEEK_FLAG_BACKWARD);
  if (!(fps > 0)) return AVRational{25, 1};
  const AVRational standard = StandardFrameRate(fps, 0.01);
  return standard.num > 0 ? standard : av::av_d2q(fps, kLargestTerm);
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
