// Audio output: keeps an output audio stream on its sync source's clock (trimming, inserting silence
// or nudging the resampler), converts channel count and sample rate, cuts the samples into encoder
// frames and encodes them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "EncoderOutput.h"
#include "FFmpeg.h"
#include "Format.h"
#include "OutputSync.h"
#include "SampleConvert.h"

namespace {

// The codec context's channel layout, or the default layout for its channel count when it has no
// usable order (the resampler needs a real layout to down- or upmix).
void LayoutOf(const AVCodecContext* context, AVChannelLayout* layout) {
  if (context->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC && context->ch_layout.nb_channels > 0)
    av::av_channel_layout_copy(layout, &context->ch_layout);
  else
    av::av_channel_layout_default(layout, context->ch_layout.nb_channels);
}

// The layout and rate of the chunks the source gives now: those of its last decoded frame (a
// broadcast switches between 2.0 and 5.1, a stream between rates), else its decoder's.
struct TChunkFormat {
  AVChannelLayout Layout{};
  int Rate = 0;
  explicit TChunkFormat(const TInputStreamState& ist) {
    if (ist.ConverterRate > 0 && ist.ConverterLayout.nb_channels > 0) {
      if (ist.ConverterLayout.order != AV_CHANNEL_ORDER_UNSPEC)
        av::av_channel_layout_copy(&Layout, &ist.ConverterLayout);
      else
        av::av_channel_layout_default(&Layout, ist.ConverterLayout.nb_channels);
      Rate = ist.ConverterRate;
    } else {
      LayoutOf(ist.Dec, &Layout);
      Rate = ist.Dec->sample_rate;
    }
  }
  ~TChunkFormat() { av::av_channel_layout_uninit(&Layout); }
  TChunkFormat(const TChunkFormat&) = delete;
  TChunkFormat& operator=(const TChunkFormat&) = delete;
};

SwrContext* CreateResampler(const AVCodecContext* enc, TChunkFormat& source) {
  AVChannelLayout out{};
  AVChannelLayout& in = source.Layout;
  LayoutOf(enc, &out);
  SwrContext* resampler = nullptr;
  int result = av::swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_S16, enc->sample_rate, &in,
                                       AV_SAMPLE_FMT_S16, source.Rate, 0, nullptr);
  // Mono is copied to both channels of a stereo output, as it was recorded (the library's own
  // upmix would lower it by 3 dB).
  static const double kMonoToStereo[2] = {1.0, 1.0};
  if (result >= 0 && in.nb_channels == 1 && out.nb_channels == 2)
    result = av::swr_set_matrix(resampler, kMonoToStereo, 1);
  if (result >= 0) result = av::swr_init(resampler);
  av::av_channel_layout_uninit(&out);
  if (result < 0) {
    av::swr_free(&resampler);
    throw FFMpegException(Format("Can not resample %d channels @ %d Hz to %d channels @ %d Hz", in.nb_channels,
                                 source.Rate, enc->ch_layout.nb_channels, enc->sample_rate));
  }
  return resampler;
}

