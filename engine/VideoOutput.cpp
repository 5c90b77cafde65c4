// Video output: keeps an output video stream on its sync source's clock by dropping or repeating
// pictures, crops, scales, converts and pads the decoded picture into the output's size and pixel
// format, and encodes it.
#include <algorithm>
#include <cmath>

#include "EncoderOutput.h"
#include "FFmpeg.h"
#include "OutputSync.h"
#include "PictureViews.h"

namespace {

// How far, in output pictures, a picture's time may lie ahead of the output's position and still be
// taken as on time: timestamps of real files jitter by a tenth of a picture.
constexpr double kWholePicture = 0.9;

// Makes ResamplePicture safe to write. An encoder may keep a reference to the last picture it was
// given (to encode it later); the picture then takes a buffer from the stream's pool, which gets
// the old buffers back once the encoder lets go, so no picture is allocated per frame.
bool PrepareResamplePicture(TOutputStreamState& ost) {
  AVFrame* picture = ost.ResamplePicture;
  if (!picture) return false;
  if (av::av_frame_is_writable(picture)) return true;
  const auto format = static_cast<AVPixelFormat>(picture->format);
  const int width = picture->width, height = picture->height;
  if (!ost.PicturePool) {
    const int size = av::av_image_get_buffer_size(format, width, height, 32);
    if (size <= 0) return false;
    ost.PicturePool = av::av_buffer_pool_init(size, nullptr);
    if (!ost.PicturePool) return false;
  }
  AVBufferRef* buffer = av::av_buffer_pool_get(ost.PicturePool);
  if (!buffer) return false;
  av::av_frame_unref(picture);
  picture->format = format;
  picture->width = width;
  picture->height = height;
  picture->buf[0] = buffer;
  av::av_image_fill_arrays(picture->data, picture->linesize, buffer->data, format, width, height, 32);
  return true;
}

// The lambda the encoder is asked for with fixed quality. "sameq" wants the source's quality, which
// current decoders do not report; it then falls back to the stream's quality, else the encoder's
// best quantiser.
int PictureQuality(const TCustomFFmpeg& engine, const AVCodecContext* enc, const AVFrame* picture) {
  if (engine.FSameQuality) {
    if (picture->quality > 0) return picture->quality;
    if (enc->global_quality > 0) return enc->global_quality;
    return FF_QP2LAMBDA * (enc->qmin > 0 ? enc->qmin : 2);
  }
  return enc->global_quality;
}

}  // namespace

bool TCustomFFmpeg::ConvertPicture(TOutputStreamState& ost, TInputStreamState& ist, const AVFrame* picture,
                                   uint8_t* planes[4], int linesizes[4]) {
  const AVCodecContext* enc = ost.Enc;
  // A picture of another size or pixel format than the last one gets its own scaler, so that every
  // picture reaches the encoder at the output's size and format.
  const auto sourceFormat = static_cast<AVPixelFormat>(picture->format >= 0 ? picture->format : ist.Dec->pix_fmt);
  if (picture->width != ost.PictureWidth || picture->height != ost.PictureHeight || sourceFormat != ost.PictureFormat) {
    if (const char* failure = SetUpPictureConversion(ost, picture->width, picture->height, sourceFormat)) {
      LogF(0, "%s", failure);
      return false;
    }
  }

  // 3. Crop: a view into the decoded picture.
  for (int i = 0; i < 4; ++i) {
    planes[i] = picture->data[i];
    linesizes[i] = picture->linesize[i];
  }
  if (ost.VideoCrop && CropPictureView(planes, linesizes, sourceFormat, ost.CropTopBand, ost.CropLeftBand) < 0) {
    Log(0, "error cropping picture");
    return false;
  }
  if (!ost.VideoResample && !ost.VideoPad) return true;

  // 4-6. Scale and pad into ResamplePicture; the scaled picture lands in the pad bands' inner view.
  if (!PrepareResamplePicture(ost)) {
    Log(0, "error padding picture");
    return false;
  }
  AVFrame* out = ost.ResamplePicture;
  uint8_t* target[4];
  int targetLinesize[4];
  for (int i = 0; i < 4; ++i) {
    target[i] = out->data[i];
    targetLinesize[i] = out->linesize[i];
  }
  if (ost.VideoPad && ost.VideoResample &&
      CropPictureView(target, targetLinesize, enc->pix_fmt, ost.PadTopBand, ost.PadLeftBand) < 0) {
    Log(0, "error padding picture");
    return false;
  }
  if (ost.VideoResample) av::sws_scale(ost.ScaleContext, planes, linesizes, 0, ost.ResampleHeight, target, targetLinesize);
  if (ost.VideoPad &&
      PadPicture(out->data, out->linesize, ost.VideoResample ? nullptr : planes, linesizes, enc->pix_fmt, enc->width,
                 enc->height, ost.PadTopBand, ost.PadBottomBand, ost.PadLeftBand, ost.PadRightBand, FPadColor) < 0) {
    Log(0, "error padding picture");
    return false;
  }
  for (int i = 0; i < 4; ++i) {
    planes[i] = out->data[i];
    linesizes[i] = out->linesize[i];
  }
  return true;
}

