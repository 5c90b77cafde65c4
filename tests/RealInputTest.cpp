// Conversions of inputs as real recordings make them: picture size or sound format changing
// mid-stream, streams that start far apart, timestamps that jump, cover art, raw audio, odd frame
// rates and time bases, variable frame rate and very short clips. Each fixture is generated here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

#include "AVProbe.h"
#include "FFmpeg.h"
#include "MediaLibraries.h"
#include "TestMedia.h"

using namespace testmedia;

namespace {

constexpr AVMediaType Video = AVMEDIA_TYPE_VIDEO, Audio = AVMEDIA_TYPE_AUDIO;

using TOptions = std::vector<std::pair<std::string, std::string>>;

class RealInputTest : public TMediaTest {
 protected:
  void SetUp() override {
    TMediaTest::SetUp();
    av::av_log_set_level(AV_LOG_QUIET);
    FEngine.PrepareJob();
  }

  // Input options, the input, output options, the output, then the run; returns the failure text.
  std::string Convert(const std::string& input, const TOptions& inputOptions, const std::string& output,
                      const TOptions& outputOptions) {
    for (const auto& [name, value] : inputOptions) FEngine.SetOption(name, value);
    if (!FEngine.OpenInputFile(input)) return FEngine.FLastErrorText;
    for (const auto& [name, value] : outputOptions) FEngine.SetOption(name, value);
    if (!FEngine.OpenOutputFile(output)) return FEngine.FLastErrorText;
    std::string error;
    try {
      FEngine.Transcode();
    } catch (const FFMpegException& failure) {
      error = failure.what();
    }
    FEngine.FreeFileState();
    return error;
  }

  TCustomFFmpeg FEngine;
};

// Luma PSNR of a decoded picture against pattern picture frameIndex drawn at sourceWidth x
// sourceHeight and stretched (nearest sample) to the picture's size.
double PatternPsnr(const AVFrame& picture, int frameIndex, int sourceWidth, int sourceHeight) {
  double error = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const int sx = x * sourceWidth / picture.width, sy = y * sourceHeight / picture.height;
      const double d = picture.data[0][y * picture.linesize[0] + x] -
                       PatternPixel(frameIndex, sx, sy, sourceWidth, sourceHeight).Y;
      error += d * d;
    }
  error /= double(picture.width) * picture.height;
  return error == 0 ? 100.0 : 10.0 * std::log10(255.0 * 255.0 / error);
}

// ---- Picture size and format changing mid-stream -------------------------------------------------

// A recording whose pictures shrink to 96x72 after ten pictures and come back at 160x120 in 4:2:2
// after twenty: every picture reaches the encoder at the output's size, showing what it showed.
TEST_F(RealInputTest, PictureSizeAndFormatChangesAreScaledToTheOutputSize) {
  struct TSegment {
    int Width, Height;
    AVPixelFormat Format;
    int Pictures;
  };
  const TSegment segments[] = {{160, 120, AV_PIX_FMT_YUVJ420P, 10},
                               {96, 72, AV_PIX_FMT_YUVJ420P, 10},
                               {160, 120, AV_PIX_FMT_YUVJ422P, 5}};
  const std::string source = Scratch("changing.mkv");
  std::vector<const TSegment*> segmentOf;
  {
    TStreamWriter writer(source);
    const int video = writer.AddVideo("mjpeg", 160, 120, AVRational{1, 25}, AV_PIX_FMT_YUVJ420P);
    writer.Begin();
    int index = 0;
    for (const TSegment& segment : segments) {
      writer.ChangePicture(video, segment.Width, segment.Height, segment.Format);
      for (int i = 0; i < segment.Pictures; ++i, ++index) {
        writer.WritePicture(video, index, index);
        segmentOf.push_back(&segment);
      }
    }
    writer.Finish();
  }

  const std::string target = Scratch("out.avi");
  ASSERT_EQ(Convert(source, {}, target, {{"qscale", "2"}}), "");
  int index = 0;
  std::string failures;
  const int pictures = DecodeVideoFrames(target, [&](const AVFrame& picture) {
    const TSegment& segment = *segmentOf.at(size_t(std::min<int>(index, int(segmentOf.size()) - 1)));
    const double psnr = PatternPsnr(picture, index, segment.Width, segment.Height);
    if (picture.width != 160 || picture.height != 120 || psnr < 22)
      failures += " #" + std::to_string(index) + ": " + std::to_string(picture.width) + "x" +
                  std::to_string(picture.height) + " " + std::to_string(psnr) + " dB";
    ++index;
  });
  EXPECT_EQ(pictures, 25);
  EXPECT_EQ(failures, "");
}

}  // namespace