// The stream's encoder frame, writable and able to hold `samples` sample frames. Its buffer comes from
// the stream's pool: while an encoder (or the queue to its thread) still holds the last frame, the
// next takes another buffer, and the pool gets the old one back when it is let go.
AVFrame* PrepareAudioFrame(TOutputStreamState& ost, int samples) {
  const AVCodecContext* enc = ost.Enc;
  if (!ost.AudioFrame) ost.AudioFrame = av::av_frame_alloc();
  AVFrame* frame = ost.AudioFrame;
  if (!frame) return nullptr;
  if (!frame->buf[0] || ost.AudioFrameCapacity < samples || !av::av_frame_is_writable(frame)) {
    av::av_frame_unref(frame);
    const int channels = enc->ch_layout.nb_channels;
    const int capacity = std::max({samples, enc->frame_size, ost.AudioFrameCapacity});
    const int size = av::av_samples_get_buffer_size(nullptr, channels, capacity, enc->sample_fmt, 0);
    if (size <= 0 || channels > AV_NUM_DATA_POINTERS) return nullptr;
    if (capacity != ost.AudioFrameCapacity) {
      av::av_buffer_pool_uninit(&ost.AudioPool);
      ost.AudioFrameCapacity = 0;
    }
    if (!ost.AudioPool && !(ost.AudioPool = av::av_buffer_pool_init(size, nullptr))) return nullptr;
    AVBufferRef* buffer = av::av_buffer_pool_get(ost.AudioPool);
    if (!buffer) return nullptr;
    frame->buf[0] = buffer;
    frame->format = enc->sample_fmt;
    frame->sample_rate = enc->sample_rate;
    frame->nb_samples = capacity;
    if (av::av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout) < 0 ||
        av::av_samples_fill_arrays(frame->data, frame->linesize, buffer->data, channels, capacity, enc->sample_fmt,
                                   0) < 0) {
      av::av_frame_unref(frame);
      return nullptr;
    }
    frame->extended_data = frame->data;
    ost.AudioFrameCapacity = capacity;
  }
  frame->nb_samples = samples;
  return frame;
}

// Hands `samples` interleaved 16-bit sample frames to the encoder as one frame, in the encoder's own
// sample format, on the stream's running sample clock.
void EncodeAudioFrame(TCustomFFmpeg& engine, AVFormatContext* output, TOutputStreamState& ost, const uint8_t* data,
                      int samples) {
  AVCodecContext* enc = ost.Enc;
  AVFrame* frame = PrepareAudioFrame(ost, samples);
  if (!frame) return;
  if (!ConvertS16Samples(reinterpret_cast<const int16_t*>(data), samples, enc->ch_layout.nb_channels,
                         enc->sample_fmt, frame->extended_data))
    return;
  frame->pts = av::av_rescale_q(ost.SamplesEncoded, AVRational{1, enc->sample_rate}, enc->time_base);
  ost.SamplesEncoded += samples;
  EncodeFrame(engine, output, ost, frame);
}

// Frame-based encoders take the samples through the FIFO, a full encoder frame at a time;
// sample-based ones (PCM) take each chunk whole.
void EncodeSamples(TCustomFFmpeg& engine, AVFormatContext* output, TOutputStreamState& ost, const uint8_t* data,
                   int samples) {
  AVCodecContext* enc = ost.Enc;
  const int frameSize = enc->frame_size;
  if (frameSize <= 1) {
    ost.SyncOpts += samples;
    EncodeAudioFrame(engine, output, ost, data, samples);
    return;
  }
  void* planes[1] = {const_cast<uint8_t*>(data)};
  if (av::av_audio_fifo_write(ost.SampleFifo, planes, samples) < samples) return;
  const size_t frameBytes = static_cast<size_t>(frameSize) * 2 * enc->ch_layout.nb_channels;
  while (av::av_audio_fifo_size(ost.SampleFifo) >= frameSize) {
    // The chunk is in the FIFO now, so the work buffer is free for one frame.
    if (!EnsureCapacity(engine.FAudioBuf, engine.FAudioBufSize, frameBytes)) return;
    void* frame[1] = {engine.FAudioBuf};
    if (av::av_audio_fifo_read(ost.SampleFifo, frame, frameSize) < frameSize) return;
    EncodeAudioFrame(engine, output, ost, engine.FAudioBuf, frameSize);
    ost.SyncOpts += frameSize;
  }
}

// Samples of silence that go in front of the first samples: the priming of an encoder whose
// decoder drops it while no container of that encoder can say so (the WMA decoders drop their first
// frame of output, so without silence in front the input's first frame would be lost).
int PrimingToPad(const AVCodecContext* enc) {
  const bool dropsPriming = enc->codec_id == AV_CODEC_ID_WMAV1 || enc->codec_id == AV_CODEC_ID_WMAV2;
  return dropsPriming ? std::max(enc->initial_padding, 0) : 0;
}

