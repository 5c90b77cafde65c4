/*
 * Writes test files through the media libraries, one encoder per stream, under caller-chosen
 * timestamps. `TStreamWriter` keeps a `TState` holding the output context, one packet reused for
 * every write and a `TWrittenStream` per stream. Streams must be added before `Begin`, which opens
 * the file, writes the header and encodes any cover art. Pictures and tone blocks are then filled
 * from the test pattern and passed to `Encode`, which writes every packet the encoder gives back.
 * `ChangePicture` and `ChangeSound` drain and replace a stream's encoder, and `Finish` drains all
 * encoders and writes the trailer.
 */
#include "StreamWriter.h"

#include <cmath>
#include <map>
#include <stdexcept>
#include <vector>

#include "ClipWriter.h"
#include "MediaLibraries.h"
#include "TestPattern.h"

namespace testmedia {

namespace {

// Every failure throws, so a failed step aborts the test driving the writer.
[[noreturn]] void Fail(const std::string& text) { throw std::runtime_error(text); }

void Check(int result, const std::string& what) {
  if (result < 0) Fail(what + ": " + MediaErrorText(result));
}

// One stream with its current encoder.
struct TWrittenStream {
  AVStream* Stream = nullptr;
  std::string EncoderName;
  AVCodecContext* Encoder = nullptr;
  // A cover stream holds one picture encoded and flushed in `Begin`, so `Drain` skips it.
  bool Cover = false;
  // Video: the encoder's time base is the caller's pts unit.
  AVRational TimeBase{1, 25};
  int Width = 0, Height = 0;
  AVPixelFormat Format = AV_PIX_FMT_YUV420P;
  AVFrame* Pattern = nullptr;    // the pattern in yuv420p
  AVFrame* Converted = nullptr;  // in the encoder's format, when that differs
  SwsContext* Scaler = nullptr;
  // 0 leaves the encoder's own default for `max_b_frames`.
  int BFrames = 0;  // for encoders that only make them when asked
  // Keyed by pts in the encoder's time base; `Encode` applies an entry when a packet with that pts
  // comes out, which can be calls later once pictures are reordered.
  std::map<int64_t, int64_t> Durations;  // pts -> duration of the pictures given one
  // Audio.
  int SampleRate = 0, Channels = 0;
  AVFrame* Samples = nullptr;
  bool ShortLastFrame = false;
  bool Drained = false;  // the encoder has been given the end of the stream

  // Frees everything tied to the current encoder but keeps the stream, size, format and rate
  // fields for the next one. `sws_freeContext` takes its pointer by value, so that pointer is
  // cleared by hand.
  void FreeWork() {
    Drained = false;
    av::avcodec_free_context(&Encoder);
    av::av_frame_free(&Pattern);
    av::av_frame_free(&Converted);
    av::av_frame_free(&Samples);
    av::sws_freeContext(Scaler);
    Scaler = nullptr;
  }
};

// On a failed buffer allocation the frame is freed before `Check` throws, so nothing leaks.
AVFrame* NewPicture(AVPixelFormat format, int width, int height) {
  AVFrame* frame = av::av_frame_alloc();
  if (!frame) Fail("out of memory");
  frame->format = format;
  frame->width = width;
  frame->height = height;
  const int result = av::av_frame_get_buffer(frame, 0);
  if (result < 0) av::av_frame_free(&frame);
  Check(result, "allocating a picture");
  return frame;
}

void FillPattern(AVFrame* frame, int index) {
  // If the buffer is still shared, for example referenced by an encoder, the frame gets a fresh
  // one, so pictures already sent are not overwritten.
  Check(av::av_frame_make_writable(frame), "making the picture writable");
  const int w = frame->width, h = frame->height;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) frame->data[0][y * frame->linesize[0] + x] = uint8_t(PatternPixel(index, x, y, w, h).Y);
  // Chroma is half size with rounding up, so a height of 5 gets 3 chroma rows, each sampled from
  // the pattern at the even pixel.
  for (int y = 0; y < (h + 1) / 2; ++y)
    for (int x = 0; x < (w + 1) / 2; ++x) {
      const TPatternPixel pixel = PatternPixel(index, 2 * x, 2 * y, w, h);
      frame->data[1][y * frame->linesize[1] + x] = uint8_t(pixel.U);
      frame->data[2][y * frame->linesize[2] + x] = uint8_t(pixel.V);
    }
}

}  // namespace

struct TStreamWriter::TState {
  std::string Path;
  AVFormatContext* Output = nullptr;
  AVPacket* Packet = nullptr;
  std::vector<TWrittenStream> Streams;
  bool Finished = false;