namespace {

// ---- Streams that start far apart ----------------------------------------------------------------

// Sound from 0 s and pictures from 3600 s, three seconds of each: the video is moved to the input's
// start instead of one picture being repeated for an hour, and the output lasts three seconds.
TEST_F(RealInputTest, StreamsAnHourApartAreRebasedNotFilled) {
  const std::string source = Scratch("apart.mkv");
  {
    TStreamWriter writer(source);
    const int video = writer.AddVideo("mjpeg", 160, 120, AVRational{1, 25}, AV_PIX_FMT_YUVJ420P);
    const int audio = writer.AddAudio("mp2", 44100, 2);
    writer.Begin();
    writer.WriteTone(audio, 0.0, 3.0);
    for (int i = 0; i < 75; ++i) writer.WritePicture(video, i, 3600 * 25 + i);
    writer.Finish();
  }
  // A run that repeats pictures without end is stopped early, so that the failure shows quickly.
  FEngine.FProgressInterval = 0;
  FEngine.FProgressCallback = [](TCustomFFmpeg& engine, int frame, int, int, float, float, int64_t, int) {
    if (frame > 1000) engine.FStopRequested = true;
  };
  const std::string target = Scratch("out.avi");
  ASSERT_EQ(Convert(source, {}, target, {}), "");
  EXPECT_TRUE(FEngine.FFinished);
  const TProbedFile out = ProbeFile(target);
  ASSERT_EQ(out.Error, "");
  EXPECT_NEAR(out.Duration / 1e6, 3.0, 0.2);
  const int pictures = DecodeVideoFrames(target, nullptr);
  EXPECT_GE(pictures, 74);
  EXPECT_LE(pictures, 76);
  const TDecodedAudio sound = DecodeAudioSamples(target);
  ASSERT_EQ(sound.Error, "");
  EXPECT_NEAR(sound.Seconds(), 3.0, 0.1);
}

}  // namespace

