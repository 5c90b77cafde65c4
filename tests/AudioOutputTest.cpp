// The audio output stage on its own: chunks of any size, strong rate changes, the end-of-stream drain.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FFmpeg.h"
#include "MediaLibraries.h"
#include "TestMedia.h"

using namespace testmedia;

namespace {

class AudioOutputTest : public TMediaTest {
 protected:
  void TearDown() override {
    ReleaseEncoderWork(FOutput);
    av::swr_free(&FOutput.AudioResampler);
    av::av_audio_fifo_free(FOutput.SampleFifo);
    av::avcodec_free_context(&FDecoder);
    // The engine frees the output file and its encoder with its file state.
  }

  // An output whose one stream encodes with `encoder` at the given rate and channel count, fed
  // by a source of 16-bit samples at `sourceRate` and `sourceChannels`.
  void Open(const std::string& path, const char* encoderName, int rate, int channels, int sourceRate,
            int sourceChannels) {
    FEngine.PrepareJob();
    AVFormatContext* output = nullptr;
    ASSERT_GE(av::avformat_alloc_output_context2(&output, nullptr, nullptr, path.c_str()), 0);
    FEngine.FOutputFiles[0] = output;
    FEngine.FOutputFileCount = 1;
    AVStream* stream = av::avformat_new_stream(output, nullptr);
    const AVCodec* encoder = av::avcodec_find_encoder_by_name(encoderName);
    ASSERT_NE(encoder, nullptr);
    AVCodecContext* enc = av::avcodec_alloc_context3(encoder);
    FEngine.FOutputCodecs[0][0].Context = enc;
    enc->sample_rate = rate;
    enc->sample_fmt = encoder->sample_fmts[0];
    av::av_channel_layout_default(&enc->ch_layout, channels);
    enc->time_base = AVRational{1, rate};
    ASSERT_GE(av::avcodec_open2(enc, encoder, nullptr), 0);
    ASSERT_GE(av::avcodec_parameters_from_context(stream->codecpar, enc), 0);
    stream->time_base = enc->time_base;
    ASSERT_GE(av::avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(av::avformat_write_header(output, nullptr), 0);

    FDecoder = av::avcodec_alloc_context3(nullptr);
    FDecoder->sample_rate = sourceRate;
    av::av_channel_layout_default(&FDecoder->ch_layout, sourceChannels);
    FInput.Dec = FDecoder;
    FOutput.Stream = stream;
    FOutput.Enc = enc;
    FOutput.EncodingNeeded = 1;
    FOutput.SyncSource = &FInput;
    FOutput.AudioResample = rate != sourceRate;
  }

  void Close() {
    FEngine.FlushAudioEncoder(FEngine.FOutputFiles[0], FOutput);
    ASSERT_GE(av::av_write_trailer(FEngine.FOutputFiles[0]), 0);
  }

  TFFmpeg FEngine;
  AVCodecContext* FDecoder = nullptr;
  TInputStreamState FInput;
  TOutputStreamState FOutput;
};

TEST_F(AudioOutputTest, OneLongChunkUpsampledTwelveTimesIsConvertedWhole) {
  const std::string path = Scratch("up.wav");
  Open(path, "pcm_s16le", 96000, 2, 8000, 1);
  // Two seconds of an 8 kHz mono tone in one chunk: 768000 bytes once converted.
  std::vector<int16_t> chunk(16000);
  for (size_t i = 0; i < chunk.size(); ++i)
    chunk[i] = static_cast<int16_t>(16384 * std::sin(2 * M_PI * 440 * i / 8000.0));
  FEngine.OutputAudio(FEngine.FOutputFiles[0], FOutput, FInput, reinterpret_cast<const uint8_t*>(chunk.data()),
                      static_cast<int>(chunk.size() * 2));
  Close();
  FEngine.FreeFileState();
  const TDecodedAudio out = DecodeAudioSamples(path);
  ASSERT_EQ(out.Error, "");
  EXPECT_EQ(out.SampleRate, 96000);
  EXPECT_EQ(out.Channels, 2);
  EXPECT_NEAR(out.FrameCount(), 192000, 32);
  EXPECT_EQ(FOutput.SyncOpts, out.FrameCount());
}

TEST_F(AudioOutputTest, FrameEncoderGetsFullFramesAndAShortLastOne) {
  const std::string path = Scratch("frames.flac");
  // FLAC takes frames of its frame size and accepts a short last one.
  Open(path, "flac", 44100, 2, 44100, 2);
  const int frameSize = FOutput.Enc->frame_size;
  ASSERT_GT(frameSize, 1);
  // Chunks of odd sizes; the FIFO cuts them into encoder frames.
  std::vector<int16_t> chunk(2 * 1000, 1000);
  int64_t fed = 0;
  for (int i = 0; i < 12; ++i, fed += 1000) {
    FInput.Pts = fed * 1000000 / 44100;  // the source's clock, which the output follows
    FEngine.OutputAudio(FEngine.FOutputFiles[0], FOutput, FInput, reinterpret_cast<const uint8_t*>(chunk.data()),
                        static_cast<int>(chunk.size() * 2));
  }
  EXPECT_EQ(FOutput.SyncOpts, fed / frameSize * frameSize);
  EXPECT_EQ(av::av_audio_fifo_size(FOutput.SampleFifo), fed % frameSize);
  Close();
  EXPECT_EQ(FOutput.SyncOpts, fed);  // the short last frame too
  EXPECT_GT(FEngine.FAudioSize, 0);
}

TEST_F(AudioOutputTest, UnsupportedChannelCountFailsWithTheResamplerMessage) {
  Open(Scratch("many.wav"), "pcm_s16le", 44100, 2, 44100, 100);
  std::vector<int16_t> chunk(100 * 64);
  try {
    FEngine.OutputAudio(FEngine.FOutputFiles[0], FOutput, FInput, reinterpret_cast<const uint8_t*>(chunk.data()),
                        static_cast<int>(chunk.size() * 2));
    FAIL() << "no exception";
  } catch (const FFMpegException& error) {
    EXPECT_STREQ(error.what(), "Can not resample 100 channels @ 44100 Hz to 2 channels @ 44100 Hz");
  }
}

}  // namespace
