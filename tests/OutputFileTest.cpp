/*
 * Exercises the engine's output-file opening against test clips and checks the container, streams
 * and encoder settings it sets up. Each test sets engine fields or options, opens an output
 * through the fixture's helpers, and inspects the newest entries of FOutputFiles and
 * FOutputCodecs. Several per-output settings are consumed by an open, and the tests check that
 * they read empty or zero afterwards. For that reason, loops over rows set the fields again on
 * each pass. Parameterized suites cover stream choice, encoder name aliases, and how a stream copy
 * the container cannot hold either falls back or is refused.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>

#include "FFmpeg.h"
#include "Format.h"
#include "EngineMediaTest.h"
#include "TestMedia.h"

namespace fs = std::filesystem;

namespace {
// Fixture whose helpers read the engine's most recent output; they index with FOutputFileCount -
// 1, so they assume at least one output has opened.
class OutputFileTest : public testmedia::TEngineMediaTest {
 protected:
  // A failed ASSERT ends only this helper, not the calling test, which then goes on with no input
  // open.
  void OpenInput(const std::string& clip) { ASSERT_TRUE(Engine.OpenInputFile(Clip(clip))) << Engine.FLastErrorText; }
  std::string PathOf(const std::string& name) const { return Scratch(name); }
  // Uses EXPECT rather than ASSERT so that it can return a value; callers compare the result with
  // nullptr where they depend on it.
  AVFormatContext* Open(const std::string& name) {
    EXPECT_TRUE(Engine.OpenOutputFile(PathOf(name))) << Engine.FLastErrorText;
    return Engine.FOutputFileCount > 0 ? Engine.FOutputFiles[Engine.FOutputFileCount - 1] : nullptr;
  }
  // The kinds of the last output's streams, in order: "v", "a", "s".
  std::string StreamKinds() const {
    std::string kinds;
    const AVFormatContext* output = Engine.FOutputFiles[Engine.FOutputFileCount - 1];
    // Indexes the string by AVMediaType: video 0 gives 'v', audio 1 'a', data 2 '?', subtitle 3
    // 's', attachment 4 '?'.
    for (unsigned i = 0; i < output->nb_streams; ++i) kinds += "va?s?"[output->streams[i]->codecpar->codec_type];
    return kinds;
  }
  // FOutputCodecs is indexed by output, then by stream, so stream is the output stream index in
  // the order StreamKinds reports.
  AVCodecContext* Encoder(int stream) { return Engine.FOutputCodecs[Engine.FOutputFileCount - 1][stream].Context; }

};
}  // namespace

// ---- container and streams ------------------------------------------------------------------------

TEST_F(OutputFileTest, UnknownExtensionFindsNoContainer) {
  // An unrecognised extension fails before any file is created and without counting an output.
  const std::string path = PathOf("out.xyz");
  EXPECT_FALSE(Engine.OpenOutputFile(path));
  EXPECT_EQ(Engine.FLastErrorText, "Unable to find a suitable output format for '" + path + "'");
  EXPECT_EQ(Engine.FOutputFileCount, 0);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(OutputFileTest, ForcedFormatWinsOverTheNameAndIsConsumed) {
  // A forced format applies to the next output only: the open resets FOutputFormat to nullptr, and
  // the .avi name still yields Matroska.
  Engine.FOutputFormat = av::av_guess_format("matroska", nullptr, nullptr);
  AVFormatContext* output = Open("out.avi");
  ASSERT_NE(output, nullptr);
  EXPECT_STREQ(output->oformat->name, "matroska");
  EXPECT_EQ(Engine.FOutputFormat, nullptr);
}

// One row of StreamChoiceTest: which streams an output gets from its container and the open
// inputs, and which encoders are picked.
struct TStreamCase {
  const char* Name;
  const char* File;
  const char* Input;  // a clip of the test media, or none
  // Expected StreamKinds result; an encoder field is only checked when its kind appears here, so
  // it is empty otherwise.
  const char* Kinds;
  const char* VideoEncoder;
  const char* AudioEncoder;
};
// Lets gtest print a failing row by its name instead of its bytes.
void PrintTo(const TStreamCase& row, std::ostream* out) { *out << row.Name; }

class StreamChoiceTest : public OutputFileTest, public ::testing::WithParamInterface<TStreamCase> {};

TEST_P(StreamChoiceTest, MuxerDefaultsAndInputsDecide) {
  const TStreamCase& row = GetParam();
  // Without an input, only the muxer's default streams decide.
  if (row.Input) OpenInput(row.Input);
  ASSERT_NE(Open(row.File), nullptr);
  EXPECT_EQ(StreamKinds(), row.Kinds);
  const std::string kinds = row.Kinds;
  // The position of 'v' in Kinds is the video stream's index, which is what Encoder takes.
  if (const size_t video = kinds.find('v'); video != std::string::npos) {
    ASSERT_NE(Encoder(video), nullptr);
    ASSERT_NE(Encoder(video)->codec, nullptr);
    EXPECT_STREQ(Encoder(video)->codec->name, row.VideoEncoder);
  }
  if (const size_t audio = kinds.find('a'); audio != std::string::npos) {
    ASSERT_NE(Encoder(audio), nullptr);
    ASSERT_NE(Encoder(audio)->codec, nullptr);
    EXPECT_STREQ(Encoder(audio)->codec->name, row.AudioEncoder);
  }
}

// A container with no input gets video and audio; inputs limit that to the kinds they carry, and
// the container drops kinds it cannot hold, such as video in WAV or subtitles in AVI. The last
// argument names each test after its row, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Rows, StreamChoiceTest,
    ::testing::Values(TStreamCase{"AviWithoutInputs", "a.avi", nullptr, "va", "mpeg4", "libmp3lame"},
                      TStreamCase{"WavIsAudioOnly", "a.wav", "avi_mpeg4_mp3", "a", "", "pcm_s16le"},
                      TStreamCase{"Mp4FromAudioOnlyInput", "a.mp4", "wav_s16", "a", "", "aac"},
                      TStreamCase{"Mp4FromVideoAndAudio", "a.mp4", "avi_mpeg4_mp3", "va", "libx264", "aac"},
                      TStreamCase{"AviFromVideoOnlyInput", "a.avi", "avi_odd_size", "v", "mpeg4", ""},
                      TStreamCase{"MpegProgramStream", "a.mpg", "avi_mpeg4_mp3", "va", "mpeg1video", "mp2"},
                      TStreamCase{"MatroskaTakesSubtitles", "a.mkv", "mkv_dvbsub", "vs", "libx264", ""},
                      TStreamCase{"AviHasNoSubtitles", "a.avi", "mkv_dvbsub", "v", "mpeg4", ""}),
    [](const ::testing::TestParamInfo<TStreamCase>& info) { return std::string(info.param.Name); });

TEST_F(OutputFileTest, DisabledVideoAppliesToOneOutputOnly) {
  OpenInput("avi_mpeg4_mp3");
  // Disabling applies only to the next opened output; the open clears the flag, so the second file
  // gets video again.
  Engine.FVideoDisabled = 1;
  Open("first.avi");
  EXPECT_EQ(StreamKinds(), "a");
  EXPECT_EQ(Engine.FVideoDisabled, 0);
  Open("second.avi");
  EXPECT_EQ(StreamKinds(), "va");
}

TEST_F(OutputFileTest, CopiedStreamsHaveNoEncoder) {
  OpenInput("avi_mpeg4_mp3");
  // Copy is per output too: the copied video keeps no encoder context, while the audio beside it
  // is encoded.
  Engine.FVideoStreamCopy = 1;
  Open("copy.avi");
  const TOutputCodec& video = Engine.FOutputCodecs[0][0];
  EXPECT_TRUE(video.StreamCopy);
  EXPECT_EQ(video.Context, nullptr);
  EXPECT_FALSE(Engine.FOutputCodecs[0][1].StreamCopy);
  EXPECT_NE(Engine.FOutputCodecs[0][1].Context, nullptr);
  EXPECT_EQ(Engine.FVideoStreamCopy, 0);
}

TEST_F(OutputFileTest, FileThatCannotBeCreatedLeavesTheCountUnchanged) {
  Open("first.avi");
  // The folder does not exist, so creating this second file fails after the first output has been
  // counted.
  const std::string path = PathOf("no-such-folder/out.avi");
  EXPECT_FALSE(Engine.OpenOutputFile(path));
  EXPECT_EQ(Engine.FLastErrorText, "Could not open '" + path + "'");
  EXPECT_EQ(Engine.FOutputFileCount, 1);
  // The slot a second output would use keeps a null encoder context, so nothing from the failed
  // open stays behind.
  EXPECT_EQ(Engine.FOutputCodecs[1][0].Context, nullptr);
}

TEST_F(OutputFileTest, ExistingFileIsOverwritten) {
  const std::string path = PathOf("old.avi");
  // Writes a non-empty file at the path; opening truncates it to zero bytes, since no header has
  // been written yet.
  std::ofstream(path) << "an older file";
  ASSERT_TRUE(Engine.OpenOutputFile(path)) << Engine.FLastErrorText;
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(OutputFileTest, AnInputIsNeverWrittenOver) {
  const std::string path = Clip("avi_odd_size");
  OpenInput("avi_odd_size");
  const auto size = fs::file_size(path);
  // Opening an open input's path as an output fails, names the input's index in the message, and
  // leaves the file's size unchanged.
  EXPECT_FALSE(Engine.OpenOutputFile(path));
  EXPECT_EQ(Engine.FLastErrorText, "Could not open '" + path + "': it is input file #0");
  EXPECT_EQ(fs::file_size(path), size);
  EXPECT_EQ(Engine.FOutputFileCount, 0);
}

TEST_F(OutputFileTest, ImageSequenceNeedsANumberPattern) {
  const std::string path = PathOf("picture.png");
  EXPECT_FALSE(Engine.OpenOutputFile(path));
  // A picture extension without a %d pattern fails with AVERROR(EDOM), whose text comes from
  // OpenErrorText; the same name with a %03d pattern opens.
  EXPECT_EQ(Engine.FLastErrorText, TCustomFFmpeg::OpenErrorText(path, AVERROR(EDOM)));
  EXPECT_NE(Engine.FLastErrorText.find("Incorrect image filename syntax"), std::string::npos);
  EXPECT_TRUE(Engine.OpenOutputFile(PathOf("picture%03d.png"))) << Engine.FLastErrorText;
}

// ---- encoder names -------------------------------------------------------------------------------

struct TEncoderNameCase {
  // Name put in FAudioCodecName.
  const char* Asked;
  // Name of the encoder the engine ends up with.
  const char* Used;
};
void PrintTo(const TEncoderNameCase& row, std::ostream* out) { *out << row.Asked; }

class EncoderNameTest : public OutputFileTest, public ::testing::WithParamInterface<TEncoderNameCase> {};

TEST_P(EncoderNameTest, AudioEncoderNameResolves) {
  Engine.FAudioCodecName = GetParam().Asked;
  // Matroska puts its video stream first, so the audio encoder is stream 1.
  Open("named.mkv");
  ASSERT_NE(Encoder(1), nullptr);
  EXPECT_STREQ(Encoder(1)->codec->name, GetParam().Used);
  // The name is consumed by the open.
  EXPECT_TRUE(Engine.FAudioCodecName.empty());
}

// Each row pairs an asked name with the encoder it resolves to; a name that is already an
// encoder's stays as it is.
INSTANTIATE_TEST_SUITE_P(Aliases, EncoderNameTest,
                         ::testing::Values(TEncoderNameCase{"libfaac", "aac"}, TEncoderNameCase{"mpeg4aac", "aac"},
                                           TEncoderNameCase{"libamr_nb", "libopencore_amrnb"},
                                           TEncoderNameCase{"vorbis", "libvorbis"},
                                           TEncoderNameCase{"libmp3lame", "libmp3lame"}),
                         [](const ::testing::TestParamInfo<TEncoderNameCase>& info) { return std::string(info.param.Asked); });

TEST_F(OutputFileTest, NamedEncoderIsTheOneConfigured) {
  // libxvid is taken by name rather than as AVI's default, and still encodes with the MPEG-4 codec
  // id.
  Engine.FVideoCodecName = "libxvid";
  Open("xvid.avi");
  ASSERT_NE(Encoder(0), nullptr);
  EXPECT_STREQ(Encoder(0)->codec->name, "libxvid");
  EXPECT_EQ(Encoder(0)->codec_id, AV_CODEC_ID_MPEG4);
}

TEST_F(OutputFileTest, BadEncoderNamesFailTheOutput) {
  const struct {
    std::string* Field;
    const char* Name;
    const char* Expected;
  } rows[] = {
      {&Engine.FAudioCodecName, "nosuch", "new_audio_stream fail: Unknown encoder 'nosuch'"},
      {&Engine.FVideoCodecName, "mp2", "new_video_stream fail: Invalid encoder type 'mp2'"},
      {&Engine.FSubtitleCodecName, "mpeg4", "new_subtitle_stream fail: Invalid encoder type 'mpeg4'"},
  };
  // Each row gives an unknown name or an encoder of the wrong media type. The open fails with the
  // stream function's message and clears the name, so the next row starts clean. No output is
  // counted and no file is created.
  for (const auto& row : rows) {
    *row.Field = row.Name;
    EXPECT_FALSE(Engine.OpenOutputFile(PathOf("bad.mkv")));
    EXPECT_EQ(Engine.FLastErrorText, row.Expected);
    EXPECT_TRUE(row.Field->empty());
    EXPECT_EQ(Engine.FOutputFileCount, 0);
    EXPECT_FALSE(fs::exists(PathOf("bad.mkv")));
  }
}

TEST_F(OutputFileTest, FailedNewStreamOnAnOutputAddsNothing) {
  AVFormatContext* output = Open("out.avi");
  // NewVideoStream is called directly on an opened AVI that already has video and audio.
  Engine.FVideoCodecName = "nosuch";
  EXPECT_THROW(Engine.NewVideoStream(output), FFMpegException);
  // The failed call leaves nb_streams at 2 and clears the name, so the next call uses the default
  // encoder and adds stream 2 with a context.
  EXPECT_EQ(output->nb_streams, 2u);
  Engine.NewVideoStream(output);
  EXPECT_EQ(output->nb_streams, 3u);
  EXPECT_NE(Engine.FOutputCodecs[0][2].Context, nullptr);
}

// ---- video encoder settings ----------------------------------------------------------------------

TEST_F(OutputFileTest, FrameRateIsTheClosestTheEncoderSupports) {
  // Rows for MPEG-1, whose encoder accepts a fixed list of rates. An unlisted rate gets the
  // nearest listed one: 26 goes to 25, 31 to 30, and 2997/100 (29.97) to 30000/1001. The time base
  // is the inverse of the chosen rate.
  const struct {
    AVRational Asked;
    AVRational TimeBase;
  } rows[] = {
      {{24, 1}, {1, 24}},
      {{26, 1}, {1, 25}},
      {{30000, 1001}, {1001, 30000}},
      {{2997, 100}, {1001, 30000}},
      {{31, 1}, {1, 30}},
      // MPEG-1's own rates only: 15 fps is not one of them.
      {{15, 1}, {1001, 24000}},
  };
  for (const auto& row : rows) {
    Engine.FFrameRate = TRational{row.Asked.num, row.Asked.den};
    // FVideoCodecName is consumed by each open, so every pass sets the settings again.
    Engine.FVideoCodecName = "mpeg1video";
    Engine.FFrameWidth = 64;
    Engine.FFrameHeight = 48;
    AVFormatContext* output = Open("rate.mpg");
    ASSERT_NE(output, nullptr);
    AVCodecContext* video = Encoder(0);
    EXPECT_EQ(video->time_base.num, row.TimeBase.num) << row.Asked.num << "/" << row.Asked.den;
    EXPECT_EQ(video->time_base.den, row.TimeBase.den) << row.Asked.num << "/" << row.Asked.den;
  }
}

// A rate well above the maximum is divided by the smallest whole number that brings it within, so
// that the output keeps every n-th picture; a rate a few percent above it is converted at the maximum.
TEST_F(OutputFileTest, FrameRateIsKeptWithinTheMaximum) {
  // Worked rows: 60 over a maximum of 30 is divided by 2, 50 divided by 2 gives 25, 120 divided by
  // 4 gives 30, and 60000/1001 divided by 2 gives 30000/1001. Rates at or under the maximum, 24
  // and 30000/1001, are kept. 90000/2999 is about 30.01 and 31 is only a few percent over, so both
  // take the maximum. 90000/1499 is about 60.04 and also ends at 30. A maximum of 0/0 leaves 60 as
  // asked.
  const struct {
    AVRational Asked, Maximum, TimeBase;
  } rows[] = {
      {{60, 1}, {30, 1}, {1, 30}},
      {{50, 1}, {30, 1}, {1, 25}},
      {{120, 1}, {30, 1}, {1, 30}},
      {{60000, 1001}, {30, 1}, {1001, 30000}},
      {{30000, 1001}, {30, 1}, {1001, 30000}},
      {{24, 1}, {30, 1}, {1, 24}},
      {{60, 1}, {0, 0}, {1, 60}},
      {{90000, 2999}, {30, 1}, {1, 30}},
      {{31, 1}, {30, 1}, {1, 30}},
      {{187, 1}, {30, 1}, {1, 30}},
      {{90000, 1499}, {30, 1}, {1, 30}},
  };
  for (const auto& row : rows) {
    Engine.FFrameRate = TRational{row.Asked.num, row.Asked.den};
    Engine.FMaxFrameRate = TRational{row.Maximum.num, row.Maximum.den};
    // mpeg4 has no fixed list of rates, so these rows test the maximum alone.
    Engine.FVideoCodecName = "mpeg4";
    Open("rate.mkv");
    EXPECT_EQ(Encoder(0)->time_base.num, row.TimeBase.num) << row.Asked.num << "/" << row.Asked.den;
    EXPECT_EQ(Encoder(0)->time_base.den, row.TimeBase.den) << row.Asked.num << "/" << row.Asked.den;
  }
}

TEST_F(OutputFileTest, UnofficialMpeg1RatesWhenTheEncoderMayUseThem) {
  // strict -1 sets the encoder's compliance to unofficial, which lets MPEG-1 use exactly 15 fps
  // instead of the nearest standard rate.
  Engine.SetOption("strict", "-1");
  Engine.FFrameRate = TRational{15, 1};
  Engine.FVideoCodecName = "mpeg1video";
  Open("rate.mpg");
  EXPECT_EQ(Encoder(0)->strict_std_compliance, FF_COMPLIANCE_UNOFFICIAL);
  EXPECT_EQ(Encoder(0)->time_base.num, 1);
  EXPECT_EQ(Encoder(0)->time_base.den, 15);
}

TEST_F(OutputFileTest, GenericOptionsReachTheEncoders) {
  // b is the video bit rate, ab the audio bit rate and g the keyframe interval; each one reaches
  // the matching encoder.
  Engine.SetOption("b", "900000");
  Engine.SetOption("ab", "96000");
  Engine.SetOption("g", "30");
  Open("options.avi");
  EXPECT_EQ(Encoder(0)->bit_rate, 900000);
  EXPECT_EQ(Encoder(0)->gop_size, 30);
  EXPECT_EQ(Encoder(1)->bit_rate, 96000);
}

TEST_F(OutputFileTest, WithoutAFrameRateTheEncoderGets25) {
  // With no frame rate set and no input, the time base falls back to 1/25.
  Engine.FVideoCodecName = "mpeg4";
  Open("rate.avi");
  EXPECT_EQ(Encoder(0)->time_base.num, 1);
  EXPECT_EQ(Encoder(0)->time_base.den, 25);
}

TEST_F(OutputFileTest, SampleAspectComesFromTheFrameAspect) {
  // Sample aspect is frame aspect × height / width, reduced. For example, 16/9 × 576/720 = 64/45,
  // 4/3 × 576/720 = 16/15, and 4/3 × 480/640 = 1/1. An aspect of 0 leaves the sample aspect unset,
  // as 0/1.
  const struct {
    int Width, Height;
    float Aspect;
    AVRational Expected;
  } rows[] = {
      {720, 576, 16.0f / 9.0f, {64, 45}},
      {720, 576, 4.0f / 3.0f, {16, 15}},
      {640, 480, 4.0f / 3.0f, {1, 1}},
      {640, 480, 0.0f, {0, 1}},
  };
  for (const auto& row : rows) {
    Engine.FFrameWidth = row.Width;
    Engine.FFrameHeight = row.Height;
    Engine.FFrameAspectRatio = row.Aspect;
    Open("aspect.avi");
    EXPECT_EQ(Encoder(0)->width, row.Width);
    EXPECT_EQ(Encoder(0)->height, row.Height);
    EXPECT_EQ(Encoder(0)->sample_aspect_ratio.num, row.Expected.num) << row.Width << " " << row.Aspect;
    EXPECT_EQ(Encoder(0)->sample_aspect_ratio.den, row.Expected.den) << row.Width << " " << row.Aspect;
  }
}

TEST_F(OutputFileTest, PaddingWidensTheFrame) {
  Engine.FFrameWidth = 320;
  Engine.FFrameHeight = 240;
  // Width gains both sides, 320 + 8 + 8 = 336; height gains only the top, 240 + 16 = 256, since
  // bottom padding stays 0.
  Engine.FPadLeft = Engine.FPadRight = 8;
  Engine.FPadTop = 16;
  Open("pad.avi");
  EXPECT_EQ(Encoder(0)->width, 336);
  EXPECT_EQ(Encoder(0)->height, 256);
}

// Odd sizes come from inputs kept at their size (84x33, 721x405): the nearest size whose sides are
// multiples of the pixel format's chroma subsampling and of what the encoder needs, halves down.
// H.263 has five sizes: the smallest that holds the picture.
TEST_F(OutputFileTest, FrameSizeIsOneTheEncoderTakes) {
  // YUV420P needs even sides, so 721x405 becomes 720x404 and 1x1 grows to 2x2. YUV422P halves only
  // the width, so 275 becomes 274 and 269 stays. rv10 takes multiples of 16: 120/16 = 7.5 goes
  // down to 112, and 409/16 ≈ 25.6 goes up to 416. rv20 takes multiples of 4: 246/4 = 61.5 gives
  // 244. YUV444P rawvideo keeps 721x405. 1920x1080 fits no H.263 size and gets the largest,
  // 1408x1152.
  const struct {
    const char* Encoder;
    AVPixelFormat Format;
    int Width, Height;
    int ExpectedWidth, ExpectedHeight;
  } rows[] = {
      {"libxvid", AV_PIX_FMT_YUV420P, 721, 405, 720, 404},
      {"libx264", AV_PIX_FMT_YUV420P, 84, 33, 84, 32},
      {"libx264", AV_PIX_FMT_YUV422P, 275, 269, 274, 269},
      {"wmv2", AV_PIX_FMT_YUV420P, 1, 1, 2, 2},
      {"rawvideo", AV_PIX_FMT_YUV444P, 721, 405, 721, 405},
      {"rv10", AV_PIX_FMT_YUV420P, 176, 120, 176, 112},
      {"rv10", AV_PIX_FMT_YUV420P, 321, 241, 320, 240},
      {"rv10", AV_PIX_FMT_YUV420P, 409, 200, 416, 192},
      {"rv20", AV_PIX_FMT_YUV420P, 322, 246, 320, 244},
      {"mpeg4", AV_PIX_FMT_YUV420P, 640, 480, 640, 480},
      {"h263", AV_PIX_FMT_YUV420P, 176, 144, 176, 144},
      {"h263", AV_PIX_FMT_YUV420P, 160, 120, 176, 144},
      {"h263", AV_PIX_FMT_YUV420P, 320, 240, 352, 288},
      {"h263", AV_PIX_FMT_YUV420P, 208, 176, 352, 288},
      {"h263", AV_PIX_FMT_YUV420P, 1920, 1080, 1408, 1152},
  };
  for (const auto& row : rows) {
    Engine.FVideoCodecName = row.Encoder;
    Engine.FFramePixFmt = row.Format;
    Engine.FFrameWidth = row.Width;
    Engine.FFrameHeight = row.Height;
    Open("size.mkv");
    EXPECT_EQ(Encoder(0)->pix_fmt, row.Format) << row.Encoder;
    EXPECT_EQ(Encoder(0)->width, row.ExpectedWidth) << row.Encoder << " " << row.Width << "x" << row.Height;
    EXPECT_EQ(Encoder(0)->height, row.ExpectedHeight) << row.Encoder << " " << row.Width << "x" << row.Height;
  }
}

TEST_F(OutputFileTest, PassAndQualityFlags) {
  // QScale 5 gives global_quality 5 × FF_QP2LAMBDA (118) = 590 and sets the QSCALE flag. Pass 1
  // and pass 2 each set only their own flag, and Psnr sets the PSNR flag.
  const struct {
    int Pass, Psnr;
    float QScale;
    int SetFlags, ClearFlags, GlobalQuality;
  } rows[] = {
      {1, 0, 0.0f, AV_CODEC_FLAG_PASS1, AV_CODEC_FLAG_PASS2 | AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_PSNR, 0},
      {2, 1, 0.0f, AV_CODEC_FLAG_PASS2 | AV_CODEC_FLAG_PSNR, AV_CODEC_FLAG_PASS1, 0},
      {0, 0, 5.0f, AV_CODEC_FLAG_QSCALE, AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2, 590},
  };
  for (const auto& row : rows) {
    Engine.FPass = row.Pass;
    Engine.FPsnr = row.Psnr;
    Engine.FVideoQScale = row.QScale;
    Open("flags.avi");
    EXPECT_EQ(Encoder(0)->flags & row.SetFlags, row.SetFlags) << row.Pass;
    EXPECT_EQ(Encoder(0)->flags & row.ClearFlags, 0) << row.Pass;
    EXPECT_EQ(Encoder(0)->global_quality, row.GlobalQuality);
  }
}

TEST_F(OutputFileTest, GlobalHeaderFollowsTheMuxerUnlessForced) {
  // Setting 0 follows the muxer, which asks for global headers in MP4 but not in AVI. Setting 1
  // forces the global header, and setting 2 forces a local header and drops the global one, even
  // for MP4.
  const struct {
    const char* File;
    int Setting;
    bool Global, Local;
  } rows[] = {
      {"g.mp4", 0, true, false},
      {"g.avi", 0, false, false},
      {"g.avi", 1, true, false},
      {"g.mp4", 2, false, true},
  };
  for (const auto& row : rows) {
    Engine.FVideoGlobalHeader = row.Setting;
    Engine.FVideoCodecName = "mpeg4";
    Open(row.File);
    EXPECT_EQ((Encoder(0)->flags & AV_CODEC_FLAG_GLOBAL_HEADER) != 0, row.Global) << row.File << row.Setting;
    EXPECT_EQ((Encoder(0)->flags2 & AV_CODEC_FLAG2_LOCAL_HEADER) != 0, row.Local) << row.File << row.Setting;
  }
}

TEST_F(OutputFileTest, PixelFormatFallsBackToTheEncodersFirst) {
  // mpeg4 cannot take RGB24, so the first format in the encoder's list, YUV420P, is used;
  // mpeg2video accepts YUV422P, so it is kept.
  Engine.FFramePixFmt = AV_PIX_FMT_RGB24;
  Engine.FVideoCodecName = "mpeg4";
  Open("pix.avi");
  EXPECT_EQ(Encoder(0)->pix_fmt, AV_PIX_FMT_YUV420P);
  Engine.FFramePixFmt = AV_PIX_FMT_YUV422P;
  Engine.FVideoCodecName = "mpeg2video";
  Open("pix.mpg");
  EXPECT_EQ(Encoder(0)->pix_fmt, AV_PIX_FMT_YUV422P);
}

TEST_F(OutputFileTest, JpegPicturesGetFullRangeUnlessUnofficialIsAllowed) {
  // The JPEG encoder gets full-range YUVJ420P in place of YUV420P; with strict -1 the compliance
  // is unofficial and YUV420P is kept.
  Engine.FFramePixFmt = AV_PIX_FMT_YUV420P;
  Open("picture%03d.jpg");
  EXPECT_EQ(Encoder(0)->pix_fmt, AV_PIX_FMT_YUVJ420P);
  Engine.SetOption("strict", "-1");
  Engine.FFramePixFmt = AV_PIX_FMT_YUV420P;
  Open("other%03d.jpg");
  EXPECT_EQ(Encoder(0)->pix_fmt, AV_PIX_FMT_YUV420P);
}

TEST_F(OutputFileTest, RateControlOverrides) {
  // Entries are start,end,q separated by '/'. A positive q is a fixed qscale with quality factor
  // 1. A negative q sets qscale 0 and quality factor -q/100, so -50 gives 0.5.
  Engine.FVideoRcOverride = "0,10,5/11,20,-50";
  Open("rc.avi");
  const AVCodecContext* video = Encoder(0);
  ASSERT_EQ(video->rc_override_count, 2);
  EXPECT_EQ(video->rc_override[0].start_frame, 0);
  EXPECT_EQ(video->rc_override[0].end_frame, 10);
  EXPECT_EQ(video->rc_override[0].qscale, 5);
  EXPECT_FLOAT_EQ(video->rc_override[0].quality_factor, 1.0f);
  EXPECT_EQ(video->rc_override[1].qscale, 0);
  EXPECT_FLOAT_EQ(video->rc_override[1].quality_factor, 0.5f);

  // Fewer than three fields, or a non-numeric field, fails the whole open with a single message.
  for (const char* bad : {"1,2", "1", "a,b,c", "1,2,x"}) {
    Engine.FVideoRcOverride = bad;
    EXPECT_FALSE(Engine.OpenOutputFile(PathOf("rc2.avi"))) << bad;
    EXPECT_EQ(Engine.FLastErrorText, "new_video_stream fail: error parsing rc_override") << bad;
  }
}

TEST_F(OutputFileTest, IntraOnlyAndMatricesAndDcPrecision) {
  // Intra-only gives a GOP size of 0, and the DC precision is stored minus 8, so 9 gives 1.
  Engine.FIntraOnly = 1;
  Engine.FIntraDcPrecision = 9;
  // The matrix is allocated with av_mallocz and filled with 1 to 64; the encoder holds a copy of
  // it, and no inter matrix is set.
  Engine.FIntraMatrix = static_cast<uint16_t*>(av::av_mallocz(64 * sizeof(uint16_t)));
  for (int i = 0; i < 64; ++i) Engine.FIntraMatrix[i] = static_cast<uint16_t>(i + 1);
  Open("intra.avi");
  const AVCodecContext* video = Encoder(0);
  EXPECT_EQ(video->gop_size, 0);
  EXPECT_EQ(video->intra_dc_precision, 1);
  ASSERT_NE(video->intra_matrix, nullptr);
  EXPECT_NE(video->intra_matrix, Engine.FIntraMatrix);  // its own copy, freed with the context
  EXPECT_EQ(video->intra_matrix[63], 64);
  EXPECT_EQ(video->inter_matrix, nullptr);
}

// ---- audio, subtitles, metadata, muxer -----------------------------------------------------------

TEST_F(OutputFileTest, AudioEncoderTakesTheAudioSettings) {
  // The test expects MP4's default audio encoder to take planar float samples and a time base of
  // 1/sample rate; QScale 4 gives global_quality 4 × 118 = 472.
  Engine.FAudioChannels = 1;
  Engine.FAudioSampleRate = 22050;
  // A language name becomes its three-letter code in the stream's metadata (english gives eng),
  // and the field is consumed.
  Engine.FAudioLanguage = "english";
  Engine.FAudioQScale = 4.0f;
  Open("voice.mp4");
  const AVCodecContext* audio = Encoder(1);
  EXPECT_EQ(audio->ch_layout.nb_channels, 1);
  EXPECT_EQ(audio->sample_rate, 22050);
  EXPECT_EQ(audio->time_base.num, 1);
  EXPECT_EQ(audio->time_base.den, 22050);
  EXPECT_EQ(audio->sample_fmt, AV_SAMPLE_FMT_FLTP);
  EXPECT_NE(audio->flags & AV_CODEC_FLAG_QSCALE, 0);
  EXPECT_EQ(audio->global_quality, 472);
  const AVDictionaryEntry* language =
      av::av_dict_get(Engine.FOutputFiles[0]->streams[1]->metadata, "language", nullptr, 0);
  ASSERT_NE(language, nullptr);
  EXPECT_STREQ(language->value, "eng");
  EXPECT_TRUE(Engine.FAudioLanguage.empty());
}

TEST_F(OutputFileTest, SampleRateAndChannelsSetAfterTheInputWin) {
  OpenInput("avi_mpeg4_mp3");
  // ar and ac are set after the input is open and override the input's rate and channels; the 3GP
  // default audio encoder is libopencore_amrnb.
  Engine.SetOption("ar", "8000");
  Engine.SetOption("ac", "1");
  Open("phone.3gp");
  const AVCodecContext* audio = Encoder(1);
  EXPECT_STREQ(audio->codec->name, "libopencore_amrnb");
  EXPECT_EQ(audio->sample_rate, 8000);
  EXPECT_EQ(audio->ch_layout.nb_channels, 1);
}

TEST_F(OutputFileTest, SubtitleStreamWhenAskedFor) {
  // Naming a subtitle encoder adds a third stream after Matroska's default video and audio, and
  // the name is consumed.
  Engine.FSubtitleCodecName = "dvbsub";
  Engine.FSubtitleLanguage = "ger";
  Open("subs.mkv");
  EXPECT_EQ(StreamKinds(), "vas");
  EXPECT_STREQ(Encoder(2)->codec->name, "dvbsub");
  EXPECT_TRUE(Engine.FSubtitleCodecName.empty());

  Engine.FSubtitleCodecName = "dvbsub";
  // With subtitles disabled, even a named encoder adds no stream.
  Engine.FSubtitleDisabled = 1;
  Open("nosubs.mkv");
  EXPECT_EQ(StreamKinds(), "va");
}

TEST_F(OutputFileTest, MetadataGoesToTheContainer) {
  // Each field becomes a container tag. FYear and FTrack are written as decimal text, and
  // FRecTimestamp, in seconds since the epoch, becomes creation_time in ISO 8601 with
  // microseconds.
  Engine.FTitle = "A Title";
  Engine.FAuthor = "Someone";
  Engine.FAlbum = "An Album";
  Engine.FYear = 2008;
  Engine.FTrack = 3;
  Engine.FGenre = "Rock";
  Engine.FRecTimestamp = 1199188800;  // 2008-01-01 12:00:00 UTC
  AVFormatContext* output = Open("tags.mp4");
  const struct {
    const char* Key;
    const char* Value;
  } rows[] = {{"title", "A Title"}, {"artist", "Someone"}, {"album", "An Album"}, {"date", "2008"},
              {"track", "3"}, {"genre", "Rock"}, {"creation_time", "2008-01-01T12:00:00.000000Z"}};
  for (const auto& row : rows) {
    const AVDictionaryEntry* entry = av::av_dict_get(output->metadata, row.Key, nullptr, 0);
    ASSERT_NE(entry, nullptr) << row.Key;
    EXPECT_STREQ(entry->value, row.Value);
  }
  // No comment field was set, so no comment tag is written.
  EXPECT_EQ(av::av_dict_get(output->metadata, "comment", nullptr, 0), nullptr);
}

TEST_F(OutputFileTest, MuxerPreloadAndDelay) {
  // Seconds are stored as microseconds: 0.44 s gives preload 440000 and 0.7 s gives max_delay
  // 700000. preload is read through the AVOption API, searching child objects.
  Engine.FMuxPreload = 0.44f;
  Engine.FMuxMaxDelay = 0.7f;
  AVFormatContext* output = Open("mux.mpg");
  int64_t preload = 0;
  ASSERT_GE(av::av_opt_get_int(output, "preload", AV_OPT_SEARCH_CHILDREN, &preload), 0);
  EXPECT_EQ(preload, 440000);
  EXPECT_EQ(output->max_delay, 700000);
}

TEST_F(OutputFileTest, MuxerPrivateOptionsReachTheMuxer) {
  // muxrate belongs to the MPEG muxer's private options, which AV_OPT_SEARCH_CHILDREN reaches from
  // the format context.
  av::av_dict_set(&Engine.FFormatPrivateOptions, "muxrate", "1411200", 0);
  av::av_dict_set(&Engine.FFormatPrivateOptions, "framerate", "25", 0);  // a demuxer option: not the muxer's
  // The open still succeeds with an option the muxer does not have.
  AVFormatContext* output = Open("rate.mpg");
  int64_t muxrate = 0;
  ASSERT_GE(av::av_opt_get_int(output, "muxrate", AV_OPT_SEARCH_CHILDREN, &muxrate), 0);
  EXPECT_EQ(muxrate, 1411200);
}

// ---- copied streams the output cannot hold -----------------------------------------------------------

struct TCopyFitCase {
  const char* Name;
  const char* Clip;
  const char* Output;
  const char* Fallback;  // vcodec_fallback; empty for none
  // Whether OpenOutputFile is expected to succeed.
  bool Opens;
  const char* Outcome;  // the error text, or the notes joined by "|"
  // Expected StreamCopy of video stream 0 when the open succeeds.
  bool VideoCopied;
};
void PrintTo(const TCopyFitCase& c, std::ostream* out) { *out << c.Name; }

// Derives from the media fixture directly, using Engine, Clip and Scratch without the
// OutputFileTest helpers.
class CopyFitTest : public testmedia::TEngineMediaTest, public testing::WithParamInterface<TCopyFitCase> {};

TEST_P(CopyFitTest, ACopyTheOutputCannotHoldFallsBackOrIsRefused) {
  const TCopyFitCase& c = GetParam();
  ASSERT_TRUE(Engine.OpenInputFile(Clip(c.Clip))) << Engine.FLastErrorText;
  std::vector<std::string> log;
  // Collects every logged line, so the check below can confirm the stream notes were also logged.
  Engine.FLogCallback = [&](TCustomFFmpeg&, int, const std::string& text) { log.push_back(text); };
  Engine.SetOption("vcodec", "copy");
  // an disables audio, so the output holds only video stream 0.
  Engine.SetOption("an", "");
  // An empty Fallback string means no vcodec_fallback option is set.
  if (*c.Fallback) Engine.SetOption("vcodec_fallback", c.Fallback);
  ASSERT_EQ(Engine.OpenOutputFile(Scratch(c.Output)), c.Opens) << Engine.FLastErrorText;
  std::string notes;
  // Joins FStreamNotes with '|', the same form Outcome uses.
  for (const std::string& note : Engine.FStreamNotes) notes += (notes.empty() ? "" : "|") + note;
  // On success the notes are compared; on failure the error text is compared.
  EXPECT_EQ(c.Opens ? notes : Engine.FLastErrorText, c.Outcome);
  if (!notes.empty()) {
    // The joined notes must match one logged line exactly.
    EXPECT_NE(std::find(log.begin(), log.end(), notes), log.end());
  }
  if (c.Opens) {
    // A copied stream has no encoder context, while a fallback stream gets one.
    EXPECT_EQ(Engine.FOutputCodecs[0][0].StreamCopy, c.VideoCopied);
    EXPECT_EQ(Engine.FOutputCodecs[0][0].Context != nullptr, !c.VideoCopied);
  }
  // The options are consumed with the stream: the next output copies without a fallback.
  EXPECT_EQ(Engine.FVideoCopyFallback, "");
  EXPECT_EQ(Engine.FVideoStreamCopy, 0);
}

// H.264 fits FLV and is copied with no note. MPEG-2 does not fit, so with the flv fallback it is
// encoded and noted, and without a fallback the open fails. MPEG-4 into MPG is refused by a muxer
// rule and falls back to mpeg1video.
INSTANTIATE_TEST_SUITE_P(
    Outputs, CopyFitTest,
    testing::Values(
        TCopyFitCase{"Fits", "mp4_h264_aac", "fits.flv", "flv", true, "", true},
        TCopyFitCase{"FallsBack", "mpg_mpeg2_mp2", "back.flv", "flv", true,
                     "Video: mpeg2video cannot be stored in FLV as it is; encoded with the profile's codec", false},
        TCopyFitCase{"RefusedWithoutFallback", "mpg_mpeg2_mp2", "refused.flv", "", false,
                     "new_video_stream fail: Video: mpeg2video cannot be stored in FLV as it is", false},
        // The MPEG program stream muxer writes MPEG-4 pictures that its readers do not find.
        TCopyFitCase{"MuxerRule", "avi_mpeg4_mp3", "rule.mpg", "mpeg1video", true,
                     "Video: mpeg4 cannot be stored in MPG as it is; encoded with the profile's codec", false}),
    [](const testing::TestParamInfo<TCopyFitCase>& info) { return info.param.Name; });
