/*
 * Writes synthetic test clips: a test-pattern video, a tone and a fixed list of subtitle cues,
 * each encoded with the encoder the TClipSpec names and muxed into one file. WriteClip checks the
 * spec, then TClipWriter::Write opens the output, interleaves frames of all streams by start time,
 * drains the encoders and writes the trailer. Open adds the streams, sets metadata and writes the
 * header. Every library failure becomes an exception through Check or Fail, which WriteClip turns
 * into an error text after deleting the partial file. All library calls go through the av function
 * pointers, so the libraries must already be bound.
 */
#include "ClipWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "MediaLibraries.h"
#include "TestPattern.h"

namespace testmedia {

int TClipSpec::VideoFrameCount() const {
  // Example: 2.5 seconds at 30000/1001 gives 74.925, rounded to 75 frames.
  return int(std::lround(DurationSeconds * FrameRateNum / FrameRateDen));
}

// Subtracts the frames of the gap that fall inside the clip. Example: 75 frames with a gap of 10
// from frame 70 gives gapEnd 75, so 5 are skipped and 70 written. A gap from frame -2 of length 3
// skips only frame 0, and a gap past the end skips none.
int TClipSpec::WrittenVideoFrameCount() const {
  const int count = VideoFrameCount();
  const int gapEnd = std::min(count, GapFirstFrame + GapFrameCount);
  return count - std::max(0, gapEnd - std::max(0, GapFirstFrame));
}

// Example: 2.5 seconds at 48000 Hz gives 120000 samples.
int64_t TClipSpec::AudioSampleCount() const { return std::llround(DurationSeconds * SampleRate); }

namespace {

// The header of a text subtitle stream, in the layout the text subtitle encoders parse.
constexpr char SubtitleHeader[] =
    "[Script Info]\r\n"
    "ScriptType: v4.00+\r\n"
    "PlayResX: 384\r\n"
    "PlayResY: 288\r\n"
    "\r\n"
    "[V4+ Styles]\r\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
    "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, "
    "Alignment, MarginL, MarginR, MarginV, Encoding\r\n"
    "Style: Default,Arial,16,&Hffffff,&Hffffff,&H0,&H0,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,0\r\n"
    "\r\n"
    "[Events]\r\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n";

[[noreturn]] void Fail(const std::string& text) { throw std::runtime_error(text); }

// Negative results are library error codes; their text comes from MediaErrorText.
void Check(int result, const std::string& what) {
  if (result < 0) Fail(what + ": " + MediaErrorText(result));
}

// The library's free functions take a pointer to the pointer, so each deleter passes the address
// of its local copy.
struct TCodecContextFree {
  void operator()(AVCodecContext* c) const { av::avcodec_free_context(&c); }
};
struct TFrameFree {
  void operator()(AVFrame* f) const { av::av_frame_free(&f); }
};
struct TPacketFree {
  void operator()(AVPacket* p) const { av::av_packet_free(&p); }
};
struct TScaleFree {
  void operator()(SwsContext* s) const { av::sws_freeContext(s); }
};
using TCodecContextPtr = std::unique_ptr<AVCodecContext, TCodecContextFree>;
using TFramePtr = std::unique_ptr<AVFrame, TFrameFree>;
using TPacketPtr = std::unique_ptr<AVPacket, TPacketFree>;

// One encoded output stream.
struct TEncodedStream {
  // Owned here; Stream belongs to the format context and is freed with it.
  TCodecContextPtr Encoder;
  AVStream* Stream = nullptr;
  // A stream the spec did not ask for keeps a null Stream, which Write tests before counting
  // frames or draining.
  explicit operator bool() const { return Stream != nullptr; }
};

}  // namespace

// Planar formats keep one buffer per channel; packed formats interleave channels in buffer 0.
// Example: packed stereo S16, sample 10 of channel 1, lands at byte (10 * 2 + 1) * 2 = 42.
void PutSample(AVFrame* frame, int channel, int index, double value) {
  const auto format = AVSampleFormat(frame->format);
  const int bytes = av::av_get_bytes_per_sample(format);
  const int channels = frame->ch_layout.nb_channels;
  uint8_t* at = av::av_sample_fmt_is_planar(format)
                    ? frame->extended_data[channel] + size_t(index) * bytes
                    : frame->extended_data[0] + (size_t(index) * channels + channel) * bytes;
  const double clipped = std::clamp(value, -1.0, 1.0);
  switch (format) {
    case AV_SAMPLE_FMT_U8:
    // Example: 1.0 becomes 255 and -1.0 becomes 1, centred on 128.
    case AV_SAMPLE_FMT_U8P:
      *at = uint8_t(std::lround(clipped * 127.0) + 128);
      break;
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S16P: {
      // 1.0 times 32768 would overflow, so it is clamped to 32767, while -1.0 reaches -32768
      // exactly.
      const auto sample = int16_t(std::clamp<long>(std::lround(clipped * 32768.0), -32768, 32767));
      std::memcpy(at, &sample, sizeof sample);
      break;
    }
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S32P: {
      const auto sample =
          int32_t(std::clamp<long long>(std::llround(clipped * 2147483648.0), INT32_MIN, INT32_MAX));
      std::memcpy(at, &sample, sizeof sample);
      break;
    }
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP: {
      const auto sample = float(clipped);
      std::memcpy(at, &sample, sizeof sample);
      break;
    }
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_DBLP:
      std::memcpy(at, &clipped, sizeof clipped);
      break;
    // Formats not listed above, such as 64-bit integers, throw.
    default:
      Fail(std::string("unsupported sample format ") + av::av_get_sample_fmt_name(format));
  }
}

namespace {

// Single use: construct, call Write once, destroy. It owns FOutput and every encoder and frame.
class TClipWriter {
 public:
  TClipWriter(const std::string& path, const TClipSpec& clipSpec) : FPath(path), FSpec(clipSpec) {}
  ~TClipWriter() {
    if (FOutput) {
      // Closes the file only when the muxer writes one and it was opened, then frees the context
      // along with its streams.
      if (FOutput->pb && !(FOutput->oformat->flags & AVFMT_NOFILE)) av::avio_closep(&FOutput->pb);
      av::avformat_free_context(FOutput);
    }
  }

