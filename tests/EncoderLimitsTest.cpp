// What the encoders of this library build take, the nearest of it to what was asked for, and why an
// encoder refuses its settings.
#include <gtest/gtest.h>

#include "ClipCatalogue.h"
#include "EncoderLimits.h"

namespace {

class EncoderLimitsTest : public testmedia::TMediaTest {
 protected:
  // Looks up an encoder by name and records a non-fatal failure naming it when the library has
  // none by that name. Callers skip the case on null, so a build without an optional encoder
  // reports the miss but still runs every other case.
  static const AVCodec* Encoder(const char* name) {
    const AVCodec* encoder = av::avcodec_find_encoder_by_name(name);
    EXPECT_NE(encoder, nullptr) << name;
    return encoder;
  }
};

// Each case asks NearestSampleRate for a rate and expects the rate used. The expected value may
// lie above or below the one asked: libmp3lame turns 54000 into 48000, mp2 turns 8000 into 16000,
// and pcm_s16le keeps 54000 as asked.
TEST_F(EncoderLimitsTest, SampleRatesBecomeTheNearestTheEncoderWrites) {
  const struct {
    const char* Encoder;
    int Asked, Used;
  } cases[] = {
      {"libmp3lame", 54000, 48000}, {"libmp3lame", 96000, 48000}, {"libmp3lame", 8000, 8000},
      {"mp2", 8000, 16000},         {"mp2", 54000, 48000},        {"ac3", 22050, 32000},
      {"ac3", 96000, 48000},        {"aac", 54000, 48000},        {"aac", 96000, 96000},
      {"libopencore_amrnb", 16000, 8000}, {"libopencore_amrnb", 8000, 8000},
      {"wmav2", 96000, 48000},      {"wmav2", 22050, 22050},      {"libvorbis", 54000, 48000},
      {"pcm_s16le", 54000, 54000},
  };
  for (const auto& c : cases) {
    const AVCodec* encoder = Encoder(c.Encoder);
    // The miss was already recorded in Encoder, so skipping here only keeps null away from the
    // function under test.
    if (!encoder) continue;
    EXPECT_EQ(NearestSampleRate(encoder, c.Asked), c.Used) << c.Encoder << " at " << c.Asked;
  }
}

TEST_F(EncoderLimitsTest, ChannelsBecomeALayoutTheEncoderWrites) {
  const struct {
    const char* Encoder;
    int Asked, Used;  // Used 0: the asked layout is kept
  } cases[] = {
      {"libmp3lame", 6, 2}, {"libmp3lame", 2, 0}, {"mp2", 6, 2},   {"ac3", 6, 0},    {"ac3", 2, 0},
      {"libopencore_amrnb", 2, 1}, {"wmav2", 6, 2}, {"aac", 1, 0}, {"pcm_s16le", 6, 0},
  };
  for (const auto& c : cases) {
    const AVCodec* encoder = Encoder(c.Encoder);
    if (!encoder) continue;
    // Both layouts start zeroed. The test reads used only when the call reports a change.
    AVChannelLayout wanted{}, used{};
    av::av_channel_layout_default(&wanted, c.Asked);
    const bool changed = NearestChannelLayout(encoder, wanted, used);
    // A Used of 0 means the call must return false and keep the asked layout. For example, ac3
    // with 6 channels expects false, while libmp3lame with 6 expects true and a 2-channel result.
    EXPECT_EQ(changed, c.Used != 0) << c.Encoder << " with " << c.Asked;
    if (changed) {
      EXPECT_EQ(used.nb_channels, c.Used) << c.Encoder << " with " << c.Asked;
    }
    // Runs on every case, changed or not, so whatever NearestChannelLayout placed in used is
    // released before the next case.
    av::av_channel_layout_uninit(&used);
  }
}

// Bit rates an encoder refuses at a sample rate and channel count become the nearest it opens with.
TEST_F(EncoderLimitsTest, SoundBitRatesBecomeTheNearestTheEncoderOpensWith) {
  const struct {
    const char* Encoder;
    int SampleRate, Channels;
    int64_t Asked, Used;
  } cases[] = {
      {"mp2", 16000, 2, 224000, 160000},    {"mp2", 48000, 2, 224000, 224000},
      {"libvorbis", 8000, 1, 128000, 40000}, {"libvorbis", 44100, 2, 128000, 128000},
      {"libmp3lame", 44100, 2, 128000, 128000},
  };
  for (const auto& c : cases) {
    const AVCodec* encoder = Encoder(c.Encoder);
    if (!encoder) continue;
    // Each case gets a fresh context with the sample rate, a time base of one sample, the
    // encoder's first listed sample format and the asked bit rate. Between cases only these four
    // numbers vary.
    AVCodecContext* settings = av::avcodec_alloc_context3(encoder);
    ASSERT_NE(settings, nullptr);
    settings->sample_rate = c.SampleRate;
    settings->time_base = AVRational{1, c.SampleRate};
    settings->sample_fmt = encoder->sample_fmts[0];
    settings->bit_rate = c.Asked;
    av::av_channel_layout_default(&settings->ch_layout, c.Channels);
    // The same asked rate can be cut or kept depending on the sample rate. Here mp2 stereo at
    // 224000 expects 160000 at 16000 Hz but keeps 224000 at 48000 Hz, and libvorbis mono at 8000
    // Hz drops 128000 to 40000.
    EXPECT_EQ(OpeningBitRate(encoder, settings, nullptr), c.Used) << c.Encoder << " at " << c.SampleRate;
    av::avcodec_free_context(&settings);
  }
}

// Each refusal names the setting in the converter's words.
TEST_F(EncoderLimitsTest, RefusalsAreToldInTheConvertersTerms) {
  // Each case names an encoder, a function that spoils one setting of an otherwise ordinary
  // context, and the reason RefusalReason should give. An empty reason means the context is
  // accepted.
  struct TCase {
    const char* Encoder;
    void (*Set)(AVCodecContext*);
    const char* Reason;
  };
  const TCase cases[] = {
      {"libmp3lame", [](AVCodecContext* c) { c->sample_rate = 54000; }, "The MP3 encoder cannot write 54000 Hz sound"},
      {"libopencore_amrnb", [](AVCodecContext* c) { av::av_channel_layout_default(&c->ch_layout, 2); },
       "The AMR-NB encoder cannot write stereo sound"},
      {"mp2", [](AVCodecContext* c) { av::av_channel_layout_default(&c->ch_layout, 6); },
       "The MP2 encoder cannot write 6-channel sound"},
      {"h263", [](AVCodecContext* c) { c->width = 160; }, "The H.263 encoder cannot write pictures of 160x144"},
      {"mpeg1video", [](AVCodecContext* c) { c->framerate = AVRational{15000, 1001}; },
       "The MPEG-1 video encoder cannot write 14.985 fps"},
      {"libmp3lame", [](AVCodecContext*) {}, ""},
      {"h263", [](AVCodecContext*) {}, ""},
  };
  for (const TCase& c : cases) {
    const AVCodec* encoder = Encoder(c.Encoder);
    if (!encoder) continue;
    AVCodecContext* context = av::avcodec_alloc_context3(encoder);
    ASSERT_NE(context, nullptr);
    // Audio gets the encoder's first listed rate (8000 when it lists none) and mono. Video gets a
    // 176x144 picture at 25 fps in the first listed pixel format. With these defaults the two
    // cases whose Set does nothing expect an empty reason.
    if (encoder->type == AVMEDIA_TYPE_AUDIO) {
      context->sample_rate = encoder->supported_samplerates ? encoder->supported_samplerates[0] : 8000;
      av::av_channel_layout_default(&context->ch_layout, 1);
    } else {
      context->width = 176;
      context->height = 144;
      context->framerate = AVRational{25, 1};
      context->pix_fmt = encoder->pix_fmts[0];
    }
    // Set runs after the defaults so it overrides just one of them. For example, h263 with width
    // 160 keeps the default height and yields "160x144" in the reason.
    c.Set(context);
    EXPECT_EQ(RefusalReason(encoder, context), c.Reason) << c.Encoder;
    av::avcodec_free_context(&context);
  }
}

// Each change text names the refused value and the one used instead, joined by a colon. Frame
// rates appear as decimals, so 24000/1001 becomes 23.976. Bit rates appear in kbit/s with the
// sample rate, so 224000 becomes 224.
TEST_F(EncoderLimitsTest, ChangesNameBothValues) {
  const AVCodec* mp3 = Encoder("libmp3lame");
  const AVCodec* mpeg1 = Encoder("mpeg1video");
  ASSERT_TRUE(mp3 && mpeg1);
  EXPECT_EQ(SampleRateChange(mp3, 54000, 48000), "The MP3 encoder cannot write 54000 Hz sound: 48000 Hz is used instead");
  EXPECT_EQ(ChannelChange(mp3, 6, 2), "The MP3 encoder cannot write 6-channel sound: stereo is used instead");
  EXPECT_EQ(FrameRateChange(mpeg1, AVRational{15, 1}, AVRational{24000, 1001}),
            "The MPEG-1 video encoder cannot write 15 fps: 23.976 fps is used instead");
  EXPECT_EQ(BitRateChange(mp3, 224000, 160000, 16000),
            "The MP3 encoder cannot write 224 kbit/s sound at 16000 Hz: 160 kbit/s is used instead");
}

// Returns the last line holding text, with trailing spaces dropped. Empty or blank input gives an
// empty string, and input without a line feed comes back whole.
TEST(LastLibraryLine, TakesTheLastLineWithText) {
  EXPECT_EQ(LastLibraryLine(""), "");
  EXPECT_EQ(LastLibraryLine("\n  \n"), "");
  EXPECT_EQ(LastLibraryLine("Specified sample rate 54000 is not supported\n"),
            "Specified sample rate 54000 is not supported");
  EXPECT_EQ(LastLibraryLine("first\nsecond  \n\n"), "second");
  EXPECT_EQ(LastLibraryLine("no line feed"), "no line feed");
}

}  // namespace
