// Progress figures of a run (to the progress callback, or as a one-line report), the end-of-run
// summary, and the per-picture video statistics file.
#include <algorithm>
#include <cfloat>
#include <cstdarg>
#include <climits>
#include <cmath>
#include <cstdio>

#include "FFmpeg.h"
#include "Format.h"

namespace {

// Signal-to-noise ratio in dB of an error sum against its scale; an encoder that reports no error
// gets the ratio of one error in 10^10.
double Psnr(double error, double scale) {
  // A non-positive scale gives 0 dB. Otherwise the ratio is converted to decibels: an error a
  // hundredth of its scale gives 20 dB, and a zero error reads 100 dB.
  if (scale <= 0) return 0.0;
  const double ratio = error / scale;
  return -10.0 * std::log10(ratio > 1e-10 ? ratio : 1e-10);
}

// The encoder's quantiser of its last picture (lambda / FF_QP2LAMBDA).
double QualityOf(const TOutputStreamState& ost) { return ost.LastQuality / static_cast<double>(FF_QP2LAMBDA); }

bool IsVideo(const TOutputStreamState& ost) {
  return ost.Stream && ost.Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
}

// Appends printf-formatted text to a fixed buffer, never past its end.
class TReportText {
 public:
  // Once 1023 characters are held, nothing more is added. vsnprintf cuts a longer piece and
  // FLength is capped there, so the text stays terminated. With 1020 characters held and 10 to
  // write, 3 fit and later calls return at once.
  __attribute__((format(printf, 2, 3))) void Append(const char* format, ...) {
    if (FLength >= sizeof FText - 1) return;
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(FText + FLength, sizeof FText - FLength, format, args);
    va_end(args);
    if (written > 0) FLength = std::min(sizeof FText - 1, FLength + static_cast<size_t>(written));
  }
  const char* Text() const { return FText; }

 private:
  char FText[1024] = {};
  size_t FLength = 0;
};

}  // namespace

int64_t OutputBytesWritten(AVFormatContext* output, bool final) {
  if (!output || !output->pb) return 0;
  const int64_t position = av::avio_seek(output->pb, 0, SEEK_CUR);
  const int64_t size = final ? av::avio_size(output->pb) : 0;
  return std::max<int64_t>({position, size, 0});
}

