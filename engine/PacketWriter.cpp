// The single exit of every packet a run produces: the output stream's bitstream-filter chain, then
// the muxer with interleaving. Packets arrive with timestamps in the output stream's time base.
#include <utility>

#include "FFmpeg.h"
#include "Format.h"
#include "StreamCopy.h"

void TCustomFFmpeg::WritePacket(AVFormatContext* output, AVPacket* packet, TOutputStreamState& ost) {
  // A picture lasts one frame period. Video encoders leave the duration out, and muxers that keep
  // a track length (mp4's edit list) would otherwise cut the last picture.
  if (packet->duration == 0 && OutputType(ost) == AVMEDIA_TYPE_VIDEO) {
    const AVRational period = ost.EncodingNeeded && ost.Enc                ? ost.Enc->time_base
                              : ost.Stream->avg_frame_rate.num > 0         ? av_inv_q(ost.Stream->avg_frame_rate)
                              : AVRational{0, 1};
    if (period.num > 0 && period.den > 0) packet->duration = av::av_rescale_q(1, period, ost.Stream->time_base);
  }
  AVBSFContext* filters = ost.StreamIndex < MAX_STREAMS ? FBitstreamFilters[ost.FileIndex][ost.StreamIndex] : nullptr;
  if (!filters) {
    WriteMuxedPacket(output, packet, ost);
    return;
  }
  auto logFailure = [&](int error) {
    const char* codec = ost.EncodingNeeded && ost.Enc && ost.Enc->codec ? ost.Enc->codec->name : "copy";
    Log(0, OpenErrorText(Format("%s failed for stream %d, codec %s", filters->filter->name, packet->stream_index, codec),
                         error));
  };
  if (ost.HeldPicture && !ost.PicturesPacked) ost.PicturesPacked = PacksTwoMpeg4Pictures(packet->data, packet->size);
  // A filter that refuses the packet leaves it unfiltered.
  int result = av::av_bsf_send_packet(filters, packet);
  if (result < 0) {
    logFailure(result);
    WriteMuxedPacket(output, packet, ost);
    return;
  }
  const int streamIndex = ost.StreamIndex;
  while ((result = av::av_bsf_receive_packet(filters, packet)) >= 0) {
    packet->stream_index = streamIndex;
    if (ost.PicturesPacked)
      WriteUnpackedPicture(output, packet, ost);
    else
      WriteMuxedPacket(output, packet, ost);
  }
  if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) logFailure(result);
}

// Unpacking leaves each picture of a packed pair with the time the demuxer guessed for its packet
// as it was (AVI gives decoding times only): the reference picture, first in its packet, gets the
// earlier time, the B-picture, out of the placeholder packet that followed, the later one. A
// B-picture is shown before the reference decoded just before it, so when it comes out with the
// later time the two swap presentation times. Each picture waits for the next one; the run's end
// writes the last.
void TCustomFFmpeg::WriteUnpackedPicture(AVFormatContext* output, AVPacket* packet, TOutputStreamState& ost) {
  AVPacket* held = ost.HeldPicture;
  if (held->data) {
    if (packet->pts != AV_NOPTS_VALUE && held->pts != AV_NOPTS_VALUE && packet->pts > held->pts &&
        IsMpeg4BPicture(packet->data, packet->size))
      std::swap(packet->pts, held->pts);
    WriteMuxedPacket(output, held, ost);
  }
  av::av_packet_move_ref(held, packet);
}

void TCustomFFmpeg::WriteMuxedPacket(AVFormatContext* output, AVPacket* packet, TOutputStreamState& ost) {
  // The muxer refuses a dts that does not rise (or, for non-strict muxers, that falls); a damaged
  // input can have one, so it is moved just past the previous one.
  const int flags = output->oformat->flags;
  if (packet->dts != AV_NOPTS_VALUE && ost.LastDts != AV_NOPTS_VALUE && !(flags & AVFMT_NOTIMESTAMPS)) {
    const int64_t least = (flags & AVFMT_TS_NONSTRICT) ? ost.LastDts : ost.LastDts + 1;
    if (packet->dts < least) {
      if (FVerbose > 1)
        LogF(2, "Non-monotonic dts %lld in output stream #%d.%d, changed to %lld",
             static_cast<long long>(packet->dts), ost.FileIndex, ost.StreamIndex, static_cast<long long>(least));
      if (packet->pts != AV_NOPTS_VALUE && packet->pts >= packet->dts) packet->pts = std::max(packet->pts, least);
      packet->dts = least;
    }
  }
  if (packet->dts != AV_NOPTS_VALUE) ost.LastDts = packet->dts;
  const int result = av::av_interleaved_write_frame(output, packet);
  if (result < 0) throw FFMpegException(OpenErrorText("av_interleaved_write_frame()", result));
  ++ost.PacketsWritten;
}