  // Video, audio and cue counts are zero for streams not requested, so their times stay infinite.
  void Write() {
    Open();
    const int videoFrames = FVideo ? FSpec.VideoFrameCount() : 0;
    const int64_t audioSamples = FAudio ? FSpec.AudioSampleCount() : 0;
    const size_t cues = FSubtitle ? std::size(SubtitleCues) : 0;
    int video = 0;
    int64_t audio = 0;
    size_t cue = 0;
    constexpr double never = std::numeric_limits<double>::infinity();
    // Emit whichever stream is furthest behind, so the muxer sees the streams interleaved.
    for (;;) {
      const double videoTime = video < videoFrames ? double(video) * FSpec.FrameRateDen / FSpec.FrameRateNum : never;
      const double audioTime =
          audio < audioSamples ? FSpec.AudioStartSeconds + double(audio) / FSpec.SampleRate : never;
      const double cueTime = cue < cues ? SubtitleCues[cue].StartMs / 1000.0 : never;
      // On equal times, a cue goes before video and video before audio. Example at 25 fps and
      // 48000 Hz with 1024-sample frames: video 0, audio 0, audio 0.0213, video 0.04, audio
      // 0.0427.
      const double next = std::min({videoTime, audioTime, cueTime});
      if (next == never) break;
      if (next == cueTime) {
        WriteSubtitle(SubtitleCues[cue++]);
      } else if (next == videoTime) {
        // Gap frames still advance the index, so later frames keep their pts and the gap shows as
        // missing time.
        if (video < FSpec.GapFirstFrame || video >= FSpec.GapFirstFrame + FSpec.GapFrameCount)
          EncodeVideoFrame(video);
        ++video;
      } else {
        // The last frame may be full length when the encoder takes no short frame, so audio can
        // pass audioSamples; the < test still ends that stream.
        audio += EncodeAudioFrame(audio, audioSamples);
      }
    }
    // A null frame drains the encoders. Subtitles need no drain because each cue is encoded in a
    // single call.
    if (FVideo) Encode(FVideo, nullptr);
    if (FAudio) Encode(FAudio, nullptr);
    Check(av::av_write_trailer(FOutput), "writing the trailer");
  }

