// Writes files that ordinary clips never are: streams placed at chosen times, picture size or sound
// format changing mid-stream, cover art, uneven or jumping timestamps. The caller decides every
// picture's and every sound block's time; the content is the test pattern and the tone.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

namespace testmedia {

class TStreamWriter {
 public:
  // container: the muxer's short name; empty = chosen from the file name.
  explicit TStreamWriter(const std::string& path, const std::string& container = "");
  ~TStreamWriter();
  TStreamWriter(const TStreamWriter&) = delete;
  TStreamWriter& operator=(const TStreamWriter&) = delete;

  // Streams, added before Begin; each returns the stream's index. A video stream's time base is the
  // unit of WritePicture's pts; bFrames above 0 asks the encoder for that many reordered pictures.
  int AddVideo(const std::string& encoder, int width, int height, AVRational timeBase,
               AVPixelFormat format = AV_PIX_FMT_YUV420P, int bFrames = 0);
  int AddAudio(const std::string& encoder, int sampleRate, int channels);
  // Cover art: an attached JPEG picture of the pattern, written by Begin.
  int AddCoverArt(int width, int height);

  // Writes the header (and the cover art).
  void Begin();
  // Encodes pattern picture frameIndex at the stream's current size and format; a duration above 0
  // goes on its packet (else the packet lasts one tick).
  void WritePicture(int stream, int frameIndex, int64_t pts, int64_t duration = 0);
  // Drains the stream's encoder and writes a packet without data at pts: a repeat of the last
  // picture, as some muxers write one to make the last picture last.
  void WriteEmptyPacket(int stream, int64_t pts, int64_t duration);
  // From the next picture on, the stream's pictures have this size and pixel format (a new encoder).
  void ChangePicture(int stream, int width, int height, AVPixelFormat format);
  // Encodes the tone for `seconds` from `startSeconds` (the stream's timeline), in whole encoder frames.
  void WriteTone(int stream, double startSeconds, double seconds);
  // From the next block on, the stream's sound has this rate and channel count (a new encoder).
  void ChangeSound(int stream, int sampleRate, int channels);
  // Drains the encoders and writes the trailer.
  void Finish();

 private:
  struct TState;
  std::unique_ptr<TState> F;
};

}  // namespace testmedia