// Only the first video stream supplies the frame count, fps, quality, histogram and PSNR; each
// later video stream adds just its own q. If that first video stream has no picture yet, the
// method returns without reporting anything. The reported time is the smallest positive end time
// of all output streams.
void TCustomFFmpeg::ReportProgress(TTranscodeRun& run, bool final) {
  int frameNumber = -1, fps = -1;
  float quality = -1.0f;
  const int64_t size = FOutputFileCount > 0 ? OutputBytesWritten(FOutputFiles[0], final) : 0;
  double ti1 = 1e10;
  TReportText text;
  bool videoSeen = false;

  for (TOutputStreamState& ost : run.OutputStreams) {
    const AVCodecContext* enc = ost.EncodingNeeded ? ost.Enc : nullptr;
    if (IsVideo(ost) && videoSeen) text.Append("q=%2.1f ", enc ? QualityOf(ost) : -1.0);
    if (IsVideo(ost) && !videoSeen) {
      videoSeen = true;
      const double elapsed = (av::av_gettime_relative() - FTimerStart) / 1000000.0;
      frameNumber = ost.FrameNumber;
      if (frameNumber < 1) return;  // no picture yet: nothing to report
      // Frames per second, rounded, and 0 during the first second: 250 pictures in 10.2 s give
      // 24.5 + 0.5, so 25.
      fps = elapsed > 1 ? static_cast<int>(frameNumber / elapsed + 0.5) : 0;
      quality = enc ? static_cast<float>(QualityOf(ost)) : -1.0f;
      text.Append("frame=%5d fps=%3d q=%3.1f ", frameNumber, fps, quality);
      if (final) text.Append("L");
      if (FQpHistogram) {
        const int qp = static_cast<int>(std::lround(QualityOf(ost)));
        // Quantisers 0 to 51 are counted, but only buckets 0 to 31 are printed, each as one hex
        // digit of log2(count + 1): 15 pictures show as 4.
        if (enc && qp >= 0 && qp < 52) ++FQpCounts[qp];
        for (int j = 0; j < 32; ++j)
          text.Append("%X", static_cast<int>(std::lround(std::log2(FQpCounts[j] + 1.0))));
      }
      if (enc && (enc->flags & AV_CODEC_FLAG_PSNR)) {
        double errorSum = 0, scaleSum = 0;
        text.Append("PSNR=");
        for (int j = 0; j < 3; ++j) {
          const double error = final ? static_cast<double>(enc->error[j]) : static_cast<double>(ost.LastErrors[j]);
          // The peak squared error over the luma plane is width × height × 255². For the final
          // report it covers all frameNumber pictures, matching the encoder's accumulated error,
          // and each chroma plane takes a quarter of it.
          double scale = static_cast<double>(enc->width) * enc->height * 255.0 * 255.0;
          if (final) scale *= frameNumber;
          if (j) scale /= 4;
          errorSum += error;
          scaleSum += scale;
          text.Append("%c:%2.2f ", "YUV"[j], Psnr(error, scale));
        }
        text.Append("*:%2.2f ", Psnr(errorSum, scaleSum));
      }
    }
    const int64_t end = ost.Stream ? av::av_stream_get_end_pts(ost.Stream) : AV_NOPTS_VALUE;
    if (end != AV_NOPTS_VALUE) {
      const double pts = end * av_q2d(ost.Stream->time_base);
      if (pts > 0 && pts < ti1) ti1 = pts;
    }
  }
  // No output has a time yet: report none rather than the search's start value.
  const bool timeKnown = ti1 < 1e10;
  if (!timeKnown) ti1 = 0;
  // A floor of 10 ms keeps the bitrate finite when the output has barely begun.
  if (timeKnown && ti1 < 0.01) ti1 = 0.01;

  if (FProgressCallback || FVerbose > 0 || final) {
    // Converts bytes to kilobits per second: 1,000,000 bytes over 8 s give 1000.
    const double bitRate = timeKnown ? size * 8 / ti1 / 1000 : 0.0;
    text.Append("size=%8.0fkB time=%0.2f bitrate=%6.1fkbits/s", size / 1024.0, ti1, bitRate);
    if (FVerbose > 1) text.Append(" dup=%d drop=%d", FFramesDuplicated, FFramesDropped);
    if (FProgressCallback) {
      // Container durations can be wrong by hours: keep what goes out within the parameter's range.
      const int durationMs = static_cast<int>(std::min(ti1 * 1000, static_cast<double>(INT_MAX)));
      FProgressCallback(*this, frameNumber, fps, durationMs, quality,
                        static_cast<float>(std::min(bitRate, static_cast<double>(FLT_MAX))), size, FTotalDuration);
    } else if (FVerbose >= 0) {
      // Without a callback, the line goes to the log unless verbosity is negative.
      Log(1, text.Text());
    }
  }

  if (final && FVerbose >= 0) {
    const double raw = static_cast<double>(FAudioSize + FVideoSize + FExtraSize);
    // The share of the output beyond the encoded payload: 1,050,000 bytes against 1,000,000 give
    // 5.00%.
    const std::string overhead = raw > 0 ? Format("%.2f%%", (size - raw) * 100 / raw) : "unknown";
    Log(1, Format("video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead %s\r\n", FVideoSize / 1024.0,
                  FAudioSize / 1024.0, FExtraSize / 1024.0, overhead.c_str()));
  }
}

// The statistics file is opened on the first call, even one that writes nothing, and is kept open.
// One line is written per video picture of an encoded stream.
void TCustomFFmpeg::WriteVideoStats(AVFormatContext*, TOutputStreamState& ost, int frameSize) {
  if (!FVStatsFile) {
    FVStatsFile = std::fopen(FVStatsFileName.c_str(), "w");
    if (!FVStatsFile) throw FFMpegException("fopen fail: " + FVStatsFileName);
  }
  if (!IsVideo(ost) || !ost.Enc) return;
  const AVCodecContext* enc = ost.Enc;
  std::fprintf(FVStatsFile, "frame= %5d q= %2.1f ", ost.FrameNumber, QualityOf(ost));
  if (enc->flags & AV_CODEC_FLAG_PSNR) {
    const double scale = static_cast<double>(enc->width) * enc->height * 255.0 * 255.0;
    std::fprintf(FVStatsFile, "PSNR= %6.2f ", Psnr(static_cast<double>(ost.LastErrors[0]), scale));
  }
  std::fprintf(FVStatsFile, "f_size= %6d ", frameSize);
  const double timeBase = av_q2d(enc->time_base);
  // The picture's time in seconds, taken from its sync counter, with the same 10 ms floor as the
  // progress report.
  double ti1 = ost.SyncOpts * timeBase;
  if (ti1 < 0.01) ti1 = 0.01;
  // Treats the picture as lasting one encoder time-base tick: 5000 bytes at 1/25 s give 1000
  // kbit/s.
  const double bitRate = timeBase > 0 ? frameSize * 8 / timeBase / 1000 : 0.0;
  const double average = FVideoSize * 8 / ti1 / 1000;
  std::fprintf(FVStatsFile, "s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ", FVideoSize / 1024.0,
               ti1, bitRate, average);
  const auto pictureType = static_cast<AVPictureType>(ost.LastPictureType);
  std::fprintf(FVStatsFile, "type= %c\n", av::av_get_picture_type_char(pictureType));
}
