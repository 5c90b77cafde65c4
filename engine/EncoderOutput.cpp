/*
 * Hands frames to an output stream's encoder and writes the packets it returns. EncodeFrame is the
 * entry: a stream the run's encode pipeline handles is queued there, otherwise SendFrameToEncoder
 * is followed by WriteEncodedPackets, which loops ReceivePacket and WriteEncodedPacket until the
 * encoder has nothing ready. Each written packet updates the stream's quality facts and the
 * engine's byte counts, and is rescaled to the output stream's time base before WritePacket. The
 * engine's one FEncodePacket is reused by every stream and freed with the other engine-wide
 * buffers in FreeEncodeBuffers.
 */
#include "EncoderOutput.h"

#include "EncodePipeline.h"
#include "Format.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// The top byte is widened to uint32_t before its shift so that a value of 0x80 or more is not
// shifted into the sign bit of an int.
uint32_t ReadLE32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

uint64_t ReadLE64(const uint8_t* p) { return ReadLE32(p) | static_cast<uint64_t>(ReadLE32(p + 4)) << 32; }

}  // namespace

void ReadQualityStats(const AVPacket* packet, TOutputStreamState& ost) {
  size_t size = 0;
  const uint8_t* data = av::av_packet_get_side_data(packet, AV_PKT_DATA_QUALITY_STATS, &size);
  // Side data shorter than the 8-byte header leaves the stream's last-picture facts unchanged.
  if (!data || size < 8) return;
  // Layout: u32le quality (lambda), u8 picture type, u8 error count, u16 reserved, u64le errors[count].
  const int quality = static_cast<int32_t>(ReadLE32(data));
  if (quality > 0) ost.LastQuality = quality;
  ost.LastPictureType = data[4];
  const int errors = data[5];
  // Four error slots are kept; slot i is read only when the count covers it and the data holds its
  // 8 bytes. With a count of 2 and 24 bytes, slots 0 and 1 come from offsets 8 and 16 and slots 2
  // and 3 become 0.
  for (int i = 0; i < 4; ++i)
    ost.LastErrors[i] = i < errors && size >= 8 + 8 * static_cast<size_t>(i + 1) ? ReadLE64(data + 8 + 8 * i) : 0;
}

bool SendFrameToEncoder(TOutputStreamState& ost, const AVFrame* frame, std::string& refused) {
  AVCodecContext* enc = ost.Enc;
  const int sent = av::avcodec_send_frame(enc, frame);
  // A null frame marks the end of the stream, so its result is not checked.
  if (sent >= 0 || !frame) return true;
  if (enc->codec_type == AVMEDIA_TYPE_VIDEO) throw FFMpegException("Video encoding failed");
  refused = Format("Audio encoder refused %d samples of output stream #%d.%d (%s); they are lost", frame->nb_samples,
                   ost.FileIndex, ost.StreamIndex, MediaErrorText(sent).c_str());
  return false;
}

bool ReceivePacket(TOutputStreamState& ost, AVPacket* packet) {
  AVCodecContext* enc = ost.Enc;
  const int result = av::avcodec_receive_packet(enc, packet);
  // EAGAIN means the encoder needs more input and EOF means it is fully drained; both only end the
  // caller's receive loop.
  if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return false;
  if (result < 0) {
    if (enc->codec_type == AVMEDIA_TYPE_VIDEO) throw FFMpegException("Video encoding failed");
    return false;
  }
  // Each packet's first-pass statistics are appended as they come, so the log follows the packet
  // order.
  if (ost.PassLogFile && enc->stats_out) std::fputs(enc->stats_out, ost.PassLogFile);
  return true;
}

void WriteEncodedPacket(TCustomFFmpeg& engine, AVFormatContext* output, TOutputStreamState& ost, AVPacket* packet) {
  const AVCodecContext* enc = ost.Enc;
  ReadQualityStats(packet, ost);
  if (enc->codec_type == AVMEDIA_TYPE_VIDEO) {
    engine.FVideoSize += packet->size;
  } else {
    engine.FAudioSize += packet->size;
    // Every audio packet is flagged as a key packet before it is written.
    packet->flags |= AV_PKT_FLAG_KEY;
  }
  packet->stream_index = ost.StreamIndex;
  av::av_packet_rescale_ts(packet, enc->time_base, ost.Stream->time_base);
  engine.WritePacket(output, packet, ost);
  av::av_packet_unref(packet);
}

int WriteEncodedPackets(TCustomFFmpeg& engine, AVFormatContext* output, TOutputStreamState& ost, bool draining) {
  const bool video = ost.Enc->codec_type == AVMEDIA_TYPE_VIDEO;
  // The packet is allocated on first use and then reused for every stream; when allocation fails,
  // audio writes nothing and video raises.
  if (!engine.FEncodePacket) engine.FEncodePacket = av::av_packet_alloc();
  AVPacket* packet = engine.FEncodePacket;
  if (!packet) {
    if (video) throw FFMpegException("Video encoding failed");
    return 0;
  }
  int lastSize = 0;
  while (ReceivePacket(ost, packet)) {
    lastSize = packet->size;
    WriteEncodedPacket(engine, output, ost, packet);
    if (draining && video && !engine.FVStatsFileName.empty()) engine.WriteVideoStats(output, ost, lastSize);
  }
  return lastSize;
}

int EncodeFrame(TCustomFFmpeg& engine, AVFormatContext* output, TOutputStreamState& ost, AVFrame* frame) {
  // A stream the pipeline encodes returns 0, because its packets are written later by the
  // pipeline.
  if (engine.FEncodePipeline && engine.FEncodePipeline->Encodes(ost)) {
    engine.FEncodePipeline->Send(ost, frame);
    return 0;
  }
  std::string refused;
  if (!SendFrameToEncoder(ost, frame, refused)) {
    engine.Log(0, refused);
    return 0;
  }
  // A null frame means the stream is being drained, which also turns on the per-packet video
  // statistics.
  return WriteEncodedPackets(engine, output, ost, !frame);
}

bool EnsureCapacity(uint8_t*& buffer, unsigned& capacity, size_t needed) {
  if (needed <= capacity) return true;
  // This keeps `needed`, together with the extra growth av_fast_realloc adds to it, within what
  // the unsigned capacity can hold.
  if (needed > UINT_MAX / 2) return false;
  void* grown = av::av_fast_realloc(buffer, &capacity, needed);
  if (!grown) return false;  // capacity is now 0 and the old buffer is still allocated
  buffer = static_cast<uint8_t*>(grown);
  return true;
}

// The capacity is reset along with the frame, so it never describes a frame that has been freed.
void ReleaseEncoderWork(TOutputStreamState& ost) {
  av::av_buffer_pool_uninit(&ost.PicturePool);
  av::av_frame_free(&ost.AudioFrame);
  av::av_buffer_pool_uninit(&ost.AudioPool);
  ost.AudioFrameCapacity = 0;
  av::av_frame_free(&ost.LastPicture);
}

// The sizes are zeroed along with the buffers, so the next EnsureCapacity call allocates again
// from nothing.
void TCustomFFmpeg::FreeEncodeBuffers() {
  av::av_freep(&FAudioBuf);
  FAudioBufSize = 0;
  av::av_freep(&FAudioPadBuffer);
  FAudioPadBufferSize = 0;
  av::av_frame_free(&FEncodeFrame);
  av::av_packet_free(&FEncodePacket);
}
