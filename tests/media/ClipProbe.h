// Reads media files back for tests: what a file contains, its decoded pictures and its decoded sound.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/rational.h>
}

struct AVFrame;

namespace testmedia {

struct TProbedStream {
  AVMediaType Type = AVMEDIA_TYPE_UNKNOWN;
  std::string CodecName;
  int Width = 0;
  int Height = 0;
  std::string PixelFormat;   // empty when not video or unknown
  AVRational FrameRate{0, 1};  // the stream's real frame rate
  AVRational SampleAspect{0, 1};  // the container's sample aspect ratio, else the codec's; 0/1 unknown
  int Profile = -99;  // the codec's profile and level (FF_PROFILE_UNKNOWN, FF_LEVEL_UNKNOWN: not known)
  int Level = -99;
  int SampleRate = 0;
  int Channels = 0;
  std::string SampleFormat;  // empty when not audio or unknown
  int PacketCount = 0;

  // Width x sample aspect / height, with square pixels when the sample aspect is unknown.
  double DisplayAspect() const;
};

struct TProbedFile {
  std::string Error;      // empty when the file was read
  std::string Container;  // the demuxer's short name, e.g. "avi", "mov,mp4,m4a,3gp,3g2,mj2"
  int64_t Duration = AV_NOPTS_VALUE;  // microseconds
  std::vector<TProbedStream> Streams;

  // Index of the first stream of a type, or -1.
  int FirstStream(AVMediaType type) const;
  int CountStreams(AVMediaType type) const;
};

// Opens the file, learns its streams and counts every stream's packets.
TProbedFile ProbeFile(const std::string& path);

// Decodes every picture of the first video stream, calling onFrame with each in decoding output
// order; the frame's time_base is the stream's, the unit of its pts and best_effort_timestamp.
// Returns the number of pictures, or -1 with *error set.
int DecodeVideoFrames(const std::string& path, const std::function<void(const AVFrame&)>& onFrame,
                      std::string* error = nullptr);

struct TFrameFree {
  void operator()(AVFrame* frame) const;
};
using TFramePtr = std::unique_ptr<AVFrame, TFrameFree>;

// Every decoded picture of a file with its time in seconds, in presentation order. A picture the
// decoder gives no time (an MPEG decoder's last one, at times) follows the one before it by the
// distance between the two before.
std::vector<std::pair<double, TFramePtr>> TimedPictures(const std::string& path);

// Luma PSNR of two decoded pictures; the second is compared at the first's size (nearest sample).
double PicturePsnr(const AVFrame& reference, const AVFrame& picture);

struct TDecodedAudio {
  std::string Error;  // empty on success
  int SampleRate = 0;
  int Channels = 0;
  std::vector<int16_t> Samples;  // interleaved
  int64_t FrameCount() const { return Channels ? int64_t(Samples.size()) / Channels : 0; }
  // How long the sound lasts.
  double Seconds() const { return SampleRate ? double(FrameCount()) / SampleRate : 0.0; }
};

// Decodes the first audio stream into interleaved signed 16-bit samples at the stream's own rate
// and channel count.
TDecodedAudio DecodeAudioSamples(const std::string& path);

}  // namespace testmedia
