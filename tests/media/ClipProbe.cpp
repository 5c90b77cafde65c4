/*
 * Inspects and decodes media files for tests through the av-prefixed library calls: ProbeFile
 * reports the container, per-stream parameters and packet counts; DecodeVideoFrames and
 * DecodeAudioSamples decode the first stream of a type; TimedPictures and PicturePsnr compare
 * decoded pictures. TInput owns the format context and one reused packet, TDecoder owns the codec
 * context and one reused frame, and DecodeAll feeds every packet of the chosen stream to the
 * decoder and then drains it. Library failures become std::runtime_error through Check and Fail,
 * which the public functions catch and turn into an Error string or a -1 result.
 */
#include "ClipProbe.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "MediaLibraries.h"
#include "ShownAspect.h"

namespace testmedia {

// Index into Streams, or -1 when no stream has the type.
int TProbedFile::FirstStream(AVMediaType type) const {
  for (size_t i = 0; i < Streams.size(); ++i)
    if (Streams[i].Type == type) return int(i);
  return -1;
}

int TProbedFile::CountStreams(AVMediaType type) const {
  int count = 0;
  // The comparison adds 1 for a match and 0 otherwise.
  for (const TProbedStream& stream : Streams) count += stream.Type == type;
  return count;
}

namespace {

[[noreturn]] void Fail(const std::string& text) { throw std::runtime_error(text); }

// The library reports failure as a negative code; zero or positive passes.
void Check(int result, const std::string& what) {
  if (result < 0) Fail(what + ": " + MediaErrorText(result));
}

// An opened input whose streams are known.
class TInput {
 public:
  explicit TInput(const std::string& path) {
    Check(av::avformat_open_input(&FContext, path.c_str(), nullptr, nullptr), "opening " + path);
    Check(av::avformat_find_stream_info(FContext, nullptr), "probing " + path);
    FPacket = av::av_packet_alloc();
    if (!FPacket) Fail("out of memory");
  }
  ~TInput() {
    av::av_packet_free(&FPacket);
    av::avformat_close_input(&FContext);
  }
  TInput(const TInput&) = delete;
  TInput& operator=(const TInput&) = delete;

  AVFormatContext* Context() const { return FContext; }
  // Reads the next packet into Packet(); false at the end of the file.
  bool Read() {
    // Releases the previous packet's buffers before the packet is reused.
    av::av_packet_unref(FPacket);
    const int result = av::av_read_frame(FContext, FPacket);
    // End of file is the normal stop; any other negative code throws.
    if (result == AVERROR_EOF) return false;
    Check(result, "reading");
    return true;
  }
  AVPacket* Packet() const { return FPacket; }

 private:
  AVFormatContext* FContext = nullptr;
  AVPacket* FPacket = nullptr;
};

// A decoder for one stream of an input, with a reusable frame.
class TDecoder {
 public:
  TDecoder(const TInput& input, AVMediaType type) {
    FStream = -1;
    // The loop condition stops at the first stream of the type.
    for (unsigned i = 0; i < input.Context()->nb_streams && FStream < 0; ++i)
      if (input.Context()->streams[i]->codecpar->codec_type == type) FStream = int(i);
    if (FStream < 0) Fail(std::string("no ") + av::av_get_media_type_string(type) + " stream");
    const AVStream* stream = input.Context()->streams[FStream];
    const AVCodec* codec = av::avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) Fail(std::string("no decoder for ") + av::avcodec_get_name(stream->codecpar->codec_id));
    FContext = av::avcodec_alloc_context3(codec);
    FFrame = av::av_frame_alloc();
    if (!FContext || !FFrame) Fail("out of memory");
    Check(av::avcodec_parameters_to_context(FContext, stream->codecpar), "copying the stream parameters");
    // Packet timestamps are in the stream's time base; it is kept so each frame can carry it.
    FContext->pkt_timebase = FTimeBase = stream->time_base;
    FContext->thread_count = 1;
    Check(av::avcodec_open2(FContext, codec, nullptr), "opening the decoder");
  }
  ~TDecoder() {
    av::av_frame_free(&FFrame);
    av::avcodec_free_context(&FContext);
  }
  TDecoder(const TDecoder&) = delete;
  TDecoder& operator=(const TDecoder&) = delete;

  int Stream() const { return FStream; }

