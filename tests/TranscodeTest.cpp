// Conversion runs end to end: set-up, packet loop, stream copy, subtitles, limits, stop and failures.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "FFmpeg.h"
#include "Format.h"
#include "MediaLibraries.h"
#include "TestMedia.h"

using namespace testmedia;
namespace fs = std::filesystem;

namespace {

// Short aliases for the stream plans and lookups below.
constexpr AVMediaType Video = AVMEDIA_TYPE_VIDEO, Audio = AVMEDIA_TYPE_AUDIO, Subtitle = AVMEDIA_TYPE_SUBTITLE;

// Opens an input the way input opening leaves it: the context and a decoder context per stream.
void OpenInput(TCustomFFmpeg& engine, const std::string& path) {
  // An ASSERT in this void helper returns only from the helper; the calling test continues unless
  // it checks for a fatal failure.
  AVFormatContext* input = nullptr;
  ASSERT_GE(av::avformat_open_input(&input, path.c_str(), nullptr, nullptr), 0) << path;
  ASSERT_GE(av::avformat_find_stream_info(input, nullptr), 0) << path;
  // Inputs are numbered in call order, so the first OpenInput becomes file #0.
  const int index = engine.FInputFileCount++;
  engine.FInputFiles[index] = input;
  // Input timestamps are moved to start at zero.
  engine.FInputTsOffsets[index] = input->start_time == AV_NOPTS_VALUE ? 0 : -input->start_time;
  for (unsigned s = 0; s < input->nb_streams; ++s) {
    const AVCodecParameters* par = input->streams[s]->codecpar;
    // One decoder context per stream, in stream order, so FInputCodecs[index][s] belongs to stream
    // s. The contexts are only filled, not opened.
    AVCodecContext* dec = av::avcodec_alloc_context3(av::avcodec_find_decoder(par->codec_id));
    ASSERT_NE(dec, nullptr);
    ASSERT_GE(av::avcodec_parameters_to_context(dec, par), 0);
    engine.FInputCodecs[index].push_back(dec);
  }
}

// An output stream: copied when encoder is empty, otherwise an encoder context to be opened.
struct TStreamPlan {
  AVMediaType Type;
  // The encoder name; empty means stream copy.
  std::string Encoder;
};

// Creates an output file with the planned streams, as output creation does.
void OpenOutput(TCustomFFmpeg& engine, const std::string& path, const std::vector<TStreamPlan>& streams) {
  AVFormatContext* output = nullptr;
  const char* format = path.rfind("rtp://", 0) == 0 ? "rtp" : nullptr;
  ASSERT_GE(av::avformat_alloc_output_context2(&output, nullptr, format, path.c_str()), 0) << path;
  const int file = engine.FOutputFileCount++;
  engine.FOutputFiles[file] = output;
  for (const TStreamPlan& plan : streams) {
    AVStream* stream = av::avformat_new_stream(output, nullptr);
    ASSERT_NE(stream, nullptr);
    // The codec entry is keyed by output file and by the new stream's index.
    TOutputCodec& codec = engine.FOutputCodecs[file][stream->index];
    if (plan.Encoder.empty()) {
      // A copied stream gets only its type; its codec parameters are left unset here.
      stream->codecpar->codec_type = plan.Type;
      codec.StreamCopy = true;
      continue;
    }
    const AVCodec* encoder = av::avcodec_find_encoder_by_name(plan.Encoder.c_str());
    ASSERT_NE(encoder, nullptr) << plan.Encoder;
    AVCodecContext* enc = av::avcodec_alloc_context3(encoder);
    codec.Context = enc;
    // Fixed encoder settings: 160x120 YUV 4:2:0 at 1/25 for video, and 44100 Hz stereo for audio.
    if (plan.Type == Video) {
      enc->width = 160;
      enc->height = 120;
      enc->pix_fmt = AV_PIX_FMT_YUV420P;
      enc->time_base = AVRational{1, 25};
    } else if (plan.Type == Audio) {
      enc->sample_rate = 44100;
      // Uses the encoder's first listed sample format, and S16 when it lists none.
      enc->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
      av::av_channel_layout_default(&enc->ch_layout, 2);
      enc->time_base = AVRational{1, 44100};
    }
  }
  // Formats flagged AVFMT_NOFILE, such as rtp, do their own I/O, so only the others get a file
  // opened here.
  if (!(output->oformat->flags & AVFMT_NOFILE)) {
    ASSERT_GE(av::avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE), 0) << path;
  }
}

// Turns the engine's exception into its message, or returns an empty string on success. Other
// exception types propagate.
std::string RunTranscode(TCustomFFmpeg& engine) {
  try {
    engine.Transcode();
  } catch (const FFMpegException& error) {
    return error.what();
  }
  return "";
}

double Seconds(int64_t microseconds) { return microseconds / 1e6; }

// Every packet of one stream of a file, as (pts in seconds, size).
struct TPacketInfo {
  // In seconds.
  double Pts;
  double Duration;
  // In bytes.
  int Size;
  bool Key;
};
std::vector<TPacketInfo> ReadPackets(const std::string& path, AVMediaType type) {
  std::vector<TPacketInfo> packets;
  AVFormatContext* input = nullptr;
  // An unreadable file yields an empty list rather than a failure.
  if (av::avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) return packets;
  av::avformat_find_stream_info(input, nullptr);
  AVPacket* packet = av::av_packet_alloc();
  while (av::av_read_frame(input, packet) >= 0) {
    const AVStream* stream = input->streams[packet->stream_index];
    // Collects the packets of every stream of the given type, in read order.
    if (stream->codecpar->codec_type == type)
      packets.push_back({packet->pts * av_q2d(stream->time_base), packet->duration * av_q2d(stream->time_base),
                         packet->size, (packet->flags & AV_PKT_FLAG_KEY) != 0});
    av::av_packet_unref(packet);
  }
  av::av_packet_free(&packet);
  av::avformat_close_input(&input);
  return packets;
}

