// Every picture and every sample on time: conversions through the profiles keep each input picture
// at its own time and for its whole duration, keep the sound lined up with the input's, and do not
// report sound that never reached an encoder as a conversion. Each fixture is generated here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

#include "ClipCatalogue.h"
#include "ClipProbe.h"
#include "FillComboOutputFormatPAS.h"
#include "MediaLibraries.h"
#include "ModelConversion.h"
#include "ProfileRules.h"
#include "StreamWriter.h"
#include "TestPattern.h"

using namespace testmedia;

namespace {

class OnTimeTest : public TMediaTest {
 protected:
  void SetUp() override {
    TMediaTest::SetUp();
    av::av_log_set_level(AV_LOG_QUIET);
  }

  // Converts the input with the profile's default selections (and the frame rate item, when given);
  // returns the file's report.
  TFileReport Convert(const std::string& input, const std::string& profile, const std::string& frameRate = "") {
    TWindowModel model;
    EXPECT_TRUE(model.ComboOutputFormat.Select(profile)) << profile;
    SelectOutputFormat(model);
    if (!frameRate.empty()) {
      EXPECT_TRUE(model.ComboVideoFramerate.Select(frameRate)) << frameRate;
    }
    model.EditOutputFolder = FScratch.Path().string();
    const std::vector<TFileReport> reports = ConvertWithModel(model, {input});
    return reports.empty() ? TFileReport{} : reports[0];
  }
};

// How long the video of a file lasts: from its first picture to its last picture's time plus the
// usual distance between pictures (the median), the time that picture is shown for at the output's
// rate. 0 without pictures.
double VideoLength(const std::string& path) {
  std::vector<double> times;
  DecodeVideoFrames(path, [&](const AVFrame& frame) {
    if (frame.best_effort_timestamp != AV_NOPTS_VALUE) times.push_back(frame.best_effort_timestamp * av_q2d(frame.time_base));
  });
  if (times.empty()) return 0;
  std::sort(times.begin(), times.end());
  std::vector<double> steps;
  for (size_t i = 1; i < times.size(); ++i) steps.push_back(times[i] - times[i - 1]);
  if (steps.empty()) return 0;
  std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
  return times.back() + steps[steps.size() / 2] - times.front();
}

// Pairs every output picture with the input picture shown at its time (1 ms of leeway), each file's
// times counted from its first picture (an MPEG stream starts late by its muxer's delay): the mean
// luma PSNR, and how many input pictures were shown.
struct TPairing {
  double MeanPsnr = 0;
  size_t Shown = 0;
};
TPairing PairByTime(const std::vector<std::pair<double, TFramePtr>>& input,
                    const std::vector<std::pair<double, TFramePtr>>& output) {
  TPairing pairing;
  std::vector<bool> shown(input.size());
  if (input.empty() || output.empty()) return pairing;
  for (const auto& [time, picture] : output) {
    const double inputTime = time - output.front().first + input.front().first;
    size_t match = 0;
    while (match + 1 < input.size() && input[match + 1].first <= inputTime + 0.001) ++match;
    shown[match] = true;
    pairing.MeanPsnr += PicturePsnr(*input[match].second, *picture) / double(output.size());
  }
  for (bool wasShown : shown) pairing.Shown += wasShown;
  return pairing;
}

}  // namespace

namespace {

// ---- A device's frame-rate limit ----------------------------------------------------------------

// A phone recording: pictures 1/30.01 s apart, then slower ones at 27 per second, so the
// library's rate estimate is 30.01, just above a device's 30.
std::string WritePhoneClip(const std::string& path) {
  TStreamWriter writer(path);
  const int video = writer.AddVideo("libx264", 160, 120, AVRational{1, 90000});
  writer.Begin();
  int64_t pts = 0;
  for (int i = 0; i < 41; ++i) {
    writer.WritePicture(video, i, pts);
    pts += 2999;
  }
  writer.Finish();
  return path;
}

// Ordinary phone video keeps every picture at the device's rate; only a rate well above the limit
// is divided.
TEST_F(OnTimeTest, PhoneVideoKeepsEveryPictureAtTheDeviceLimit) {
  const std::string input = WritePhoneClip(Scratch("phone.mp4"));
  const TProbedFile source = ProbeFile(input);
  ASSERT_EQ(source.Error, "");
  for (const char* profile : {"iPhone (*.mp4)", "iPod (*.mp4)"}) {
    SCOPED_TRACE(profile);
    const TFileReport report = Convert(input, profile);
    ASSERT_EQ(report.State, "Done") << report.Message;
    const TProbedFile output = ProbeFile(report.Output);
    ASSERT_EQ(output.Error, "");
    ASSERT_GE(output.FirstStream(AVMEDIA_TYPE_VIDEO), 0);
    const TProbedStream& video = output.Streams[output.FirstStream(AVMEDIA_TYPE_VIDEO)];
    EXPECT_NEAR(av_q2d(video.FrameRate), 30.0, 0.01) << video.FrameRate.num << "/" << video.FrameRate.den;
    EXPECT_GE(DecodeVideoFrames(report.Output, nullptr), 41);
  }
}

}  // namespace

