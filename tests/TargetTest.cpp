// Target presets: the settings of each disc and camcorder type, norm detection and its fallback,
// the audio channel rules and the messages.
#include <gtest/gtest.h>

#include "FFmpeg.h"
#include "LoggingEngine.h"

namespace {

// Video() and Audio() expose the per-media-type codec option contexts, which is where presets
// leave encoder settings such as bit rates and GOP size.
struct TPreparedEngine : testmedia::TLoggingEngine {
  AVCodecContext* Video() const { return Engine.FCodecOptionContexts[AVMEDIA_TYPE_VIDEO]; }
  AVCodecContext* Audio() const { return Engine.FCodecOptionContexts[AVMEDIA_TYPE_AUDIO]; }
};

std::string DictionaryValue(const AVDictionary* options, const char* key) {
  const AVDictionaryEntry* entry = av::av_dict_get(options, key, nullptr, 0);
  // A missing key reads as "", which is why "" in a case means the option was not set.
  return entry ? entry->value : "";
}

// One target and what it must leave in the engine; -1 and "" mean "as in a fresh engine".
struct TTargetCase {
  const char* Target;
  const char* VideoCodec;
  const char* AudioCodec;
  const char* Format;
  int Width, Height;
  int PixelFormat;
  int RateNum, RateDen;
  int Gop;
  int64_t BitRate, MaxRate, MinRate;
  int BufferSize;
  int64_t AudioBitRate;
  int SampleRate;
  int PacketSize;
  // MuxRate and ScanOffset are compared as the text stored in the private option dictionaries, not
  // as numbers.
  const char* MuxRate;
  const char* ScanOffset;
  float MuxPreload;
  float Aspect;
};

// Lets gtest print a case as its target name.
std::ostream& operator<<(std::ostream& out, const TTargetCase& c) { return out << c.Target; }

// The DV rows set no codecs and use -1 for every encoder setting, so those must equal a fresh
// engine's values. They also carry aspect 0 and no mux rate.
const TTargetCase kTargetCases[] = {
    {"pal-vcd", "mpeg1video", "mp2", "vcd", 352, 288, -1, 25, 1, 15, 1150000, 1150000, 1150000, 327680, 224000, 44100,
     2324, "1411200", "", 0.44f, 4.0f / 3},
    {"ntsc-vcd", "mpeg1video", "mp2", "vcd", 352, 240, -1, 30000, 1001, 18, 1150000, 1150000, 1150000, 327680, 224000,
     44100, 2324, "1411200", "", 0.44f, 4.0f / 3},
    {"ntsc-svcd", "mpeg2video", "mp2", "svcd", 480, 480, -1, 30000, 1001, 18, 2040000, 2516000, 0, 1835008, 224000,
     44100, 2324, "", "1", 0.5f, 4.0f / 3},
    {"pal-svcd", "mpeg2video", "mp2", "svcd", 480, 576, -1, 25, 1, 15, 2040000, 2516000, 0, 1835008, 224000, 44100,
     2324, "", "1", 0.5f, 4.0f / 3},
    {"pal-dvd", "mpeg2video", "ac3", "dvd", 720, 576, -1, 25, 1, 15, 6000000, 9000000, 0, 1835008, 448000, 48000, 2048,
     "10080000", "", 0.5f, 16.0f / 9},
    {"film-dvd", "mpeg2video", "ac3", "dvd", 720, 480, -1, 24000, 1001, 18, 6000000, 9000000, 0, 1835008, 448000,
     48000, 2048, "10080000", "", 0.5f, 16.0f / 9},
    {"film-dv", "", "", "dv", 720, 480, AV_PIX_FMT_YUV411P, 24000, 1001, -1, -1, -1, -1, -1, -1, 48000, -1, "", "",
     0.5f, 0.0f},
    {"pal-dv", "", "", "dv", 720, 576, AV_PIX_FMT_YUV420P, 25, 1, -1, -1, -1, -1, -1, -1, 48000, -1, "", "", 0.5f,
     0.0f},
    {"ntsc-dv50", "", "", "dv", 720, 480, AV_PIX_FMT_YUV422P, 30000, 1001, -1, -1, -1, -1, -1, -1, 48000, -1, "", "",
     0.5f, 0.0f},
};

class TargetPreset : public testing::TestWithParam<TTargetCase> {};

TEST_P(TargetPreset, SetsWhatTheTypeRequires) {
  const TTargetCase& c = GetParam();
  // The fresh engine gets no target; it supplies the default values that the -1 entries are
  // compared with.
  TPreparedEngine fresh;
  TPreparedEngine prepared;
  TCustomFFmpeg& engine = prepared.Engine;
  // Starting from one channel shows that every target raises mono to the 2 channels expected
  // below.
  engine.FAudioChannels = 1;
  engine.SetOption("target", c.Target);

  EXPECT_EQ(engine.FVideoCodecName, c.VideoCodec);
  EXPECT_EQ(engine.FAudioCodecName, c.AudioCodec);
  ASSERT_NE(engine.FOutputFormat, nullptr);
  EXPECT_STREQ(engine.FOutputFormat->name, c.Format);
  EXPECT_EQ(engine.FInputFormat, nullptr);
  EXPECT_EQ(engine.FFrameWidth, c.Width);
  EXPECT_EQ(engine.FFrameHeight, c.Height);
  EXPECT_EQ(engine.FFramePixFmt, c.PixelFormat);
  EXPECT_EQ(engine.FFrameRate.Num, c.RateNum);
  EXPECT_EQ(engine.FFrameRate.Den, c.RateDen);

  // A negative case value means "take the fresh engine's value": for pal-dv, Gop is -1, so
  // gop_size must match the fresh engine's.
  const auto expected = [](auto value, auto freshValue) { return value < 0 ? freshValue : value; };
  EXPECT_EQ(prepared.Video()->gop_size, expected(c.Gop, fresh.Video()->gop_size));
  EXPECT_EQ(prepared.Video()->bit_rate, expected(c.BitRate, fresh.Video()->bit_rate));
  EXPECT_EQ(prepared.Video()->rc_max_rate, expected(c.MaxRate, fresh.Video()->rc_max_rate));
  EXPECT_EQ(prepared.Video()->rc_min_rate, expected(c.MinRate, fresh.Video()->rc_min_rate));
  EXPECT_EQ(prepared.Video()->rc_buffer_size, expected(c.BufferSize, fresh.Video()->rc_buffer_size));
  EXPECT_EQ(prepared.Audio()->bit_rate, expected(c.AudioBitRate, fresh.Audio()->bit_rate));
  EXPECT_EQ(int(engine.FFormatOptionContext->packet_size),
            expected(c.PacketSize, int(fresh.Engine.FFormatOptionContext->packet_size)));
  EXPECT_EQ(DictionaryValue(engine.FFormatPrivateOptions, "muxrate"), c.MuxRate);
  EXPECT_EQ(DictionaryValue(engine.FCodecPrivateOptions[AVMEDIA_TYPE_VIDEO], "scan_offset"), c.ScanOffset);

  EXPECT_EQ(engine.FAudioSampleRate, c.SampleRate);
  EXPECT_EQ(engine.FAudioChannels, 2);
  EXPECT_FLOAT_EQ(engine.FMuxPreload, c.MuxPreload);
  EXPECT_FLOAT_EQ(engine.FFrameAspectRatio, c.Aspect);
  // The streamed message is evaluated only when the check fails, that is when Lines has an entry,
  // so Lines[0] exists at that point. No norm message appears because each target name carries its
  // norm.
  EXPECT_TRUE(prepared.Lines.empty()) << prepared.Lines[0].second;  // the norm was given
}

INSTANTIATE_TEST_SUITE_P(Targets, TargetPreset, testing::ValuesIn(kTargetCases));

TEST(Target, ChannelRules) {
  struct {
    const char* Type;
    int Channels;
    int Expected;
  } cases[] = {{"vcd", 1, 2}, {"vcd", 6, 2},  {"svcd", 1, 2}, {"svcd", 6, 6},
               {"dvd", 1, 2}, {"dvd", 6, 6}, {"dv", 6, 2},   {"dv50", 1, 2}};
  for (const auto& c : cases) {
    TPreparedEngine prepared;
    prepared.Engine.FAudioChannels = c.Channels;
    // The norm is given as "pal", so no detection or logging is involved and only the channel rule
    // is tested.
    prepared.Engine.ApplyTarget(c.Type, "pal", "pal");
    EXPECT_EQ(prepared.Engine.FAudioChannels, c.Expected) << c.Type << " from " << c.Channels;
  }
}

TEST(Target, AspectRatioAlreadySetIsKept) {
  TPreparedEngine prepared;
  // An aspect set before the target survives the preset's 16:9. The target text with surrounding
  // spaces is still recognised, as the 720 width shows.
  prepared.Engine.SetOption("aspect", "1.85");
  prepared.Engine.SetOption("target", " pal-dvd ");
  EXPECT_FLOAT_EQ(prepared.Engine.FFrameAspectRatio, 1.85f);
  EXPECT_EQ(prepared.Engine.FFrameWidth, 720);
}

// The norm from the frame rate, else from the fallback; "Assuming %s for target." when verbose.
TEST(Target, NormDetection) {
  struct {
    int Num, Den;
    const char* Fallback;
    int Verbose;
    int Height;
    const char* Logged;  // "" when nothing is logged
  } cases[] = {
      {30000, 1001, "pal", 1, 480, "Assuming NTSC for target."},
      {24000, 1001, "pal", 1, 480, "Assuming NTSC for target."},
      {25, 1, "ntsc", 2, 576, "Assuming PAL for target."},
      {2997, 100, "pal", 1, 480, "Assuming NTSC for target."},
      {15, 1, "pal", 1, 576, "Assuming PAL for target."},
      {15, 1, "ntsc", 1, 480, "Assuming NTSC for target."},
      {15, 1, "film", 1, 480, "Assuming NTSC for target."},
      {15, 1, "", 1, 576, "Assuming PAL for target."},
      {30000, 1001, "pal", 0, 480, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Num << "/" << c.Den << " fallback " << c.Fallback);
    TPreparedEngine prepared;
    prepared.Engine.FFrameRate = TRational{c.Num, c.Den};
    prepared.Engine.FVerbose = c.Verbose;
    prepared.Engine.ApplyTarget("dvd", "auto", c.Fallback);
    EXPECT_EQ(prepared.Engine.FFrameHeight, c.Height);
    // A non-empty Logged means exactly one line, at level 1, with that text.
    if (*c.Logged) {
      ASSERT_EQ(prepared.Lines.size(), 1u);
      EXPECT_EQ(prepared.Lines[0], (std::pair<int, std::string>{1, c.Logged}));
    } else {
      EXPECT_TRUE(prepared.Lines.empty());
    }
  }
}

TEST(Target, FilmFallbackUsesTheFilmFrameRate) {
  TPreparedEngine prepared;
  prepared.Engine.FFrameRate = TRational{15, 1};
  // The film fallback sets 24000/1001 for the rate while the frame size is NTSC's, 240 lines for
  // VCD.
  prepared.Engine.ApplyTarget("vcd", "auto", "film");
  EXPECT_EQ(prepared.Engine.FFrameRate.Num, 24000);
  EXPECT_EQ(prepared.Engine.FFrameRate.Den, 1001);
  EXPECT_EQ(prepared.Engine.FFrameHeight, 240);
}

TEST(Target, UnknownTypeFailsAfterTheNormIsDecided) {
  TPreparedEngine prepared;
  prepared.Engine.FFrameRate = TRational{25, 1};
  try {
    // With no norm prefix, detection runs first and logs PAL from 25 fps. Only then is "cd"
    // rejected, and no output format is set.
    prepared.Engine.SetOption("target", "cd");
    FAIL() << "no exception";
  } catch (const FFMpegException& error) {
    EXPECT_STREQ(error.what(), "Unknown target type");
  }
  ASSERT_EQ(prepared.Lines.size(), 1u);
  EXPECT_EQ(prepared.Lines[0].second, "Assuming PAL for target.");
  EXPECT_EQ(prepared.Engine.FOutputFormat, nullptr);
}

// After an input has been opened, its video streams' frame rates decide when the engine's does not.
TEST(Target, NormFromTheOpenedInputsVideoStreams) {
  struct {
    AVRational Real, Average;
    int Height;
  } cases[] = {
      {{25, 1}, {0, 0}, 288},
      {{0, 0}, {30000, 1001}, 240},
      {{12, 1}, {12, 1}, 240},  // no match: the fallback, NTSC
  };
  for (const auto& c : cases) {
    TPreparedEngine prepared;
    // The audio stream is created first with a PAL rate. The third case still comes out NTSC,
    // which shows that only video streams are consulted.
    AVFormatContext* input = av::avformat_alloc_context();
    AVStream* audio = av::avformat_new_stream(input, nullptr);
    audio->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    audio->r_frame_rate = AVRational{25, 1};
    AVStream* video = av::avformat_new_stream(input, nullptr);
    video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    video->r_frame_rate = c.Real;
    video->avg_frame_rate = c.Average;
    // The context is placed straight into the first input slot with a count of 1, so the engine
    // treats it as an opened input without reading a file. The engine's own 15/1 matches no norm,
    // so the stream rates decide: r_frame_rate 25 gives 288 lines, and avg_frame_rate 30000/1001
    // gives 240 when r_frame_rate is zero.
    prepared.Engine.FInputFiles[0] = input;
    prepared.Engine.FInputFileCount = 1;
    prepared.Engine.FFrameRate = TRational{15, 1};
    prepared.Engine.SetOption("target", "vcd");
    EXPECT_EQ(prepared.Engine.FFrameHeight, c.Height);
  }
}

}  // namespace