// Copies the single audio stream of source into a NUT file with an empty packet after every packet,
// as some demuxers deliver them.
void WriteWithEmptyPackets(const std::string& source, const std::string& target) {
  AVFormatContext* input = nullptr;
  ASSERT_GE(av::avformat_open_input(&input, source.c_str(), nullptr, nullptr), 0);
  ASSERT_GE(av::avformat_find_stream_info(input, nullptr), 0);
  AVFormatContext* output = nullptr;
  ASSERT_GE(av::avformat_alloc_output_context2(&output, nullptr, "nut", target.c_str()), 0);
  AVStream* stream = av::avformat_new_stream(output, nullptr);
  ASSERT_NE(stream, nullptr);
  // Only stream 0 is copied, so the source is expected to hold a single stream.
  ASSERT_GE(av::avcodec_parameters_copy(stream->codecpar, input->streams[0]->codecpar), 0);
  stream->time_base = input->streams[0]->time_base;
  ASSERT_GE(av::avio_open(&output->pb, target.c_str(), AVIO_FLAG_WRITE), 0);
  ASSERT_GE(av::avformat_write_header(output, nullptr), 0);
  AVPacket* packet = av::av_packet_alloc();
  AVPacket* empty = av::av_packet_alloc();
  while (av::av_read_frame(input, packet) >= 0) {
    // avformat_write_header may change the output stream's time base, so packets are rescaled from
    // the input's.
    av::av_packet_rescale_ts(packet, input->streams[0]->time_base, stream->time_base);
    packet->stream_index = 0;
    // The pts is saved before av_write_frame takes the packet.
    const int64_t pts = packet->pts;
    ASSERT_GE(av::av_write_frame(output, packet), 0);
    av::av_packet_unref(packet);
    ASSERT_GE(av::av_new_packet(empty, 0), 0);
    // The empty packet is placed one tick after the real one, in the output time base, so
    // timestamps keep increasing.
    empty->pts = empty->dts = pts + 1;
    empty->flags = AV_PKT_FLAG_KEY;
    ASSERT_GE(av::av_write_frame(output, empty), 0);
    av::av_packet_unref(empty);
  }
  ASSERT_GE(av::av_write_trailer(output), 0);
  av::av_packet_free(&packet);
  av::av_packet_free(&empty);
  av::avio_closep(&output->pb);
  av::avformat_free_context(output);
  av::avformat_close_input(&input);
}

// The rotation a phone records: a display matrix turning the picture by 90 degrees.
constexpr int32_t kQuarterTurn[9] = {0, 65536, 0, -65536, 0, 0, 0, 0, 1 << 30};

// Remuxes source (video, then audio) into an MP4 whose video is marked 4:3 in its pixels and turned by
// a quarter, and whose English sound starts 0.2 s after the pictures.
void WriteWithStreamProperties(const std::string& source, const std::string& target) {
  AVFormatContext* input = nullptr;
  ASSERT_GE(av::avformat_open_input(&input, source.c_str(), nullptr, nullptr), 0);
  ASSERT_GE(av::avformat_find_stream_info(input, nullptr), 0);
  AVFormatContext* output = nullptr;
  ASSERT_GE(av::avformat_alloc_output_context2(&output, nullptr, "mp4", target.c_str()), 0);
  for (unsigned s = 0; s < input->nb_streams; ++s) {
    AVStream* stream = av::avformat_new_stream(output, nullptr);
    ASSERT_NE(stream, nullptr);
    ASSERT_GE(av::avcodec_parameters_copy(stream->codecpar, input->streams[s]->codecpar), 0);
    // Clearing the tag lets the mp4 muxer choose its own tag for the codec instead of the source
    // container's.
    stream->codecpar->codec_tag = 0;
    stream->time_base = input->streams[s]->time_base;
    if (stream->codecpar->codec_type == Video) {
      // Set on both the stream and its parameters.
      stream->sample_aspect_ratio = stream->codecpar->sample_aspect_ratio = AVRational{4, 3};
      // A side-data buffer the size of the matrix, filled below.
      uint8_t* matrix = av::av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, sizeof kQuarterTurn);
      ASSERT_NE(matrix, nullptr);
      memcpy(matrix, kQuarterTurn, sizeof kQuarterTurn);
    } else {
      // Every non-video stream is marked English.
      av::av_dict_set(&stream->metadata, "language", "eng", 0);
    }
  }
  ASSERT_GE(av::avio_open(&output->pb, target.c_str(), AVIO_FLAG_WRITE), 0);
  ASSERT_GE(av::avformat_write_header(output, nullptr), 0);
  AVPacket* packet = av::av_packet_alloc();
  while (av::av_read_frame(input, packet) >= 0) {
    const AVStream* from = input->streams[packet->stream_index];
    const AVStream* to = output->streams[packet->stream_index];
    if (from->codecpar->codec_type == Audio) {
      // 200000 µs is 0.2 s, in the input stream's time base; with a 1/44100 time base that is 8820
      // ticks.
      const int64_t late = av::av_rescale_q(200000, AVRational{1, AV_TIME_BASE}, from->time_base);
      packet->pts += late;
      packet->dts += late;
    }
    // Rescaled after the shift, so the delay is carried into the output time base.
    av::av_packet_rescale_ts(packet, from->time_base, to->time_base);
    // The interleaving write orders packets across streams.
    ASSERT_GE(av::av_interleaved_write_frame(output, packet), 0);
  }
  ASSERT_GE(av::av_write_trailer(output), 0);
  av::av_packet_free(&packet);
  av::avio_closep(&output->pb);
  av::avformat_free_context(output);
  av::avformat_close_input(&input);
}

class TranscodeTest : public TMediaTest {
 protected:
  void SetUp() override {
    TMediaTest::SetUp();
    // Each test starts with an engine on which PrepareJob has been called.
    FEngine.PrepareJob();
  }

  TCustomFFmpeg FEngine;
};

// ---- Stream copy into another container --------------------------------------------------------

struct TCopyCase {
  const char* Clip;
  // The output's file name in scratch; its extension chooses the container.
  const char* Output;
  // The output streams in order; each one is a copy.
  std::vector<AVMediaType> Streams;
};
// Gives parameter print-outs as "clip -> output".
void PrintTo(const TCopyCase& c, std::ostream* out) { *out << c.Clip << " -> " << c.Output; }

class CopyTest : public TranscodeTest, public ::testing::WithParamInterface<TCopyCase> {};