  // Sends a packet (nullptr drains) and hands every decoded frame to onFrame.
  template <typename F>
  void Decode(const AVPacket* packet, F&& onFrame) {
    // An empty packet would be taken as the drain signal, so it is skipped here and only nullptr
    // drains.
    if (packet && packet->size == 0) return;
    const int sent = av::avcodec_send_packet(FContext, packet);
    // EOF from sending is tolerated so draining an already drained decoder does not throw.
    if (sent < 0 && sent != AVERROR_EOF) Check(sent, "decoding");
    for (;;) {
      const int result = av::avcodec_receive_frame(FContext, FFrame);
      // EAGAIN means the decoder wants more input; EOF means it is fully drained.
      if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
      Check(result, "decoding");
      // Lets callbacks turn timestamps into seconds without the stream; TimedPictures depends on
      // this.
      FFrame->time_base = FTimeBase;
      onFrame(*FFrame);
      // The frame is reused, so a callback that keeps it must take its own reference.
      av::av_frame_unref(FFrame);
    }
  }

 private:
  int FStream;
  AVRational FTimeBase{0, 1};
  AVCodecContext* FContext = nullptr;
  AVFrame* FFrame = nullptr;
};

// Runs the decoder of the first stream of a type over the whole input.
template <typename F>
void DecodeAll(const std::string& path, AVMediaType type, F&& onFrame) {
  TInput input(path);
  TDecoder decoder(input, type);
  while (input.Read())
    if (input.Packet()->stream_index == decoder.Stream()) decoder.Decode(input.Packet(), onFrame);
  // Draining releases frames the decoder still holds after the last packet.
  decoder.Decode(nullptr, onFrame);
}

std::string NameOr(const char* name) { return name ? name : ""; }

}  // namespace

double TProbedStream::DisplayAspect() const {
  // Guards the division for streams without a known height.
  if (Height <= 0) return 0.0;
  // An unset or invalid sample aspect counts as square pixels; 720×576 at 64/45 gives about 1.778.
  const double sample = SampleAspect.num > 0 && SampleAspect.den > 0 ? av_q2d(SampleAspect) : 1.0;
  return Width * sample / Height;
}

TProbedFile ProbeFile(const std::string& path) {
  TProbedFile result;
  try {
    TInput input(path);
    const AVFormatContext* context = input.Context();
    result.Container = context->iformat->name;
    // Library duration units, or the no-value marker when unknown.
    result.Duration = context->duration;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
      const AVStream* stream = context->streams[i];
      const AVCodecParameters* parameters = stream->codecpar;
      TProbedStream& probed = result.Streams.emplace_back();
      probed.Type = parameters->codec_type;
      probed.CodecName = av::avcodec_get_name(parameters->codec_id);
      if (probed.Type == AVMEDIA_TYPE_VIDEO) {
        probed.Width = parameters->width;
        probed.Height = parameters->height;
        // The name lookup can return null for an unknown format, which would not convert to
        // std::string.
        probed.PixelFormat = NameOr(av::av_get_pix_fmt_name(AVPixelFormat(parameters->format)));
        probed.FrameRate = stream->r_frame_rate;
        probed.SampleAspect = ShownSampleAspect(stream);
        probed.Profile = parameters->profile;
        probed.Level = parameters->level;
      } else if (probed.Type == AVMEDIA_TYPE_AUDIO) {
        probed.SampleRate = parameters->sample_rate;
        probed.Channels = parameters->ch_layout.nb_channels;
        probed.SampleFormat = NameOr(av::av_get_sample_fmt_name(AVSampleFormat(parameters->format)));
      }
    }
    while (input.Read()) ++result.Streams.at(size_t(input.Packet()->stream_index)).PacketCount;
  } catch (const std::exception& error) {
    // Fields filled before the failure are kept.
    result.Error = error.what();
  }
  return result;
}

int DecodeVideoFrames(const std::string& path, const std::function<void(const AVFrame&)>& onFrame,
                      std::string* error) {
  int count = 0;
  try {
    // Frames are counted even when no callback is given.
    DecodeAll(path, AVMEDIA_TYPE_VIDEO, [&](const AVFrame& frame) {
      ++count;
      if (onFrame) onFrame(frame);
    });
  } catch (const std::exception& failure) {
    if (error) *error = failure.what();
    // -1 tells failure apart from a file with zero frames.
    return -1;
  }
  return count;
}

