// Video output: keeps an output video stream on its sync source's clock by dropping or repeating
// pictures, crops, scales, converts and pads the decoded picture into the output's size and pixel
// format, and encodes it.
#include <cmath>

#include "EncoderOutput.h"
#include "FFmpeg.h"
#include "OutputSync.h"
#include "PictureViews.h"

namespace {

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

// Follows a change of the decoded pictures' size or pixel format (a stream that changes resolution,
// or damaged data): the scaler is made again for the new pictures, so the encoder still gets its own
// size and format. False when no scaler can be made for them; the picture is then dropped.
bool FollowPictureChange(TCustomFFmpeg& engine, TOutputStreamState& ost, const AVFrame* picture, int format) {
  if (picture->width == ost.SourceWidth && picture->height == ost.SourceHeight && format == ost.SourceFormat)
    return true;
  const AVCodecContext* enc = ost.Enc;
  engine.LogF(1, "Pictures of output stream #%d.%d change from %dx%d to %dx%d: they are scaled", ost.FileIndex,
              ost.StreamIndex, ost.SourceWidth, ost.SourceHeight, picture->width, picture->height);
  if (ost.ScaleContext) {
    av::sws_freeContext(ost.ScaleContext);
    ost.ScaleContext = nullptr;
  }
  // Until a scaler fits, no picture matches: each is tried again (and dropped when none can be made).
  ost.SourceWidth = 0;
  const int width = picture->width - (engine.FCropLeft + engine.FCropRight);
  const int height = picture->height - (engine.FCropTop + engine.FCropBottom);
  const int targetWidth = enc->width - (engine.FPadLeft + engine.FPadRight);
  const int targetHeight = enc->height - (engine.FPadTop + engine.FPadBottom);
  if (width > 0 && height > 0 && targetWidth > 0 && targetHeight > 0 &&
      av::sws_isSupportedInput(static_cast<AVPixelFormat>(format)) > 0)
    ost.ScaleContext = av::sws_getContext(width, height, static_cast<AVPixelFormat>(format), targetWidth,
                                          targetHeight, enc->pix_fmt, engine.FSwsFlags, nullptr, nullptr, nullptr);
  if (!ost.ScaleContext) return false;
  ost.SourceWidth = picture->width;
  ost.SourceHeight = picture->height;
  ost.SourceFormat = format;
  ost.ResampleHeight = height;
  ost.VideoResample = 1;
  if (!ost.ResamplePicture) {
    ost.ResamplePicture = av::av_frame_alloc();
    if (!ost.ResamplePicture) return false;
    ost.ResamplePicture->format = enc->pix_fmt;
    ost.ResamplePicture->width = enc->width;
    ost.ResamplePicture->height = enc->height;
    if (av::av_frame_get_buffer(ost.ResamplePicture, 32) < 0) {
      av::av_frame_free(&ost.ResamplePicture);
      return false;
    }
  }
  return true;
}

}  // namespace