TEST_P(CopyTest, CopiedClipHasTheSameStreamsAndDuration) {
  const TCopyCase& c = GetParam();
  const std::string source = Clip(c.Clip);
  const std::string target = Scratch(c.Output);
  OpenInput(FEngine, source);
  std::vector<TStreamPlan> plan;
  for (AVMediaType type : c.Streams) plan.push_back({type, ""});
  OpenOutput(FEngine, target, plan);

  ASSERT_EQ(RunTranscode(FEngine), "");
  EXPECT_TRUE(FEngine.FFinished);
  // A pure copy opens no codec, so both lists are empty after the run.
  EXPECT_TRUE(FEngine.FOpenedEncoders.empty());
  EXPECT_TRUE(FEngine.FOpenedDecoders.empty());
  // Called before the output is read back.
  FEngine.FreeFileState();

  const TProbedFile in = ProbeFile(source), out = ProbeFile(target);
  ASSERT_EQ(out.Error, "");
  ASSERT_EQ(out.Streams.size(), c.Streams.size());
  for (size_t s = 0; s < c.Streams.size(); ++s) {
    const TProbedStream& copied = out.Streams[s];
    // The original is the source's first stream of the same type; each source here has at most one
    // stream per type.
    const TProbedStream& original = in.Streams[in.FirstStream(copied.Type)];
    EXPECT_EQ(copied.Type, c.Streams[s]);
    EXPECT_EQ(copied.CodecName, original.CodecName);
    EXPECT_EQ(copied.Width, original.Width);
    EXPECT_EQ(copied.SampleRate, original.SampleRate);
    EXPECT_EQ(copied.Channels, original.Channels);
    EXPECT_EQ(copied.PacketCount, original.PacketCount) << "stream " << s;
  }
  // The copy must last as long as the source, within 0.04 s.
  EXPECT_NEAR(Seconds(out.Duration), Seconds(in.Duration), 0.04);
}

INSTANTIATE_TEST_SUITE_P(Containers, CopyTest,
                         ::testing::Values(TCopyCase{"avi_mpeg4_mp3", "copy.mkv", {Video, Audio}},
                                           TCopyCase{"mp4_h264_aac", "copy.mkv", {Video, Audio}},
                                           TCopyCase{"avi_mpeg4_mp3", "copy.mp4", {Video, Audio}},
                                           TCopyCase{"mpg_mpeg2_mp2", "copy.mkv", {Video, Audio}},
                                           TCopyCase{"wav_s16", "copy.mkv", {Audio}}));

// A copy keeps what the stream says about itself: its pixel shape, its rotation, its language, and
// where it starts beside the other streams.
TEST_F(TranscodeTest, CopyKeepsShapeRotationLanguageAndStartOffset) {
  // Runs once with a MOV target and once with an MP4 target.
  for (const char* name : {"kept.mov", "kept.mp4"}) {
    SCOPED_TRACE(name);
    const std::string source = Scratch("phone.mp4"), target = Scratch(name);
    WriteWithStreamProperties(Clip("mp4_h264_aac"), source);
    // A fresh engine each time round the loop, separate from the fixture's FEngine.
    TCustomFFmpeg engine;
    engine.PrepareJob();
    OpenInput(engine, source);
    OpenOutput(engine, target, {{Video, ""}, {Audio, ""}});
    ASSERT_EQ(RunTranscode(engine), "");
    engine.FreeFileState();

    AVFormatContext* output = nullptr;
    ASSERT_GE(av::avformat_open_input(&output, target.c_str(), nullptr, nullptr), 0);
    ASSERT_GE(av::avformat_find_stream_info(output, nullptr), 0);
    ASSERT_EQ(output->nb_streams, 2u);
    const AVStream* video = output->streams[0];
    const AVStream* audio = output->streams[1];
    EXPECT_EQ(av_cmp_q(video->sample_aspect_ratio, AVRational{4, 3}), 0);
    const AVPacketSideData* matrix = nullptr;
    // Looks for the display matrix among the video stream's side data.
    for (int i = 0; i < video->nb_side_data; ++i)
      if (video->side_data[i].type == AV_PKT_DATA_DISPLAYMATRIX) matrix = &video->side_data[i];
    ASSERT_NE(matrix, nullptr);
    ASSERT_EQ(matrix->size, sizeof kQuarterTurn);
    EXPECT_EQ(memcmp(matrix->data, kQuarterTurn, sizeof kQuarterTurn), 0);
    const AVDictionaryEntry* language = av::av_dict_get(audio->metadata, "language", nullptr, 0);
    ASSERT_NE(language, nullptr);
    EXPECT_STREQ(language->value, "eng");
    av::avformat_close_input(&output);

    // The sound starts 0.2 s later than in the clip (less the AAC encoder's priming).
    auto soundAfterPictures = [](const std::string& path) {
      // Takes the smallest picture pts, not the first one read, since reordered pictures can come
      // out of pts order.
      const std::vector<TPacketInfo> pictures = ReadPackets(path, Video), sound = ReadPackets(path, Audio);
      double firstPicture = 1e9;
      for (const TPacketInfo& packet : pictures) firstPicture = std::min(firstPicture, packet.Pts);
      // -1e9 when there is no sound, so the expectations below fail.
      return sound.empty() ? -1e9 : sound.front().Pts - firstPicture;
    };
    // The bound is below 0.2 s because of the priming noted above.
    EXPECT_GT(soundAfterPictures(source), 0.15);
    // The copy keeps the offset within 1 ms.
    EXPECT_NEAR(soundAfterPictures(target), soundAfterPictures(source), 0.001);
  }
}

TEST_F(TranscodeTest, RecordingTimeEndsTheCopyAtThatTime) {
  const std::string target = Scratch("half.mkv");
  OpenInput(FEngine, Clip("avi_mpeg4_mp3"));
  OpenOutput(FEngine, target, {{Video, ""}, {Audio, ""}});
  // 500000 µs, which is 0.5 s.
  FEngine.FRecordingTime = 500000;
  ASSERT_EQ(RunTranscode(FEngine), "");
  EXPECT_TRUE(FEngine.FFinished);
  FEngine.FreeFileState();

  // The loop stops once every output has reached the limit, so the last packet of each stream ends
  // at most one packet after it.
  const std::vector<TPacketInfo> video = ReadPackets(target, Video), audio = ReadPackets(target, Audio);
  ASSERT_FALSE(video.empty());
  ASSERT_FALSE(audio.empty());
  // 0.04 s is added as the last picture's length, so the picture must end between about 0.48 and
  // 0.56 s.
  EXPECT_NEAR(video.back().Pts + 0.04, 0.52, 0.041);
  // The end of the sound is its last pts plus that packet's duration.
  EXPECT_NEAR(audio.back().Pts + audio.back().Duration, 0.513, 0.027);
}