 private:
  // The order is needed: streams and opened encoders, metadata and the open file must all exist
  // before avformat_write_header.
  void Open() {
    // A null muxer name makes the library choose the muxer from the path's extension.
    const char* muxer = FSpec.Container.empty() ? nullptr : FSpec.Container.c_str();
    Check(av::avformat_alloc_output_context2(&FOutput, nullptr, muxer, FPath.c_str()), "choosing the muxer");
    FPacket.reset(av::av_packet_alloc());
    if (!FPacket) Fail("out of memory");
    if (!FSpec.VideoEncoder.empty()) AddVideo();
    if (!FSpec.AudioEncoder.empty()) AddAudio();
    if (!FSpec.SubtitleEncoder.empty()) AddSubtitle();
    for (const auto& [key, value] : FSpec.Metadata)
      Check(av::av_dict_set(&FOutput->metadata, key.c_str(), value.c_str(), 0), "setting metadata " + key);
    if (!(FOutput->oformat->flags & AVFMT_NOFILE))
      Check(av::avio_open(&FOutput->pb, FPath.c_str(), AVIO_FLAG_WRITE), "opening " + FPath);
    // The muxer chooses the stream time bases here; packets are rescaled to them afterwards.
    Check(av::avformat_write_header(FOutput, nullptr), "writing the header");
  }

  TEncodedStream NewStream(const std::string& encoderName, AVMediaType type) {
    const AVCodec* codec = av::avcodec_find_encoder_by_name(encoderName.c_str());
    if (!codec) Fail("unknown encoder " + encoderName);
    if (codec->type != type) Fail("encoder " + encoderName + " is of another media type");
    TEncodedStream result;
    result.Encoder.reset(av::avcodec_alloc_context3(codec));
    result.Stream = av::avformat_new_stream(FOutput, nullptr);
    if (!result.Encoder || !result.Stream) Fail("out of memory");
    // The global-header flag must be set before the encoder opens, so the codec headers go into
    // extradata when the muxer asks for them there.
    result.Encoder->thread_count = 1;
    if (FOutput->oformat->flags & AVFMT_GLOBALHEADER) result.Encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return result;
  }

  static void SetLanguage(TEncodedStream& output, const std::string& language) {
    if (!language.empty()) Check(av::av_dict_set(&output.Stream->metadata, "language", language.c_str(), 0), "setting the language");
  }

  void OpenEncoder(TEncodedStream& output, const std::string& name) {
    Check(av::avcodec_open2(output.Encoder.get(), output.Encoder->codec, nullptr), "opening encoder " + name);
    // Extradata exists only after the open.
    Check(av::avcodec_parameters_from_context(output.Stream->codecpar, output.Encoder.get()),
          "copying the parameters of " + name);
    // Only a proposal; the muxer may replace it in avformat_write_header.
    output.Stream->time_base = output.Encoder->time_base;
  }