namespace {

// ---- Raw audio at its own rate -------------------------------------------------------------------

struct TRawAudioCase {
  const char* Name;
  const char* File;
  const char* Encoder;
  int SampleRate;
  TOptions InputOptions;
};
void PrintTo(const TRawAudioCase& c, std::ostream* out) { *out << c.Name; }

class RawAudioTest : public RealInputTest, public ::testing::WithParamInterface<TRawAudioCase> {};

// A raw file is read at the rate its demuxer knows (GSM is 8000 Hz) or the one the input options
// give; no default rate of the engine overrides either.
TEST_P(RawAudioTest, RawAudioIsReadAtItsOwnRate) {
  const TRawAudioCase& c = GetParam();
  const std::string source = Scratch(c.File);
  {
    TStreamWriter writer(source);
    const int audio = writer.AddAudio(c.Encoder, c.SampleRate, 1);
    writer.Begin();
    writer.WriteTone(audio, 0.0, 2.0);
    writer.Finish();
  }
  const std::string target = Scratch("out.wav");
  ASSERT_EQ(Convert(source, c.InputOptions, target, {}), "");
  const TDecodedAudio sound = DecodeAudioSamples(target);
  ASSERT_EQ(sound.Error, "");
  EXPECT_EQ(sound.SampleRate, c.SampleRate);
  EXPECT_NEAR(sound.Seconds(), 2.0, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Raw, RawAudioTest,
    ::testing::Values(TRawAudioCase{"gsm_8000", "sound.gsm", "libgsm", 8000, {}},
                      TRawAudioCase{"s16le_as_given", "sound.sw", "pcm_s16le", 11025,
                                    {{"f", "s16le"}, {"ar", "11025"}, {"ac", "1"}}}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace

namespace {

// ---- Cover art -----------------------------------------------------------------------------------

// An MP3 with a cover picture, and an MP4 whose cover is smaller than its video.
std::string WriteSongWithCover(const std::string& path) {
  TStreamWriter writer(path);
  const int audio = writer.AddAudio("libmp3lame", 44100, 2);
  writer.AddCoverArt(64, 64);
  writer.Begin();
  writer.WriteTone(audio, 0.0, 2.0);
  writer.Finish();
  return path;
}

std::string WriteVideoWithCover(const std::string& path) {
  TStreamWriter writer(path);
  const int video = writer.AddVideo("mpeg4", 160, 120, AVRational{1, 25});
  const int audio = writer.AddAudio("aac", 44100, 2);
  writer.AddCoverArt(64, 64);
  writer.Begin();
  for (int i = 0; i < 25; ++i) writer.WritePicture(video, i, i);
  writer.WriteTone(audio, 0.0, 1.0);
  writer.Finish();
  return path;
}

// A video output of a song with a cover is the song alone: the cover is no video source.
TEST_F(RealInputTest, SongWithCoverArtConvertsAsSound) {
  const std::string source = WriteSongWithCover(Scratch("song.mp3"));
  const std::string target = Scratch("out.avi");
  ASSERT_EQ(Convert(source, {}, target, {}), "");
  const TProbedFile out = ProbeFile(target);
  ASSERT_EQ(out.Error, "");
  EXPECT_EQ(out.CountStreams(Video), 0);
  ASSERT_EQ(out.CountStreams(Audio), 1);
  const TDecodedAudio sound = DecodeAudioSamples(target);
  EXPECT_NEAR(sound.Seconds(), 2.0, 0.1);
}

// The real video keeps its size and pictures; the cover gives the input no picture properties.
TEST_F(RealInputTest, CoverArtDoesNotReplaceTheVideo) {
  const std::string source = WriteVideoWithCover(Scratch("clip.mp4"));
  ASSERT_TRUE(FEngine.OpenInputFile(source)) << FEngine.FLastErrorText;
  EXPECT_EQ(FEngine.FFrameWidth, 160);
  EXPECT_EQ(FEngine.FFrameHeight, 120);
  FEngine.FreeFileState();
  FEngine.PrepareJob();

  const std::string target = Scratch("out.flv");
  ASSERT_EQ(Convert(source, {}, target, {}), "");
  const TProbedFile out = ProbeFile(target);
  ASSERT_EQ(out.Error, "");
  ASSERT_EQ(out.CountStreams(Video), 1);
  const TProbedStream& video = out.Streams[size_t(out.FirstStream(Video))];
  EXPECT_EQ(video.Width, 160);
  EXPECT_EQ(video.Height, 120);
  EXPECT_EQ(DecodeVideoFrames(target, nullptr), 25);
}

// The probe shows a song with a cover as sound only, and a video with a cover as one video.
TEST_F(RealInputTest, ProbeCountsNoCoverAsVideo) {
  TAVProbe probe;
  ASSERT_TRUE(probe.LoadFile(WriteSongWithCover(Scratch("song.mp3")))) << probe.LastErrorText();
  EXPECT_EQ(probe.StreamCount(), 2);
  EXPECT_EQ(probe.VideoStreamCount(), 0);
  EXPECT_EQ(probe.FirstVideoStream(), -1);
  TAVVideoStreamInfo info;
  probe.GetVideoStreamInfo(-1, info);
  EXPECT_EQ(info.Width, -1);

  ASSERT_TRUE(probe.LoadFile(WriteVideoWithCover(Scratch("clip.mp4")))) << probe.LastErrorText();
  EXPECT_EQ(probe.StreamCount(), 3);
  EXPECT_EQ(probe.VideoStreamCount(), 1);
  probe.GetVideoStreamInfo(-1, info);
  EXPECT_EQ(info.Width, 160);
}

}  // namespace

namespace {

// ---- Frame rates and time bases of real files ----------------------------------------------------

struct TRateCase {
  const char* Name;
  const char* File;
  AVRational TimeBase;
  int64_t (*Pts)(int index);  // in TimeBase
  int Pictures;
  double Fps;  // the rate the output should have
};
void PrintTo(const TRateCase& c, std::ostream* out) { *out << c.Name; }

class FrameRateTest : public RealInputTest, public ::testing::WithParamInterface<TRateCase> {};

// With no rate asked for, the output takes a sound estimate of the input's rate, in terms the MPEG-4
// encoder accepts, and keeps the input's pictures.
TEST_P(FrameRateTest, OutputRateIsASoundEstimateTheEncoderTakes) {
  const TRateCase& c = GetParam();
  const std::string source = Scratch(c.File);
  {
    TStreamWriter writer(source);
    const int video = writer.AddVideo("mjpeg", 160, 120, c.TimeBase, AV_PIX_FMT_YUVJ420P);
    writer.Begin();
    for (int i = 0; i < c.Pictures; ++i) writer.WritePicture(video, i, c.Pts(i));
    writer.Finish();
  }
  const std::string target = Scratch("out.avi");
  ASSERT_EQ(Convert(source, {}, target, {}), "");
  const TProbedFile out = ProbeFile(target);
  ASSERT_EQ(out.Error, "");
  ASSERT_EQ(out.CountStreams(Video), 1);
  EXPECT_NEAR(av_q2d(out.Streams[size_t(out.FirstStream(Video))].FrameRate), c.Fps, 0.05);
  EXPECT_NEAR(DecodeVideoFrames(target, nullptr), c.Pictures, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, FrameRateTest,
    ::testing::Values(
        // A phone recording: a 90000 time base and pictures 2999 ticks apart (90000/2999 fps).
        TRateCase{"phone_90000", "phone.mp4", {1, 90000}, [](int i) { return int64_t(i) * 2999; }, 60, 30.0},
        // 15 fps stored with an unreduced time base (500000/33333 fps).
        TRateCase{"unreduced_15", "slow.mp4", {1, 500000}, [](int i) { return int64_t(i) * 33333; }, 30, 15.0},
        // 30 fps in milliseconds with uneven steps: the time base (1000/1) is no frame rate.
        TRateCase{"jittery_mkv", "uneven.mkv", {1, 1000},
                  [](int i) -> int64_t { return std::llround(i * 1000.0 / 30) + (i * 7919) % 17 - 8; }, 60, 30.0}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace

namespace {

// ---- Timestamps that jump backwards --------------------------------------------------------------

// Four seconds of a TV-style stream, from `videoStart` and `audioStart` seconds.
void WriteSegment(const std::string& path, double videoStart, double audioStart) {
  TStreamWriter writer(path, "mpegts");
  const int video = writer.AddVideo("mpeg2video", 160, 120, AVRational{1, 25});
  const int audio = writer.AddAudio("mp2", 48000, 2);
  writer.Begin();
  const int first = int(std::lround(videoStart * 25));
  for (int i = first; i < first + 100; ++i) writer.WritePicture(video, i, i);
  writer.WriteTone(audio, audioStart, 4.0);
  writer.Finish();
}

// Two segments joined: in the second, the pictures go on from 4 s but the sound goes back to 2 s.
// The sound's jump is repaired in the sound alone; the pictures are not pushed ahead, and picture
// and sound last what the input lasts.
TEST_F(RealInputTest, SoundGoingBackInTimeDoesNotMoveThePictures) {
  const std::string first = Scratch("first.ts"), second = Scratch("second.ts");
  WriteSegment(first, 0.0, 0.0);
  WriteSegment(second, 4.0, 2.0);
  const std::string source = Scratch("joined.ts");
  {
    std::ofstream joined(source, std::ios::binary);
    joined << std::ifstream(first, std::ios::binary).rdbuf() << std::ifstream(second, std::ios::binary).rdbuf();
  }
  const std::string target = Scratch("out.avi");
  ASSERT_EQ(Convert(source, {}, target, {}), "");
  const int pictures = DecodeVideoFrames(target, nullptr);
  EXPECT_GE(pictures, 196);
  EXPECT_LE(pictures, 202);
  const TDecodedAudio sound = DecodeAudioSamples(target);
  ASSERT_EQ(sound.Error, "");
  EXPECT_NEAR(sound.Seconds(), 8.0, 0.15);
}

}  // namespace

namespace {

// ---- Audio format changing mid-stream ------------------------------------------------------------

struct TSoundFormat {
  int Rate, Channels;
};
struct TSoundChangeCase {
  const char* Name;
  const char* File;
  const char* Encoder;
  std::vector<TSoundFormat> Seconds;  // the format of each second
};
void PrintTo(const TSoundChangeCase& c, std::ostream* out) { *out << c.Name; }

class SoundChangeTest : public RealInputTest, public ::testing::WithParamInterface<TSoundChangeCase> {};

// A broadcast switching between 2.0 and 5.1, and a stream switching rates: the output keeps one
// rate and channel count, and every tenth of a second of it holds the tone (no gap, no
// garbled stretch) for as long as the input lasts.
TEST_P(SoundChangeTest, SoundFormatChangesKeepTheOutputContinuous) {
  const TSoundChangeCase& c = GetParam();
  const std::string source = Scratch(c.File);
  {
    TStreamWriter writer(source);
    const int audio = writer.AddAudio(c.Encoder, c.Seconds[0].Rate, c.Seconds[0].Channels);
    writer.Begin();
    for (size_t second = 0; second < c.Seconds.size(); ++second) {
      writer.ChangeSound(audio, c.Seconds[second].Rate, c.Seconds[second].Channels);
      writer.WriteTone(audio, double(second), 1.0);
    }
    writer.Finish();
  }
  const std::string target = Scratch("out.wav");
  ASSERT_EQ(Convert(source, {}, target, {}), "");
  // The output keeps one format: the one the input's probe saw.
  const TProbedFile in = ProbeFile(source);
  ASSERT_EQ(in.Error, "");
  const TDecodedAudio sound = DecodeAudioSamples(target);
  ASSERT_EQ(sound.Error, "");
  EXPECT_EQ(sound.SampleRate, in.Streams[0].SampleRate);
  ASSERT_EQ(sound.Channels, in.Streams[0].Channels);
  EXPECT_NEAR(sound.Seconds(), double(c.Seconds.size()), 0.1);

  // Each tenth of a second after the first holds 44 rises of the 440 Hz tone (counted from below
  // -1000 to above 1000, so that the encoders' short fades at the switches do not count) and its level.
  const int64_t window = sound.SampleRate / 10;
  std::string failures;
  for (int64_t start = window; start + window <= sound.FrameCount() - window; start += window) {
    int rises = 0;
    bool low = false;
    double energy = 0;
    for (int64_t i = start; i < start + window; ++i) {
      const int value = sound.Samples[size_t(i * sound.Channels)];
      if (value < -1000) low = true;
      if (value > 1000 && low) {
        ++rises;
        low = false;
      }
      energy += double(value) * value;
    }
    const double level = std::sqrt(energy / double(window));
    if (std::abs(rises - 44) > 2 || level < 5000)
      failures += " @" + std::to_string(double(start) / sound.SampleRate) + "s: " + std::to_string(rises) +
                  " rises, level " + std::to_string(int(level));
  }
  EXPECT_EQ(failures, "");
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SoundChangeTest,
    ::testing::Values(TSoundChangeCase{"ac3_stereo_surround", "switch.ac3", "ac3", {{48000, 2}, {48000, 6}, {48000, 2}}},
                      TSoundChangeCase{"ac3_rates", "rates.ac3", "ac3", {{48000, 2}, {32000, 2}, {48000, 2}}}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace

namespace {

// ---- Variable frame rate -------------------------------------------------------------------------

// A recording at 30, then 10, then 60 pictures per second, with reordered (B) pictures: the output
// runs at a rate that keeps the fast part, and each of its pictures is the input picture shown at
// its time, at the encoder's quality.
TEST_F(RealInputTest, VariableFrameRatePicturesAreOnTime) {
  const std::string source = Scratch("vfr.mp4");
  {
    TStreamWriter writer(source);
    const int video = writer.AddVideo("libx264", 160, 120, AVRational{1, 60});
    writer.Begin();
    int index = 0;
    for (int i = 0; i < 30; ++i) writer.WritePicture(video, index++, 2 * i);
    for (int i = 0; i < 10; ++i) writer.WritePicture(video, index++, 60 + 6 * i);
    for (int i = 0; i < 60; ++i) writer.WritePicture(video, index++, 120 + i);
    writer.Finish();
  }
  const std::string target = Scratch("out.avi");
  ASSERT_EQ(Convert(source, {}, target, {{"qscale", "2"}}), "");

  const auto input = TimedPictures(source), output = TimedPictures(target);
  ASSERT_EQ(input.size(), 100u);
  EXPECT_GE(output.size(), 178u);  // three seconds at 60 per second
  std::string failures;
  size_t used = 0;
  std::vector<bool> shown(input.size());
  for (const auto& [time, picture] : output) {
    // The last input picture whose time is at most this picture's (1 ms of leeway).
    size_t match = 0;
    while (match + 1 < input.size() && input[match + 1].first <= time + 0.001) ++match;
    shown[match] = true;
    const double psnr = PicturePsnr(*input[match].second, *picture);
    if (psnr < 30) failures += " " + std::to_string(time) + "s: " + std::to_string(psnr) + " dB";
  }
  for (bool wasShown : shown) used += wasShown;
  EXPECT_EQ(failures, "");
  EXPECT_EQ(used, input.size());  // no input picture is dropped
}

}  // namespace

namespace {

// ---- Ends ----------------------------------------------------------------------------------------

// A cut of three seconds ends the pictures and the sound at three seconds, within one audio frame.
TEST_F(RealInputTest, RecordingTimeEndsPicturesAndSoundAtTheLimit) {
  const std::string source = Scratch("long.mkv");
  ASSERT_EQ(WriteClip(source, {.VideoEncoder = "mpeg4", .AudioEncoder = "mp2", .DurationSeconds = 5.0}), "");
  const std::string target = Scratch("cut.mp4");
  ASSERT_EQ(Convert(source, {}, target, {{"t", "3"}}), "");
  EXPECT_EQ(DecodeVideoFrames(target, nullptr), 75);
  const TDecodedAudio sound = DecodeAudioSamples(target);
  ASSERT_EQ(sound.Error, "");
  EXPECT_NEAR(sound.Seconds(), 3.0, 1024.0 / 44100);
}

// The last picture keeps its duration: two pictures at one per second last two seconds.
TEST_F(RealInputTest, LastPictureKeepsItsDuration) {
  const std::string source = Scratch("two.mkv");
  ASSERT_EQ(WriteClip(source, {.VideoEncoder = "mpeg4", .FrameRateNum = 1, .DurationSeconds = 2.0}), "");
  const std::string target = Scratch("two.mp4");
  ASSERT_EQ(Convert(source, {}, target, {}), "");
  const TProbedFile out = ProbeFile(target);
  ASSERT_EQ(out.Error, "");
  EXPECT_EQ(DecodeVideoFrames(target, nullptr), 2);
  EXPECT_NEAR(out.Duration / 1e6, 2.0, 0.05);
}

struct TSoundEndCase {
  const char* Name;
  double Seconds;
};
void PrintTo(const TSoundEndCase& c, std::ostream* out) { *out << c.Name; }

class SoundEndTest : public RealInputTest, public ::testing::WithParamInterface<TSoundEndCase> {};

// WMA frames are 2048 samples and its encoder takes no short last frame: the samples of the last
// partial frame go out padded with silence, so a 50 ms clip has its sound and a clip loses no more
// than the one frame the WMA encoder holds back.
TEST_P(SoundEndTest, LastPartialAudioFrameIsKept) {
  const TSoundEndCase& c = GetParam();
  const std::string source = Scratch("sound.wav");
  ASSERT_EQ(WriteClip(source, {.AudioEncoder = "pcm_s16le", .DurationSeconds = c.Seconds}), "");
  const std::string target = Scratch("sound.wmv");
  ASSERT_EQ(Convert(source, {}, target, {}), "");
  const TDecodedAudio sound = DecodeAudioSamples(target);
  ASSERT_EQ(sound.Error, "");
  const double seconds = sound.Seconds();
  EXPECT_GE(seconds, c.Seconds - 2048.0 / 44100);
  EXPECT_LE(seconds, c.Seconds + 2 * 2048.0 / 44100);
}

INSTANTIATE_TEST_SUITE_P(Lengths, SoundEndTest,
                         ::testing::Values(TSoundEndCase{"clip_50ms", 0.05}, TSoundEndCase{"clip_1030ms", 1.03}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