// A copy cut at 0.3 s begins at the last key frame at or before it, and the sound begins there too;
// the output starts at zero, as an encoded one does.
TEST_F(TranscodeTest, OutputStartTimeStartsTheCopyAtTheKeyFrameBeforeIt) {
  // The clip lasts 2 s so that there is a key frame between 0.5 and 1.3 s.
  const std::string source = WriteScratchClip("gop.avi", {.VideoEncoder = "mpeg4", .AudioEncoder = "libmp3lame",
                                                          .DurationSeconds = 2.0});
  const std::string target = Scratch("late.mkv");
  OpenInput(FEngine, source);
  OpenOutput(FEngine, target, {{Video, ""}, {Audio, ""}});
  // 1300000 µs, which is 1.3 s.
  FEngine.FStartTime = 1300000;
  std::string log;
  FEngine.FLogCallback = [&](TCustomFFmpeg&, int, const std::string& text) { log += text + "\n"; };
  ASSERT_EQ(RunTranscode(FEngine), "");
  FEngine.FreeFileState();

  double keyFrame = -1;
  const std::vector<TPacketInfo> sourceVideo = ReadPackets(source, Video);
  for (const TPacketInfo& packet : sourceVideo)
    if (packet.Key && packet.Pts <= 1.3) keyFrame = packet.Pts;
  ASSERT_GT(keyFrame, 0.5) << "the clip needs a key frame between 0.5 s and 1.3 s";
  // The engine logs the chosen key frame with three decimals, built here by the same format.
  EXPECT_NE(log.find(Format("The cut starts at the key frame at %.3f s, at or before 1.300 s", keyFrame)),
            std::string::npos)
      << log;
  const std::vector<TPacketInfo> video = ReadPackets(target, Video), audio = ReadPackets(target, Audio);
  ASSERT_FALSE(video.empty());
  ASSERT_FALSE(audio.empty());
  EXPECT_NEAR(video.front().Pts, 0.0, 0.001);
  EXPECT_TRUE(video.front().Key);
  // The sound starts within one of its own packets of zero.
  EXPECT_NEAR(audio.front().Pts, 0.0, audio.front().Duration);
  // Everything moves back by keyFrame. For example, a key frame at 1.2 s and a last source picture
  // at 1.96 s give 0.76 s.
  EXPECT_NEAR(video.back().Pts, sourceVideo.back().Pts - keyFrame, 0.001);
}

// A video-only file and an audio-only file feed one output: the file whose output lags is read, so
// at a 0.5 s limit both streams have reached about 0.5 s.
TEST_F(TranscodeTest, TwoInputsAdvanceTogether) {
  const std::string videoFile = WriteScratchClip("video.avi", {.VideoEncoder = "mpeg4"});
  // An audio-only source for the second input, file #1.
  const std::string audioFile = WriteScratchClip("audio.mp3", {.AudioEncoder = "libmp3lame"});
  const std::string target = Scratch("joined.mkv");
  OpenInput(FEngine, videoFile);
  OpenInput(FEngine, audioFile);
  OpenOutput(FEngine, target, {{Video, ""}, {Audio, ""}});
  // 500000 µs, which is 0.5 s.
  FEngine.FRecordingTime = 500000;
  ASSERT_EQ(RunTranscode(FEngine), "");
  FEngine.FreeFileState();

  const std::vector<TPacketInfo> video = ReadPackets(target, Video), audio = ReadPackets(target, Audio);
  ASSERT_FALSE(video.empty());
  ASSERT_FALSE(audio.empty());
  EXPECT_NEAR(video.back().Pts, 0.5, 0.05);
  EXPECT_NEAR(audio.back().Pts, 0.5, 0.06);
}

TEST_F(TranscodeTest, ShortestEndsWithTheShorterInput) {
  const std::string videoFile = WriteScratchClip("video.avi", {.VideoEncoder = "mpeg4"});
  const std::string audioFile =
      WriteScratchClip("audio.wav", {.AudioEncoder = "pcm_s16le", .DurationSeconds = 0.4});
  const std::string target = Scratch("shortest.mkv");
  OpenInput(FEngine, videoFile);
  OpenInput(FEngine, audioFile);
  OpenOutput(FEngine, target, {{Video, ""}, {Audio, ""}});
  // The output ends with its shortest stream.
  FEngine.FShortest = 1;
  ASSERT_EQ(RunTranscode(FEngine), "");
  FEngine.FreeFileState();

  const std::vector<TPacketInfo> video = ReadPackets(target, Video);
  ASSERT_FALSE(video.empty());
  // The copied video must end near the 0.4 s sound rather than run to the end of its own clip.
  EXPECT_LT(video.back().Pts, 0.6);
}

TEST_F(TranscodeTest, VideoFrameLimitEndsTheRunWithTheTrailerWritten) {
  const std::string source =
      WriteScratchClip("fast.avi", {.VideoEncoder = "mpeg4", .Width = 64, .Height = 48, .FrameRateNum = 100,
                                    .AudioEncoder = "libmp3lame", .DurationSeconds = 1.5});
  const std::string target = Scratch("hundred.mkv");
  OpenInput(FEngine, source);
  OpenOutput(FEngine, target, {{Video, ""}, {Audio, ""}});
  // Index 0 is AVMEDIA_TYPE_VIDEO's value, so this limits video to 100 pictures.
  FEngine.FMaxFrames[0] = 100;
  ASSERT_EQ(RunTranscode(FEngine), "");
  EXPECT_TRUE(FEngine.FFinished);
  FEngine.FreeFileState();

  const TProbedFile out = ProbeFile(target);
  ASSERT_EQ(out.Error, "");
  ASSERT_GE(out.FirstStream(Video), 0);
  EXPECT_EQ(out.Streams[out.FirstStream(Video)].PacketCount, 100);
  // The duration is read from the trailer, so 1.0 s shows the file was finished.
  EXPECT_NEAR(Seconds(out.Duration), 1.0, 0.05);  // the trailer (with its duration) is there
}

