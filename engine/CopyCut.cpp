// A cut ("ss") of copied pictures: they cannot begin between key frames, since the pictures before
// the first key frame could not be decoded. The cut moves back to the key frame at or before its
// start, and every stream of the run starts there with it, so sound and pictures stay together.
#include "FFmpeg.h"

namespace {
constexpr AVRational kMicroseconds{1, AV_TIME_BASE};
}

void TCustomFFmpeg::StartCutAtKeyFrame(TTranscodeRun& run) {
  if (FStartTime <= 0) return;
  const TInputStreamState* video = nullptr;
  for (const TOutputStreamState& ost : run.OutputStreams)
    if (!ost.EncodingNeeded && OutputType(ost) == AVMEDIA_TYPE_VIDEO) {
      video = &run.InputStreams[ost.SourceIndex];
      break;
    }
  if (!video) return;
  const double asked = FStartTime / 1e6;
  AVFormatContext* input = FInputFiles[video->FileIndex];
  if (!input->pb || !(input->pb->seekable & AVIO_SEEKABLE_NORMAL)) {
    LogF(1, "The cut starts at the first key frame from %.3f s on: the input cannot go back to an earlier one", asked);
    return;
  }
  // The packet loop's clock of the stream: its timestamps moved by the input's offsets.
  const AVRational timeBase = video->Stream->time_base;
  const int64_t offset = FInputTsOffsets[video->FileIndex] + video->TsOffset;
  auto streamTime = [&](int64_t clock) { return av::av_rescale_q(clock - offset, kMicroseconds, timeBase); };

  // The demuxer's key frame at or before the start, then on to the last one before it.
  av::av_seek_frame(input, video->StreamIndex, streamTime(FStartTime), AVSEEK_FLAG_BACKWARD);
  int64_t keyFrame = AV_NOPTS_VALUE;
  AVPacket* packet = run.Packet;
  while (av::av_read_frame(input, packet) >= 0) {
    const bool picture = packet->stream_index == video->StreamIndex;
    const int64_t timestamp = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    av::av_packet_unref(packet);
    if (!picture || timestamp == AV_NOPTS_VALUE) continue;
    const int64_t clock = av::av_rescale_q(timestamp, timeBase, kMicroseconds) + offset;
    if (clock > FStartTime) break;
    if (key) keyFrame = clock;
  }

  const bool found = keyFrame != AV_NOPTS_VALUE &&
                     av::av_seek_frame(input, video->StreamIndex, streamTime(keyFrame), AVSEEK_FLAG_BACKWARD) >= 0;
  if (!found) {
    // Read from the input's start again: the copy begins at the first key frame after the start.
    const int64_t start = input->start_time != AV_NOPTS_VALUE ? input->start_time : 0;
    av::av_seek_frame(input, -1, start, AVSEEK_FLAG_BACKWARD);
    LogF(1, "The cut starts at the first key frame from %.3f s on: no key frame comes before it", asked);
    return;
  }
  FStartTime = keyFrame;
  LogF(1, "The cut starts at the key frame at %.3f s, at or before %.3f s: copied pictures begin only at a key frame",
       keyFrame / 1e6, asked);
}
