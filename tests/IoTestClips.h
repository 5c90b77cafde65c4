// Tiny clips for the input and output tests, encoded with the bound libraries.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../component/MediaLibraries.h"

// Describes one test clip: a video stream, an audio stream, or both, each left out when its codec
// name is empty.
struct TClipSpec {
  // Video; no video stream when VideoCodec is empty.
  std::string VideoCodec = "mpeg4";
  int Width = 64, Height = 48;
  AVRational Rate{25, 1};
  // A sample aspect of 0/1 means unknown; it is copied to both the encoder and the stream.
  AVRational SampleAspect{0, 1};
  int Frames = 10;
  // Audio; no audio stream when AudioCodec is empty.
  std::string AudioCodec;
  int Channels = 2;
  int SampleRate = 44100;
  int AudioFrames = 10;
};

// Writes the clip; the container comes from the file name.
inline void WriteClip(const std::string& path, const TClipSpec& spec) {
  AVFormatContext* output = nullptr;
  // Format and format name are null, so the container is guessed from the extension of path.
  ASSERT_GE(av::avformat_alloc_output_context2(&output, nullptr, nullptr, path.c_str()), 0) << path;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  if (!spec.VideoCodec.empty()) {
    const AVCodec* codec = av::avcodec_find_encoder_by_name(spec.VideoCodec.c_str());
    ASSERT_NE(codec, nullptr) << spec.VideoCodec;
    video = av::avcodec_alloc_context3(codec);
    video->width = spec.Width;
    video->height = spec.Height;
    // Uses the encoder's first listed pixel format, or YUV420P when it lists none.
    video->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    // The time base is the inverse of the rate, so 25/1 gives 1/25 and a frame's pts is simply its
    // index.
    video->time_base = AVRational{spec.Rate.den, spec.Rate.num};
    video->framerate = spec.Rate;
    video->sample_aspect_ratio = spec.SampleAspect;
    // Lets encoders accept settings outside the strict standard, such as small sizes or unusual
    // rates.
    video->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    // Containers that want codec headers up front get them as extradata rather than in the stream.
    if (output->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ASSERT_GE(av::avcodec_open2(video, codec, nullptr), 0);
    videoStream = av::avformat_new_stream(output, nullptr);
    av::avcodec_parameters_from_context(videoStream->codecpar, video);
    videoStream->time_base = video->time_base;
    videoStream->sample_aspect_ratio = spec.SampleAspect;
    videoStream->avg_frame_rate = spec.Rate;
    videoStream->r_frame_rate = spec.Rate;
  }
  if (!spec.AudioCodec.empty()) {
    const AVCodec* codec = av::avcodec_find_encoder_by_name(spec.AudioCodec.c_str());
    ASSERT_NE(codec, nullptr) << spec.AudioCodec;
    audio = av::avcodec_alloc_context3(codec);
    audio->sample_fmt = codec->sample_fmts[0];
    audio->sample_rate = spec.SampleRate;
    av::av_channel_layout_default(&audio->ch_layout, spec.Channels);
    audio->time_base = AVRational{1, spec.SampleRate};
    // 64 kbit/s per channel, so two channels give 128000.
    audio->bit_rate = 64000 * spec.Channels;
    if (output->oformat->flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ASSERT_GE(av::avcodec_open2(audio, codec, nullptr), 0);
    audioStream = av::avformat_new_stream(output, nullptr);
    av::avcodec_parameters_from_context(audioStream->codecpar, audio);
    audioStream->time_base = audio->time_base;
  }
  // The file has to be open before the header is written.
  ASSERT_GE(av::avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
  ASSERT_GE(av::avformat_write_header(output, nullptr), 0);

  AVPacket* packet = av::av_packet_alloc();
  // Takes packets until the encoder asks for more input or is drained. It rescales each packet
  // from the codec's time base to the stream's, which the muxer may have changed in write_header.
  auto drain = [&](AVCodecContext* codec, AVStream* stream) {
    while (av::avcodec_receive_packet(codec, packet) == 0) {
      av::av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      av::av_interleaved_write_frame(output, packet);
    }
  };
  AVFrame* frame = av::av_frame_alloc();
  if (video) {
    for (int i = 0; i < spec.Frames; ++i) {
      av::av_frame_unref(frame);
      frame->format = video->pix_fmt;
      frame->width = video->width;
      frame->height = video->height;
      av::av_frame_get_buffer(frame, 0);
      // Rows past the first plane are halved, so a 64x48 clip fills 48 luma rows and 24 rows in
      // each chroma plane. Each row is filled across its whole linesize. The pattern shifts with
      // i, so each frame differs from the last.
      for (int plane = 0; plane < 3 && frame->data[plane]; ++plane)
        for (int y = 0; y < (plane ? video->height / 2 : video->height); ++y)
          for (int x = 0; x < frame->linesize[plane]; ++x) frame->data[plane][y * frame->linesize[plane] + x] = (x + y + i) & 0xff;
      frame->pts = i;
      av::avcodec_send_frame(video, frame);
      drain(video, videoStream);
    }
    // A null frame puts the encoder into flush mode, and the drain that follows collects delayed
    // packets.
    av::avcodec_send_frame(video, nullptr);
    drain(video, videoStream);
  }
  if (audio) {
    // A frame size of 0 means the encoder takes any number of samples per frame, so 1024 is used.
    const int samples = audio->frame_size > 0 ? audio->frame_size : 1024;
    for (int i = 0; i < spec.AudioFrames; ++i) {
      av::av_frame_unref(frame);
      frame->format = audio->sample_fmt;
      frame->nb_samples = samples;
      frame->sample_rate = audio->sample_rate;
      av::av_channel_layout_copy(&frame->ch_layout, &audio->ch_layout);
      av::av_frame_get_buffer(frame, 0);
      av::av_samples_set_silence(frame->data, 0, samples, spec.Channels, audio->sample_fmt);
      // Audio pts counts samples: with 1024 samples per frame, frame 2 starts at 2048.
      frame->pts = static_cast<int64_t>(i) * samples;
      av::avcodec_send_frame(audio, frame);
      drain(audio, audioStream);
    }
    av::avcodec_send_frame(audio, nullptr);
    drain(audio, audioStream);
  }
  // The trailer has to be written before the output is closed and the context freed.
  av::av_write_trailer(output);
  av::av_frame_free(&frame);
  av::av_packet_free(&packet);
  av::avcodec_free_context(&video);
  av::avcodec_free_context(&audio);
  av::avio_closep(&output->pb);
  av::avformat_free_context(output);
}