int TCustomFFmpeg::EncodePicture(AVFormatContext* output, TOutputStreamState& ost, const AVFrame* picture,
                                 uint8_t* const planes[4], const int linesizes[4]) {
  AVCodecContext* enc = ost.Enc;
  if (!FEncodeFrame) FEncodeFrame = av::av_frame_alloc();
  AVFrame* big = FEncodeFrame;
  if (!big) throw FFMpegException("Video encoding failed");
  // The encoder gets a reference to the pixels, not a copy; pixels without a reference-counted
  // buffer are copied by the library.
  const AVFrame* holder = ost.VideoResample || ost.VideoPad ? ost.ResamplePicture : picture;
  if (holder->buf[0] && av::av_frame_ref(big, holder) < 0) throw FFMpegException("Video encoding failed");
  for (int p = 0; p < 4; ++p) {
    big->data[p] = planes[p];
    big->linesize[p] = linesizes[p];
  }
  big->extended_data = big->data;
  big->format = enc->pix_fmt;
  big->width = enc->width;
  big->height = enc->height;
  big->interlaced_frame = picture->interlaced_frame;
  const int optionFlags = FCodecOptionContexts[0] ? FCodecOptionContexts[0]->flags : 0;
  const bool interlaced = (optionFlags | enc->flags) & (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME);
  if (interlaced) big->top_field_first = FTopFieldFirst != -1 ? FTopFieldFirst : picture->top_field_first;
  big->quality = PictureQuality(*this, enc, picture);
  big->pict_type = AV_PICTURE_TYPE_NONE;  // the encoder chooses
  big->key_frame = 0;
  big->pts = ost.SyncOpts;
  int size;
  try {
    size = EncodeFrame(*this, output, ost, big);
  } catch (...) {
    av::av_frame_unref(big);
    throw;
  }
  av::av_frame_unref(big);
  ++ost.SyncOpts;
  ++ost.FrameNumber;
  return size;
}

void TCustomFFmpeg::OutputVideo(AVFormatContext* output, TOutputStreamState& ost, TInputStreamState& ist,
                                AVFrame* picture, int& frameSize) {
  frameSize = 0;
  AVCodecContext* enc = ost.Enc;
  const TInputStreamState& sync = ost.SyncSource ? *ost.SyncSource : ist;

  // 1. How many times this picture goes out.
  const double timeBase = av_q2d(enc->time_base);
  const double syncIpts = static_cast<double>(sync.Pts - FStartTime) / AV_TIME_BASE;
  const int64_t nextFree = ost.SyncOpts;
  int pictures = VideoFramesToEmit(FVideoSyncMethod, timeBase, syncIpts, ost.SyncOpts);
  // Following the input's clock, a picture never goes before (or on) the one before it: the muxers
  // take no time twice.
  if (!VideoSyncOn(FVideoSyncMethod, timeBase) && ost.FrameNumber > 0) ost.SyncOpts = std::max(ost.SyncOpts, nextFree);

  // 2. The frame limit, and "t": no picture starts at or after the recording time. A gap is never
  // filled past the output's end (the input's duration or "t"): a timestamp far ahead repeats the
  // picture up to there at most.
  int64_t left = static_cast<int64_t>(FMaxFrames[0]) - ost.FrameNumber;
  if (FRecordingTime < INT64_MAX)
    left = std::min<int64_t>(left, PicturesBeforeCut(FRecordingTime, timeBase) - ost.SyncOpts);
  // Pictures that come after the output has ended (those the decoder still gives back once the run
  // stops reading) are neither dropped nor repeated: they are not used.
  if (left > 0 && pictures == 0) {
    ++FFramesDropped;
    if (FVerbose > 2) Log(1, "*** drop!");
  } else if (left > 0 && pictures > 1) {
    FFramesDuplicated += pictures;
    if (FVerbose > 2) LogF(1, "*** %d dup!", pictures - 1);
  }
  if (left < pictures) pictures = static_cast<int>(std::max<int64_t>(left, 0));
  if (pictures > 1) {
    const int64_t room = static_cast<int64_t>(std::ceil(OutputEnd() / 1e6 / timeBase)) - ost.SyncOpts;
    pictures = static_cast<int>(std::clamp<int64_t>(room, 1, pictures));
  }

  // 3-7. Each output picture shows the input picture of its time: while the output's position lies
  // a whole picture (less a jitter allowance) before this picture's time, the picture before it is
  // still the one shown (a gap, or an input slower than the output, repeats the earlier picture;
  // the new one follows on its own time). Without sync every picture goes out as it comes.
  const double position = syncIpts / timeBase;
  const bool placed = ist.PictureHasOwnTime && VideoSyncOn(FVideoSyncMethod, timeBase) && FVideoSyncMethod != 2;
  const AVFrame* converted = nullptr;
  uint8_t* planes[4];
  int linesizes[4];
  bool shown = false;
  for (int i = 0; i < pictures; ++i) {
    WaitWhilePaused();
    if (FStopRequested) break;
    const bool earlier =
        placed && ost.LastPicture && ost.LastPicture->buf[0] && position - ost.SyncOpts >= kWholePicture;
    const AVFrame* source = earlier ? ost.LastPicture : picture;
    if (source != converted) {
      if (!ConvertPicture(ost, ist, source, planes, linesizes)) return;
      converted = source;
    }
    const int size = EncodePicture(output, ost, source, planes, linesizes);
    if (size > 0) frameSize = size;
    shown |= !earlier;
  }
  // Only a picture that waits for its own time is still to go out; a dropped one is not.
  const bool pending = placed && pictures > 0 && !shown;

  // This picture is the one shown until the next: kept for the repeats before the next one, and
  // for its own duration at the end of the stream.
  if (!ost.LastPicture) ost.LastPicture = av::av_frame_alloc();
  if (ost.LastPicture) {
    av::av_frame_unref(ost.LastPicture);
    if (av::av_frame_ref(ost.LastPicture, picture) < 0) av::av_frame_unref(ost.LastPicture);
  }
  ost.LastPicturePending = pending;
  ost.LastPictureEnd = static_cast<double>(ist.NextPts - FStartTime) / AV_TIME_BASE / timeBase;
}