// Puts the encoder's priming in front of the samples, once. Neither the output's position nor the
// samples' times count it: the first input sample keeps time 0, in step with the pictures.
void PadPriming(TOutputStreamState& ost) {
  if (ost.PrimingPadded) return;
  ost.PrimingPadded = true;
  const int samples = PrimingToPad(ost.Enc);
  if (samples <= 0 || !ost.SampleFifo) return;
  std::vector<int16_t> silence(static_cast<size_t>(samples) * ost.Enc->ch_layout.nb_channels);
  void* planes[1] = {silence.data()};
  if (av::av_audio_fifo_write(ost.SampleFifo, planes, samples) < samples) return;
  ost.SyncOpts -= samples;
  ost.SamplesEncoded -= samples;
}

// Converts `samples` input sample frames (or, with no input, what the resampler still holds) into
// FAudioBuf; returns the output sample frames, or -1.
int Resample(TCustomFFmpeg& engine, TOutputStreamState& ost, const uint8_t* chunk, int samples) {
  const int channels = ost.Enc->ch_layout.nb_channels;
  // Room for every sample the resampler can give for this input, compensation included.
  const int room = av::swr_get_out_samples(ost.AudioResampler, samples) + 256;
  if (room <= 0 || !EnsureCapacity(engine.FAudioBuf, engine.FAudioBufSize, static_cast<size_t>(room) * 2 * channels))
    return -1;
  uint8_t* out[1] = {engine.FAudioBuf};
  const uint8_t* in[1] = {chunk};
  return av::swr_convert(ost.AudioResampler, out, room, chunk ? in : nullptr, chunk ? samples : 0);
}

}  // namespace

void TCustomFFmpeg::OutputAudio(AVFormatContext* output, TOutputStreamState& ost, TInputStreamState& ist,
                                const uint8_t* chunk, int chunkSize) {
  AVCodecContext* enc = ost.Enc;
  TChunkFormat source(ist);
  const int encChannels = enc->ch_layout.nb_channels, decChannels = source.Layout.nb_channels;
  const int encRate = enc->sample_rate, decRate = source.Rate;
  if (encChannels <= 0 || decChannels <= 0 || encRate <= 0 || decRate <= 0 || !chunk) return;
  const int inFrameBytes = 2 * decChannels;
  chunkSize -= chunkSize % inFrameBytes;
  if (chunkSize <= 0) return;

  if (!ost.SampleFifo) ost.SampleFifo = av::av_audio_fifo_alloc(AV_SAMPLE_FMT_S16, encChannels, 1024);
  if (!ost.SampleFifo) return;
  // A source whose channels or rate change gets a new resampler; what the old one still holds goes
  // out first, so the output runs on without a gap.
  if (ost.AudioResampler && (decChannels != ost.ResamplerChannels || decRate != ost.ResamplerRate)) {
    for (int samples; (samples = Resample(*this, ost, nullptr, 0)) > 0;)
      EncodeSamples(*this, output, ost, FAudioBuf, samples);
    av::swr_free(&ost.AudioResampler);
  }
  if (encChannels != decChannels || encRate != decRate) ost.AudioResample = 1;
  if (ost.AudioResample && !ost.AudioResampler) {
    ost.AudioResampler = CreateResampler(enc, source);
    ost.ResamplerChannels = decChannels;
    ost.ResamplerRate = decRate;
  }

  // Sync: place the chunk on the output timeline.
  const TInputStreamState& sync = ost.SyncSource ? *ost.SyncSource : ist;
  const double syncIpts = static_cast<double>(sync.Pts - FStartTime) / AV_TIME_BASE;
  const int queued = av::av_audio_fifo_size(ost.SampleFifo);
  if (FAudioSyncMethod) {
    const double delta = syncIpts * encRate - static_cast<double>(ost.SyncOpts) - queued;
    const TAudioSyncAction action = AudioSyncAction(delta, FAudioSyncMethod, ist.IsStart != 0, FAudioDriftThreshold,
                                                    encRate, decRate, decChannels, chunkSize);
    switch (action.Kind) {
      case TAudioSyncAction::Trim:
        chunk += action.Bytes;
        chunkSize -= action.Bytes;
        if (FVerbose > 2) LogF(1, "discarding %d audio samples", static_cast<int>(-delta));
        if (chunkSize <= 0) return;
        ist.IsStart = 0;
        break;
      case TAudioSyncAction::Insert:
        if (action.Placed) ist.IsStart = 0;
        if (!EnsureCapacity(FAudioPadBuffer, FAudioPadBufferSize, static_cast<size_t>(action.Bytes) + chunkSize))
          return;
        std::memset(FAudioPadBuffer, 0, action.Bytes);
        std::memcpy(FAudioPadBuffer + action.Bytes, chunk, chunkSize);
        chunk = FAudioPadBuffer;
        chunkSize += action.Bytes;
        if (FVerbose > 2) LogF(1, "adding %d audio samples of silence", static_cast<int>(delta));
        break;
      case TAudioSyncAction::Compensate:
        if (FVerbose > 2)
          LogF(1, "compensating audio timestamp drift:%f compensation:%d in:%d", delta, action.Compensation, encRate);
        if (ost.AudioResampler) av::swr_set_compensation(ost.AudioResampler, action.Compensation, encRate);
        break;
      case TAudioSyncAction::None:
        break;
    }
  } else {
    ost.SyncOpts = std::llrint(syncIpts * encRate) - queued;
  }

  // Conversion of channel count and rate, then encoding, up to "t": no sample after the recording
  // time goes out.
  const uint8_t* data = chunk;
  int samples = chunkSize / inFrameBytes;
  if (ost.AudioResample) {
    samples = Resample(*this, ost, chunk, samples);
    if (samples <= 0) return;
    data = FAudioBuf;
  }
  PadPriming(ost);
  if (FRecordingTime < INT64_MAX) {
    const int64_t room = SamplesBeforeCut(FRecordingTime, encRate) - ost.SyncOpts -
                         av::av_audio_fifo_size(ost.SampleFifo);
    if (room < samples) samples = static_cast<int>(std::max<int64_t>(room, 0));
    if (samples <= 0) return;
  }
  EncodeSamples(*this, output, ost, data, samples);
}

