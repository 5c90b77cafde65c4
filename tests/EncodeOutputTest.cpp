// Re-encoding end to end: the engine converts generated clips with named options, and the files it
// writes are read back — codecs, sizes, rates, durations, pixels, samples, progress, statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "FFmpeg.h"
#include "MediaLibraries.h"
#include "TestMedia.h"
#include "TestPattern.h"

using namespace testmedia;
namespace fs = std::filesystem;

namespace {

using TOptions = std::vector<std::pair<std::string, std::string>>;

// One record per progress callback, fields in the callback's argument order; audio-only runs
// report -1 for the frame number, the frame rate and the quality, and TotalMs stays the same in
// every record of a run.
struct TProgressEvent {
  int FrameNumber, Fps, DurationMs;
  float Quality, BitRate;
  int64_t Size;
  int TotalMs;
};

// The fixture keeps one engine per test, and FLog and FProgress are never cleared, so a test that
// converts twice sees both runs' lines and events, with the second run's at the back.
class EncodeOutputTest : public TMediaTest {
 protected:
  // Converts input to output the way the component does: input opened first, then the output
  // options, then the output file, then the run. Returns the failure text, empty on success.
  std::string Convert(const std::string& input, const std::string& output, const TOptions& options,
                      const TOptions& inputOptions = {}) {
    // PrepareJob comes before any option is set, and the log callback is installed again for every
    // conversion; each line it gets is appended to FLog.
    FEngine.PrepareJob();
    FEngine.FLogCallback = [this](TCustomFFmpeg&, int, const std::string& text) { FLog.push_back(text); };
    try {
      // Options set before OpenInputFile act on the input (the late-audio test passes "itsoffset"
      // here); the output options follow only once the input is open.
      for (const auto& [name, value] : inputOptions) FEngine.SetOption(name, value);
      if (!FEngine.OpenInputFile(input)) return "input: " + FEngine.FLastErrorText;
      for (const auto& [name, value] : options) FEngine.SetOption(name, value);
      if (!FEngine.OpenOutputFile(output)) return "output: " + FEngine.FLastErrorText;
      FEngine.Transcode();
    } catch (const std::exception& error) {
      // A thrown error becomes the returned failure text, as do the two open failures above; none
      // of these three paths reaches FreeFileState.
      return error.what();
    }
    // File state is freed only after a run that ended without a throw.
    FEngine.FreeFileState();
    return "";
  }

  // Call this before Convert: it sets the progress interval to zero and appends each reported
  // figure set to FProgress.
  void RecordProgress() {
    FEngine.FProgressInterval = 0;
    FEngine.FProgressCallback = [this](TCustomFFmpeg&, int frame, int fps, int duration, float quality,
                                       float bitRate, int64_t size, int total) {
      FProgress.push_back({frame, fps, duration, quality, bitRate, size, total});
    };
  }