  void AddVideo() {
    FVideo = NewStream(FSpec.VideoEncoder, AVMEDIA_TYPE_VIDEO);
    SetLanguage(FVideo, FSpec.VideoLanguage);
    AVCodecContext* encoder = FVideo.Encoder.get();
    encoder->width = FSpec.Width;
    encoder->height = FSpec.Height;
    // The time base is the inverse of the frame rate, so a frame's pts is its index. Example:
    // 30000/1001 fps gives a 1001/30000 time base.
    encoder->time_base = AVRational{FSpec.FrameRateDen, FSpec.FrameRateNum};
    encoder->framerate = AVRational{FSpec.FrameRateNum, FSpec.FrameRateDen};
    encoder->gop_size = 12;
    // The muxer refuses a stream whose aspect differs from its encoder's.
    encoder->sample_aspect_ratio = FVideo.Stream->sample_aspect_ratio =
        AVRational{FSpec.SampleAspectNum, FSpec.SampleAspectDen};
    if (FSpec.VideoBitRate > 0) encoder->bit_rate = FSpec.VideoBitRate;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    const AVPixelFormat* formats = encoder->codec->pix_fmts;
    // An explicit pixel format wins. Otherwise yuv420p is kept when the encoder lists it or lists
    // nothing, else the encoder's first listed format is used.
    if (!FSpec.PixelFormat.empty()) {
      encoder->pix_fmt = av::av_get_pix_fmt(FSpec.PixelFormat.c_str());
      if (encoder->pix_fmt == AV_PIX_FMT_NONE) Fail("unknown pixel format " + FSpec.PixelFormat);
    } else if (formats) {  // yuv420p when the encoder takes it, else its first format
      bool yuv420 = false;
      for (const AVPixelFormat* f = formats; *f != AV_PIX_FMT_NONE; ++f) yuv420 |= *f == AV_PIX_FMT_YUV420P;
      if (!yuv420) encoder->pix_fmt = formats[0];
    }
    // The full-range variant needs its range stated, or the encoder would treat it as limited
    // range.
    if (encoder->pix_fmt == AV_PIX_FMT_YUVJ420P) encoder->color_range = AVCOL_RANGE_JPEG;
    OpenEncoder(FVideo, FSpec.VideoEncoder);

    // The pattern is always drawn in yuv420p. When the encoder wants another format, it is
    // converted with point sampling, so nothing is filtered.
    FPattern.reset(NewVideoFrame(AV_PIX_FMT_YUV420P));
    if (encoder->pix_fmt != AV_PIX_FMT_YUV420P) {
      FConverted.reset(NewVideoFrame(encoder->pix_fmt));
      FScaler.reset(av::sws_getContext(FSpec.Width, FSpec.Height, AV_PIX_FMT_YUV420P, FSpec.Width, FSpec.Height,
                                       encoder->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr));
      if (!FScaler) Fail("no conversion to the encoder's pixel format");
    }
  }

  AVFrame* NewVideoFrame(AVPixelFormat format) {
    AVFrame* frame = av::av_frame_alloc();
    if (!frame) Fail("out of memory");
    frame->format = format;
    frame->width = FSpec.Width;
    frame->height = FSpec.Height;
    const int result = av::av_frame_get_buffer(frame, 0);
    // The frame is freed before Check throws, since no owner holds it yet.
    if (result < 0) av::av_frame_free(&frame);
    Check(result, "allocating a picture");
    return frame;
  }