  TWrittenStream& At(int index) {
    // Stream indices come from callers. Index and vector position agree because every output
    // stream is created by `NewStream`.
    if (index < 0 || index >= int(Streams.size())) Fail("no stream " + std::to_string(index));
    return Streams[size_t(index)];
  }

  TWrittenStream& NewStream(const std::string& encoderName, AVMediaType type) {
    const AVCodec* codec = av::avcodec_find_encoder_by_name(encoderName.c_str());
    if (!codec || codec->type != type) Fail("no encoder " + encoderName);
    // The reference is only valid until the next `emplace_back`, so callers look streams up again
    // by index with `At`.
    TWrittenStream& stream = Streams.emplace_back();
    stream.EncoderName = encoderName;
    stream.Stream = av::avformat_new_stream(Output, nullptr);
    if (!stream.Stream) Fail("out of memory");
    return stream;
  }

  void OpenVideoEncoder(TWrittenStream& s) {
    // The codec is found again by name because `ChangePicture` reopens an encoder after
    // `FreeWork`.
    const AVCodec* codec = av::avcodec_find_encoder_by_name(s.EncoderName.c_str());
    s.Encoder = av::avcodec_alloc_context3(codec);
    if (!s.Encoder) Fail("out of memory");
    AVCodecContext* encoder = s.Encoder;
    encoder->width = s.Width;
    encoder->height = s.Height;
    encoder->pix_fmt = s.Format;
    encoder->time_base = s.TimeBase;
    encoder->gop_size = 12;
    if (s.BFrames > 0) encoder->max_b_frames = s.BFrames;
    encoder->thread_count = 1;
    encoder->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    // Muxers that want global headers get the codec setup in extradata, which `DescribeStream`
    // copies to the stream.
    if (Output->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(av::avcodec_open2(encoder, codec, nullptr), "opening encoder " + s.EncoderName);
    s.Pattern = NewPicture(AV_PIX_FMT_YUV420P, s.Width, s.Height);
    // The pattern is always drawn in yuv420p. A second picture and a same-size point converter
    // exist only when the encoder needs another format, such as yuvj420p for the cover.
    if (s.Format != AV_PIX_FMT_YUV420P) {
      s.Converted = NewPicture(s.Format, s.Width, s.Height);
      s.Scaler = av::sws_getContext(s.Width, s.Height, AV_PIX_FMT_YUV420P, s.Width, s.Height, s.Format, SWS_POINT,
                                    nullptr, nullptr, nullptr);
      if (!s.Scaler) Fail("no conversion to the encoder's pixel format");
    }
  }

  void OpenAudioEncoder(TWrittenStream& s) {
    const AVCodec* codec = av::avcodec_find_encoder_by_name(s.EncoderName.c_str());
    s.Encoder = av::avcodec_alloc_context3(codec);
    if (!s.Encoder) Fail("out of memory");
    AVCodecContext* encoder = s.Encoder;
    encoder->sample_rate = s.SampleRate;
    // A time base of one over the rate makes pts count samples, as `WriteTone` sets them.
    encoder->time_base = AVRational{1, s.SampleRate};
    av::av_channel_layout_default(&encoder->ch_layout, s.Channels);
    const AVSampleFormat* formats = codec->sample_fmts;
    // Takes the encoder's first listed sample format, or s16 when it lists none.
    encoder->sample_fmt = formats ? formats[0] : AV_SAMPLE_FMT_S16;
    encoder->thread_count = 1;
    encoder->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    if (Output->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(av::avcodec_open2(encoder, codec, nullptr), "opening encoder " + s.EncoderName);
    s.ShortLastFrame = codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    s.Samples = av::av_frame_alloc();
    if (!s.Samples) Fail("out of memory");
    s.Samples->format = encoder->sample_fmt;
    s.Samples->sample_rate = encoder->sample_rate;
    // A `frame_size` of 0 means the encoder takes blocks of any size; 1024 is used then, matching
    // `WriteTone`.
    s.Samples->nb_samples = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    Check(av::av_channel_layout_copy(&s.Samples->ch_layout, &encoder->ch_layout), "copying the channel layout");
    Check(av::av_frame_get_buffer(s.Samples, 0), "allocating samples");
  }

  // The stream describes its first encoder; later encoders change only what the packets say.
  void DescribeStream(TWrittenStream& s) {
    Check(av::avcodec_parameters_from_context(s.Stream->codecpar, s.Encoder), "copying the stream parameters");
    // The muxer may replace this time base while writing the header, which is why `Encode` and
    // `WriteEmptyPacket` rescale.
    s.Stream->time_base = s.Encoder->time_base;
  }

  void Encode(TWrittenStream& s, AVFrame* frame) {
    Check(av::avcodec_send_frame(s.Encoder, frame), "encoding");
    for (;;) {
      const int result = av::avcodec_receive_packet(s.Encoder, Packet);
      // `EAGAIN` means the encoder wants more input, and `EOF` follows a flush with a null frame;
      // either ends this round.
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
      Check(result, "encoding");
      if (const auto given = s.Durations.find(Packet->pts); given != s.Durations.end()) Packet->duration = given->second;
      // A zero-length video packet is given one tick of the encoder's time base.
      if (Packet->duration == 0 && s.Encoder->codec_type == AVMEDIA_TYPE_VIDEO) Packet->duration = 1;
      Packet->stream_index = s.Stream->index;
      // For example, a tick of 1/25 becomes 512 if the stream's time base is 1/12800.
      av::av_packet_rescale_ts(Packet, s.Encoder->time_base, s.Stream->time_base);
      Check(av::av_interleaved_write_frame(Output, Packet), "writing a packet");
    }
  }

  void Drain(TWrittenStream& s) {
    // Flushing twice would fail, because an encoder that has seen the end of stream takes no more
    // frames.
    if (!s.Encoder || s.Cover || s.Drained) return;
    Encode(s, nullptr);
    s.Drained = true;
  }
};

TStreamWriter::TStreamWriter(const std::string& path, const std::string& container) : F(std::make_unique<TState>()) {
  F->Path = path;
  // An empty container name passes null, so the library picks the muxer from the file name. The
  // file itself is opened only in `Begin`.
  Check(av::avformat_alloc_output_context2(&F->Output, nullptr, container.empty() ? nullptr : container.c_str(),
                                           path.c_str()),
        "choosing the muxer");
  F->Packet = av::av_packet_alloc();
  if (!F->Packet) Fail("out of memory");
}

// Also runs without `Finish`; the file then lacks its trailer. The I/O context is closed only if
// `Begin` opened it.
TStreamWriter::~TStreamWriter() {
  for (TWrittenStream& s : F->Streams) s.FreeWork();
  av::av_packet_free(&F->Packet);
  if (F->Output) {
    if (F->Output->pb) av::avio_closep(&F->Output->pb);
    av::avformat_free_context(F->Output);
  }
}

int TStreamWriter::AddVideo(const std::string& encoder, int width, int height, AVRational timeBase,
                            AVPixelFormat format, int bFrames) {
  TWrittenStream& s = F->NewStream(encoder, AVMEDIA_TYPE_VIDEO);
  s.BFrames = bFrames;
  s.Width = width;
  s.Height = height;
  s.Format = format;
  s.TimeBase = timeBase;
  // The encoder is opened now so its parameters and extradata can go into the stream before the
  // header is written.
  F->OpenVideoEncoder(s);
  F->DescribeStream(s);
  return s.Stream->index;
}

int TStreamWriter::AddAudio(const std::string& encoder, int sampleRate, int channels) {
  TWrittenStream& s = F->NewStream(encoder, AVMEDIA_TYPE_AUDIO);
  s.SampleRate = sampleRate;
  s.Channels = channels;
  F->OpenAudioEncoder(s);
  F->DescribeStream(s);
  return s.Stream->index;
}

int TStreamWriter::AddCoverArt(int width, int height) {
  // The yuvj420p format makes `OpenVideoEncoder` set up the converter that `Begin` uses for the
  // cover.
  const int index = AddVideo("mjpeg", width, height, AVRational{1, 90000}, AV_PIX_FMT_YUVJ420P);
  TWrittenStream& s = F->At(index);
  s.Cover = true;
  s.Stream->disposition |= AV_DISPOSITION_ATTACHED_PIC;
  return index;
}

void TStreamWriter::Begin() {
  // Muxers flagged `AVFMT_NOFILE` do their own I/O, so no file is opened for them.
  if (!(F->Output->oformat->flags & AVFMT_NOFILE))
    Check(av::avio_open(&F->Output->pb, F->Path.c_str(), AVIO_FLAG_WRITE), "opening " + F->Path);
  Check(av::avformat_write_header(F->Output, nullptr), "writing the header");
  for (TWrittenStream& s : F->Streams) {
    if (!s.Cover) continue;
    // The cover is one picture, written outside the interleaving.
    FillPattern(s.Pattern, 0);
    av::sws_scale(s.Scaler, s.Pattern->data, s.Pattern->linesize, 0, s.Height, s.Converted->data,
                  s.Converted->linesize);
    s.Converted->pts = 0;
    Check(av::avcodec_send_frame(s.Encoder, s.Converted), "encoding the cover");
    // Flushing right after the one picture forces its packet out at once. `av_write_frame` then
    // writes it without waiting in the interleaving queue.
    Check(av::avcodec_send_frame(s.Encoder, nullptr), "encoding the cover");
    Check(av::avcodec_receive_packet(s.Encoder, F->Packet), "encoding the cover");
    F->Packet->stream_index = s.Stream->index;
    F->Packet->pts = F->Packet->dts = 0;
    F->Packet->flags |= AV_PKT_FLAG_KEY;
    Check(av::av_write_frame(F->Output, F->Packet), "writing the cover");
    av::av_packet_unref(F->Packet);
  }
}

void TStreamWriter::WritePicture(int stream, int frameIndex, int64_t pts, int64_t duration) {
  TWrittenStream& s = F->At(stream);
  // Stored under the pts so `Encode` finds it when the packet comes out, even after reordering.
  if (duration > 0) s.Durations[pts] = duration;
  FillPattern(s.Pattern, frameIndex);
  AVFrame* frame = s.Pattern;
  if (s.Scaler) {
    Check(av::av_frame_make_writable(s.Converted), "making the picture writable");
    av::sws_scale(s.Scaler, s.Pattern->data, s.Pattern->linesize, 0, s.Height, s.Converted->data,
                  s.Converted->linesize);
    frame = s.Converted;
  }
  frame->pts = pts;
  F->Encode(s, frame);
}

void TStreamWriter::WriteEmptyPacket(int stream, int64_t pts, int64_t duration) {
  TWrittenStream& s = F->At(stream);
  // Draining first writes the pictures still inside the encoder before the empty packet, keeping
  // time order; the drained encoder takes no more pictures until `ChangePicture`.
  F->Drain(s);
  AVPacket* packet = F->Packet;
  // Unref clears the previous data, so the packet carries timing only.
  av::av_packet_unref(packet);
  packet->stream_index = s.Stream->index;
  packet->pts = packet->dts = pts;
  packet->duration = duration;
  av::av_packet_rescale_ts(packet, s.Encoder->time_base, s.Stream->time_base);
  Check(av::av_interleaved_write_frame(F->Output, packet), "writing an empty packet");
}

void TStreamWriter::ChangePicture(int stream, int width, int height, AVPixelFormat format) {
  TWrittenStream& s = F->At(stream);
  F->Drain(s);
  // The stream's parameters stay those of the first encoder. `TimeBase` is kept, so pts continue
  // in the same unit.
  s.FreeWork();
  s.Width = width;
  s.Height = height;
  s.Format = format;
  F->OpenVideoEncoder(s);
}

void TStreamWriter::WriteTone(int stream, double startSeconds, double seconds) {
  TWrittenStream& s = F->At(stream);
  // Sample indices are absolute on the stream's timeline, so tones written by separate calls join
  // smoothly.
  const int64_t first = std::llround(startSeconds * s.SampleRate);
  const int64_t total = std::llround(seconds * s.SampleRate);
  const int frameSize = s.Encoder->frame_size > 0 ? s.Encoder->frame_size : 1024;
  for (int64_t done = 0; done < total;) {
    int count = frameSize;
    // For example, rate 48000 and 0.1 s give 4800 samples: four 1024-sample blocks, then 704 when
    // short blocks are allowed, or another full 1024, running past the requested length.
    if (total - done < count && s.ShortLastFrame) count = int(total - done);
    Check(av::av_frame_make_writable(s.Samples), "making the samples writable");
    s.Samples->nb_samples = count;
    for (int i = 0; i < count; ++i) {
      const double value = ToneSample(first + done + i, s.SampleRate);
      for (int channel = 0; channel < s.Channels; ++channel) PutSample(s.Samples, channel, i, value);
    }
    s.Samples->pts = first + done;
    F->Encode(s, s.Samples);
    done += count;
  }
}

void TStreamWriter::ChangeSound(int stream, int sampleRate, int channels) {
  TWrittenStream& s = F->At(stream);
  F->Drain(s);
  s.FreeWork();
  // The new encoder's time base is one over the new rate; `Encode` rescales from it into the
  // unchanged stream time base.
  s.SampleRate = sampleRate;
  s.Channels = channels;
  F->OpenAudioEncoder(s);
}

void TStreamWriter::Finish() {
  // A second call does nothing, and streams already drained are skipped by `Drain`.
  if (F->Finished) return;
  for (TWrittenStream& s : F->Streams) F->Drain(s);
  Check(av::av_write_trailer(F->Output), "writing the trailer");
  F->Finished = true;
}

}  // namespace testmedia
