// Subtitle output: encodes one decoded subtitle for one output subtitle stream. DVB subtitles get a
// second, empty page at the end of the display time, which clears the screen.
#include <cstring>

#include "FFmpeg.h"

void TCustomFFmpeg::OutputSubtitle(AVFormatContext* output, TOutputStreamState& ost, TInputStreamState& ist,
                                   AVSubtitle* subtitle, int64_t pts) {
  if (pts == AV_NOPTS_VALUE) {
    Log(0, "Subtitle packets must have a pts");
    return;
  }
  if (!FSubtitleOut) {
    FSubtitleOut = static_cast<uint8_t*>(av::av_malloc(SUBTITLE_OUT_SIZE));
    if (!FSubtitleOut) throw FFMpegException("av_malloc fail");
  }
  AVCodecContext* enc = ost.Enc;
  const bool dvb = enc->codec_id == AV_CODEC_ID_DVB_SUBTITLE;
  const AVRational target = ost.Stream->time_base;
  const AVRational milliseconds{1, 1000};

  // The encoders want the display to start at the subtitle's own time: the start offset moves into
  // the packet's timestamp.
  const int64_t start = av::av_rescale_q(pts, ist.Stream->time_base, target) +
                        av::av_rescale_q(subtitle->start_display_time, milliseconds, target);
  AVSubtitle page = *subtitle;
  page.start_display_time = 0;
  page.end_display_time = subtitle->end_display_time > subtitle->start_display_time
                              ? subtitle->end_display_time - subtitle->start_display_time
                              : 0;

  AVPacket* packet = av::av_packet_alloc();
  if (!packet) throw FFMpegException("av_malloc fail");
  struct TPacketGuard {
    AVPacket* Packet;
    ~TPacketGuard() { av::av_packet_free(&Packet); }
  } guard{packet};

  for (int i = 0; i < (dvb ? 2 : 1); ++i) {
    if (i == 1) page.num_rects = 0;  // the clearing page
    const int size = av::avcodec_encode_subtitle(enc, FSubtitleOut, SUBTITLE_OUT_SIZE, &page);
    if (size < 0) {
      Log(0, "Subtitle encoding failed");
      return;
    }
    if (av::av_new_packet(packet, size) < 0) throw FFMpegException("av_malloc fail");
    memcpy(packet->data, FSubtitleOut, static_cast<size_t>(size));
    packet->stream_index = ost.StreamIndex;
    packet->pts = packet->dts = start + (i == 1 ? av::av_rescale_q(page.end_display_time, milliseconds, target) : 0);
    if (i == 0) packet->duration = av::av_rescale_q(page.end_display_time, milliseconds, target);
    packet->flags |= AV_PKT_FLAG_KEY;
    WritePacket(output, packet, ost);
    av::av_packet_unref(packet);
  }
}