  void AddAudio() {
    FAudio = NewStream(FSpec.AudioEncoder, AVMEDIA_TYPE_AUDIO);
    SetLanguage(FAudio, FSpec.AudioLanguage);
    AVCodecContext* encoder = FAudio.Encoder.get();
    encoder->sample_rate = FSpec.SampleRate;
    encoder->time_base = AVRational{1, FSpec.SampleRate};
    av::av_channel_layout_default(&encoder->ch_layout, FSpec.Channels);
    if (FSpec.AudioBitRate > 0) encoder->bit_rate = FSpec.AudioBitRate;
    const AVSampleFormat* formats = encoder->codec->sample_fmts;
    // s16 when the encoder lists it, else its first listed format, and s16 when it lists none.
    encoder->sample_fmt = formats ? formats[0] : AV_SAMPLE_FMT_S16;
    if (formats)
      for (const AVSampleFormat* f = formats; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_S16) encoder->sample_fmt = AV_SAMPLE_FMT_S16;
    OpenEncoder(FAudio, FSpec.AudioEncoder);

    const int capabilities = encoder->codec->capabilities;
    // An encoder reporting no frame size takes any count, so 1024 samples are sent per frame.
    FAudioFrameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    // Only these capabilities allow a final frame shorter than FAudioFrameSize.
    FShortLastFrame = capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    FSamples.reset(av::av_frame_alloc());
    if (!FSamples) Fail("out of memory");
    FSamples->format = encoder->sample_fmt;
    FSamples->sample_rate = encoder->sample_rate;
    FSamples->nb_samples = FAudioFrameSize;
    Check(av::av_channel_layout_copy(&FSamples->ch_layout, &encoder->ch_layout), "copying the channel layout");
    Check(av::av_frame_get_buffer(FSamples.get(), 0), "allocating audio samples");
  }

  void AddSubtitle() {
    FSubtitle = NewStream(FSpec.SubtitleEncoder, AVMEDIA_TYPE_SUBTITLE);
    AVCodecContext* encoder = FSubtitle.Encoder.get();
    // Millisecond time base, matching the cue times.
    encoder->time_base = AVRational{1, 1000};
    encoder->width = FSpec.Width;
    encoder->height = FSpec.Height;
    // dvbsub takes bitmaps; every other subtitle encoder gets ASS text.
    FBitmapSubtitle = FSpec.SubtitleEncoder == "dvbsub";
    if (!FBitmapSubtitle) {
      // Text subtitle encoders parse this header when they open; the context frees it.
      encoder->subtitle_header = static_cast<uint8_t*>(av::av_memdup(SubtitleHeader, sizeof SubtitleHeader));
      if (!encoder->subtitle_header) Fail("out of memory");
      // The size excludes the terminating zero, which is copied along with the text.
      encoder->subtitle_header_size = int(sizeof SubtitleHeader - 1);
    }
    OpenEncoder(FSubtitle, FSpec.SubtitleEncoder);
  }

  void FillPattern(int index) {
    // The encoder may still hold a reference to the previous picture, so its buffer is made
    // writable, which copies it if it is shared, before drawing.
    Check(av::av_frame_make_writable(FPattern.get()), "making the picture writable");
    AVFrame* frame = FPattern.get();
    const int w = FSpec.Width, h = FSpec.Height;
    // The pattern frame a line shows; a chroma line follows the first of its two luma lines.
    const auto instant = [&](int y) { return FSpec.Interlaced ? 2 * index + (y & 1) : index; };
    if (FSpec.Bright) {
      for (int plane = 0; plane < 3; ++plane) {
        // Chroma planes round up. Example: a height of 5 gives 3 chroma rows.
        const int rows = plane == 0 ? h : (h + 1) / 2, columns = plane == 0 ? w : (w + 1) / 2;
        // A bright clip is flat: every luma sample is BrightLuma and chroma is the neutral 128.
        for (int y = 0; y < rows; ++y)
          std::fill_n(frame->data[plane] + y * frame->linesize[plane], columns, plane == 0 ? BrightLuma : 128);
      }
      return;
    }
    // Interlaced clips show two pattern frames per picture. Example: frame 3 draws pattern frame 6
    // on even lines and 7 on odd lines.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        frame->data[0][y * frame->linesize[0] + x] = uint8_t(PatternPixel(instant(y), x, y, w, h).Y);
    for (int y = 0; y < (h + 1) / 2; ++y)
      for (int x = 0; x < (w + 1) / 2; ++x) {
        // Each chroma sample takes the pattern at its top-left luma position, an even line, so
        // interlaced chroma follows the first field.
        const TPatternPixel pixel = PatternPixel(instant(2 * y), 2 * x, 2 * y, w, h);
        frame->data[1][y * frame->linesize[1] + x] = uint8_t(pixel.U);
        frame->data[2][y * frame->linesize[2] + x] = uint8_t(pixel.V);
      }
  }