// Where an input stream ends on the run's clock (microseconds), as its container tells it from the
// stream's own timestamps; none when unknown or only estimated from the bit rate.
int64_t TCustomFFmpeg::StreamEnd(const TInputStreamState& ist) const {
  const AVStream* stream = ist.Stream;
  const AVFormatContext* input = FInputFiles[ist.FileIndex];
  if (stream->duration == AV_NOPTS_VALUE || stream->duration <= 0 ||
      input->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
    return AV_NOPTS_VALUE;
  const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  return av::av_rescale_q(start + stream->duration, stream->time_base, AVRational{1, AV_TIME_BASE}) +
         FInputTsOffsets[ist.FileIndex] + ist.TsOffset;
}

// The output's end in microseconds: "t", else the longest input's duration; INT64_MAX when unknown.
int64_t TCustomFFmpeg::OutputEnd() const {
  return std::min<int64_t>(FRecordingTime, FTotalDuration >= 0 ? FTotalDuration * 1000LL : INT64_MAX);
}

void TCustomFFmpeg::FlushVideoEncoder(AVFormatContext* output, TOutputStreamState& ost, TInputStreamState& ist,
                                      bool inputEnded) {
  if (!ost.Enc) return;
  // The last picture goes out if it still waits for its own time, and is shown for its own duration
  // (a two-picture clip at 1 fps lasts two seconds), or up to the stream's end when the input tells
  // a later one (Ogg/Theora's final page repeats the last picture) and the input was read to its
  // end, within the output's end.
  AVFrame* last = ost.LastPicture;
  if (last && last->buf[0]) {
    const double timeBase = av_q2d(ost.Enc->time_base);
    const bool placed = VideoSyncOn(FVideoSyncMethod, timeBase) && FVideoSyncMethod != 2;
    double end = ost.LastPictureEnd;
    if (const int64_t streamEnd = inputEnded ? StreamEnd(ist) : AV_NOPTS_VALUE; streamEnd != AV_NOPTS_VALUE)
      end = std::max(end, static_cast<double>(streamEnd - FStartTime) / AV_TIME_BASE / timeBase);
    end = std::min(end, std::ceil(OutputEnd() / 1e6 / timeBase));
    // Following the input's clock (per-picture times), the picture is repeated at the stream's
    // nominal rate until it ends; otherwise every output picture lasts one time-base unit.
    const bool followsInput = !VideoSyncOn(FVideoSyncMethod, timeBase) && ost.FrameNumber > 0 &&
                              ost.Enc->framerate.num > 0 && ost.Enc->framerate.den > 0;
    const double step = followsInput ? 1.0 / (av_q2d(ost.Enc->framerate) * timeBase) : 1.0;
    uint8_t* planes[4];
    int linesizes[4];
    bool converted = false;
    for (;;) {
      const double next = followsInput ? (ost.SyncOpts - 1) + step : static_cast<double>(ost.SyncOpts);
      const bool fill = (placed || followsInput) && end - next >= kWholePicture * step;
      if (FStopRequested || ost.FrameNumber >= FMaxFrames[0] || !(ost.LastPicturePending || fill)) break;
      if (!converted && !ConvertPicture(ost, ist, last, planes, linesizes)) break;
      converted = true;
      if (followsInput) ost.SyncOpts = std::llround(next);
      const int size = EncodePicture(output, ost, last, planes, linesizes);
      if (!FVStatsFileName.empty() && size != 0) WriteVideoStats(output, ost, size);
      ost.LastPicturePending = false;
    }
    av::av_frame_unref(last);
  }
  EncodeFrame(*this, output, ost, nullptr);
}