namespace {

// ---- Variable frame rate with "Auto" ------------------------------------------------------------

// A recording whose pictures come in stretches of a rate each (pictures, per second), their times
// rounded to the time base.
struct TStretch {
  int Pictures;
  double Rate;
};
std::string WriteStretchesClip(const std::string& path, AVRational timeBase, std::initializer_list<TStretch> stretches) {
  TStreamWriter writer(path);
  const int video = writer.AddVideo("libx264", 160, 120, timeBase);
  writer.Begin();
  int index = 0;
  double seconds = 0;
  for (const TStretch& stretch : stretches)
    for (int i = 0; i < stretch.Pictures; ++i, seconds += 1 / stretch.Rate)
      writer.WritePicture(video, index++, std::llround(seconds / av_q2d(timeBase)));
  writer.Finish();
  return path;
}

// At 30, then 10, then 60 pictures per second, with reordered pictures: the library's estimate is
// the rate of the fastest stretch.
std::string WriteVariableRateClip(const std::string& path) {
  return WriteStretchesClip(path, AVRational{1, 90000}, {{30, 30}, {10, 10}, {60, 60}});
}

// At 10, then 30, then 60 pictures per second, in Matroska's milliseconds: the library sees only the
// slow start and takes the file for a constant 10, though most pictures come at 30.
std::string WriteSlowStartClip(const std::string& path) {
  return WriteStretchesClip(path, AVRational{1, 1000}, {{55, 10}, {80, 30}, {31, 60}});
}

struct TVariableRateCase {
  const char* Name;
  bool SlowStart;       // the clip that starts slow, else the 30/10/60 one
  const char* Profile;
  bool EveryPicture;    // the container keeps each picture's own time
  double MinimumRate;   // else a constant rate at least this
  double MinimumPsnr;   // pairing each output picture with the input picture of its time
};
void PrintTo(const TVariableRateCase& c, std::ostream* out) { *out << c.Name; }

class VariableRateTest : public OnTimeTest, public testing::WithParamInterface<TVariableRateCase> {};

// "Auto" keeps every picture at its own time where the container stores one; where a constant rate
// is needed, it is no lower than the rate most pictures come at.
TEST_P(VariableRateTest, AutoKeepsThePicturesOnTime) {
  const TVariableRateCase& c = GetParam();
  const std::string input =
      c.SlowStart ? WriteSlowStartClip(Scratch("slow_start.mkv")) : WriteVariableRateClip(Scratch("vfr.mp4"));
  const TFileReport report = Convert(input, c.Profile, "Auto");
  ASSERT_EQ(report.State, "Done") << report.Message;

  const auto source = TimedPictures(input), output = TimedPictures(report.Output);
  ASSERT_EQ(source.size(), c.SlowStart ? 166u : 100u);
  const TPairing pairing = PairByTime(source, output);
  EXPECT_GE(pairing.MeanPsnr, c.MinimumPsnr);
  if (c.EveryPicture) {
    EXPECT_EQ(output.size(), source.size());
    EXPECT_EQ(pairing.Shown, source.size());
  } else {
    const TProbedFile probed = ProbeFile(report.Output);
    ASSERT_EQ(probed.Error, "");
    const double rate = av_q2d(probed.Streams[probed.FirstStream(AVMEDIA_TYPE_VIDEO)].FrameRate);
    EXPECT_GE(rate, c.MinimumRate);
    // Every picture that lasts at least one output picture is shown.
    size_t lasting = 1;
    for (size_t i = 0; i + 1 < source.size(); ++i) lasting += source[i + 1].first - source[i].first >= 1 / rate - 0.002;
    EXPECT_GE(pairing.Shown, lasting);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Containers, VariableRateTest,
    testing::Values(TVariableRateCase{"mp4", false, "MP4 - MPEG4 Video (*.mp4)", true, 0, 45},
                    TVariableRateCase{"avi_xvid", false, "AVI - XviD Video (*.avi)", false, 30, 40},
                    TVariableRateCase{"slow_start_into_mp4", true, "MP4 - MPEG4 Video (*.mp4)", true, 0, 45},
                    TVariableRateCase{"slow_start_into_avi_xvid", true, "AVI - XviD Video (*.avi)", false, 30, 40},
                    TVariableRateCase{"slow_start_into_mpeg1", true, "MPEG-1 Movie (*.mpg)", false, 30, 30},
                    TVariableRateCase{"slow_start_into_mpeg2", true, "MPEG-2 Movie (*.mpg)", false, 30, 30}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace

namespace {

// ---- Programme streams into DVD -----------------------------------------------------------------

// A programme stream of 25 pictures a second as muxers write them: MPEG-1 or MPEG-2 video with MP2
// sound, pictures sharing packets (only the first of a packet carries its time), clocks that start
// late or wrap, a sequence header whose rate is not the pictures' rate.
struct TProgrammeStreamCase {
  const char* Name;
  const char* Muxer;
  const char* Encoder;
  int Width, Height;
  AVRational TimeBase;  // the encoder's, which its sequence header states as the rate
  int Step;             // time-base ticks per picture
  int BFrames;
  double Start;         // seconds
  int SampleRate;
};
void PrintTo(const TProgrammeStreamCase& c, std::ostream* out) { *out << c.Name; }

class ProgrammeStreamTest : public OnTimeTest, public testing::WithParamInterface<TProgrammeStreamCase> {};

// Into NTSC DVD (29.97) the pictures keep their times, repeated as the rate needs: the video lasts
// as long as the sound.
TEST_P(ProgrammeStreamTest, At25IntoDvdKeepsItsLength) {
  const TProgrammeStreamCase& c = GetParam();
  const std::string input = Scratch("press.mpg");
  {
    TStreamWriter writer(input, c.Muxer);
    const int video = writer.AddVideo(c.Encoder, c.Width, c.Height, c.TimeBase, AV_PIX_FMT_YUV420P, c.BFrames);
    const int audio = writer.AddAudio("mp2", c.SampleRate, 2);
    writer.Begin();
    const int64_t first = std::llround(c.Start / av_q2d(c.TimeBase));
    for (int i = 0; i < 100; ++i) writer.WritePicture(video, i, first + int64_t{i} * c.Step);
    writer.WriteTone(audio, c.Start, 4.0);
    writer.Finish();
  }
  const TFileReport report = Convert(input, "DVD - VOB (*.vob)");
  ASSERT_EQ(report.State, "Done") << report.Message;
  const int pictures = DecodeVideoFrames(report.Output, nullptr);
  // Within a picture of 25 (its last may last only a picture of the header's rate).
  EXPECT_NEAR(pictures / (30000.0 / 1001), 4.0, 0.04 + 0.001) << pictures << " pictures";
  const TDecodedAudio sound = DecodeAudioSamples(report.Output);
  ASSERT_EQ(sound.Error, "");
  EXPECT_NEAR(sound.Seconds(), 4.0, 0.05);
}

// The 33-bit clock of MPEG streams wraps at this many seconds.
constexpr double kClockWrap = 8589934592.0 / 90000;

INSTANTIATE_TEST_SUITE_P(
    Streams, ProgrammeStreamTest,
    testing::Values(
        TProgrammeStreamCase{"mpeg1_reordered", "mpeg", "mpeg1video", 352, 288, {1, 25}, 1, 2, 0, 44100},
        TProgrammeStreamCase{"mpeg1_no_reordering", "mpeg", "mpeg1video", 352, 288, {1, 25}, 1, 0, 0.3, 44100},
        TProgrammeStreamCase{"mpeg1_header_says_50", "mpeg", "mpeg1video", 352, 288, {1, 50}, 2, 2, 0, 44100},
        TProgrammeStreamCase{"mpeg1_clock_wraps", "mpeg", "mpeg1video", 352, 288, {1, 25}, 1, 2, kClockWrap - 2, 44100},
        TProgrammeStreamCase{"mpeg1_starts_at_an_hour", "mpeg", "mpeg1video", 352, 288, {1, 25}, 1, 2, 3600, 44100},
        TProgrammeStreamCase{"mpeg2_vob", "vob", "mpeg2video", 720, 576, {1, 25}, 1, 2, 0.5, 48000},
        TProgrammeStreamCase{"mpeg2_vob_header_says_50", "vob", "mpeg2video", 720, 576, {1, 50}, 2, 0, 0, 48000}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace

namespace {

// ---- The last picture's duration ----------------------------------------------------------------

// A QuickTime clip of 40 pictures at 10 per second whose last picture lasts a whole second, with
// 5 s of sound.
std::string WriteLongLastPictureClip(const std::string& path) {
  TStreamWriter writer(path);
  const int video = writer.AddVideo("mpeg4", 160, 120, AVRational{1, 10});
  const int audio = writer.AddAudio("aac", 44100, 2);
  writer.Begin();
  for (int i = 0; i < 40; ++i) writer.WritePicture(video, i, i, i == 39 ? 11 : 1);
  writer.WriteTone(audio, 0.0, 5.0);
  writer.Finish();
  return path;
}

// An Ogg/Theora clip of 3 s at 10 per second whose final page repeats the last picture with a
// packet without data at 3.9 s: the picture is shown until 4 s.
std::string WriteRepeatedLastPictureClip(const std::string& path) {
  TStreamWriter writer(path);
  const int video = writer.AddVideo("libtheora", 160, 120, AVRational{1, 10});
  writer.Begin();
  for (int i = 0; i < 30; ++i) writer.WritePicture(video, i, i);
  writer.WriteEmptyPacket(video, 39, 1);
  writer.Finish();
  return path;
}

// The offered profiles whose rule keeps a video stream.
std::vector<std::string> VideoProfiles() {
  std::vector<std::string> profiles;
  for (const char* entry : OutputFormatEntries) {
    if (IsSeparator(entry)) continue;
    TWindowModel model;
    if (!model.ComboOutputFormat.Select(entry)) continue;
    SelectOutputFormat(model);
    TOutputOptions options;
    ApplyProfileRules(model, options);
    if (!options.DisableVideo) profiles.push_back(entry);
  }
  return profiles;
}

std::string ProfileTestName(const testing::TestParamInfo<std::string>& info) {
  std::string name;
  for (const char c : info.param)
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  return name;
}

class LastPictureTest : public OnTimeTest, public testing::WithParamInterface<std::string> {};

// Every video profile shows the last picture for its whole second.
TEST_P(LastPictureTest, LongLastPictureKeepsItsDuration) {
  const std::string input = WriteLongLastPictureClip(Scratch("long_last.mov"));
  const TFileReport report = Convert(input, GetParam());
  ASSERT_EQ(report.State, "Done") << report.Message;
  const TProbedFile output = ProbeFile(report.Output);
  ASSERT_EQ(output.Error, "");
  ASSERT_GE(output.FirstStream(AVMEDIA_TYPE_VIDEO), 0);
  const TProbedStream& video = output.Streams[output.FirstStream(AVMEDIA_TYPE_VIDEO)];
  const double frame = video.FrameRate.num > 0 ? av_q2d(av_inv_q(video.FrameRate)) : 0.1;
  EXPECT_NEAR(VideoLength(report.Output), 5.0, std::max(frame, 0.1) + 0.001);
}

INSTANTIATE_TEST_SUITE_P(VideoProfiles, LastPictureTest, testing::ValuesIn(VideoProfiles()), ProfileTestName);

struct TLastPictureCase {
  const char* Name;
  const char* Profile;
  double Seconds;  // how long the input's video lasts
};
void PrintTo(const TLastPictureCase& c, std::ostream* out) { *out << c.Name; }

class LastPictureEndTest : public OnTimeTest, public testing::WithParamInterface<TLastPictureCase> {};

// The end the input tells, whether by a repeat packet or by a slow rate, is kept.
TEST_P(LastPictureEndTest, VideoEndsWhenTheLastPictureEnds) {
  const TLastPictureCase& c = GetParam();
  const std::string name = c.Name;
  const std::string input = name.rfind("ogg", 0) == 0
                                ? WriteRepeatedLastPictureClip(Scratch("repeat.ogg"))
                                : WriteScratchClip("slow.mkv", {.VideoEncoder = "mpeg4", .FrameRateNum = 1,
                                                                .DurationSeconds = 2.0});
  const TFileReport report = Convert(input, c.Profile);
  ASSERT_EQ(report.State, "Done") << report.Message;
  const TProbedFile output = ProbeFile(report.Output);
  ASSERT_EQ(output.Error, "");
  ASSERT_GE(output.FirstStream(AVMEDIA_TYPE_VIDEO), 0);
  const TProbedStream& video = output.Streams[output.FirstStream(AVMEDIA_TYPE_VIDEO)];
  EXPECT_NEAR(VideoLength(report.Output), c.Seconds, av_q2d(av_inv_q(video.FrameRate)) + 0.001);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, LastPictureEndTest,
    testing::Values(TLastPictureCase{"ogg_repeat_into_mp4", "MP4 - MPEG4 Video (*.mp4)", 4.0},
                    TLastPictureCase{"ogg_repeat_into_avi", "AVI - XviD Video (*.avi)", 4.0},
                    TLastPictureCase{"one_per_second_into_flv", "FLV - Flash Video (*.flv)", 2.0},
                    TLastPictureCase{"one_per_second_into_dvd", "DVD - VOB (*.vob)", 2.0}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace

namespace {

// ---- The sound's start --------------------------------------------------------------------------

void PutLE(std::ofstream& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A WAV file of 16-bit stereo silence with short clicks (2 ms of noise) at the given sample positions.
std::vector<int16_t> WriteClicks(const std::string& path, int rate, int samples, const std::vector<int>& clicks) {
  std::vector<int16_t> sound(static_cast<size_t>(samples) * 2);
  uint32_t noise = 12345;
  for (int click : clicks)
    for (int i = click; i < std::min(samples, click + rate / 500); ++i) {
      noise = noise * 1103515245u + 12345u;
      const auto value = static_cast<int16_t>(static_cast<int>((noise >> 16) & 0x7fff) - 16384);
      sound[2 * i] = sound[2 * i + 1] = value;
    }
  std::ofstream out(path, std::ios::binary);
  const uint32_t bytes = static_cast<uint32_t>(sound.size() * 2);
  out.write("RIFF", 4);
  PutLE(out, 36 + bytes, 4);
  out.write("WAVEfmt ", 8);
  PutLE(out, 16, 4);
  PutLE(out, 1, 2);  // PCM
  PutLE(out, 2, 2);
  PutLE(out, rate, 4);
  PutLE(out, rate * 4, 4);
  PutLE(out, 4, 2);
  PutLE(out, 16, 2);
  out.write("data", 4);
  PutLE(out, bytes, 4);
  for (int16_t value : sound) PutLE(out, static_cast<uint16_t>(value), 2);
  return sound;
}

// The shift (in samples, positive: the output is late) at which the output's first channel lines up
// best with the input's, searched within +-limit.
int CrossCorrelationOffset(const std::vector<int16_t>& input, const TDecodedAudio& output, int limit) {
  const int64_t length = std::min<int64_t>(int64_t(input.size()) / 2, output.FrameCount());
  double best = -1e300;
  int bestShift = 0;
  for (int shift = -limit; shift <= limit; ++shift) {
    double sum = 0;
    for (int64_t i = std::max<int64_t>(0, -shift); i < length && i + shift < output.FrameCount(); ++i)
      sum += double(input[2 * i]) * output.Samples[(i + shift) * output.Channels];
    if (sum > best) {
      best = sum;
      bestShift = shift;
    }
  }
  return bestShift;
}

// The WMA encoder's priming does not eat the input's first samples: a click at the very start is
// heard, and the output lines up with the input within one sample.
TEST_F(OnTimeTest, WmvSoundStartsWithTheInputs) {
  const int rate = 48000;
  const std::string input = Scratch("click.wav");
  const std::vector<int16_t> sound = WriteClicks(input, rate, rate / 2, {0, 4000, 12000});
  const TFileReport report = Convert(input, "WMV - Windows Media Video (*.wmv)");
  ASSERT_EQ(report.State, "Done") << report.Message;
  const TDecodedAudio output = DecodeAudioSamples(report.Output);
  ASSERT_EQ(output.Error, "");
  ASSERT_EQ(output.SampleRate, rate);
  EXPECT_NEAR(CrossCorrelationOffset(sound, output, 4096), 0, 1);
  // The first click is there: the first 2 ms are not silence.
  double level = 0;
  for (int i = 0; i < rate / 500 && i < output.FrameCount(); ++i) level += std::abs(output.Samples[i * output.Channels]);
  EXPECT_GT(level / (rate / 500), 1000);
}

}  // namespace

namespace {

// ---- Sound that never reached an encoder --------------------------------------------------------

// An 8SVX file of four samples.
void Write8svx(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  const auto putBE = [&out](uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.put(static_cast<char>((value >> (8 * i)) & 0xff));
  };
  out.write("FORM", 4);
  putBE(4 + 8 + 20 + 8 + 4, 4);
  out.write("8SVXVHDR", 8);
  putBE(20, 4);
  putBE(4, 4);        // one-shot samples
  putBE(0, 4);        // repeat samples
  putBE(0, 4);        // samples per cycle
  putBE(8000, 2);     // rate
  putBE(1, 1);        // octaves
  putBE(0, 1);        // no compression
  putBE(0x10000, 4);  // full volume
  out.write("BODY", 4);
  putBE(4, 4);
  for (int8_t value : {40, -40, 40, -40}) out.put(static_cast<char>(value));
}

// A Creative Voice file of four 8-bit samples at 8000 Hz.
void WriteVoc(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out.write("Creative Voice File\x1a", 20);
  PutLE(out, 26, 2);      // header size
  PutLE(out, 0x010a, 2);  // version 1.10
  PutLE(out, 0x1129, 2);  // its check value
  out.put(1);             // sound data
  PutLE(out, 2 + 4, 3);
  out.put(static_cast<char>(256 - 1000000 / 8000));
  out.put(0);  // 8-bit unsigned
  for (int value : {168, 88, 168, 88}) out.put(static_cast<char>(value));
  out.put(0);  // end
}

struct TTinySoundCase {
  const char* Name;
  const char* File;
  const char* Profile;
};
void PrintTo(const TTinySoundCase& c, std::ostream* out) { *out << c.Name; }

class TinySoundTest : public OnTimeTest, public testing::WithParamInterface<TTinySoundCase> {};

// A file of a few samples whose sound no encoder got is a failure, not "Done" with an output holding
// nothing but the encoder's padding.
TEST_P(TinySoundTest, SoundNoEncoderGotIsAFailure) {
  const TTinySoundCase& c = GetParam();
  const std::string input = Scratch(c.File);
  if (std::string(c.File).ends_with(".8svx")) {
    Write8svx(input);
  } else if (std::string(c.File).ends_with(".voc")) {
    WriteVoc(input);
  } else {
    TStreamWriter writer(input);
    const int audio = writer.AddAudio("pcm_s16be", 8000, 1);
    writer.Begin();
    writer.WriteTone(audio, 0.0, 4.0 / 8000);
    writer.Finish();
  }
  const TFileReport report = Convert(input, c.Profile);
  EXPECT_EQ(report.State, "Fail");
  EXPECT_NE(report.Message, "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, TinySoundTest,
    testing::Values(TTinySoundCase{"aiff_into_mp4", "tiny.aiff", "MP4 - MPEG4 Video (*.mp4)"},
                    TTinySoundCase{"aiff_into_flv", "tiny.aiff", "FLV - Flash Video (*.flv)"},
                    TTinySoundCase{"8svx_into_mp4", "tiny.8svx", "MP4 - MPEG4 Video (*.mp4)"},
                    TTinySoundCase{"8svx_into_flv", "tiny.8svx", "FLV - Flash Video (*.flv)"},
                    TTinySoundCase{"voc_into_mp4", "tiny.voc", "MP4 - MPEG4 Video (*.mp4)"},
                    TTinySoundCase{"voc_into_flv", "tiny.voc", "FLV - Flash Video (*.flv)"},
                    TTinySoundCase{"voc_into_wmv", "tiny.voc", "WMV - Windows Media Video (*.wmv)"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