  void EncodeVideoFrame(int index) {
    FillPattern(index);
    if (FSpec.Busy) AddBusyDetail(FPattern.get(), index, FSpec.Width, FSpec.Height, FSpec.FrameRateNum);
    AVFrame* frame = FPattern.get();
    if (FScaler) {
      Check(av::av_frame_make_writable(FConverted.get()), "making the picture writable");
      av::sws_scale(FScaler.get(), frame->data, frame->linesize, 0, FSpec.Height, FConverted->data,
                    FConverted->linesize);
      frame = FConverted.get();
    }
    // The pts is the frame index in the encoder's time base.
    frame->pts = index;
    frame->interlaced_frame = FSpec.Interlaced;
    frame->top_field_first = FSpec.Interlaced;
    Encode(FVideo, frame);
  }

  // Encodes the tone from sample position `start`; returns the samples consumed.
  int EncodeAudioFrame(int64_t start, int64_t total) {
    int count = FAudioFrameSize;
    // Example: 120000 samples in 1024-sample frames leaves 192 at start 119808. With short frames
    // allowed, 192 are sent; otherwise a full 1024 carry the tone past the end.
    if (total - start < count && FShortLastFrame) count = int(total - start);
    Check(av::av_frame_make_writable(FSamples.get()), "making the samples writable");
    FSamples->nb_samples = count;
    for (int i = 0; i < count; ++i) {
      const double value = ToneSample(start + i, FSpec.SampleRate);
      for (int channel = 0; channel < FSpec.Channels; ++channel) PutSample(FSamples.get(), channel, i, value);
    }
    // Audio pts are shifted by the start offset. Example: 0.5 seconds at 48000 Hz adds 24000.
    FSamples->pts = start + std::llround(FSpec.AudioStartSeconds * FSpec.SampleRate);
    Encode(FAudio, FSamples.get());
    return count;
  }

  // Sends a frame (nullptr drains) and writes every packet the encoder returns.
  void Encode(TEncodedStream& output, AVFrame* frame) {
    Check(av::avcodec_send_frame(output.Encoder.get(), frame), "encoding");
    for (;;) {
      const int result = av::avcodec_receive_packet(output.Encoder.get(), FPacket.get());
      // EAGAIN means the encoder wants more input; EOF comes after a drain.
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
      Check(result, "encoding");
      // A picture lasts one frame; without a duration the mp4 muxer's edit list drops the last one.
      if (FPacket->duration == 0 && output.Encoder->codec_type == AVMEDIA_TYPE_VIDEO) FPacket->duration = 1;
      // av_interleaved_write_frame takes the packet's data and leaves FPacket blank for the next
      // receive.
      WritePacket(output, output.Encoder->time_base);
    }
  }

  void WritePacket(TEncodedStream& output, AVRational timeBase) {
    FPacket->stream_index = output.Stream->index;
    // Moves the timestamps into the base the muxer chose. Example: pts 3 in 1/25 becomes 1536 in
    // 1/12800.
    av::av_packet_rescale_ts(FPacket.get(), timeBase, output.Stream->time_base);
    Check(av::av_interleaved_write_frame(FOutput, FPacket.get()), "writing a packet");
  }