  // The engine under test; every conversion in one test goes through this same object, so its
  // counters (dropped, duplicated, finished) describe the last run.
  TFFmpeg FEngine;
  std::vector<std::string> FLog;
  std::vector<TProgressEvent> FProgress;
};

// ---- Re-encoding into every container family the profiles use ---------------------------------------

struct TReencodeCase {
  const char* Name;
  // A name that Clip resolves in the clip catalogue.
  const char* Input;   // catalogue clip
  const char* Output;  // output file name; its extension picks the muxer
  TOptions Options;
  // An empty string means the output must have no video stream; Width and Height are then unused.
  const char* VideoCodec;  // empty: no video stream expected
  int Width, Height;
  const char* AudioCodec;
  // What the probe must report for the first audio stream, which every case requires.
  int SampleRate, Channels;
};

// Prints a case by its name in gtest's failure messages.
void PrintTo(const TReencodeCase& c, std::ostream* os) { *os << c.Name; }

class ReencodeTest : public EncodeOutputTest, public ::testing::WithParamInterface<TReencodeCase> {};

// Each case converts a one-second catalogue clip and expects 25 fps with about 25 packets, the
// requested codecs, size, rate and channels, and an output duration close to the input's.
TEST_P(ReencodeTest, ProbesBackWithTheRequestedStreams) {
  const TReencodeCase& c = GetParam();
  // The input comes from the catalogue and the output goes to the scratch folder.
  const std::string input = Clip(c.Input), output = Scratch(c.Output);
  ASSERT_EQ(Convert(input, output, c.Options), "");
  const TProbedFile in = ProbeFile(input), out = ProbeFile(output);
  ASSERT_EQ(out.Error, "");
  if (*c.VideoCodec) {
    const int v = out.FirstStream(AVMEDIA_TYPE_VIDEO);
    ASSERT_GE(v, 0);
    EXPECT_EQ(out.Streams[v].CodecName, c.VideoCodec);
    EXPECT_EQ(out.Streams[v].Width, c.Width);
    EXPECT_EQ(out.Streams[v].Height, c.Height);
    EXPECT_NEAR(av_q2d(out.Streams[v].FrameRate), 25.0, 0.01);
    EXPECT_NEAR(out.Streams[v].PacketCount, 25, 1);
  } else {
    EXPECT_EQ(out.CountStreams(AVMEDIA_TYPE_VIDEO), 0);
  }
  const int a = out.FirstStream(AVMEDIA_TYPE_AUDIO);
  ASSERT_GE(a, 0);
  EXPECT_EQ(out.Streams[a].CodecName, c.AudioCodec);
  EXPECT_EQ(out.Streams[a].SampleRate, c.SampleRate);
  EXPECT_EQ(out.Streams[a].Channels, c.Channels);
  ASSERT_NE(out.Duration, AV_NOPTS_VALUE);
  // ASF marks no encoder priming: the WMA priming goes in front of the sound and the muxer starts
  // every stream that much later, so the file's length counts two WMA frames more.
  const double lead = out.Container == "asf" ? 2 * 2048.0 / c.SampleRate : 0.0;
  // The tolerance is 0.1 s plus the ASF lead; at 44100 Hz the lead is 2 * 2048 / 44100, about
  // 0.093 s, so a WMV file may differ by about 0.193 s.
  EXPECT_NEAR(out.Duration / 1e6, in.Duration / 1e6, 0.1 + lead);
}

// Probed codec names can differ from the encoder names asked for: "flv" probes as "flv1" and
// "libmp3lame" as "mp3". The MPEG-2 case keeps its input's 48000 Hz because it sets no "ar".
const TReencodeCase kReencodeCases[] = {
    {"Mp4Mpeg4Aac", "avi_mpeg4_mp3", "out.mp4", {{"vcodec", "mpeg4"}, {"acodec", "aac"}}, "mpeg4", 160, 120, "aac",
     44100, 2},
    {"MovH264Aac", "avi_mpeg4_mp3", "out.mov", {{"vcodec", "libx264"}, {"acodec", "aac"}}, "h264", 160, 120, "aac",
     44100, 2},
    {"ThreeGpMpeg4AacMono22k",
     "mp4_h264_aac",
     "out.3gp",
     {{"vcodec", "mpeg4"}, {"acodec", "aac"}, {"ar", "22050"}, {"ac", "1"}, {"s", "176x144"}},
     "mpeg4",
     176,
     144,
     "aac",
     22050,
     1},
    {"AviMpeg4Mp3", "mp4_h264_aac", "out.avi", {{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}}, "mpeg4", 160, 120,
     "mp3", 44100, 2},
    {"MpegPsMpeg1Mp2", "avi_mpeg4_mp3", "out.mpg", {{"vcodec", "mpeg1video"}, {"acodec", "mp2"}}, "mpeg1video", 160,
     120, "mp2", 44100, 2},
    {"MpegPsMpeg2Mp2", "mpg_mpeg2_mp2", "out.mpg", {{"vcodec", "mpeg2video"}, {"acodec", "mp2"}}, "mpeg2video", 160,
     120, "mp2", 48000, 2},
    {"AsfWmv2Wmav2", "avi_mpeg4_mp3", "out.wmv", {{"vcodec", "wmv2"}, {"acodec", "wmav2"}}, "wmv2", 160, 120,
     "wmav2", 44100, 2},
    {"FlvMp3", "mp4_h264_aac", "out.flv", {{"vcodec", "flv"}, {"acodec", "libmp3lame"}, {"ar", "22050"}}, "flv1",
     160, 120, "mp3", 22050, 2},
    {"WavFromMp3", "mp3_only", "out.wav", {{"acodec", "pcm_s16le"}}, "", 0, 0, "pcm_s16le", 44100, 2},
    {"Mp3Only", "avi_mpeg4_mp3", "out.mp3", {{"vn", ""}, {"acodec", "libmp3lame"}}, "", 0, 0, "mp3", 44100, 2},
};

// Test names come from each case's Name field.
INSTANTIATE_TEST_SUITE_P(Containers, ReencodeTest, ::testing::ValuesIn(kReencodeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Pictures -----------------------------------------------------------------------------------------

TEST_F(EncodeOutputTest, CropAndPadWithoutScalingCopiesTheCroppedPictureBetweenPadBands) {
  // Lossless in and out, so every pixel can be checked.
  const std::string input = WriteScratchClip("raw.avi", {.VideoEncoder = "rawvideo"});
  // The crop and pad options cancel out: 160 - 16 = 144 wide plus 8 + 8 of pad gives 160, and 120
  // - 8 = 112 high plus 4 + 4 gives 120, so the output is 160x120 with no scaling.
  const std::string output = Scratch("padded.avi");
  ASSERT_EQ(Convert(input, output,
                    {{"vcodec", "rawvideo"},
                     {"croptop", "8"},
                     {"cropleft", "16"},
                     {"padtop", "4"},
                     {"padbottom", "4"},
                     {"padleft", "8"},
                     {"padright", "8"},
                     {"padcolor", "255"}}),  // red
            "");
  // These mirror the options above; the bottom and right pad widths (4 and 8) appear as literals
  // in the band tests below.
  const int cropTop = 8, cropLeft = 16, padTop = 4, padLeft = 8, width = 160, height = 120;
  // Red as Y, U, V by the pad colour formulas.
  const int red[3] = {(307 * 255 + 512) / 1024, ((-173 * 255 + 511) >> 10) + 128, ((512 * 255 + 511) >> 10) + 128};
  // The pad colour above works out as Y = 78797 / 1024 = 76, U = (-43604 >> 10) + 128 = -43 + 128
  // = 85 (the shift rounds down) and V = (131071 >> 10) + 128 = 127 + 128 = 255.
  int frames = 0, mismatches = 0;
  // The ASSERTs inside the lambda return only from the lambda, so a wrongly sized or formatted
  // picture fails the test while decoding goes on.
  const int decoded = DecodeVideoFrames(output, [&](const AVFrame& frame) {
    ASSERT_EQ(frame.width, width);
    ASSERT_EQ(frame.height, height);
    ASSERT_EQ(frame.format, AV_PIX_FMT_YUV420P);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // The inner picture spans rows 4 to 115 and columns 8 to 151; output (8, 4) maps back to
        // source pixel (16, 8), the first pixel the crop keeps.
        const bool inner = y >= padTop && y < height - 4 && x >= padLeft && x < width - 8;
        const int expected =
            inner ? PatternPixel(frames, x - padLeft + cropLeft, y - padTop + cropTop, width, height).Y : red[0];
        // Rows are addressed through linesize because a decoded row can be wider than the picture.
        if (frame.data[0][y * frame.linesize[0] + x] != expected) ++mismatches;
      }
    // Chroma is at half resolution and only its pad bands are compared: rows below 2 or from 58,
    // and columns below 4 or from 76, must be pad-coloured.
    for (int y = 0; y < height / 2; ++y)
      for (int x = 0; x < width / 2; ++x) {
        const bool inner = y >= padTop / 2 && y < (height - 4) / 2 && x >= padLeft / 2 && x < (width - 8) / 2;
        if (inner) continue;
        if (frame.data[1][y * frame.linesize[1] + x] != red[1]) ++mismatches;
        if (frame.data[2][y * frame.linesize[2] + x] != red[2]) ++mismatches;
      }
    ++frames;
  });
  // All 25 pictures of the one-second input must decode, and there must be no mismatched pixel at
  // all.
  EXPECT_EQ(decoded, 25);
  EXPECT_EQ(mismatches, 0);
}

// Scaling 160x120 to 320x240 doubles both sides, so output pixel (100, 20) is compared with source
// pixel (50, 10); the mean absolute luma difference over the 25 pictures must stay below 3.
TEST_F(EncodeOutputTest, ScaledPictureKeepsItsContent) {
  const std::string input = WriteScratchClip("raw.avi", {.VideoEncoder = "rawvideo"});
  const std::string output = Scratch("scaled.avi");
  ASSERT_EQ(Convert(input, output, {{"vcodec", "rawvideo"}, {"s", "320x240"}}), "");
  int frames = 0;
  double error = 0;
  DecodeVideoFrames(output, [&](const AVFrame& frame) {
    ASSERT_EQ(frame.width, 320);
    // Far from the box's edges the doubled picture has the source's luma.
    const int y = 20, x = 100;
    error += std::abs(frame.data[0][y * frame.linesize[0] + x] - PatternPixel(frames, x / 2, y / 2, 160, 120).Y);
    ++frames;
  });
  EXPECT_EQ(frames, 25);
  EXPECT_LT(error / frames, 3.0);
}

// A clip of 25 pictures at 25 fps whose pictures 10 to 14 are missing.
TEST_F(EncodeOutputTest, TimestampGapIsFilledByRepeatingThePictureAfterIt) {
  const std::string output = Scratch("filled.avi");
  // With "vsync" 1 the gap is filled by repeating pictures, which shows in the log as "*** N dup!"
  // lines that the loop below parses.
  ASSERT_EQ(Convert(Clip("mkv_gap"), output, {{"vcodec", "mpeg4"}, {"an", ""}, {"vsync", "1"}, {"v", "3"}}), "");
  // One run of repeats fills the gap: "*** N dup!" with N the extra copies (the decoder's one
  // picture of delay may put the gap one picture later), and the counter has the full count.
  std::vector<int> repeats;
  for (const std::string& line : FLog)
    if (int extra = 0; std::sscanf(line.c_str(), "*** %d dup!", &extra) == 1) repeats.push_back(extra);
  ASSERT_EQ(repeats.size(), 1u);
  EXPECT_GE(repeats[0], 4);
  EXPECT_LE(repeats[0], 5);
  // The log gives the extra copies and the counter the whole run: with N = 4 the counter must read
  // 5.
  EXPECT_EQ(FEngine.FFramesDuplicated, repeats[0] + 1);
  EXPECT_EQ(FEngine.FFramesDropped, 0);
  // 20 pictures are present in the input, so the output holds those plus the N extra copies.
  EXPECT_EQ(ProbeFile(output).Streams[0].PacketCount, 20 + repeats[0]);
}

// The engine is driven step by step here, rather than through Convert, so that the stop can be
// raised from inside the log callback installed after the output is opened.
TEST_F(EncodeOutputTest, StopRequestEndsARunOfRepeats) {
  const std::string output = Scratch("stopped.avi");
  FEngine.PrepareJob();
  ASSERT_TRUE(FEngine.OpenInputFile(Clip("mkv_gap")));
  for (const auto& [name, value] : TOptions{{"vcodec", "mpeg4"}, {"an", ""}, {"vsync", "1"}, {"v", "3"}})
    FEngine.SetOption(name, value);
  ASSERT_TRUE(FEngine.OpenOutputFile(output));
  // The stop arrives just as the picture after the gap is about to be repeated.
  FEngine.FLogCallback = [](TCustomFFmpeg& engine, int, const std::string& text) {
    // The engine is asked to stop on the first repeat line, before the repeats are written.
    if (text.find("dup!") != std::string::npos) engine.FStopRequested = true;
  };
  FEngine.Transcode();
  FEngine.FreeFileState();
  // A stopped run must not count as finished.
  EXPECT_FALSE(FEngine.FFinished);
  // Only the pictures before the gap went out (the decoder may hold one back, so 10 or 11).
  EXPECT_NEAR(ProbeFile(output).Streams[0].PacketCount, 10, 1);
}

// At "r" 10 the one-second clip keeps about 10 of its 20 pictures; every input picture is either
// written or counted as dropped, so the two add up to exactly 20.
TEST_F(EncodeOutputTest, SlowerOutputRateDropsPictures) {
  const std::string output = Scratch("dropped.avi");
  ASSERT_EQ(Convert(Clip("mkv_gap"), output, {{"vcodec", "mpeg4"}, {"an", ""}, {"r", "10"}}), "");
  EXPECT_GT(FEngine.FFramesDropped, 0);
  EXPECT_EQ(FEngine.FFramesDuplicated, 0);
  const TProbedFile out = ProbeFile(output);
  // One second at 10 fps, the gap included.
  EXPECT_NEAR(out.Streams[0].PacketCount, 10, 1);
  EXPECT_EQ(out.Streams[0].PacketCount + FEngine.FFramesDropped, 20);
}

// With "vsync" 0 nothing fills the gap: exactly the 20 present pictures go out and none are
// repeated.
TEST_F(EncodeOutputTest, VsyncOffKeepsTheGap) {
  const std::string output = Scratch("gap.mkv");
  ASSERT_EQ(Convert(Clip("mkv_gap"), output, {{"vcodec", "mpeg4"}, {"an", ""}, {"vsync", "0"}}), "");
  EXPECT_EQ(FEngine.FFramesDuplicated, 0);
  EXPECT_EQ(ProbeFile(output).Streams[0].PacketCount, 20);
}

// "vframes" 10 caps the video at exactly 10 packets even though the clip holds more.
TEST_F(EncodeOutputTest, FrameLimitStopsTheVideo) {
  const std::string output = Scratch("limited.avi");
  ASSERT_EQ(Convert(Clip("avi_mpeg4_mp3"), output, {{"vcodec", "mpeg4"}, {"an", ""}, {"vframes", "10"}}), "");
  EXPECT_EQ(ProbeFile(output).Streams[0].PacketCount, 10);
}

// ---- Audio --------------------------------------------------------------------------------------------

// Periods per second of a decoded channel's tone: upward swings from below -peak/2 to above +peak/2,
// so the noise of a lossy coder around silence does not count.
double TonePeriodsPerSecond(const TDecodedAudio& audio, int channel) {
  // A sample below -peak/2 arms the counter and the next one above +peak/2 counts a period, so
  // small noise around zero never counts twice. The result scales by rate over length: 100 periods
  // in 22050 frames at 44100 Hz give 200 per second. FrameCount is the divisor, so the decoded
  // audio must not be empty.
  int periods = 0;
  bool low = false;
  for (int64_t i = 0; i < audio.FrameCount(); ++i) {
    // Samples are interleaved: frame i of channel c sits at i * Channels + c.
    const int sample = audio.Samples[i * audio.Channels + channel];
    if (sample < -TonePeakS16 / 2) low = true;
    if (low && sample > TonePeakS16 / 2) {
      low = false;
      ++periods;
    }
  }
  return periods * double(audio.SampleRate) / audio.FrameCount();
}

struct TAudioCase {
  const char* Name;
  const char* Input;
  TOptions Options;
  int SampleRate, Channels;
};

void PrintTo(const TAudioCase& c, std::ostream* os) { *os << c.Name; }

class AudioConversionTest : public EncodeOutputTest, public ::testing::WithParamInterface<TAudioCase> {};

// Each output channel must carry the tone within 25 periods a second, and the length must stay
// within 10 ms of the input's.
TEST_P(AudioConversionTest, KeepsTheToneAndTheLength) {
  const TAudioCase& c = GetParam();
  const std::string input = Clip(c.Input), output = Scratch("out.wav");
  TOptions options = c.Options;
  // PCM output is appended last, so every case writes WAV whatever its own options are.
  options.push_back({"acodec", "pcm_s16le"});
  ASSERT_EQ(Convert(input, output, options), "");
  const TDecodedAudio in = DecodeAudioSamples(input), out = DecodeAudioSamples(output);
  ASSERT_EQ(out.Error, "");
  EXPECT_EQ(out.SampleRate, c.SampleRate);
  EXPECT_EQ(out.Channels, c.Channels);
  EXPECT_NEAR(out.Seconds(), in.Seconds(), 0.01);
  for (int channel = 0; channel < out.Channels; ++channel)
    EXPECT_NEAR(TonePeriodsPerSecond(out, channel), ToneFrequency, 25) << "channel " << channel;
}

// MonoToStereo keeps its input's 22050 Hz since it sets no "ar"; the MPEG-2 input carries video,
// hence "vn".
const TAudioCase kAudioCases[] = {
    {"Stereo48kTo44k", "mpg_mpeg2_mp2", {{"vn", ""}, {"ar", "44100"}}, 44100, 2},
    {"MonoToStereo", "wav_mono", {{"ac", "2"}}, 22050, 2},
    {"SixChannelsToStereo", "wav_6ch", {{"ac", "2"}}, 48000, 2},
    {"Stereo44kTo8kMono", "wav_s16", {{"ar", "8000"}, {"ac", "1"}}, 8000, 1},
};

INSTANTIATE_TEST_SUITE_P(Audio, AudioConversionTest, ::testing::ValuesIn(kAudioCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Mono to stereo must copy, not mix: both channels of each output frame are equal and within 1 of
// the mono sample.
TEST_F(EncodeOutputTest, MonoToStereoCopiesTheChannel) {
  const std::string input = Clip("wav_mono"), output = Scratch("stereo.wav");
  ASSERT_EQ(Convert(input, output, {{"ac", "2"}, {"acodec", "pcm_s16le"}}), "");
  const TDecodedAudio in = DecodeAudioSamples(input), out = DecodeAudioSamples(output);
  ASSERT_EQ(out.FrameCount(), in.FrameCount());
  int different = 0;
  for (int64_t i = 0; i < out.FrameCount(); ++i)
    if (out.Samples[2 * i] != out.Samples[2 * i + 1] || std::abs(out.Samples[2 * i] - in.Samples[i]) > 1) ++different;
  EXPECT_EQ(different, 0);
}

struct TVolumeCase {
  const char* Name;
  int Volume;
};

void PrintTo(const TVolumeCase& c, std::ostream* os) { *os << c.Name; }

class VolumeTest : public EncodeOutputTest, public ::testing::WithParamInterface<TVolumeCase> {};

// Volume is a factor in 256ths with rounding: at 512 a sample of 1000 gives (512000 + 128) >> 8 =
// 2000. At 100000 a sample of 32767 gives 3276700000 before the shift, past 32-bit int, so the
// product is formed in int64 and the result clamped to 32767. At 0 every sample becomes (0 + 128)
// >> 8 = 0.
TEST_P(VolumeTest, ScalesEverySampleWithClamping) {
  const std::string input = Clip("wav_s16"), output = Scratch("volume.wav");
  ASSERT_EQ(Convert(input, output, {{"acodec", "pcm_s16le"}, {"vol", std::to_string(GetParam().Volume)}}), "");
  const TDecodedAudio in = DecodeAudioSamples(input), out = DecodeAudioSamples(output);
  ASSERT_EQ(out.Samples.size(), in.Samples.size());
  int wrong = 0;
  for (size_t i = 0; i < in.Samples.size(); ++i) {
    const int64_t expected = std::clamp<int64_t>((in.Samples[i] * int64_t{GetParam().Volume} + 128) >> 8, -32768, 32767);
    if (out.Samples[i] != expected) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

// Named cases give readable test names; the third one exercises the clamp.
INSTANTIATE_TEST_SUITE_P(Volume, VolumeTest, ::testing::Values(TVolumeCase{"Double", 512}, TVolumeCase{"Silence", 0},
                                           // A loud sample times this leaves the range of int.
                                           TVolumeCase{"AboveSixteenBits", 100000}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The input is shifted half a second with an input option; with "async" 1 the output starts at 0
// and the first 0.5 s is silence.
TEST_F(EncodeOutputTest, LateAudioStartGetsSilenceInsertedWithAsync) {
  const std::string input = Clip("wav_s16"), output = Scratch("late.wav");
  // The input's clock starts half a second late; the output starts at 0.
  ASSERT_EQ(Convert(input, output, {{"acodec", "pcm_s16le"}, {"async", "1"}, {"v", "3"}}, {{"itsoffset", "0.5"}}),
            "");
  const TDecodedAudio in = DecodeAudioSamples(input), out = DecodeAudioSamples(output);
  // Half a second at 44100 Hz is 22050 frames, so the output is that much longer than the input.
  ASSERT_EQ(out.FrameCount(), in.FrameCount() + 22050);
  // The silence is stereo, so 22050 * 2 interleaved samples must be zero; right after it the
  // input's samples follow unchanged.
  for (int64_t i = 0; i < 22050 * 2; ++i) ASSERT_EQ(out.Samples[i], 0) << i;
  for (int64_t i = 0; i < 1000; ++i) ASSERT_EQ(out.Samples[22050 * 2 + i], in.Samples[i]) << i;
  bool logged = false;
  // The log must hold this exact line with the count of inserted frames.
  for (const std::string& line : FLog) logged |= line == "adding 22050 audio samples of silence";
  EXPECT_TRUE(logged);
}

// PCM in and PCM out with no change: the packet count and the byte size of the file both match the
// input's.
TEST_F(EncodeOutputTest, PcmPacketsCarryEachChunkWhole) {
  const std::string input = Clip("wav_s16"), output = Scratch("pcm.wav");
  ASSERT_EQ(Convert(input, output, {{"acodec", "pcm_s16le"}}), "");
  const TProbedFile in = ProbeFile(input), out = ProbeFile(output);
  EXPECT_EQ(out.Streams[0].PacketCount, in.Streams[0].PacketCount);
  EXPECT_EQ(fs::file_size(output), fs::file_size(input));
}

// ---- Progress, summary, statistics --------------------------------------------------------------------

TEST_F(EncodeOutputTest, AudioOnlyProgressHasNoFrameFigures) {
  // Events are recorded for this run only because the fixture starts with an empty FProgress.
  RecordProgress();
  ASSERT_EQ(Convert(Clip("wav_s16"), Scratch("progress.mp3"), {{"acodec", "libmp3lame"}}), "");
  // At least two reports are needed for the ordering checks below.
  ASSERT_GE(FProgress.size(), 2u);
  for (const TProgressEvent& event : FProgress) {
    // With no video, frame number, frame rate and quality are each reported as -1.
    EXPECT_EQ(event.FrameNumber, -1);
    EXPECT_EQ(event.Fps, -1);
    EXPECT_EQ(event.Quality, -1.0f);
    EXPECT_EQ(event.TotalMs, FProgress.front().TotalMs);
  }
  // The total is the input's length, about one second, and it is fixed from the first report on.
  EXPECT_NEAR(FProgress.front().TotalMs, 1000, 60);
  // Position and size never go backwards between reports.
  for (size_t i = 1; i < FProgress.size(); ++i) {
    EXPECT_GE(FProgress[i].DurationMs, FProgress[i - 1].DurationMs);
    EXPECT_GE(FProgress[i].Size, FProgress[i - 1].Size);
  }
  // The last report is the finished file.
  EXPECT_EQ(FProgress.back().Size, int64_t(fs::file_size(Scratch("progress.mp3"))));
  // The last report covers the whole second of audio.
  EXPECT_NEAR(FProgress.back().DurationMs, 1000, 60);
}

// The one-second MPEG-4 AVI clip holds 25 pictures, but its container gives the video 26 picture
// periods (the encoder's delay frame): the output keeps that length, its last picture shown twice.
constexpr int kClipPictureSlots = 26;

// With video, every report has a frame number of at least 1, and the numbers never decrease; the
// last one is the 26 picture periods of the clip.
TEST_F(EncodeOutputTest, VideoProgressCountsPicturesFromTheFirstOne) {
  RecordProgress();
  const std::string output = Scratch("progress.avi");
  ASSERT_EQ(Convert(Clip("avi_mpeg4_mp3"), output, {{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}}), "");
  ASSERT_GE(FProgress.size(), 2u);
  for (size_t i = 0; i < FProgress.size(); ++i) {
    const TProgressEvent& event = FProgress[i];
    EXPECT_GE(event.FrameNumber, 1);  // nothing is reported before the first picture
    EXPECT_GE(event.Fps, 0);
    EXPECT_GT(event.Quality, 0.0f);
    EXPECT_EQ(event.TotalMs, FProgress.front().TotalMs);
    if (i > 0) {
      EXPECT_GE(event.FrameNumber, FProgress[i - 1].FrameNumber);
    }
  }
  // 26, not 25: the output keeps the container's extra picture period.
  EXPECT_EQ(FProgress.back().FrameNumber, kClipPictureSlots);
  EXPECT_EQ(FProgress.back().Size, int64_t(fs::file_size(output)));
  EXPECT_NEAR(FProgress.back().DurationMs, 1000, 60);
  EXPECT_GT(FProgress.back().BitRate, 0.0f);
}

// Without a progress callback the engine writes its report line and closing summary to the log;
// "v" 2 is among the options for this check.
TEST_F(EncodeOutputTest, ReportLineAndSummaryWithoutProgressCallback) {
  ASSERT_EQ(Convert(Clip("avi_mpeg4_mp3"), Scratch("summary.avi"),
                    {{"vcodec", "mpeg4"}, {"acodec", "libmp3lame"}, {"v", "2"}}),
            "");
  // The report line must show 26 frames, a quality, size, time, bitrate and "drop=0"; "L?" allows
  // an optional marker before size.
  const std::regex report(R"(frame= +26 fps= +\d+ q=\d+\.\d L?)"
                          R"(size= +\d+kB time=\d+\.\d\d bitrate= *\d+\.\dkbits/s dup=\d+ drop=0)");
  // The summary line ends in CR LF, so the match requires both characters.
  const std::regex summary(
      R"(video:\d+kB audio:\d+kB global headers:\d+kB muxing overhead -?\d+\.\d\d%\r\n)");
  bool reported = false, summarised = false;
  for (const std::string& line : FLog) {
    reported |= std::regex_match(line, report);
    summarised |= std::regex_match(line, summary);
  }
  EXPECT_TRUE(reported);
  EXPECT_TRUE(summarised);
}

// With "psnr" and "qphist", the report must carry 32 histogram digits with only the one at index 5
// non-zero (fixed quantiser 5), then PSNR for Y, U, V and the overall figure.
TEST_F(EncodeOutputTest, ReportLineShowsPsnrAndTheQuantiserHistogram) {
  ASSERT_EQ(Convert(Clip("avi_mpeg4_mp3"), Scratch("psnr.avi"), {{"vcodec", "mpeg4"}, {"an", ""}, {"psnr", ""},
                                                                 {"qphist", ""}, {"qscale", "5"}}),
            "");
  // Fixed quality 5 on every picture; the histogram counts reports (here the final one) by quantiser.
  const std::regex report(
      R"(frame= +26 fps= +\d+ q=5\.0 L0{5}[1-9A-F]0{26}PSNR=Y:\d+\.\d\d U:\d+\.\d\d V:\d+\.\d\d \*:\d+\.\d\d size=.*)");
  bool reported = false;
  for (const std::string& line : FLog) reported |= std::regex_match(line, report);
  EXPECT_TRUE(reported);
}

// The progress vector is shared by both runs, so each back() is that run's last report: quality 2
// must reach the last picture and make a larger file than quality 20.
TEST_F(EncodeOutputTest, FixedQualityReachesEveryPicture) {
  RecordProgress();
  const std::string fine = Scratch("q2.avi"), coarse = Scratch("q20.avi");
  ASSERT_EQ(Convert(Clip("avi_mpeg4_mp3"), fine, {{"vcodec", "mpeg4"}, {"an", ""}, {"qscale", "2"}}), "");
  EXPECT_FLOAT_EQ(FProgress.back().Quality, 2.0f);
  ASSERT_EQ(Convert(Clip("avi_mpeg4_mp3"), coarse, {{"vcodec", "mpeg4"}, {"an", ""}, {"qscale", "20"}}), "");
  EXPECT_FLOAT_EQ(FProgress.back().Quality, 20.0f);
  EXPECT_GT(fs::file_size(fine), fs::file_size(coarse));
}

// "sameq" has no source quality to follow here, so the last report's quality must be 2.
TEST_F(EncodeOutputTest, SameQualityWithoutASourceQualityUsesTheEncodersBest) {
  RecordProgress();
  ASSERT_EQ(Convert(Clip("avi_mpeg4_mp3"), Scratch("sameq.avi"), {{"vcodec", "mpeg4"}, {"an", ""}, {"sameq", ""}}),
            "");
  EXPECT_FLOAT_EQ(FProgress.back().Quality, 2.0f);  // mpeg4's smallest quantiser
}

// The statistics file must have one well-formed line per encoded packet: 26 here.
TEST_F(EncodeOutputTest, StatisticsFileHasALinePerEncodedPicture) {
  const std::string output = Scratch("stats.avi"), stats = Scratch("vstats.log");
  ASSERT_EQ(Convert(Clip("avi_mpeg4_mp3"), output, {{"vcodec", "mpeg4"}, {"an", ""}, {"vstats_file", stats}}), "");
  std::ifstream file(stats);
  const std::regex line(
      R"(frame= +\d+ q= \d+\.\d f_size= +\d+ s_size= +\d+kB time= \d+\.\d{3} )"
      R"(br= +\d+\.\dkbits/s avg_br= +\d+\.\dkbits/s type= [IPB])");
  int lines = 0;
  // The counter advances once per line read, and each line must match the pattern in full.
  for (std::string text; std::getline(file, text); ++lines) EXPECT_TRUE(std::regex_match(text, line)) << text;
  EXPECT_EQ(lines, ProbeFile(output).Streams[0].PacketCount);
  EXPECT_EQ(lines, kClipPictureSlots);
}

// ---- Two passes ---------------------------------------------------------------------------------------

class TwoPassTest : public EncodeOutputTest, public ::testing::WithParamInterface<const char*> {};

// Both passes share the same bitrate and log name; pass 1 must leave a non-empty log that pass 2
// then reads, and the second output must hold the 26 picture periods.
TEST_P(TwoPassTest, SecondPassReadsTheFirstPassLog) {
  const std::string log = Scratch("passlog");
  const std::string codec = GetParam();
  const TOptions common = {{"vcodec", codec}, {"an", ""}, {"b", "200000"}, {"passlogfile", log}};
  TOptions first = common, second = common;
  first.push_back({"pass", "1"});
  second.push_back({"pass", "2"});
  ASSERT_EQ(Convert(Clip("avi_mpeg4_mp3"), Scratch("pass1.avi"), first), "");
  // The log file is named after "passlogfile" plus "-0.log".
  const std::string logFile = log + "-0.log";
  ASSERT_TRUE(fs::exists(logFile));
  EXPECT_GT(fs::file_size(logFile), 0u);
  ASSERT_EQ(Convert(Clip("avi_mpeg4_mp3"), Scratch("pass2.avi"), second), "");
  const TProbedFile out = ProbeFile(Scratch("pass2.avi"));
  ASSERT_EQ(out.Error, "");
  EXPECT_EQ(out.Streams[0].PacketCount, kClipPictureSlots);
}

// Each encoder runs as its own instance of the two-pass test.
INSTANTIATE_TEST_SUITE_P(Encoders, TwoPassTest, ::testing::Values("mpeg4", "libx264"));

}  // namespace