TDecodedAudio DecodeAudioSamples(const std::string& path) {
  TDecodedAudio result;
  SwrContext* converter = nullptr;
  std::vector<int16_t> block;
  try {
    DecodeAll(path, AVMEDIA_TYPE_AUDIO, [&](const AVFrame& frame) {
      // The converter and the reported format come from the first frame.
      if (!converter) {
        result.SampleRate = frame.sample_rate;
        result.Channels = frame.ch_layout.nb_channels;
        // Format only: same layout and rate, so the converter holds nothing back.
        AVChannelLayout* layout = const_cast<AVChannelLayout*>(&frame.ch_layout);  // only read
        // The const_cast only fits the API's non-const parameter; the layout is not changed.
        Check(av::swr_alloc_set_opts2(&converter, layout, AV_SAMPLE_FMT_S16, frame.sample_rate, layout,
                                      AVSampleFormat(frame.format), frame.sample_rate, 0, nullptr),
              "creating the sample converter");
        Check(av::swr_init(converter), "creating the sample converter");
      }
      // The converter was set up for the first frame's channels and rate, so later frames must
      // match.
      if (frame.ch_layout.nb_channels != result.Channels || frame.sample_rate != result.SampleRate)
        Fail("the audio format changes within the stream");
      // Interleaved 16-bit output needs samples times channels values, e.g. 1024 stereo samples
      // take 2048.
      block.resize(size_t(frame.nb_samples) * result.Channels);
      uint8_t* out = reinterpret_cast<uint8_t*>(block.data());
      const int converted = av::swr_convert(converter, &out, frame.nb_samples,
                                            const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
      Check(converted, "converting samples");
      // Only the samples actually converted are appended.
      result.Samples.insert(result.Samples.end(), block.begin(), block.begin() + converted * result.Channels);
    });
  } catch (const std::exception& failure) {
    result.Error = failure.what();
  }
  av::swr_free(&converter);
  return result;
}

// Deleter for TFramePtr.
void TFrameFree::operator()(AVFrame* frame) const { av::av_frame_free(&frame); }

std::vector<std::pair<double, TFramePtr>> TimedPictures(const std::string& path) {
  std::vector<std::pair<double, TFramePtr>> pictures;
  DecodeVideoFrames(path, [&](const AVFrame& frame) {
    TFramePtr copy(av::av_frame_alloc());
    // A reference shares the decoded buffers instead of copying them; the frame is dropped when
    // allocation or referencing fails.
    if (!copy || av::av_frame_ref(copy.get(), &frame) < 0) return;
    double time = frame.best_effort_timestamp * av_q2d(frame.time_base);
    // Without a timestamp the time is extrapolated: 0 for the first picture, the first time for
    // the second, else linearly from the last two, e.g. 0.40 and 0.44 give 0.48.
    if (frame.best_effort_timestamp == AV_NOPTS_VALUE) {
      const size_t count = pictures.size();
      time = count == 0 ? 0 : count == 1 ? pictures[0].first : 2 * pictures[count - 1].first - pictures[count - 2].first;
    }
    pictures.emplace_back(time, std::move(copy));
  });
  // Stable, so pictures with equal times keep decoding order.
  std::stable_sort(pictures.begin(), pictures.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return pictures;
}

// Compares only the first plane, sampling the picture at the nearest position in the reference
// grid: for widths 320 and 160, x = 5 reads px = 2.
double PicturePsnr(const AVFrame& reference, const AVFrame& picture) {
  double error = 0;
  for (int y = 0; y < reference.height; ++y)
    for (int x = 0; x < reference.width; ++x) {
      const int px = x * picture.width / reference.width, py = y * picture.height / reference.height;
      const double d = reference.data[0][y * reference.linesize[0] + x] - picture.data[0][py * picture.linesize[0] + px];
      error += d * d;
    }
  // Mean squared error over the reference's pixels.
  error /= double(reference.width) * reference.height;
  // Identical planes return 100 instead of an infinite value; a mean error of 65.025 gives
  // 10·log10(1000) = 30.
  return error == 0 ? 100.0 : 10.0 * std::log10(255.0 * 255.0 / error);
}

}  // namespace testmedia