void TCustomFFmpeg::OutputVideo(AVFormatContext* output, TOutputStreamState& ost, TInputStreamState& ist,
                                AVFrame* picture, int& frameSize) {
  frameSize = 0;
  AVCodecContext* enc = ost.Enc;
  const TInputStreamState& sync = ost.SyncSource ? *ost.SyncSource : ist;

  // 1. How many times this picture goes out.
  const double timeBase = av_q2d(enc->time_base);
  const double syncIpts = static_cast<double>(sync.Pts - FStartTime) / AV_TIME_BASE;
  int pictures = VideoFramesToEmit(FVideoSyncMethod, timeBase, syncIpts, ost.SyncOpts);
  if (pictures == 0) {
    ++FFramesDropped;
    if (FVerbose > 2) Log(1, "*** drop!");
  } else if (pictures > 1) {
    FFramesDuplicated += pictures;
    if (FVerbose > 2) LogF(1, "*** %d dup!", pictures - 1);
  }

  // 2. The frame limit.
  const int64_t left = static_cast<int64_t>(FMaxFrames[0]) - ost.FrameNumber;
  if (left < pictures) pictures = static_cast<int>(left);
  if (pictures <= 0) return;

  // 3. Crop: a view into the decoded picture, which may differ in size from what the set-up saw.
  const auto sourceFormat = static_cast<AVPixelFormat>(picture->format >= 0 ? picture->format : ist.Dec->pix_fmt);
  if (!FollowPictureChange(*this, ost, picture, sourceFormat)) {
    Log(0, "error scaling picture");
    return;
  }
  uint8_t* formatted[4];
  int formattedLinesize[4];
  for (int i = 0; i < 4; ++i) {
    formatted[i] = picture->data[i];
    formattedLinesize[i] = picture->linesize[i];
  }
  if (ost.VideoCrop &&
      CropPictureView(formatted, formattedLinesize, sourceFormat, ost.CropTopBand, ost.CropLeftBand) < 0) {
    Log(0, "error cropping picture");
    return;
  }

  // 4-6. Scale and pad into ResamplePicture; the scaled picture lands in the pad bands' inner view.
  const bool resampled = ost.VideoResample || ost.VideoPad;
  if (resampled) {
    if (!PrepareResamplePicture(ost)) {
      Log(0, "error padding picture");
      return;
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
      return;
    }
    if (ost.VideoResample)
      av::sws_scale(ost.ScaleContext, formatted, formattedLinesize, 0, ost.ResampleHeight, target, targetLinesize);
    if (ost.VideoPad &&
        PadPicture(out->data, out->linesize, ost.VideoResample ? nullptr : formatted, formattedLinesize, enc->pix_fmt,
                   enc->width, enc->height, ost.PadTopBand, ost.PadBottomBand, ost.PadLeftBand, ost.PadRightBand,
                   FPadColor) < 0) {
      Log(0, "error padding picture");
      return;
    }
  }

  // 7. Encode the picture as many times as decided; a stop request ends a run of repeats.
  if (!FEncodeFrame) FEncodeFrame = av::av_frame_alloc();
  AVFrame* big = FEncodeFrame;
  if (!big) throw FFMpegException("Video encoding failed");
  const AVFrame* holder = resampled ? ost.ResamplePicture : picture;
  const int optionFlags = FCodecOptionContexts[0] ? FCodecOptionContexts[0]->flags : 0;
  const bool interlaced = (optionFlags | enc->flags) & (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME);
  for (int i = 0; i < pictures; ++i) {
    WaitWhilePaused();
    if (FStopRequested) break;
    // The encoder gets a reference to the pixels, not a copy; pixels without a reference-counted
    // buffer (a hook's work picture) are copied by the library.
    if (holder->buf[0] && av::av_frame_ref(big, holder) < 0) throw FFMpegException("Video encoding failed");
    for (int p = 0; p < 4; ++p) {
      big->data[p] = resampled ? ost.ResamplePicture->data[p] : formatted[p];
      big->linesize[p] = resampled ? ost.ResamplePicture->linesize[p] : formattedLinesize[p];
    }
    big->extended_data = big->data;
    big->format = enc->pix_fmt;
    big->width = enc->width;
    big->height = enc->height;
    big->interlaced_frame = picture->interlaced_frame;
    if (interlaced) big->top_field_first = FTopFieldFirst != -1 ? FTopFieldFirst : picture->top_field_first;
    big->quality = PictureQuality(*this, enc, picture);
    big->pict_type = AV_PICTURE_TYPE_NONE;  // the encoder chooses
    big->key_frame = 0;
    big->pts = ost.SyncOpts;
    const int sent = av::avcodec_send_frame(enc, big);
    av::av_frame_unref(big);
    if (sent < 0) throw FFMpegException("Video encoding failed");
    const int size = WriteEncodedPackets(*this, output, ost, false);
    if (size > 0) frameSize = size;
    ++ost.SyncOpts;
    ++ost.FrameNumber;
  }
}

void TCustomFFmpeg::FlushVideoEncoder(AVFormatContext* output, TOutputStreamState& ost) {
  if (!ost.Enc) return;
  av::avcodec_send_frame(ost.Enc, nullptr);
  WriteEncodedPackets(*this, output, ost, true);
}