void TCustomFFmpeg::FlushAudioEncoder(AVFormatContext* output, TOutputStreamState& ost) {
  AVCodecContext* enc = ost.Enc;
  if (!enc) return;
  // What the resampler still holds (a rate converter keeps a few samples back).
  if (ost.AudioResampler && ost.SampleFifo) {
    for (int samples; (samples = Resample(*this, ost, nullptr, 0)) > 0;)
      EncodeSamples(*this, output, ost, FAudioBuf, samples);
  }
  // The short last frame: as it is for encoders that accept one, padded with silence to a whole
  // frame for the others (WMA), so that neither the end of a clip nor a clip shorter than a frame
  // loses its sound.
  const int remaining = ost.SampleFifo ? av::av_audio_fifo_size(ost.SampleFifo) : 0;
  const bool shortFrames =
      enc->codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
  const int frameSamples = shortFrames ? remaining : std::max(remaining, enc->frame_size);
  const size_t frameBytes = static_cast<size_t>(frameSamples) * 2 * enc->ch_layout.nb_channels;
  if (remaining > 0 && enc->frame_size > 1 && EnsureCapacity(FAudioBuf, FAudioBufSize, frameBytes)) {
    void* frame[1] = {FAudioBuf};
    if (av::av_audio_fifo_read(ost.SampleFifo, frame, remaining) == remaining) {
      const size_t filled = static_cast<size_t>(remaining) * 2 * enc->ch_layout.nb_channels;
      std::memset(FAudioBuf + filled, 0, frameBytes - filled);
      EncodeAudioFrame(*this, output, ost, FAudioBuf, frameSamples);
      ost.SyncOpts += frameSamples;
    }
  }
  EncodeFrame(*this, output, ost, nullptr);
}