// With rate emulation a one-second clip takes a second; a stop request from another thread ends it
// early, and the file is still finished with its trailer.
TEST_F(TranscodeTest, StopRequestLeavesAPlayableFile) {
  const std::string target = Scratch("stopped.mkv");
  OpenInput(FEngine, Clip("avi_mpeg4_mp3"));
  OpenOutput(FEngine, target, {{Video, ""}, {Audio, ""}});
  // Rate emulation on input #0 makes the run last about as long as the clip.
  FEngine.FInputRateEmulation[0] = 1;
  // The sentinel stays in place if the worker never sets a result, so the test fails.
  std::string error = "not run";
  std::thread worker([&] { error = RunTranscode(FEngine); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Set while the worker is still running, about 300 ms in.
  FEngine.FStopRequested = true;
  worker.join();
  ASSERT_EQ(error, "");
  // A stopped run does not count as finished.
  EXPECT_FALSE(FEngine.FFinished);
  FEngine.FreeFileState();

  const TProbedFile out = ProbeFile(target);
  ASSERT_EQ(out.Error, "");
  ASSERT_EQ(out.Streams.size(), 2u);
  const int pictures = out.Streams[out.FirstStream(Video)].PacketCount;
  EXPECT_GT(pictures, 0);
  // The upper bound on pictures shows the run ended early.
  EXPECT_LT(pictures, 25);
  EXPECT_GT(Seconds(out.Duration), 0.0);
}

// ---- Subtitles -------------------------------------------------------------------------------------

TEST_F(TranscodeTest, TextSubtitlesAreReencoded) {
  const std::string target = Scratch("subtitles.mkv");
  OpenInput(FEngine, Clip("mkv_subrip"));
  // The video is copied and the text subtitles are re-encoded as ass.
  OpenOutput(FEngine, target, {{Video, ""}, {Subtitle, "ass"}});
  ASSERT_EQ(RunTranscode(FEngine), "");
  FEngine.FreeFileState();

  const TProbedFile out = ProbeFile(target);
  ASSERT_EQ(out.Error, "");
  const int index = out.FirstStream(Subtitle);
  ASSERT_GE(index, 0);
  EXPECT_EQ(out.Streams[index].CodecName, "ass");
  const std::vector<TPacketInfo> cues = ReadPackets(target, Subtitle);
  const std::vector<TPacketInfo> original = ReadPackets(Clip("mkv_subrip"), Subtitle);
  ASSERT_EQ(cues.size(), 2u);
  ASSERT_EQ(original.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    // Each cue keeps its time within 0.5 ms.
    EXPECT_NEAR(cues[i].Pts, original[i].Pts, 0.0005);
    // The duration comes from the cue's end minus its start.
    EXPECT_NEAR(cues[i].Duration, (SubtitleCues[i].EndMs - SubtitleCues[i].StartMs) / 1000.0, 0.0005);
  }
}

// A DVB page is followed by an empty page at the end of its display time, which clears it.
TEST_F(TranscodeTest, DvbSubtitlesGetAClearingPage) {
  const std::string target = Scratch("dvb.mkv");
  OpenInput(FEngine, Clip("mkv_dvbsub"));
  OpenOutput(FEngine, target, {{Video, ""}, {Subtitle, "dvbsub"}});
  ASSERT_EQ(RunTranscode(FEngine), "");
  FEngine.FreeFileState();

  // The page shows for the cue's duration in the container, not for the DVB page time-out (30 s).
  const std::vector<TPacketInfo> pages = ReadPackets(target, Subtitle);
  const std::vector<TPacketInfo> original = ReadPackets(Clip("mkv_dvbsub"), Subtitle);
  // Two cues give four pages: each page is followed by its clearing page.
  ASSERT_EQ(pages.size(), 4u);
  ASSERT_EQ(original.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const double length = (SubtitleCues[i].EndMs - SubtitleCues[i].StartMs) / 1000.0;
    // Page 2i shows at the cue's start, and page 2i + 1 clears it at start plus length.
    EXPECT_NEAR(pages[2 * i].Pts, original[i].Pts, 0.0005);
    EXPECT_NEAR(pages[2 * i + 1].Pts, original[i].Pts + length, 0.0005);
    // The clearing page is smaller than the page it clears.
    EXPECT_LT(pages[2 * i + 1].Size, pages[2 * i].Size);
  }
  // The file's duration follows the cues rather than the page time-out.
  EXPECT_LT(Seconds(ProbeFile(target).Duration), 1.1);
}

// Subtitle streams are sparse: a gap between cues is not a timestamp discontinuity, so it does not
// move the input's offset (which would shift picture and sound).
TEST_F(TranscodeTest, SubtitleGapsAreNotDiscontinuities) {
  const std::string target = Scratch("sparse.mkv");
  OpenInput(FEngine, Clip("mkv_subrip"));
  OpenOutput(FEngine, target, {{Video, ""}, {Audio, ""}, {Subtitle, ""}});
  // 0.05 s is far below the gaps between cues, so they would count as jumps if subtitles were
  // checked.
  FEngine.FDtsDeltaThreshold = 0.05f;
  ASSERT_EQ(RunTranscode(FEngine), "");
  // The offset was set from start_time in OpenInput and must still be zero.
  EXPECT_EQ(FEngine.FInputTsOffsets[0], 0);
  FEngine.FreeFileState();

  const std::vector<TPacketInfo> cues = ReadPackets(target, Subtitle);
  ASSERT_EQ(cues.size(), 2u);
  EXPECT_NEAR(cues[1].Pts, ReadPackets(Clip("mkv_subrip"), Subtitle)[1].Pts, 0.0005);
}

// A hole of five pictures (0.2 s) in the video is a discontinuity at a 0.1 s threshold: the input's
// offset moves back by the jump and the copy stays continuous.
TEST_F(TranscodeTest, TimestampJumpMovesTheInputOffset) {
  const std::string target = Scratch("closed.mkv");
  OpenInput(FEngine, Clip("mkv_gap"));
  OpenOutput(FEngine, target, {{Video, ""}});
  // The 0.2 s hole is above this 0.1 s threshold.
  FEngine.FDtsDeltaThreshold = 0.1f;
  // Verbose level 3 makes the engine log the discontinuity line checked below.
  FEngine.FVerbose = 3;
  std::vector<std::string> lines;
  FEngine.FLogCallback = [&](TCustomFFmpeg&, int, const std::string& text) { lines.push_back(text); };
  ASSERT_EQ(RunTranscode(FEngine), "");
  // The offset moves back by 200000 µs, the 0.2 s jump.
  EXPECT_EQ(FEngine.FInputTsOffsets[0], -200000);
  bool logged = false;
  for (const std::string& line : lines) logged |= line == "timestamp discontinuity 200000, new offset= -200000";
  EXPECT_TRUE(logged);
  FEngine.FreeFileState();

  const std::vector<TPacketInfo> video = ReadPackets(target, Video);
  // 20 pictures around the hole.
  ASSERT_EQ(video.size(), 20u);
  // The last picture arrives 0.2 s earlier than in the source.
  EXPECT_NEAR(video.back().Pts, ReadPackets(Clip("mkv_gap"), Video).back().Pts - 0.2, 0.0005);
}

TEST_F(TranscodeTest, CopyLogsTheStreamMapping) {
  OpenInput(FEngine, Clip("avi_mpeg4_mp3"));
  OpenOutput(FEngine, Scratch("mapped.mkv"), {{Audio, ""}});
  // Input file 0, stream 1, synced to file 0, stream 0; the field order matches the messages in
  // the failure cases.
  FEngine.FStreamMaps[0] = {0, 1, 0, 0};
  FEngine.FStreamMapCount = 1;
  std::vector<std::string> lines;
  FEngine.FLogCallback = [&](TCustomFFmpeg&, int, const std::string& text) { lines.push_back(text); };
  ASSERT_EQ(RunTranscode(FEngine), "");
  // The mapping header and its two lines must be the first three log lines.
  const std::vector<std::string> mapping = {"Stream mapping:", "  Stream #0.1 -> #0.0", " [sync #0.0]"};
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), mapping);
}

