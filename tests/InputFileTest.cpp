/*
 * Tests how the engine opens input files: first the text each library error code becomes, then
 * failing opens that must leave the engine as they found it, then what a successful open writes
 * into the engine's fields, and finally codec lookup by name. Options such as start time, forced
 * demuxer, codec names or rate emulation are set on the engine before OpenInputFile, which applies
 * them to that one file and then clears them, as several tests check. Files opened one after
 * another are kept in order, so index 0 is the first and FInputFileCount - 1 the latest.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <ostream>

#include "FFmpeg.h"
#include "Format.h"
#include "OpenErrors.h"
#include "EngineMediaTest.h"
#include "TestMedia.h"

namespace {
// Adds nothing to the base fixture; the tests use its Engine, scratch folder and catalogue clips.
class InputFileTest : public testmedia::TEngineMediaTest {};

// The test-media writers return an error text, empty on success; EXPECT_EQ records a bad write
// without stopping, so the case still returns its path and the open under test still runs.
std::string Ready(const std::string& error, const std::string& path) {
  EXPECT_EQ(error, "");
  return path;
}
}  // namespace

// ---- failures -------------------------------------------------------------------------------------

TEST(OpenErrorText, EachMeaningHasItsText) {
  // A plain test without the engine fixture, so the media libraries are bound here before the
  // engine's static text function is used.
  ASSERT_TRUE(BindAllLibraries("", true)) << MediaLibraryError();
  // EIO and AVERROR_EOF share this text, so a truncated file reads the same whichever of the two
  // the demuxer reports.
  const std::string io = "f: I/O error occurred\r\nUsually that means that input file is truncated and/or corrupted.";
  const struct {
    int Error;
    std::string Text;
  } rows[] = {
      {AVERROR_INVALIDDATA, "f: Unknown format"},
      {AVERROR(EDOM),
       "f: Incorrect image filename syntax.\r\nUse '%d' to specify the image number:\r\n"
       "  for img1.jpg, img2.jpg, ..., use 'img%d.jpg';\r\n  for img001.jpg, img002.jpg, ..., use 'img%03d.jpg'."},
      {AVERROR(EINVAL), "f: Error while parsing header"},
      {AVERROR(ENOMEM), "f: memory allocation error occurred"},
      {AVERROR(EIO), io},
      {AVERROR_EOF, io},
      {AVERROR(ENOENT), "f: no such file or directory"},
      {AVERROR(EISDIR), "f: Error while opening file"},
      {-1, "f: Error while opening file"},
  };
  // Each code gets the name "f", which prefixes every text; EISDIR and -1 have no text of their
  // own and both fall back to the generic opening error.
  for (const auto& row : rows) EXPECT_EQ(TCustomFFmpeg::OpenErrorText("f", row.Error), row.Text) << row.Error;
}

// One failing open: how to set it up and the text it must produce.
struct TOpenFailureCase {
  const char* Name;
  // Makes the input (or not) and sets options; returns the path to open.
  std::function<std::string(const std::string& folder, TCustomFFmpeg& engine)> Prepare;
  // Filled in by Format with the opened path, so "%s: Unknown format" becomes "<folder>/text.avi:
  // Unknown format".
  const char* Expected;  // %s is the path
};
// Makes gtest print the case name rather than the raw bytes of the struct when an assertion fails.
void PrintTo(const TOpenFailureCase& row, std::ostream* out) { *out << row.Name; }

class OpenFailureTest : public InputFileTest, public ::testing::WithParamInterface<TOpenFailureCase> {};

TEST_P(OpenFailureTest, ReturnsFalseWithTheTextOfWhatWentWrong) {
  // Prepare gets the scratch folder and the engine, so a case can set per-file options such as a
  // forced demuxer or a codec name before the open.
  const std::string path = GetParam().Prepare(FScratch.Path().string(), Engine);
  // The count must not grow: a failed open adds no entry to the file tables.
  const int filesBefore = Engine.FInputFileCount;
  EXPECT_FALSE(Engine.OpenInputFile(path));
  EXPECT_EQ(Engine.FLastErrorText, Format(GetParam().Expected, path.c_str()));
  EXPECT_EQ(Engine.FInputFileCount, filesBefore);
  // The per-file options are consumed by a failed opening too.
  EXPECT_EQ(Engine.FInputFormat, nullptr);
  // Codec names given for the file are cleared even though no file was opened, so they cannot leak
  // into the next open.
  EXPECT_TRUE(Engine.FVideoCodecName.empty());
  EXPECT_TRUE(Engine.FAudioCodecName.empty());
}

// Shared by the empty file and both truncated files, which all end as I/O errors.
const char* const kIoText = "%s: I/O error occurred\r\nUsually that means that input file is truncated and/or corrupted.";

INSTANTIATE_TEST_SUITE_P(
    Rows, OpenFailureTest,
    ::testing::Values(
        TOpenFailureCase{"MissingFile", [](const std::string& folder, TCustomFFmpeg&) { return folder + "/none.avi"; },
                         "%s: no such file or directory"},
        TOpenFailureCase{"TextRenamedAvi",
                         [](const std::string& folder, TCustomFFmpeg&) {
                           // Probing finds no format in plain text, whatever the extension
                           // suggests.
                           return Ready(testmedia::WriteTextFile(folder + "/text.avi", "A shopping list, not a film.\n"),
                                        folder + "/text.avi");
                         },
                         "%s: Unknown format"},
        TOpenFailureCase{"EmptyFile",
                         [](const std::string& folder, TCustomFFmpeg&) {
                           return Ready(testmedia::WriteEmptyFile(folder + "/empty.mp4"), folder + "/empty.mp4");
                         },
                         kIoText},
        TOpenFailureCase{"TruncatedAvi",
                         [](const std::string& folder, TCustomFFmpeg&) {
                           // 300 bytes ends inside the AVI header, so the demuxer runs out of data
                           // while reading it.
                           const std::string clip = testmedia::CatalogueClip("avi_mpeg4_mp3");
                           // Cut inside the header: an avi cut after its header still opens.
                           return Ready(testmedia::WriteTruncatedCopy(clip, folder + "/cut.avi", 300), folder + "/cut.avi");
                         },
                         kIoText},
        TOpenFailureCase{"TruncatedMp4",
                         [](const std::string& folder, TCustomFFmpeg&) {
                           const std::string clip = testmedia::CatalogueClip("mp4_h264_aac");
                           return Ready(testmedia::WriteTruncatedCopy(clip, folder + "/cut.mp4", 200), folder + "/cut.mp4");
                         },
                         kIoText},
        TOpenFailureCase{"Directory", [](const std::string& folder, TCustomFFmpeg&) { return folder; },
                         "%s: Error while opening file"},
        TOpenFailureCase{"ForcedDemuxerRejectsTheHeader",
                         [](const std::string& folder, TCustomFFmpeg& engine) {
                           // With the AVI demuxer forced, probing is skipped and the demuxer
                           // itself rejects the text while reading its header, which gives the
                           // EINVAL text.
                           engine.FInputFormat = av::av_find_input_format("avi");
                           return Ready(testmedia::WriteTextFile(folder + "/text.avi", "A shopping list, not a film.\n"),
                                        folder + "/text.avi");
                         },
                         "%s: Error while parsing header"},
        TOpenFailureCase{"ForcedDemuxerFindsNoStreams",
                         [](const std::string&, TCustomFFmpeg& engine) {
                           // The MPEG demuxer accepts the AVI's bytes but finds no stream whose
                           // parameters it can determine.
                           engine.FInputFormat = av::av_find_input_format("mpeg");
                           return testmedia::CatalogueClip("avi_mpeg4_mp3");
                         },
                         "%s: could not find codec parameters"},
        TOpenFailureCase{"UnknownDecoder",
                         [](const std::string& folder, TCustomFFmpeg& engine) {
                           // The decoder name is checked before the file is touched, so the path
                           // need not exist and the text has no path in it.
                           engine.FVideoCodecName = "nosuchcodec";
                           return folder + "/none.avi";
                         },
                         "Unknown decoder 'nosuchcodec'"},
        TOpenFailureCase{"DecoderOfAnotherKind",
                         [](const std::string& folder, TCustomFFmpeg& engine) {
                           // mpeg4 names a video decoder, asked for here as an audio one.
                           engine.FAudioCodecName = "mpeg4";
                           return folder + "/none.avi";
                         },
                         "Invalid decoder type 'mpeg4'"}),
    [](const ::testing::TestParamInfo<TOpenFailureCase>& info) { return std::string(info.param.Name); });

// ---- what the input teaches the engine -----------------------------------------------------------

TEST_F(InputFileTest, VideoWithoutSampleAspectGivesWidthOverHeight) {
  // 0.12 s at 25 pictures a second is three pictures, enough for the stream's size, format and
  // rate to be known.
  const std::string path =
      WriteScratchClip("square.avi", {.VideoEncoder = "mpeg4", .Width = 640, .Height = 480, .DurationSeconds = 0.12});
  ASSERT_TRUE(Engine.OpenInputFile(path)) << Engine.FLastErrorText;
  EXPECT_EQ(Engine.FFrameWidth, 640);
  EXPECT_EQ(Engine.FFrameHeight, 480);
  // With no sample aspect the display aspect is the picture's own: 640 / 480 = 1.333.
  EXPECT_FLOAT_EQ(Engine.FFrameAspectRatio, 640.0f / 480.0f);
  EXPECT_EQ(Engine.FFramePixFmt, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(Engine.FFrameRate.Num, 25);
  EXPECT_EQ(Engine.FFrameRate.Den, 1);
}

TEST_F(InputFileTest, SampleAspectGivesTheDisplayAspect) {
  const std::string path = WriteScratchClip("wide.mp4", {.VideoEncoder = "mpeg4", .Width = 96, .Height = 64,
                                                         .SampleAspectNum = 4, .SampleAspectDen = 3,
                                                         .DurationSeconds = 0.12});
  ASSERT_TRUE(Engine.OpenInputFile(path)) << Engine.FLastErrorText;
  EXPECT_FLOAT_EQ(Engine.FFrameAspectRatio, 2.0f);  // 4/3 x 96/64
}

// The WAV has no picture stream, so every frame field keeps its initial value (pixel format -1,
// the rest zero) while the audio fields come from its one 22050 Hz channel.
TEST_F(InputFileTest, AudioOnlyInputLeavesTheFrameFieldsAlone) {
  ASSERT_TRUE(Engine.OpenInputFile(Clip("wav_mono"))) << Engine.FLastErrorText;
  EXPECT_EQ(Engine.FFrameWidth, 0);
  EXPECT_EQ(Engine.FFrameHeight, 0);
  EXPECT_EQ(Engine.FFrameRate.Num, 0);
  EXPECT_EQ(Engine.FFrameRate.Den, 0);
  EXPECT_EQ(Engine.FFramePixFmt, -1);
  EXPECT_FLOAT_EQ(Engine.FFrameAspectRatio, 0.0f);
  EXPECT_EQ(Engine.FAudioChannels, 1);
  EXPECT_EQ(Engine.FAudioSampleRate, 22050);
}

// Forces the mpeg4 decoder for this file; the check at the end shows the name is consumed by the
// open.
TEST_F(InputFileTest, EveryStreamGetsItsDecoderContext) {
  Engine.FVideoCodecName = "mpeg4";
  ASSERT_TRUE(Engine.OpenInputFile(Clip("avi_mpeg4_mp3"))) << Engine.FLastErrorText;
  AVFormatContext* input = Engine.FInputFiles[0];
  ASSERT_EQ(input->nb_streams, 2u);
  // FInputCodecs holds one decoder context per stream of each file, indexed like the file's
  // streams.
  ASSERT_EQ(Engine.FInputCodecs[0].size(), input->nb_streams);
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVCodecContext* decoder = Engine.FInputCodecs[0][i];
    ASSERT_NE(decoder, nullptr);
    ASSERT_NE(decoder->codec, nullptr);
    EXPECT_EQ(decoder->codec_id, input->streams[i]->codecpar->codec_id);
    EXPECT_EQ(decoder->pkt_timebase.num, input->streams[i]->time_base.num);
    EXPECT_EQ(decoder->pkt_timebase.den, input->streams[i]->time_base.den);
    // Each decoder is set to a single thread.
    EXPECT_EQ(decoder->thread_count, 1);
  }
  EXPECT_STREQ(Engine.FInputCodecs[0][0]->codec->name, "mpeg4");
  EXPECT_EQ(Engine.FInputCodecs[0][0]->width, 160);
  EXPECT_EQ(Engine.FInputCodecs[0][1]->sample_rate, 44100);
  EXPECT_TRUE(Engine.FVideoCodecName.empty());
}

// Video is disabled, so the AVI's stream 0 (video) is discarded while stream 1 (sound) stays
// readable.
TEST_F(InputFileTest, DisabledKindsAreDiscardedAndRateEmulationIsKeptPerFile) {
  Engine.FVideoDisabled = 1;
  Engine.FRateEmulation = 1;
  ASSERT_TRUE(Engine.OpenInputFile(Clip("avi_mpeg4_mp3"))) << Engine.FLastErrorText;
  EXPECT_EQ(Engine.FInputFiles[0]->streams[0]->discard, AVDISCARD_ALL);
  EXPECT_NE(Engine.FInputFiles[0]->streams[1]->discard, AVDISCARD_ALL);
  // Rate emulation is copied into the per-file array and the global flag reset, so the next file
  // opens without it unless it is set again.
  EXPECT_EQ(Engine.FInputRateEmulation[0], 1);
  EXPECT_EQ(Engine.FRateEmulation, 0);
}

// 0.5 s in microseconds; the open seeks there and stores an offset that shifts that point to zero.
TEST_F(InputFileTest, StartTimeSeeksTheInputAndIsConsumed) {
  Engine.FStartTime = 500000;
  ASSERT_TRUE(Engine.OpenInputFile(Clip("avi_mpeg4_mp3"))) << Engine.FLastErrorText;
  EXPECT_EQ(Engine.FStartTime, 0);
  AVFormatContext* input = Engine.FInputFiles[0];
  const int64_t start = input->start_time == AV_NOPTS_VALUE ? 0 : input->start_time;
  // The offset also removes the file's own start time: with start_time 0 it is -500000.
  EXPECT_EQ(Engine.FInputTsOffsets[0], -(500000 + start));

  // The first picture read is the key frame near 0.5 s (one every 12 frames), not the first of the file.
  AVPacket* packet = av::av_packet_alloc();
  while (av::av_read_frame(input, packet) >= 0 && packet->stream_index != 0) av::av_packet_unref(packet);
  ASSERT_EQ(packet->stream_index, 0);
  EXPECT_TRUE(packet->flags & AV_PKT_FLAG_KEY);
  const AVRational base = input->streams[0]->time_base;
  // The packet's dts converted to seconds through the stream's time base must land within 0.05 s
  // of the seek target.
  EXPECT_NEAR(static_cast<double>(packet->dts) * base.num / base.den, 0.5, 0.05);
  av::av_packet_free(&packet);
}

// -1 means no input yet; afterwards the value is in milliseconds (the catalogue clip is about one
// second) and only ever grows to the longest input.
TEST_F(InputFileTest, TotalDurationIsTheLongestInput) {
  EXPECT_EQ(Engine.FTotalDuration, -1);
  ASSERT_TRUE(Engine.OpenInputFile(Clip("avi_mpeg4_mp3"))) << Engine.FLastErrorText;
  EXPECT_NEAR(Engine.FTotalDuration, 1000, 60);
  const int afterFirst = Engine.FTotalDuration;
  const std::string shorter = WriteScratchClip("short.avi", {.VideoEncoder = "mpeg4", .DurationSeconds = 0.2});
  ASSERT_TRUE(Engine.OpenInputFile(shorter)) << Engine.FLastErrorText;
  EXPECT_EQ(Engine.FTotalDuration, afterFirst);
  EXPECT_EQ(Engine.FInputFileCount, 2);
}

// The transport stream holds one program, with id 1; asking for 1 keeps it, asking for 2 discards
// it. Each pass opens the file again, so the latest file is at FInputFileCount - 1.
TEST_F(InputFileTest, ProgramIdDiscardsTheOtherPrograms) {
  const std::string path = WriteScratchClip("programs.ts", {.VideoEncoder = "mpeg2video", .DurationSeconds = 0.2});
  for (const int wanted : {1, 2}) {
    Engine.FProgramID = wanted;
    ASSERT_TRUE(Engine.OpenInputFile(path)) << Engine.FLastErrorText;
    const AVFormatContext* input = Engine.FInputFiles[Engine.FInputFileCount - 1];
    ASSERT_EQ(input->nb_programs, 1u);
    EXPECT_EQ(input->programs[0]->id, 1);  // the muxer's default service id
    EXPECT_EQ(input->programs[0]->discard == AVDISCARD_ALL, wanted != 1) << wanted;
  }
}

// With copied timestamps the file's start time is not subtracted, so the offset stays exactly as
// given.
TEST_F(InputFileTest, TimestampOffsetIsKeptWithCopiedTimestamps) {
  Engine.FInputTsOffset = 2000000;
  Engine.FCopyTimestamps = true;
  ASSERT_TRUE(Engine.OpenInputFile(Clip("wav_s16"))) << Engine.FLastErrorText;
  EXPECT_EQ(Engine.FInputTsOffsets[0], 2000000);
}

// 16000 zero bytes of 16-bit mono at 8000 Hz are 8000 samples, one second, so the total duration
// is 1000 ms.
TEST_F(InputFileTest, RawDemuxersTakeTheOptionValues) {
  const std::string sound = Scratch("sound.raw");
  std::ofstream(sound, std::ios::binary) << std::string(16000, '\0');
  Engine.FInputFormat = av::av_find_input_format("s16le");
  Engine.SetOption("ar", "8000");
  Engine.SetOption("ac", "1");
  ASSERT_TRUE(Engine.OpenInputFile(sound)) << Engine.FLastErrorText;
  EXPECT_EQ(Engine.FInputFiles[0]->streams[0]->codecpar->sample_rate, 8000);
  EXPECT_EQ(Engine.FInputFiles[0]->streams[0]->codecpar->ch_layout.nb_channels, 1);
  EXPECT_NEAR(Engine.FTotalDuration, 1000, 1);

  const std::string pictures = Scratch("pictures.yuv");
  // A 32 x 16 yuv420p picture takes 32 x 16 x 3 / 2 = 768 bytes; ten of them at 10 a second last
  // 1000000 microseconds. This is the second input, so it sits at index 1.
  std::ofstream(pictures, std::ios::binary) << std::string(32 * 16 * 3 / 2 * 10, '\0');
  Engine.FInputFormat = av::av_find_input_format("rawvideo");
  Engine.SetOption("s", "32x16");
  Engine.SetOption("pix_fmt", "yuv420p");
  Engine.SetOption("r", "10");
  ASSERT_TRUE(Engine.OpenInputFile(pictures)) << Engine.FLastErrorText;
  const AVStream* video = Engine.FInputFiles[1]->streams[0];
  EXPECT_EQ(video->codecpar->width, 32);
  EXPECT_EQ(video->codecpar->height, 16);
  EXPECT_EQ(video->r_frame_rate.num, 10);
  EXPECT_EQ(video->r_frame_rate.den, 1);
  EXPECT_NEAR(Engine.FInputFiles[1]->duration, 1000000, 1000);
}

// Each row gives a name, a media kind and encoder or decoder, and expects either the codec id or
// the error text.
TEST(FindCodecId, LooksUpByNameAndKind) {
  ASSERT_TRUE(BindAllLibraries("", true)) << MediaLibraryError();
  TCustomFFmpeg engine;
  const struct {
    const char* Name;
    AVMediaType Type;
    bool Encoder;
    bool Found;
    AVCodecID Id;
    const char* Error;
  } rows[] = {
      {"", AVMEDIA_TYPE_VIDEO, true, true, AV_CODEC_ID_NONE, ""},
      {"mpeg4", AVMEDIA_TYPE_VIDEO, false, true, AV_CODEC_ID_MPEG4, ""},
      {"libxvid", AVMEDIA_TYPE_VIDEO, true, true, AV_CODEC_ID_MPEG4, ""},
      {"libfaac", AVMEDIA_TYPE_AUDIO, true, true, AV_CODEC_ID_AAC, ""},
      {"libfaac", AVMEDIA_TYPE_AUDIO, false, false, AV_CODEC_ID_NONE, "Unknown decoder 'libfaac'"},
      {"mp2", AVMEDIA_TYPE_VIDEO, true, false, AV_CODEC_ID_NONE, "Invalid encoder type 'mp2'"},
      {"dvbsub", AVMEDIA_TYPE_SUBTITLE, true, true, AV_CODEC_ID_DVB_SUBTITLE, ""},
  };
  // FLastErrorText is cleared before each row, so a failure text left by an earlier row cannot
  // satisfy a later one.
  for (const auto& row : rows) {
    engine.FLastErrorText.clear();
    // Starts from AV_CODEC_ID_PROBE, so the empty-name row shows that the id is set to
    // AV_CODEC_ID_NONE rather than left as it was.
    AVCodecID id = AV_CODEC_ID_PROBE;
    EXPECT_EQ(engine.FindCodecId(row.Name, row.Type, row.Encoder, id), row.Found) << row.Name;
    if (row.Found) {
      EXPECT_EQ(id, row.Id) << row.Name;
    }
    EXPECT_EQ(engine.FLastErrorText, row.Error) << row.Name;
  }
}