  void WriteSubtitle(const TSubtitleCue& cue) {
    AVSubtitleRect rect{};
    AVSubtitleRect* rects[] = {&rect};
    AVSubtitle subtitle{};
    subtitle.num_rects = 1;
    subtitle.rects = rects;
    // AVSubtitle's pts is in microseconds, while the display times are milliseconds relative to
    // it.
    subtitle.pts = int64_t(cue.StartMs) * 1000;
    subtitle.start_display_time = 0;
    subtitle.end_display_time = uint32_t(cue.EndMs - cue.StartMs);
    // Fills the dialogue fields that precede the text, using style Default from SubtitleHeader.
    std::string dialogue = std::string("0,0,Default,,0,0,0,,") + cue.Text;
    constexpr int bitmapWidth = 32, bitmapHeight = 8;
    uint8_t bitmap[bitmapWidth * bitmapHeight];
    uint32_t palette[4] = {0x00000000, 0xffffffff, 0xff000000, 0xff808080};
    if (FBitmapSubtitle) {
      // Each run of four pixels takes the next of the four palette entries in turn.
      for (int i = 0; i < bitmapWidth * bitmapHeight; ++i) bitmap[i] = uint8_t((i / 4) % 4);
      rect.type = SUBTITLE_BITMAP;
      rect.x = 8;
      // Places the bitmap 8 pixels from the bottom. Example: a height of 288 gives y 272.
      rect.y = FSpec.Height - bitmapHeight - 8;
      rect.w = bitmapWidth;
      rect.h = bitmapHeight;
      rect.nb_colors = 4;
      rect.data[0] = bitmap;
      rect.linesize[0] = bitmapWidth;
      rect.data[1] = reinterpret_cast<uint8_t*>(palette);
    } else {
      rect.type = SUBTITLE_ASS;
      rect.ass = dialogue.data();
    }
    // The encoder writes into the scratch buffer; the bytes are then copied into a new packet of
    // the returned size.
    const int size = av::avcodec_encode_subtitle(FSubtitle.Encoder.get(), FSubtitleBuffer.data(),
                                                 int(FSubtitleBuffer.size()), &subtitle);
    Check(size, "encoding a subtitle");
    Check(av::av_new_packet(FPacket.get(), size), "allocating a packet");
    std::memcpy(FPacket->data, FSubtitleBuffer.data(), size_t(size));
    // The millisecond values pass as they are, since WritePacket is told the base is 1/1000.
    FPacket->pts = FPacket->dts = cue.StartMs;
    FPacket->duration = cue.EndMs - cue.StartMs;
    FPacket->flags |= AV_PKT_FLAG_KEY;
    WritePacket(FSubtitle, AVRational{1, 1000});
  }

  const std::string FPath;
  const TClipSpec FSpec;
  // Freed by the destructor, not by a smart pointer, because the file must be closed before the
  // context is freed.
  AVFormatContext* FOutput = nullptr;
  TPacketPtr FPacket;
  TEncodedStream FVideo, FAudio, FSubtitle;
  TFramePtr FPattern, FConverted, FSamples;
  std::unique_ptr<SwsContext, TScaleFree> FScaler;
  int FAudioFrameSize = 0;
  bool FShortLastFrame = false;
  bool FBitmapSubtitle = false;
  // Scratch space for one encoded cue, offered to avcodec_encode_subtitle as its limit.
  std::vector<uint8_t> FSubtitleBuffer = std::vector<uint8_t>(65536);
};

}  // namespace

std::string WriteClip(const std::string& path, const TClipSpec& clipSpec) {
  // Rejects sizes, rates, channel counts and durations that are not positive, and negative aspect
  // ratios, before anything is written. An empty result means success.
  if (clipSpec.Width <= 0 || clipSpec.Height <= 0 || clipSpec.FrameRateNum <= 0 || clipSpec.FrameRateDen <= 0 ||
      clipSpec.SampleRate <= 0 || clipSpec.Channels <= 0 || clipSpec.DurationSeconds <= 0 || clipSpec.SampleAspectNum < 0 ||
      clipSpec.SampleAspectDen <= 0)
    return "invalid clip description";
  try {
    TClipWriter(path, clipSpec).Write();
    return "";
  } catch (const std::exception& error) {
    // The writer temporary is destroyed during unwinding, before this handler runs, so the file is
    // already closed when it is removed.
    std::remove(path.c_str());  // no half-written clip is left behind
    return path + ": " + error.what();
  }
}

}  // namespace testmedia