// Without maps, a second output stream of a type finds no unused input stream of that type and
// takes the last one, so both copy the same source.
TEST_F(TranscodeTest, TwoOutputStreamsShareTheLastInputStreamOfTheirType) {
  const std::string target = Scratch("twice.mkv");
  OpenInput(FEngine, Clip("avi_mpeg4_mp3"));
  // Two audio copies with no maps.
  OpenOutput(FEngine, target, {{Audio, ""}, {Audio, ""}});
  ASSERT_EQ(RunTranscode(FEngine), "");
  FEngine.FreeFileState();
  const TProbedFile in = ProbeFile(Clip("avi_mpeg4_mp3")), out = ProbeFile(target);
  ASSERT_EQ(out.Error, "");
  ASSERT_EQ(out.CountStreams(Audio), 2);
  const int packets = in.Streams[in.FirstStream(Audio)].PacketCount;
  EXPECT_EQ(out.Streams[0].PacketCount, packets);
  EXPECT_EQ(out.Streams[1].PacketCount, packets);
}

// When every output is an rtp stream, the run logs the session description.
TEST_F(TranscodeTest, RtpOutputsLogTheSessionDescription) {
  OpenInput(FEngine, Clip("wav_s16"));
  // The port in the URL reappears in the SDP's m= line.
  OpenOutput(FEngine, "rtp://127.0.0.1:45004", {{Audio, ""}});
  std::vector<std::string> lines;
  FEngine.FLogCallback = [&](TCustomFFmpeg&, int, const std::string& text) { lines.push_back(text); };
  ASSERT_EQ(RunTranscode(FEngine), "");
  std::string sdp;
  for (const std::string& line : lines)
    if (line.rfind("SDP: ", 0) == 0) sdp = line;
  // The SDP begins with "v=0".
  EXPECT_EQ(sdp.rfind("SDP: v=0", 0), 0u) << sdp;
  EXPECT_NE(sdp.find("m=audio 45004 RTP/AVP"), std::string::npos) << sdp;
  // The logged SDP has no trailing whitespace or newline.
  EXPECT_FALSE(std::isspace(static_cast<unsigned char>(sdp.back())));
}

// "itsscale" multiplies an input stream's timestamps: a scale of 2 plays the copied video at half speed.
TEST_F(TranscodeTest, TimestampScaleStretchesTheStream) {
  const std::string target = Scratch("slow.mkv");
  OpenInput(FEngine, Clip("avi_mpeg4_mp3"));
  OpenOutput(FEngine, target, {{Video, ""}});
  // Scales file 0, stream 0 by 2.0.
  FEngine.FInputTsScales[0][0] = 2.0;
  ASSERT_EQ(RunTranscode(FEngine), "");
  FEngine.FreeFileState();
  const std::vector<TPacketInfo> original = ReadPackets(Clip("avi_mpeg4_mp3"), Video);
  const std::vector<TPacketInfo> slow = ReadPackets(target, Video);
  ASSERT_EQ(slow.size(), original.size());
  // Every pts doubles, within 1.5 ms.
  for (size_t i = 0; i < slow.size(); ++i) EXPECT_NEAR(slow[i].Pts, 2 * original[i].Pts, 0.0015) << i;
}

// Empty packets carry nothing to decode or copy: they are skipped, never taken for a failure (an
// empty packet would also tell the decoder that its input has ended).
TEST_F(TranscodeTest, EmptyPacketsAreSkipped) {
  const std::string source = Clip("wav_s16");
  const std::string withEmpty = Scratch("empty.nut");
  WriteWithEmptyPackets(source, withEmpty);
  // One empty packet per real packet doubles the count.
  ASSERT_EQ(ReadPackets(withEmpty, Audio).size(), 2 * ReadPackets(source, Audio).size());

  const std::string decoded = Scratch("decoded.wav"), copied = Scratch("copied.mkv");
  OpenInput(FEngine, withEmpty);
  // One input feeds two outputs: a decoded PCM copy and a stream copy.
  OpenOutput(FEngine, decoded, {{Audio, "pcm_s16le"}});
  OpenOutput(FEngine, copied, {{Audio, ""}});
  std::vector<std::string> lines;
  FEngine.FLogCallback = [&](TCustomFFmpeg&, int, const std::string& text) { lines.push_back(text); };
  ASSERT_EQ(RunTranscode(FEngine), "");
  FEngine.FreeFileState();
  // No decoding error is logged for any line.
  for (const std::string& line : lines) EXPECT_EQ(line.find("Error while decoding"), std::string::npos) << line;

  // The decoded samples are identical to the original PCM.
  EXPECT_EQ(DecodeAudioSamples(decoded).Samples, DecodeAudioSamples(source).Samples);
  // The copy drops the empty packets, so its packet count equals the source's.
  EXPECT_EQ(ReadPackets(copied, Audio).size(), ReadPackets(source, Audio).size());
}

