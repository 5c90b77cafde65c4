/*
 * Tests TAVProbe against catalogue clips and clips written with WriteClip just before loading:
 * stream counts and first indexes, file and video stream info, container metadata, and the error
 * text and empty state left by each failed load. A log callback installed for each test collects
 * the library's log lines, so tests can check what the probe logged and at which engine level.
 * Most tests build on the AVProbeTest fixture, whose setup runs TMediaTest's first.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include "AVProbe.h"
#include "MediaLibraries.h"
#include "TestMedia.h"

using namespace testmedia;

namespace {

// Library log lines seen during a test, with their engine level.
std::mutex GLogLock;
// Each captured line with its level as mapped by EngineLogLevelOf; written and read under
// GLogLock, since the callback can be called from whichever thread logs.
std::vector<std::pair<int, std::string>> GLogLines;

// Formats the message into a 1024-byte buffer, cutting longer lines, and keeps only the low byte
// of the level, so bits above it do not change which engine level the line gets.
void CaptureLog(void*, int level, const char* format, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  const std::lock_guard lock(GLogLock);
  GLogLines.emplace_back(EngineLogLevelOf(level & 0xff), text);
}

class AVProbeTest : public TMediaTest {
 protected:
  // The capture callback is installed after the base setup, so lines logged during that setup are
  // not collected.
  void SetUp() override {
    TMediaTest::SetUp();
    av::av_log_set_callback(CaptureLog);
  }
  // Restores the library's default logger, so tests outside this fixture log normally.
  void TearDown() override { av::av_log_set_callback(av::av_log_default_callback); }

  // True only for a line with exactly this text, newline included, logged at this engine level by
  // any test so far.
  static bool Logged(int engineLevel, const std::string& line) {
    const std::lock_guard lock(GLogLock);
    for (const auto& [level, text] : GLogLines)
      if (level == engineLevel && text == line) return true;
    return false;
  }

  // What an unloaded probe reports: no format name, and -1 rather than 0 for every count and first
  // index.
  static void ExpectEmpty(const TAVProbe& probe) {
    EXPECT_EQ(probe.FormatName(), "");
    for (int count : {probe.StreamCount(), probe.ProgramCount(), probe.AudioStreamCount(), probe.VideoStreamCount(),
                      probe.SubtitleStreamCount(), probe.FirstAudioStream(), probe.FirstVideoStream(),
                      probe.FirstSubtitleStream()})
      EXPECT_EQ(count, -1);
  }

  // The values GetVideoStreamInfo leaves when there is no video stream to describe.
  static void ExpectDefaultVideoInfo(const TAVVideoStreamInfo& info) {
    EXPECT_EQ(info.CodecName, "");
    EXPECT_EQ(info.Width, -1);
    EXPECT_EQ(info.Height, -1);
    EXPECT_EQ(info.PixFmt, -1);
    EXPECT_EQ(info.FrameRateNum, -1);
    EXPECT_EQ(info.DurationUs, -1);
    EXPECT_FLOAT_EQ(info.DisplayAspectRatio, -1.0f);
  }

  // gtest builds the fixture anew for each test, so each test starts with a probe that has no file
  // loaded.
  TAVProbe FProbe;
};

// Expected counts for one catalogue clip; each First field is the index of the first stream of
// that kind, -1 when the clip has none.
struct TCountCase {
  const char* Clip;
  int Streams, Video, Audio, Subtitle;
  int FirstVideo, FirstAudio, FirstSubtitle;
};

// Lets gtest print a case as its clip name instead of its raw bytes.
void PrintTo(const TCountCase& c, std::ostream* out) { *out << c.Clip; }

// Indexes follow stream order: in mkv_subrip video is 0, audio 1 and subtitle 2, while mkv_dvbsub
// has no audio and puts its subtitle at 1.
const TCountCase CountCases[] = {
    {"avi_mpeg4_mp3", 2, 1, 1, 0, 0, 1, -1},  {"mp4_h264_aac", 2, 1, 1, 0, 0, 1, -1},
    {"mkv_subrip", 3, 1, 1, 1, 0, 1, 2},      {"mkv_dvbsub", 2, 1, 0, 1, 0, -1, 1},
    {"wav_6ch", 1, 0, 1, 0, -1, 0, -1},       {"mp3_only", 1, 0, 1, 0, -1, 0, -1},
    {"avi_odd_size", 1, 1, 0, 0, 0, -1, -1},
};

class AVProbeCountTest : public AVProbeTest, public ::testing::WithParamInterface<TCountCase> {};

}  // namespace

// Runs without the fixture so it can unload every library itself, and binds them all again at the
// end so the libraries are bound after it.
TEST(AVProbeWithoutLibraries, CheckLibrariesNamesTheFirstUnboundLibrary) {
  UnloadAllLibraries();
  try {
    CheckLibraries();
    FAIL() << "no exception";
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "LibAVCodec not loaded.");
  }
  TAVProbe probe;
  // With the libraries unbound, LoadFile throws instead of returning false.
  EXPECT_THROW(probe.LoadFile("any.avi"), std::runtime_error);
  ASSERT_TRUE(BindAllLibraries("", true)) << MediaLibraryError();
  EXPECT_NO_THROW(CheckLibraries());
}

TEST_P(AVProbeCountTest, CountsTheStreamsOfEachKind) {
  const TCountCase& c = GetParam();
  ASSERT_TRUE(FProbe.LoadFile(Clip(c.Clip))) << FProbe.LastErrorText();
  EXPECT_EQ(FProbe.StreamCount(), c.Streams);
  EXPECT_EQ(FProbe.ProgramCount(), 0);
  EXPECT_EQ(FProbe.VideoStreamCount(), c.Video);
  EXPECT_EQ(FProbe.AudioStreamCount(), c.Audio);
  EXPECT_EQ(FProbe.SubtitleStreamCount(), c.Subtitle);
  EXPECT_EQ(FProbe.FirstVideoStream(), c.FirstVideo);
  EXPECT_EQ(FProbe.FirstAudioStream(), c.FirstAudio);
  EXPECT_EQ(FProbe.FirstSubtitleStream(), c.FirstSubtitle);
  // No format name was passed to LoadFile, so the probe reports none.
  EXPECT_EQ(FProbe.FormatName(), "");

  TAVFileInfo file;
  FProbe.GetFileInfo(file);
  // The counted clips are expected to last about one second, within 0.15 s.
  EXPECT_NEAR(file.Duration / 1e6, 1.0, 0.15);
  if (file.StartTime != AV_NOPTS_VALUE) {  // a WAV file has no start time
    EXPECT_GE(file.StartTime, 0);
    EXPECT_LT(file.StartTime, 200000);
  }
  EXPECT_GT(file.BitRate, 0);

  // Audio-only clips stop here; the rest checks the first video stream against the spec the
  // catalogue wrote it from.
  if (c.Video == 0) return;
  const TClipSpec& clipSpec = CatalogueEntry(c.Clip).Spec;
  TAVVideoStreamInfo video;
  // Index -1 selects the first video stream.
  FProbe.GetVideoStreamInfo(-1, video);
  // The codec name is compared with what the ProbeFile helper reads from the same stream, not with
  // the spec's encoder name.
  EXPECT_EQ(video.CodecName, ProbeFile(Clip(c.Clip)).Streams.at(size_t(c.FirstVideo)).CodecName);
  EXPECT_EQ(video.Width, clipSpec.Width);
  EXPECT_EQ(video.Height, clipSpec.Height);
  EXPECT_EQ(video.PixFmt, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(video.FrameRateNum, clipSpec.FrameRateNum);
  EXPECT_EQ(video.FrameRateDen, clipSpec.FrameRateDen);
  // Matroska keeps no stream duration: the microseconds then stay unknown.
  if (video.StreamDuration == AV_NOPTS_VALUE)
    EXPECT_EQ(video.DurationUs, -1);
  else
    EXPECT_NEAR(video.DurationUs / 1e6, 1.0, 0.15);
  EXPECT_GE(video.StartTimeUs, 0);
  // The explicit index gives the same.
  TAVVideoStreamInfo byIndex;
  FProbe.GetVideoStreamInfo(c.FirstVideo, byIndex);
  EXPECT_EQ(byIndex.Width, video.Width);
  EXPECT_EQ(byIndex.DurationUs, video.DurationUs);
}

INSTANTIATE_TEST_SUITE_P(Clips, AVProbeCountTest, ::testing::ValuesIn(CountCases),
                         [](const auto& info) { return std::string(info.param.Clip); });

TEST_F(AVProbeTest, DisplayAspectFollowsTheSampleAspect) {
  const std::string path = Scratch("pal.avi");
  // 0.12 s at the default 25 fps is three pictures, enough to carry the aspect.
  ASSERT_EQ(WriteClip(path, {.VideoEncoder = "mpeg4",
                             .Width = 720,
                             .Height = 576,
                             .SampleAspectNum = 16,
                             .SampleAspectDen = 15,
                             .DurationSeconds = 0.12}),
            "");
  ASSERT_TRUE(FProbe.LoadFile(path)) << FProbe.LastErrorText();
  TAVVideoStreamInfo video;
  FProbe.GetVideoStreamInfo(-1, video);
  // 720 x 576 pixels with samples 16/15 wide give 720 * 16 / (576 * 15) = 11520 / 8640 = 4/3.
  EXPECT_NEAR(video.DisplayAspectRatio, 4.0 / 3.0, 1e-4);
}

// Sound that starts an hour after the pictures: the container spans the hour, but the engine moves
// a stream that starts that late to the start, so the length converted (and shown) is the clip's. A
// sound that starts two seconds late is not moved: the gap is converted and counted.
TEST_F(AVProbeTest, DurationIsTheLengthTheEngineConverts) {
  // Seconds is the length expected: the 1 s of sound in late.mkv starts at 2 s and so ends at 3 s.
  const struct {
    const char* File;
    const char* AudioEncoder;
    double AudioStart;
    double Seconds;
  } cases[] = {{"apart.mkv", "aac", 3600, 1.0},    {"apart-mp3.mkv", "libmp3lame", 3600, 1.0},
               {"apart.mp4", "aac", 3600, 1.0},    {"late.mkv", "aac", 2.0, 3.0},
               {"together.mkv", "aac", 0, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    // Each case writes its own file, so no case reads another's output.
    const std::string path = Scratch(c.File);
    ASSERT_EQ(
        WriteClip(path, {.VideoEncoder = "mpeg4", .AudioEncoder = c.AudioEncoder, .AudioStartSeconds = c.AudioStart}),
        "");
    ASSERT_TRUE(FProbe.LoadFile(path)) << FProbe.LastErrorText();
    TAVFileInfo file;
    FProbe.GetFileInfo(file);
    EXPECT_NEAR(file.Duration / 1e6, c.Seconds, 0.15);
  }
}

TEST_F(AVProbeTest, UnknownSampleAspectGivesZero) {
  // H.264 without an aspect in its stream header.
  ASSERT_TRUE(FProbe.LoadFile(Clip("mp4_h264_aac"))) << FProbe.LastErrorText();
  TAVVideoStreamInfo video;
  FProbe.GetVideoStreamInfo(-1, video);
  // An unknown sample aspect gives 0, unlike the -1 left when no video stream is described.
  EXPECT_FLOAT_EQ(video.DisplayAspectRatio, 0.0f);
}

// Tag keys map onto fields: artist to Author, date to Year, and track "3/12" to Track 3, the
// number before the slash.
TEST_F(AVProbeTest, ReadsContainerMetadata) {
  const std::string path = Scratch("tagged.mp3");
  ASSERT_EQ(WriteClip(path, {.AudioEncoder = "libmp3lame",
                             .Metadata = {{"title", "A Title"},
                                          {"artist", "An Artist"},
                                          {"album", "An Album"},
                                          {"copyright", "Nobody"},
                                          {"genre", "Test"},
                                          {"date", "2008-05-01"},
                                          {"track", "3/12"}}}),
            "");
  ASSERT_TRUE(FProbe.LoadFile(path)) << FProbe.LastErrorText();
  TAVFileInfo info;
  FProbe.GetFileInfo(info);
  EXPECT_EQ(info.Title, "A Title");
  EXPECT_EQ(info.Author, "An Artist");
  EXPECT_EQ(info.Album, "An Album");
  EXPECT_EQ(info.Copyright, "Nobody");
  EXPECT_EQ(info.Genre, "Test");
  EXPECT_EQ(info.Year, 2008);
  EXPECT_EQ(info.Track, 3);
  EXPECT_EQ(info.Comment, "");
  // Without a creation_time tag the timestamp is 0, not the -1 of an empty probe.
  EXPECT_EQ(info.Timestamp, 0);
}

TEST_F(AVProbeTest, CreationTimeIsTheTimestamp) {
  const std::string path = Scratch("dated.mp4");
  ASSERT_EQ(WriteClip(path, {.VideoEncoder = "mpeg4", .Metadata = {{"creation_time", "2008-01-01T12:00:00Z"}}}), "");
  ASSERT_TRUE(FProbe.LoadFile(path)) << FProbe.LastErrorText();
  TAVFileInfo info;
  FProbe.GetFileInfo(info);
  // The creation time as microseconds since the Unix epoch.
  EXPECT_EQ(info.Timestamp, 1199188800000000);
  // With a file loaded, absent year and track tags give 0, while an empty probe gives -1.
  EXPECT_EQ(info.Year, 0);
  EXPECT_EQ(info.Track, 0);
}

TEST_F(AVProbeTest, AudioOnlyFileHasNoVideoStream) {
  ASSERT_TRUE(FProbe.LoadFile(Clip("wav_mono"))) << FProbe.LastErrorText();
  EXPECT_EQ(FProbe.VideoStreamCount(), 0);
  EXPECT_EQ(FProbe.FirstVideoStream(), -1);
  TAVVideoStreamInfo video;
  FProbe.GetVideoStreamInfo(-1, video);
  // Asking for video in a file that has none is logged at engine level 0 and leaves the defaults.
  EXPECT_TRUE(Logged(0, "no video stream.\n"));
  ExpectDefaultVideoInfo(video);
}

TEST_F(AVProbeTest, InvalidAndNonVideoIndexesGiveDefaults) {
  ASSERT_TRUE(FProbe.LoadFile(Clip("avi_mpeg4_mp3"))) << FProbe.LastErrorText();
  TAVVideoStreamInfo video;
  // avi_mpeg4_mp3 has only streams 0 and 1, so 2 is out of range, and 1 is its audio stream.
  FProbe.GetVideoStreamInfo(2, video);
  EXPECT_TRUE(Logged(0, "stream index #2 is invalid.\n"));
  ExpectDefaultVideoInfo(video);
  FProbe.GetVideoStreamInfo(1, video);
  EXPECT_TRUE(Logged(0, "stream #1 is not video stream.\n"));
  ExpectDefaultVideoInfo(video);
}

TEST_F(AVProbeTest, NothingLoadedGivesDefaultsAndLogs) {
  ExpectEmpty(FProbe);
  TAVFileInfo file;
  // Fields are preset to other values to show that the calls overwrite them instead of leaving
  // them.
  file.Duration = 5;
  FProbe.GetFileInfo(file);
  // A call on an empty probe is logged at engine level 1, unlike the level 0 of a wrong stream.
  EXPECT_TRUE(Logged(1, "file not loaded.\n"));
  EXPECT_EQ(file.Duration, -1);
  EXPECT_EQ(file.StartTime, -1);
  EXPECT_EQ(file.BitRate, -1);
  EXPECT_EQ(file.Timestamp, -1);
  EXPECT_EQ(file.Year, -1);
  EXPECT_EQ(file.Track, -1);
  EXPECT_EQ(file.Title, "");
  TAVVideoStreamInfo video;
  video.Width = 5;
  FProbe.GetVideoStreamInfo(0, video);
  ExpectDefaultVideoInfo(video);
}

TEST_F(AVProbeTest, CloseFileEmptiesTheProbe) {
  // A format name given to LoadFile is what FormatName reports until the file is closed.
  ASSERT_TRUE(FProbe.LoadFile(Clip("avi_mpeg4_mp3"), "avi")) << FProbe.LastErrorText();
  EXPECT_EQ(FProbe.FormatName(), "avi");
  FProbe.CloseFile();
  ExpectEmpty(FProbe);
}

TEST_F(AVProbeTest, UnknownFormatNameFailsBeforeTouchingTheFile) {
  ASSERT_TRUE(FProbe.LoadFile(Clip("avi_mpeg4_mp3"))) << FProbe.LastErrorText();
  // The file does not exist, yet the error names only the format, so the format is checked first;
  // the file loaded before is still dropped.
  EXPECT_FALSE(FProbe.LoadFile(Scratch("missing.avi"), "nosuchformat"));
  EXPECT_EQ(FProbe.LastErrorText(), "Unknown input format: nosuchformat");
  ExpectEmpty(FProbe);
}

namespace {

// A file the probe cannot open, and the text it reports ("%s" is the file name).
struct TBrokenFileCase {
  const char* Name;
  // Creates the test file at path and returns an error text, empty on success; the missing case
  // creates nothing.
  std::string (*Make)(const std::string& path);
  // Passed to LoadFile; empty for every case but wrong_demuxer.
  const char* FormatName;
  // The expected LastErrorText, with %s in place of the file's path.
  const char* ErrorText;
};

void PrintTo(const TBrokenFileCase& c, std::ostream* out) { *out << c.Name; }

const TBrokenFileCase BrokenFileCases[] = {
    {"missing", [](const std::string&) { return std::string(); }, "", "%s: no such file or directory"},
    {"text", [](const std::string& path) { return WriteTextFile(path, "just some words\n"); }, "",
     "%s: Unknown format"},
    {"empty", [](const std::string& path) { return WriteEmptyFile(path); }, "",
     "%s: I/O error occurred\r\nUsually that means that input file is truncated and/or corrupted."},
    {"truncated", [](const std::string& path) { return WriteTruncatedCopy(CatalogueClip("avi_mpeg4_mp3"), path, 100); },
     "", "%s: I/O error occurred\r\nUsually that means that input file is truncated and/or corrupted."},
    {"wrong_demuxer",
     [](const std::string& path) {
       // A valid AVI read with the WAV demuxer forced, so opening fails while parsing the header.
       std::filesystem::copy_file(CatalogueClip("avi_mpeg4_mp3"), path);
       return std::string();
     },
     "wav", "%s: Error while parsing header"},
};

class AVProbeBrokenFileTest : public AVProbeTest, public ::testing::WithParamInterface<TBrokenFileCase> {};

}  // namespace

TEST_P(AVProbeBrokenFileTest, FailsWithTheOpenErrorTextAndStaysEmpty) {
  const TBrokenFileCase& c = GetParam();
  // Every case uses an .avi path, whatever the file holds.
  const std::string path = Scratch(std::string(c.Name) + ".avi");
  ASSERT_EQ(c.Make(path), "");
  // A loaded file first: the failure must leave the probe empty.
  ASSERT_TRUE(FProbe.LoadFile(Clip("wav_mono"))) << FProbe.LastErrorText();
  EXPECT_FALSE(FProbe.LoadFile(path, c.FormatName));
  std::string expected = c.ErrorText;
  // Only the first %s is replaced; each error text holds just one.
  expected.replace(expected.find("%s"), 2, path);
  EXPECT_EQ(FProbe.LastErrorText(), expected);
  ExpectEmpty(FProbe);
}

INSTANTIATE_TEST_SUITE_P(Files, AVProbeBrokenFileTest, ::testing::ValuesIn(BrokenFileCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(AVProbeTest, DirectoryFailsToOpen) {
  // The scratch directory exists but is no file, and gets its own error text.
  EXPECT_FALSE(FProbe.LoadFile(FScratch.Path().string()));
  EXPECT_EQ(FProbe.LastErrorText(), FScratch.Path().string() + ": Error while opening file");
  ExpectEmpty(FProbe);
}

TEST_F(AVProbeTest, GarbledFilesNeverCrashTheProbe) {
  for (const char* clip : {"avi_mpeg4_mp3", "mp4_h264_aac", "mkv_subrip", "mpg_mpeg2_mp2", "mp3_only"}) {
    SCOPED_TRACE(clip);
    const std::string source = Clip(clip);
    // Five clips at three lengths make fifteen garbled files; a load may succeed or fail, but the
    // probe must not crash.
    for (uint64_t length : {64u, 512u, 4096u}) {
      const std::string path = Scratch("garbled_" + std::to_string(length) + "_" + std::string(clip));
      ASSERT_EQ(WriteGarbledCopy(source, path, length), "");
      // On success every query must run; on failure the text must begin with the path and a colon
      // and the probe must be empty.
      if (FProbe.LoadFile(path)) {
        TAVFileInfo file;
        FProbe.GetFileInfo(file);
        TAVVideoStreamInfo video;
        FProbe.GetVideoStreamInfo(-1, video);
        EXPECT_GE(FProbe.StreamCount(), 0);
      } else {
        // rfind starting at 0 can only match at the beginning, so this checks for a prefix.
        EXPECT_EQ(FProbe.LastErrorText().rfind(path + ":", 0), 0u) << FProbe.LastErrorText();
        ExpectEmpty(FProbe);
      }
    }
  }
}

TEST_F(AVProbeTest, CutOffFileGivesTheTruncationText) {
  const std::string cut = Scratch("cut.mp4");
  // An MP4 cut by WriteTruncatedCopy gives the same truncation text as the cut AVI among the
  // broken file cases.
  ASSERT_EQ(testmedia::WriteTruncatedCopy(Clip("mp4_h264_aac"), cut, 200), "");
  EXPECT_FALSE(FProbe.LoadFile(cut));
  EXPECT_EQ(FProbe.LastErrorText(),
            cut + ": I/O error occurred\r\nUsually that means that input file is truncated and/or corrupted.");
  ExpectEmpty(FProbe);
}