// ---- Damaged inputs -----------------------------------------------------------------------------

struct TDamageCase {
  const char* Name;
  const char* Clip;
  bool Truncate;  // otherwise garbage in the middle
};
void PrintTo(const TDamageCase& c, std::ostream* out) { *out << c.Name; }

class DamagedCopyTest : public TranscodeTest, public ::testing::WithParamInterface<TDamageCase> {};

TEST_P(DamagedCopyTest, CopyOfADamagedClipEndsCleanly) {
  const TDamageCase& c = GetParam();
  const std::string source = Clip(c.Clip);
  // Keeps the source's extension, so the damaged file is opened as the same kind of container.
  const std::string damaged = Scratch(std::string("damaged") + fs::path(source).extension().string());
  // Truncates to half the size, or garbles 3000 bytes in the middle.
  const std::string error = c.Truncate ? WriteTruncatedCopy(source, damaged, fs::file_size(source) / 2)
                                       : WriteGarbledCopy(source, damaged, 3000);
  ASSERT_EQ(error, "");
  const std::string target = Scratch("repaired.mkv");
  OpenInput(FEngine, damaged);
  std::vector<TStreamPlan> plan;
  // One copy stream per input stream, with the same types.
  for (unsigned s = 0; s < FEngine.FInputFiles[0]->nb_streams; ++s)
    plan.push_back({FEngine.FInputFiles[0]->streams[s]->codecpar->codec_type, ""});
  OpenOutput(FEngine, target, plan);
  const std::string result = RunTranscode(FEngine);
  FEngine.FreeFileState();
  // Either the run succeeds and leaves a readable file, or it fails and leaves no file.
  if (result.empty()) {
    EXPECT_EQ(ProbeFile(target).Error, "");
  } else {
    EXPECT_FALSE(fs::exists(target)) << result;
  }
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedCopyTest,
                         ::testing::Values(TDamageCase{"truncated_avi", "avi_mpeg4_mp3", true},
                                           TDamageCase{"garbled_avi", "avi_mpeg4_mp3", false},
                                           TDamageCase{"truncated_mpg", "mpg_mpeg2_mp2", true},
                                           TDamageCase{"garbled_mpg", "mpg_mpeg2_mp2", false},
                                           TDamageCase{"garbled_mkv", "mkv_subrip", false},
                                           TDamageCase{"garbled_mp4", "mp4_h264_aac", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Set-up failures ------------------------------------------------------------------------------

struct TFailureCase {
  const char* Name;
  // Sets up the engine, given the scratch directory.
  std::function<void(TCustomFFmpeg&, const std::string& scratch)> Arrange;
  // The exact text the engine's exception must carry.
  const char* Message;
};
void PrintTo(const TFailureCase& c, std::ostream* out) { *out << c.Name; }

class SetupFailureTest : public TranscodeTest, public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(SetupFailureTest, FailsWithItsMessageAndReleasesTheRun) {
  const TFailureCase& c = GetParam();
  // The fixture's scratch directory is passed so outputs land where the emptiness check looks.
  c.Arrange(FEngine, FScratch.Path().string());
  EXPECT_EQ(RunTranscode(FEngine), c.Message);
  EXPECT_TRUE(FEngine.FOpenedEncoders.empty());
  EXPECT_TRUE(FEngine.FOpenedDecoders.empty());
  EXPECT_FALSE(FEngine.FFinished);
  // Called before the scratch directory is checked for leftovers.
  FEngine.FreeFileState();
  // Nothing was written: the empty outputs are gone.
  EXPECT_TRUE(fs::is_empty(FScratch.Path()));
}

// Copies the avi clip's video and audio into out.mkv.
void CopyAll(TCustomFFmpeg& engine, const std::string& scratch) {
  OpenInput(engine, CatalogueClip("avi_mpeg4_mp3"));
  OpenOutput(engine, scratch + "/out.mkv", {{Video, ""}, {Audio, ""}});
}

INSTANTIATE_TEST_SUITE_P(
    Messages, SetupFailureTest,
    ::testing::Values(
        TFailureCase{"no_stream",
                     [](TCustomFFmpeg& e, const std::string& s) {
                       OpenInput(e, CatalogueClip("avi_mpeg4_mp3"));
                       // An output with an empty stream list.
                       OpenOutput(e, s + "/out.mkv", {});
                     },
                     "Output file does not contain any stream"},
        TFailureCase{"map_count",
                     [](TCustomFFmpeg& e, const std::string& s) {
                       CopyAll(e, s);
                       // One map for two output streams.
                       e.FStreamMapCount = 1;
                     },
                     "Number of stream maps must match number of output streams"},
        TFailureCase{"missing_input_stream",
                     [](TCustomFFmpeg& e, const std::string& s) {
                       CopyAll(e, s);
                       // Names input file 1, but only file 0 is open.
                       e.FStreamMaps[0] = {1, 0, 0, 0};
                       e.FStreamMaps[1] = {0, 1, 0, 1};
                       e.FStreamMapCount = 2;
                     },
                     "Could not find input stream #1.0"},
        TFailureCase{"missing_sync_stream",
                     [](TCustomFFmpeg& e, const std::string& s) {
                       CopyAll(e, s);
                       // Names sync stream 5, which the clip does not have.
                       e.FStreamMaps[0] = {0, 0, 0, 5};
                       e.FStreamMaps[1] = {0, 1, 0, 1};
                       e.FStreamMapCount = 2;
                     },
                     "Could not find sync stream #0.5"},
        TFailureCase{"type_mismatch",
                     [](TCustomFFmpeg& e, const std::string& s) {
                       CopyAll(e, s);
                       // Both maps take stream 1, so video output stream 0 gets a non-video input.
                       e.FStreamMaps[0] = {0, 1, 0, 1};
                       e.FStreamMaps[1] = {0, 1, 0, 1};
                       e.FStreamMapCount = 2;
                     },
                     "Codec type mismatch for mapping #0.1 -> #0.0"},
        TFailureCase{"no_matching_input",
                     [](TCustomFFmpeg& e, const std::string& s) {
                       OpenInput(e, CatalogueClip("wav_s16"));
                       // The wav clip has only audio, so the second, video output stream finds no
                       // input.
                       OpenOutput(e, s + "/out.mkv", {{Audio, ""}, {Video, ""}});
                     },
                     "Could not find input stream matching output stream #0.1"},
        TFailureCase{"program_without_stream",
                     [](TCustomFFmpeg& e, const std::string& s) {
                       CopyAll(e, s);
                       // A program id that no input stream matches, as the expected message shows.
                       e.FProgramID = 7;
                     },
                     "Could not find input stream matching output stream #0.0"},
        TFailureCase{"copy_with_volume",
                     [](TCustomFFmpeg& e, const std::string& s) {
                       CopyAll(e, s);
                       // A volume change needs decoded frames, which a copy never has.
                       e.FAudioVolume = 255;
                     },
                     "-acodec copy and -vol are incompatible (frames are not decoded)"},
        TFailureCase{"copy_with_custom_hook",
                     [](TCustomFFmpeg& e, const std::string& s) {
                       CopyAll(e, s);
                       e.FCustomHookCallback = [](TCustomFFmpeg&, THookBitmap&, int, int64_t, bool&, bool&) {};
                     },
                     "-vcodec copy and CustomHook are incompatible (frames are not decoded)"},
        TFailureCase{"copy_with_vhook",
                     [](TCustomFFmpeg& e, const std::string& s) {
                       CopyAll(e, s);
                       e.FUsingVHook = true;
                     },
                     "-vcodec copy and -vhook are incompatible (frames are not decoded)"},
        TFailureCase{"bad_output_meta_map",
                     [](TCustomFFmpeg& e, const std::string& s) {
                       CopyAll(e, s);
                       // Names output file 3, but only file 0 exists.
                       e.FMetaDataMaps[0] = {3, 0};
                       e.FMetaDataMapCount = 1;
                     },
                     "Invalid output file index 3 map_meta_data(3,0)"},
        TFailureCase{"bad_input_meta_map",
                     [](TCustomFFmpeg& e, const std::string& s) {
                       CopyAll(e, s);
                       // Names input file 2, but only file 0 exists.
                       e.FMetaDataMaps[0] = {0, 2};
                       e.FMetaDataMapCount = 1;
                     },
                     "Invalid input file index 2 map_meta_data(0,2)"},
        TFailureCase{"encoder_does_not_open",
                     [](TCustomFFmpeg& e, const std::string& s) {
                       OpenInput(e, CatalogueClip("avi_mpeg4_mp3"));
                       OpenOutput(e, s + "/out.avi", {{Video, "h263"}});  // h263 has no 160x120 size
                     },
                     "Error while opening codec for output stream #0.0 - maybe incorrect parameters such as "
                     "bit_rate, rate, width or height: The H.263 encoder cannot write pictures of 160x120"},
        TFailureCase{"no_scaler_for_the_crop",
                     [](TCustomFFmpeg& e, const std::string& s) {
                       OpenInput(e, CatalogueClip("avi_mpeg4_mp3"));
                       OpenOutput(e, s + "/out.avi", {{Video, "mpeg4"}});
                       // The left crop of 200 exceeds the 160-pixel picture.
                       e.FCropLeft = 200;  // wider than the 160-pixel picture
                     },
                     "Cannot get resampling context"},
        TFailureCase{"no_picture_in_the_output_format",
                     [](TCustomFFmpeg& e, const std::string& s) {
                       OpenInput(e, CatalogueClip("avi_mpeg4_mp3"));
                       OpenOutput(e, s + "/out.avi", {{Video, "mpeg4"}});
                       // Removes the pixel format from the output video encoder.
                       e.FOutputCodecs[0][0].Context->pix_fmt = AV_PIX_FMT_NONE;
                     },
                     "Cannot allocate temp picture, check pix fmt"},
        TFailureCase{"second_pass_without_statistics",
                     [](TCustomFFmpeg& e, const std::string& s) {
                       OpenInput(e, CatalogueClip("avi_mpeg4_mp3"));
                       OpenOutput(e, s + "/out.avi", {{Video, "mpeg4"}});
                       // The log file's suffix follows the stream index: -0 here and -1 in the
                       // next case.
                       e.FOutputCodecs[0][0].Context->flags |= AV_CODEC_FLAG_PASS2;
                       e.FPassLogFileName = "/nonexistent/stats";
                     },
                     "creat open fail: /nonexistent/stats-0.log"},
        TFailureCase{"first_pass_file_not_created",
                     [](TCustomFFmpeg& e, const std::string& s) {
                       OpenInput(e, CatalogueClip("avi_mpeg4_mp3"));
                       OpenOutput(e, s + "/out.avi", {{Audio, ""}, {Video, "mpeg4"}});
                       // Output stream 1 is the encoded video; stream 0 is copied audio.
                       e.FOutputCodecs[0][1].Context->flags |= AV_CODEC_FLAG_PASS1;
                       e.FPassLogFileName = "/nonexistent/stats";
                     },
                     "creat file fail: /nonexistent/stats-1.log"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The second output's header fails (mp4 cannot carry 16-bit PCM): the first output's header is written
// and its encoder was open; both are released and no output file stays behind.
TEST_F(TranscodeTest, HeaderFailureClosesEveryCodecAndRemovesThePartialOutputs) {
  OpenInput(FEngine, Clip("mpg_mpeg2_mp2"));
  const std::string first = Scratch("first.avi"), second = Scratch("second.mp4");
  OpenOutput(FEngine, first, {{Video, "mpeg4"}});
  OpenOutput(FEngine, second, {{Audio, "pcm_s16le"}});
  // Output #0's header succeeds and output #1's fails.
  EXPECT_EQ(RunTranscode(FEngine), "Could not write header for output file #1 (incorrect codec parameters ?)");
  EXPECT_TRUE(FEngine.FOpenedEncoders.empty());
  EXPECT_TRUE(FEngine.FOpenedDecoders.empty());
  // The first output's encoder context is cleared as well as closed.
  EXPECT_EQ(FEngine.FOutputCodecs[0][0].Context, nullptr);
  FEngine.FreeFileState();
  // The partial first output is removed along with the second.
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
}

}  // namespace
