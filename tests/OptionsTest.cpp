// The named options: stored values, handler checks and messages, logging, generic options and their
// copying onto real contexts, and options recorded for a particular codec or format.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <regex>

#include "FFmpeg.h"
#include "LoggingEngine.h"
#include "TextConversions.h"

namespace {

// A prepared engine with a 320x240 frame and a log that keeps its lines.
struct TPreparedEngine : testmedia::TLoggingEngine {
  // The frame size is set before any option, so the size, crop and pad handlers have a 320x240
  // image to check against and to shrink; several checks below rely on these two values.
  TPreparedEngine() {
    Engine.FFrameWidth = 320;
    Engine.FFrameHeight = 240;
  }
  // Reads an integer back from the engine's option context for one media type through the
  // library's option API; a failed read fails the test and returns 0.
  int64_t IntOption(int type, const char* name) {
    int64_t value = 0;
    EXPECT_GE(av::av_opt_get_int(Engine.FCodecOptionContexts[type], name, 0, &value), 0) << name;
    return value;
  }
};

// One option that SetOption must accept, with a check of the engine fields it should have written.
struct TAcceptedCase {
  const char* Name;
  // Passed unchanged; an empty value shows what a handler does with no input, e.g. "s" keeps
  // 320x240, "r" and "max_frame_rate" leave a zero denominator, and "aspect" stores 0.
  std::string Value;
  // Called on the engine after SetOption returns; every case runs on its own fresh engine, so no
  // check sees an earlier case's writes.
  std::function<void(const TCustomFFmpeg&)> Check;
};

// Lets the test framework print a case as name=value when it reports a failure.
std::ostream& operator<<(std::ostream& out, const TAcceptedCase& c) { return out << c.Name << "=" << c.Value; }

// Builds a comma list from 1 up to count with no trailing comma, e.g. Matrix(3) is "1,2,3"; a
// count of 0 gives an empty text.
std::string Matrix(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += std::to_string(i) + (i < count ? "," : "");
  return text;
}

// Some checks pack two fields into one expected number: croptop 10 on the 240-row frame expects
// FCropTop*1000 + FFrameHeight = 10230, a crop of 10 with 230 rows left, and cropright -2 expects
// 320, a stored crop of 0 with the width unchanged. The "t" cases show times truncated to whole
// milliseconds: 1.2345 s becomes 1234000 us and 1234 ms, while 0.0005 s becomes no limit at all
// (INT64_MAX and -1). Pascal hex "$10" and C hex "0x20" are both read as integers.
const TAcceptedCase kAcceptedCases[] = {
    // Flags.
    {"dump", "", [](auto& e) { EXPECT_EQ(e.FPacketDump, 1); }},
    {"hex", "x", [](auto& e) { EXPECT_EQ(e.FHexDump, 1); }},
    {"re", "", [](auto& e) { EXPECT_EQ(e.FRateEmulation, 1); }},
    {"loop_input", "", [](auto& e) { EXPECT_EQ(e.FLoopInput, 1); }},
    {"copyts", "", [](auto& e) { EXPECT_TRUE(e.FCopyTimestamps); }},
    {"shortest", "", [](auto& e) { EXPECT_EQ(e.FShortest, 1); }},
    {"an", "", [](auto& e) { EXPECT_EQ(e.FAudioDisabled, 1); }},
    {"isync", "", [](auto& e) { EXPECT_EQ(e.FInputSync, 1); }},
    {"intra", "", [](auto& e) { EXPECT_EQ(e.FIntraOnly, 1); }},
    {"vn", "", [](auto& e) { EXPECT_EQ(e.FVideoDisabled, 1); }},
    {"sameq", "", [](auto& e) { EXPECT_EQ(e.FSameQuality, 1); }},
    {"deinterlace", "", [](auto& e) { EXPECT_EQ(e.FDeinterlace, 1); }},
    {"psnr", "", [](auto& e) { EXPECT_EQ(e.FPsnr, 1); }},
    {"qphist", "", [](auto& e) { EXPECT_EQ(e.FQpHistogram, 1); }},
    {"sn", "", [](auto& e) { EXPECT_EQ(e.FSubtitleDisabled, 1); }},
    // Stored values and their conversions.
    {"fs", "5000000000", [](auto& e) { EXPECT_EQ(e.FLimitFileSize, 5000000000LL); }},
    {"vframes", "100", [](auto& e) { EXPECT_EQ(e.FMaxFrames[0], 100); }},
    {"aframes", "$10", [](auto& e) { EXPECT_EQ(e.FMaxFrames[1], 16); }},
    {"dframes", "0x20", [](auto& e) { EXPECT_EQ(e.FMaxFrames[2], 32); }},
    {"loop_output", "-1", [](auto& e) { EXPECT_EQ(e.FLoopOutput, -1); }},
    {"vsync", "2", [](auto& e) { EXPECT_EQ(e.FVideoSyncMethod, 2); }},
    {"async", "1", [](auto& e) { EXPECT_EQ(e.FAudioSyncMethod, 1); }},
    {"adrift_threshold", "0.25", [](auto& e) { EXPECT_FLOAT_EQ(e.FAudioDriftThreshold, 0.25f); }},
    {"vglobal", "2", [](auto& e) { EXPECT_EQ(e.FVideoGlobalHeader, 2); }},
    {"dts_delta_threshold", "1e1", [](auto& e) { EXPECT_FLOAT_EQ(e.FDtsDeltaThreshold, 10.0f); }},
    {"programid", "7", [](auto& e) { EXPECT_EQ(e.FProgramID, 7); }},
    {"vdt", "3", [](auto& e) { EXPECT_EQ(e.FVideoDiscard, 3); }},
    {"top", "0", [](auto& e) { EXPECT_EQ(e.FTopFieldFirst, 0); }},
    {"me_threshold", "5", [](auto& e) { EXPECT_EQ(e.FMeThreshold, 5); }},
    {"dc", "10", [](auto& e) { EXPECT_EQ(e.FIntraDcPrecision, 10); }},
    {"aq", "-3.5", [](auto& e) { EXPECT_FLOAT_EQ(e.FAudioQScale, -3.5f); }},
    {"vol", "512", [](auto& e) { EXPECT_EQ(e.FAudioVolume, 512); }},
    {"vc", "1", [](auto& e) { EXPECT_EQ(e.FVideoChannel, 1); }},
    {"muxdelay", "0.2", [](auto& e) { EXPECT_FLOAT_EQ(e.FMuxMaxDelay, 0.2f); }},
    {"muxpreload", "+.4", [](auto& e) { EXPECT_FLOAT_EQ(e.FMuxPreload, 0.4f); }},
    {"passlogfile", "stats", [](auto& e) { EXPECT_EQ(e.FPassLogFileName, "stats"); }},
    {"alang", "eng", [](auto& e) { EXPECT_EQ(e.FAudioLanguage, "eng"); }},
    {"slang", "fre", [](auto& e) { EXPECT_EQ(e.FSubtitleLanguage, "fre"); }},
    {"rc_override", "0,10,2", [](auto& e) { EXPECT_EQ(e.FVideoRcOverride, "0,10,2"); }},
    {"tvstd", "pal", [](auto& e) { EXPECT_EQ(e.FVideoStandard, "pal"); }},
    {"title", "A title", [](auto& e) { EXPECT_EQ(e.FTitle, "A title"); }},
    {"author", "Someone", [](auto& e) { EXPECT_EQ(e.FAuthor, "Someone"); }},
    {"copyright", "(c)", [](auto& e) { EXPECT_EQ(e.FCopyright, "(c)"); }},
    {"comment", "none", [](auto& e) { EXPECT_EQ(e.FComment, "none"); }},
    {"genre", "Jazz", [](auto& e) { EXPECT_EQ(e.FGenre, "Jazz"); }},
    {"album", "Live", [](auto& e) { EXPECT_EQ(e.FAlbum, "Live"); }},
    // Handlers.
    {"s", "cif", [](auto& e) { EXPECT_EQ(e.FFrameWidth * 1000 + e.FFrameHeight, 352288); }},
    {"s", "", [](auto& e) { EXPECT_EQ(e.FFrameWidth * 1000 + e.FFrameHeight, 320240); }},
    {"r", "30000/1001", [](auto& e) { EXPECT_EQ(e.FFrameRate.Num * 10000LL + e.FFrameRate.Den, 300001001LL); }},
    {"r", "29.97", [](auto& e) { EXPECT_EQ(e.FFrameRate.Num * 1000 + e.FFrameRate.Den, 2997100); }},
    {"r", "", [](auto& e) { EXPECT_EQ(e.FFrameRate.Den, 0); }},
    {"max_frame_rate", "30", [](auto& e) { EXPECT_EQ(e.FMaxFrameRate.Num * 1000 + e.FMaxFrameRate.Den, 30001); }},
    {"max_frame_rate", "", [](auto& e) { EXPECT_EQ(e.FMaxFrameRate.Den, 0); }},
    {"aspect", "4:3", [](auto& e) { EXPECT_FLOAT_EQ(e.FFrameAspectRatio, 1.3333334f); }},
    {"aspect", "1.85", [](auto& e) { EXPECT_FLOAT_EQ(e.FFrameAspectRatio, 1.85f); }},
    {"aspect", "", [](auto& e) { EXPECT_EQ(e.FFrameAspectRatio, 0.0f); }},
    {"pix_fmt", "yuv422p", [](auto& e) { EXPECT_EQ(e.FFramePixFmt, AV_PIX_FMT_YUV422P); }},
    {"pix_fmt", "no_such_format", [](auto& e) { EXPECT_EQ(e.FFramePixFmt, -1); }},
    {"croptop", "10", [](auto& e) { EXPECT_EQ(e.FCropTop * 1000 + e.FFrameHeight, 10230); }},
    {"cropbottom", "238", [](auto& e) { EXPECT_EQ(e.FCropBottom * 1000 + e.FFrameHeight, 238002); }},
    {"cropleft", "20", [](auto& e) { EXPECT_EQ(e.FCropLeft * 1000 + e.FFrameWidth, 20300); }},
    {"cropright", "-2", [](auto& e) { EXPECT_EQ(e.FCropRight * 1000 + e.FFrameWidth, 320); }},
    {"padtop", "4", [](auto& e) { EXPECT_EQ(e.FPadTop, 4); }},
    {"padbottom", "-3", [](auto& e) { EXPECT_EQ(e.FPadBottom, 0); }},
    {"padleft", "8", [](auto& e) { EXPECT_EQ(e.FPadLeft, 8); }},
    {"padright", "16", [](auto& e) { EXPECT_EQ(e.FPadRight, 16); }},
    {"padcolor", "255", [](auto& e) { EXPECT_EQ(std::vector<int>(e.FPadColor, e.FPadColor + 3), (std::vector{76, 85, 255})); }},
    {"padcolor", "0", [](auto& e) { EXPECT_EQ(std::vector<int>(e.FPadColor, e.FPadColor + 3), (std::vector{0, 128, 128})); }},
    {"padcolor", "16777215", [](auto& e) { EXPECT_EQ(std::vector<int>(e.FPadColor, e.FPadColor + 3), (std::vector{255, 128, 128})); }},
    {"padcolor", "$FF0000", [](auto& e) { EXPECT_EQ(std::vector<int>(e.FPadColor, e.FPadColor + 3), (std::vector{29, 255, 107})); }},
    {"qscale", "255", [](auto& e) { EXPECT_FLOAT_EQ(e.FVideoQScale, 255.0f); }},
    {"qscale", "0.5", [](auto& e) { EXPECT_FLOAT_EQ(e.FVideoQScale, 0.5f); }},
    {"vtag", "XVID", [](auto& e) { EXPECT_EQ(e.FVideoCodecTag, 'X' | 'V' << 8 | 'I' << 16 | 'D' << 24); }},
    {"atag", "mp4a", [](auto& e) { EXPECT_EQ(e.FAudioCodecTag, 'm' | 'p' << 8 | '4' << 16 | 'a' << 24); }},
    {"acodec", "copy", [](auto& e) { EXPECT_EQ(e.FAudioStreamCopy, 1); EXPECT_EQ(e.FAudioCodecName, ""); }},
    {"vcodec", "mpeg4", [](auto& e) { EXPECT_EQ(e.FVideoCodecName, "mpeg4"); EXPECT_EQ(e.FVideoStreamCopy, 0); }},
    {"scodec", "copy", [](auto& e) { EXPECT_EQ(e.FSubtitleStreamCopy, 1); }},
    {"pass", "2", [](auto& e) { EXPECT_EQ(e.FPass, 2); }},
    {"t", "3:00:00", [](auto& e) { EXPECT_EQ(e.FRecordingTime, 10800000000LL); EXPECT_EQ(e.FTotalDuration, 10800000); }},
    {"t", "1.2345", [](auto& e) { EXPECT_EQ(e.FRecordingTime, 1234000); EXPECT_EQ(e.FTotalDuration, 1234); }},
    {"t", "0.0005", [](auto& e) { EXPECT_EQ(e.FRecordingTime, INT64_MAX); EXPECT_EQ(e.FTotalDuration, -1); }},
    {"ss", "10", [](auto& e) { EXPECT_EQ(e.FStartTime, 10000000); }},
    {"itsoffset", "-1", [](auto& e) { EXPECT_EQ(e.FInputTsOffset, -1000000); }},
    {"timestamp", "2008-01-01 12:00:00Z", [](auto& e) { EXPECT_EQ(e.FRecTimestamp, 1199188800); }},
    {"timestamp", "2008-01-01 12:00:00.6Z", [](auto& e) { EXPECT_EQ(e.FRecTimestamp, 1199188801); }},
    {"map", "0.1",
     [](auto& e) {
       // With only a file and a stream, the sync pair repeats them: 0.1 gives 0, 1, 0, 1.
       ASSERT_EQ(e.FStreamMapCount, 1);
       const TStreamMap& m = e.FStreamMaps[0];
       EXPECT_EQ((std::vector{m.FileIndex, m.StreamIndex, m.SyncFileIndex, m.SyncStreamIndex}), (std::vector{0, 1, 0, 1}));
     }},
    {"map", "1:2:0x1.3",
     [](auto& e) {
       // A colon separates like a point, and the sync part 0x1.3 is read with a hex file index,
       // giving sync file 1 and stream 3.
       ASSERT_EQ(e.FStreamMapCount, 1);
       const TStreamMap& m = e.FStreamMaps[0];
       EXPECT_EQ((std::vector{m.FileIndex, m.StreamIndex, m.SyncFileIndex, m.SyncStreamIndex}), (std::vector{1, 2, 1, 3}));
     }},
    {"map_meta_data", "0.1",
     [](auto& e) {
       // The first number lands in OutFile and the second in InFile.
       ASSERT_EQ(e.FMetaDataMapCount, 1);
       EXPECT_EQ(e.FMetaDataMaps[0].OutFile, 0);
       EXPECT_EQ(e.FMetaDataMaps[0].InFile, 1);
     }},
    {"itsscale", "1:1.5", [](auto& e) { EXPECT_DOUBLE_EQ(e.FInputTsScales[0][1], 1.5); }},
    {"intra_matrix", Matrix(64),
     [](auto& e) {
       // Matching the first and last entries against 1 and 64 shows the list was read from its
       // start through its 64th value.
       ASSERT_NE(e.FIntraMatrix, nullptr);
       EXPECT_EQ(e.FIntraMatrix[0], 1);
       EXPECT_EQ(e.FIntraMatrix[63], 64);
     }},
    {"inter_matrix", Matrix(64) + ",99", [](auto& e) { ASSERT_NE(e.FInterMatrix, nullptr); EXPECT_EQ(e.FInterMatrix[63], 64); }},
    {"vstats_file", "/tmp/stats.log", [](auto& e) { EXPECT_EQ(e.FVStatsFileName, "/tmp/stats.log"); }},
    {"vstats", "", [](auto& e) { EXPECT_TRUE(std::regex_match(e.FVStatsFileName, std::regex("/.*/vstats_[0-9]{6}\\.log"))); }},
    {"f", "avi",
     [](auto& e) {
       // A single "f" fills both the output and the input format.
       ASSERT_NE(e.FOutputFormat, nullptr);
       ASSERT_NE(e.FInputFormat, nullptr);
       EXPECT_STREQ(e.FOutputFormat->name, "avi");
     }},
    {"f", "", [](auto& e) { EXPECT_EQ(e.FOutputFormat, nullptr); }},
    {"v", "2", [](auto& e) { EXPECT_EQ(e.FVerbose, 2); EXPECT_EQ(GlobalLogLevel.load(), 2); EXPECT_EQ(av::av_log_get_level(), AV_LOG_DEBUG); }},
};

class AcceptedOption : public testing::TestWithParam<TAcceptedCase> {};

// SetOption must not throw for any accepted case; the case's check then inspects what the handler
// wrote.
TEST_P(AcceptedOption, WritesItsFields) {
  TPreparedEngine prepared;
  ASSERT_NO_THROW(prepared.Engine.SetOption(GetParam().Name, GetParam().Value));
  GetParam().Check(prepared.Engine);
}

INSTANTIATE_TEST_SUITE_P(Options, AcceptedOption, testing::ValuesIn(kAcceptedCases));

// Empty texts leave the text fields alone.
TEST(Options, EmptyTitleLeavesTheTitle) {
  TPreparedEngine prepared;
  prepared.Engine.SetOption("title", "First");
  prepared.Engine.SetOption("title", "");
  EXPECT_EQ(prepared.Engine.FTitle, "First");
}

// An option SetOption must reject, with the exact text of the exception it should throw.
struct TRejectedCase {
  const char* Name;
  std::string Value;
  std::string Message;
  // True when the text is not a number the field can hold, which surfaces as EConvertError;
  // otherwise the handler itself throws FFMpegException.
  bool ConversionError = false;
};

std::ostream& operator<<(std::ostream& out, const TRejectedCase& c) { return out << c.Name << "=" << c.Value; }

// Integer limits follow each field: "vol" refuses 4294967296 as outside 32 bits and "fs" refuses
// one past the 64-bit maximum; "1e39" is refused for a float field though it is a valid double,
// and "1,5" fails because only a point separates decimals. Crop and pad sizes must be even, and
// cropping the whole 240-row height or 320-pixel width falls outside the image. Matrices shorter
// than 64 values fail naming the index of their last value, e.g. "1,2,3" at coeff 2.
const TRejectedCase kRejectedCases[] = {
    {"threads", "2", "TODO: option - threads"},
    {"absf", "x", "TODO: option - absf"},
    {"vbsf", "x", "TODO: option - vbsf"},
    {"sbsf", "x", "TODO: option - sbsf"},
    {"vframes", "abc", "'abc' is not a valid integer value", true},
    {"vol", "4294967296", "'4294967296' is not a valid integer value", true},
    {"fs", "9223372036854775808", "'9223372036854775808' is not a valid integer value", true},
    {"vsync", "1.0", "'1.0' is not a valid integer value", true},
    {"aq", "1,5", "'1,5' is not a valid floating point value", true},
    {"muxdelay", "1e39", "'1e39' is not a valid floating point value", true},
    {"qscale", "x", "'x' is not a valid floating point value", true},
    {"v", "", "'' is not a valid integer value", true},
    {"ss", "abc", "Invalid duration specification for ss: abc"},
    {"t", "90:00", "Invalid duration specification for t: 90:00"},
    {"itsoffset", "", "Invalid duration specification for itsoffset: "},
    {"timestamp", "1199188800", "Invalid date specification for timestamp: 1199188800"},
    {"f", "no_such_format", "Unknown input or output format: no_such_format"},
    {"s", "351x240", "Frame size must be a multiple of 2"},
    {"s", "320x241", "Frame size must be a multiple of 2"},
    {"s", "320x", "Incorrect frame size"},
    {"r", "abc", "Incorrect frame rate"},
    {"r", "0", "Incorrect frame rate"},
    {"max_frame_rate", "fast", "Incorrect maximum frame rate"},
    {"aspect", "16:0", "Incorrect aspect ratio specification."},
    {"aspect", "abc", "Incorrect aspect ratio specification."},
    {"aspect", "-4:3", "Incorrect aspect ratio specification."},
    {"croptop", "3", "Top crop size must be a multiple of 2"},
    {"cropbottom", "5", "Bottom crop size must be a multiple of 2"},
    {"cropleft", "7", "Left crop size must be a multiple of 2"},
    {"cropright", "9", "Right crop size must be a multiple of 2"},
    {"croptop", "240",
     "Vertical crop dimensions are outside the range of the original image.\nRemember to crop first and scale second."},
    {"cropright", "320",
     "Horizontal crop dimensions are outside the range of the original image.\nRemember to crop first and scale "
     "second."},
    {"padtop", "1", "Top pad size must be a multiple of 2"},
    {"padbottom", "3", "Bottom pad size must be a multiple of 2"},
    {"padleft", "5", "Left pad size must be a multiple of 2"},
    {"padright", "7", "Right pad size must be a multiple of 2"},
    {"qscale", "0", "qscale must be > 0.0 and <= 255"},
    {"qscale", "255.5", "qscale must be > 0.0 and <= 255"},
    {"vtag", "XVI", "video tag parameter must be 4 chars"},
    {"atag", "mp4a1", "audio tag parameter must be 4 chars"},
    {"pass", "3", "pass number can be only 1 or 2"},
    {"pass", "0", "pass number can be only 1 or 2"},
    {"itsscale", "25:1.5", "stream index over MAX_STREAMS(20)"},
    {"itsscale", "-1:2", "stream index over MAX_STREAMS(20)"},
    {"intra_matrix", "1,2,3", "Syntax error in matrix \"1,2,3\" at coeff 2"},
    {"inter_matrix", Matrix(63), "Syntax error in matrix \"" + Matrix(63) + "\" at coeff 62"},
    {"newvideo", "", "At least one output file must be specified"},
    {"newaudio", "", "At least one output file must be specified"},
    {"newsubtitle", "", "At least one output file must be specified"},
    {"vhook", "/nonexistent/hook.so -x", "Failed to add video hook function: /nonexistent/hook.so -x"},
    {"target", "ntsc-cd", "Unknown target type"},
    {"target", "dvd", "frame_rate is invalid."},
};

class RejectedOption : public testing::TestWithParam<TRejectedCase> {};

// ConversionError tells the two exception types apart: an EConvertError where a handler error is
// expected fails the test, and the reverse too; an exception of any other type escapes and the
// framework fails the test.
TEST_P(RejectedOption, FailsWithItsMessage) {
  TPreparedEngine prepared;
  const TRejectedCase& c = GetParam();
  try {
    prepared.Engine.SetOption(c.Name, c.Value);
    // Reached only when SetOption returns normally; FAIL ends the test here.
    FAIL() << "no exception";
  } catch (const EConvertError& error) {
    EXPECT_TRUE(c.ConversionError);
    EXPECT_EQ(error.what(), c.Message);
  } catch (const FFMpegException& error) {
    EXPECT_FALSE(c.ConversionError);
    EXPECT_EQ(error.what(), c.Message);
  }
}

INSTANTIATE_TEST_SUITE_P(Options, RejectedOption, testing::ValuesIn(kRejectedCases));

// A failing handler keeps what it already wrote.
TEST(Options, OddFrameSizeStaysStored) {
  TPreparedEngine prepared;
  EXPECT_THROW(prepared.Engine.SetOption("s", "351x240"), FFMpegException);
  // 351 is the odd value that caused the throw, yet it is the stored width.
  EXPECT_EQ(prepared.Engine.FFrameWidth, 351);
  EXPECT_EQ(prepared.Engine.FFrameHeight, 240);
}

// Filling the table with MAX_STREAM_MAPS maps succeeds; one more throws and leaves the count at
// the maximum, and the metadata map table has the same cap.
TEST(Options, StreamMapsAreCappedAtTheirTableSize) {
  TPreparedEngine prepared;
  for (int i = 0; i < MAX_STREAM_MAPS; ++i) prepared.Engine.SetOption("map", "0." + std::to_string(i));
  EXPECT_THROW(prepared.Engine.SetOption("map", "0.0"), FFMpegException);
  EXPECT_EQ(prepared.Engine.FStreamMapCount, MAX_STREAM_MAPS);
  for (int i = 0; i < MAX_META_DATA_MAPS; ++i) prepared.Engine.SetOption("map_meta_data", "0.0");
  EXPECT_THROW(prepared.Engine.SetOption("map_meta_data", "0.0"), FFMpegException);
}

// itsscale writes into the row indexed by FInputFileCount: with the count at 1, "0:2" lands in row
// 1, stream 0, while row 0 stays 0.
TEST(Options, TimestampScaleAppliesToTheNextInput) {
  TPreparedEngine prepared;
  prepared.Engine.FInputFileCount = 1;
  prepared.Engine.SetOption("itsscale", "0:2");
  EXPECT_DOUBLE_EQ(prepared.Engine.FInputTsScales[1][0], 2.0);
  EXPECT_DOUBLE_EQ(prepared.Engine.FInputTsScales[0][0], 0.0);
  prepared.Engine.FInputFileCount = 0;
}

// Each of these ten names logs one "Do nothing" line at level 1; a total of exactly ten lines
// shows none of them logs anything more.
TEST(Options, NoOperationNamesOnlyLog) {
  TPreparedEngine prepared;
  for (const char* name : {"L", "h", "version", "formats", "i", "y", "benchmark", "apre", "vpre", "spre"}) {
    prepared.Engine.SetOption(name, "x");
    EXPECT_TRUE(prepared.Logged(1, std::string("Do nothing: option - ") + name)) << name;
  }
  EXPECT_EQ(prepared.Lines.size(), 10u);
}

// The value "pgmyuv" selects the image2 output format instead, sets FUsingPgmYuv to 1 and logs a
// deprecation line at level 1.
TEST(Options, PgmYuvBecomesImage2) {
  TPreparedEngine prepared;
  prepared.Engine.SetOption("f", "pgmyuv");
  ASSERT_NE(prepared.Engine.FOutputFormat, nullptr);
  EXPECT_STREQ(prepared.Engine.FOutputFormat->name, "image2");
  EXPECT_EQ(prepared.Engine.FUsingPgmYuv, 1);
  EXPECT_TRUE(prepared.Logged(1, "pgmyuv format is deprecated, use image2"));
}

// The value "list" logs the pixel format table instead of choosing a format: 41 lines, a header
// starting with "name", then one line per format beginning with yuv420p, each at level 1 with no
// surrounding spaces, and FFramePixFmt stays -1.
TEST(Options, PixelFormatListLogsTheTable) {
  TPreparedEngine prepared;
  prepared.Engine.SetOption("pix_fmt", "list");
  ASSERT_EQ(prepared.Lines.size(), 41u);
  // rfind from position 0 tests that the line starts with the given text.
  EXPECT_EQ(prepared.Lines[0].second.rfind("name", 0), 0u) << prepared.Lines[0].second;
  EXPECT_EQ(prepared.Lines[1].second.rfind("yuv420p", 0), 0u) << prepared.Lines[1].second;
  for (const auto& line : prepared.Lines) {
    EXPECT_EQ(line.first, 1);
    EXPECT_EQ(line.second, Trim(line.second));
  }
  EXPECT_EQ(prepared.Engine.FFramePixFmt, -1);
}

// An empty vcodec keeps the earlier name, while "copy" clears it and turns on stream copy.
TEST(Options, CodecChoiceReplacesTheName) {
  TPreparedEngine prepared;
  prepared.Engine.SetOption("vcodec", "mpeg4");
  prepared.Engine.SetOption("vcodec", "");
  EXPECT_EQ(prepared.Engine.FVideoCodecName, "mpeg4");
  prepared.Engine.SetOption("vcodec", "copy");
  EXPECT_EQ(prepared.Engine.FVideoCodecName, "");
  EXPECT_EQ(prepared.Engine.FVideoStreamCopy, 1);
}

// SetRecordingTime takes microseconds and truncates to whole milliseconds: 2500999 becomes 2500000
// us and 2500 ms; a negative time means no limit, INT64_MAX.
TEST(Options, RecordingTimeOfTheComponentInMicroseconds) {
  TPreparedEngine prepared;
  prepared.Engine.SetRecordingTime(-5000);
  EXPECT_EQ(prepared.Engine.FRecordingTime, INT64_MAX);
  prepared.Engine.SetRecordingTime(2500999);
  EXPECT_EQ(prepared.Engine.FRecordingTime, 2500000);
  EXPECT_EQ(prepared.Engine.FTotalDuration, 2500);
}

// ---- Bit rates and generic options -----------------------------------------------------------------

TEST(BitRate, LowValuesWarnThatTheUnitIsBitsPerSecond) {
  const std::string warning =
      "WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s";
  // Among these cases the warning comes for values below 1000 (500, 999, 64) and not for 1000 or
  // 64000; an empty "vb" gives no warning.
  struct {
    const char* Name;
    const char* Value;
    bool Warns;
  } cases[] = {{"b", "500", true}, {"vb", "999", true}, {"ab", "64", true}, {"ab", "64000", false},
               {"b", "1000", false}, {"vb", "", false}};
  // A fresh engine per case, so one case's warning cannot satisfy the next case's Logged check.
  for (const auto& c : cases) {
    TPreparedEngine prepared;
    prepared.Engine.SetOption(c.Name, c.Value);
    EXPECT_EQ(prepared.Logged(1, warning), c.Warns) << c.Name << "=" << c.Value;
  }
}

TEST(GenericOptions, ReachTheContextsOfTheirTypes) {
  TPreparedEngine prepared;
  TCustomFFmpeg& engine = prepared.Engine;
  AVCodecContext** contexts = engine.FCodecOptionContexts;
  // The subtitle context's own bit rate, read first so the test can show that a plain "b" leaves
  // it untouched.
  const int64_t subtitleBitRate = prepared.IntOption(AVMEDIA_TYPE_SUBTITLE, "b");

  engine.SetOption("b", "500000");  // video and audio (and the types without a flag)
  EXPECT_EQ(contexts[AVMEDIA_TYPE_VIDEO]->bit_rate, 500000);
  EXPECT_EQ(contexts[AVMEDIA_TYPE_AUDIO]->bit_rate, 500000);
  EXPECT_EQ(prepared.IntOption(AVMEDIA_TYPE_SUBTITLE, "b"), subtitleBitRate);

  engine.SetOption("vb", "700000");  // video "b" through the prefix
  engine.SetOption("ab", "64000");
  EXPECT_EQ(contexts[AVMEDIA_TYPE_VIDEO]->bit_rate, 700000);
  EXPECT_EQ(contexts[AVMEDIA_TYPE_AUDIO]->bit_rate, 64000);

  EXPECT_TRUE(engine.SetIntegerOption("gop", 18));  // renamed "g" in the library
  EXPECT_EQ(contexts[AVMEDIA_TYPE_VIDEO]->gop_size, 18);
  // The generic "ar" reaches only the audio context; the video context keeps sample_rate 0.
  EXPECT_TRUE(engine.SetTextOption("ar", "22050"));
  EXPECT_EQ(contexts[AVMEDIA_TYPE_AUDIO]->sample_rate, 22050);
  EXPECT_EQ(contexts[AVMEDIA_TYPE_VIDEO]->sample_rate, 0);

  // Format-level options land on the format option context, and sws_flags on the engine's scaler
  // flags, where bilinear is libswscale's flag value 2.
  engine.SetOption("packetsize", "2324");
  EXPECT_EQ(engine.FFormatOptionContext->packet_size, 2324u);
  engine.SetOption("sws_flags", "bilinear");
  EXPECT_EQ(engine.FSwsFlags, 2);

  // Seven settings give six names: the "vb" call adds no entry of its own, and "gop" is recorded
  // under the library's "g".
  EXPECT_EQ(engine.FOptionNames, (std::vector<std::string>{"b", "ab", "g", "ar", "packetsize", "sws_flags"}));
  // Generic options change neither the verbosity nor the log.
  EXPECT_EQ(engine.FVerbose, 1);
  EXPECT_TRUE(prepared.Lines.empty());
}

TEST(GenericOptions, RejectedValuesAndEmptyTextsSetNothing) {
  TPreparedEngine prepared;
  TCustomFFmpeg& engine = prepared.Engine;
  // None of these four calls sets anything: the flag text "+SCAN_OFFSET", a non-numeric gop, a
  // blank name and a blank value all return false, gop_size keeps the library default 12, and no
  // name is recorded.
  EXPECT_FALSE(engine.SetTextOption("flags", "+SCAN_OFFSET"));
  EXPECT_FALSE(engine.SetTextOption("g", "twelve"));
  EXPECT_FALSE(engine.SetTextOption(" ", "1"));
  EXPECT_FALSE(engine.SetTextOption("g", "  "));
  EXPECT_EQ(engine.FCodecOptionContexts[AVMEDIA_TYPE_VIDEO]->gop_size, 12);
  EXPECT_TRUE(engine.FOptionNames.empty());
  // A known flag with the + prefix is accepted and adds the PSNR bit to the video context's flags.
  EXPECT_TRUE(engine.SetTextOption("flags", "+psnr"));
  EXPECT_EQ(engine.FCodecOptionContexts[AVMEDIA_TYPE_VIDEO]->flags & AV_CODEC_FLAG_PSNR, AV_CODEC_FLAG_PSNR);
}

TEST(GenericOptions, UnknownNameChangesNothingAndReportsNothing) {
  TPreparedEngine prepared;
  TCustomFFmpeg& engine = prepared.Engine;
  // An unknown name is refused by SetGenericOption, and through SetOption it neither throws nor
  // logs; the later checks show no recorded name, no private dictionary and no change to the frame
  // size or verbosity.
  EXPECT_FALSE(engine.SetGenericOption("no_such_option", "1"));
  engine.SetOption("no_such_option", "1");
  EXPECT_TRUE(prepared.Lines.empty());
  EXPECT_TRUE(engine.FOptionNames.empty());
  for (AVDictionary* options : engine.FCodecPrivateOptions) EXPECT_EQ(options, nullptr);
  EXPECT_EQ(engine.FFormatPrivateOptions, nullptr);
  EXPECT_EQ(engine.FFrameWidth, 320);
  EXPECT_EQ(engine.FVerbose, 1);
}

TEST(GenericOptions, WithoutOptionContextsNothingIsSet) {
  ASSERT_TRUE(BindAllLibraries("", true)) << MediaLibraryError();
  TCustomFFmpeg engine;  // not prepared
  // On this bare engine a generic option is refused, and SetOption with "preset" still returns
  // without throwing.
  EXPECT_FALSE(engine.SetGenericOption("b", "1000"));
  EXPECT_NO_THROW(engine.SetOption("preset", "fast"));
}

TEST(GenericOptions, DebugRaisesTheLogLevels) {
  for (const char* name : {"debug", "fdebug"}) {
    TPreparedEngine prepared;
    // "debug" gets "pict" and "fdebug" gets "ts"; either raises the engine verbosity and the
    // global level to 2 and the library log level to debug, each on a fresh engine.
    EXPECT_TRUE(prepared.Engine.SetTextOption(name, name == std::string("debug") ? "pict" : "ts"));
    EXPECT_EQ(prepared.Engine.FVerbose, 2) << name;
    EXPECT_EQ(GlobalLogLevel.load(), 2) << name;
    EXPECT_EQ(av::av_log_get_level(), AV_LOG_DEBUG) << name;
  }
}

std::string DictionaryValue(const AVDictionary* options, const char* key) {
  const AVDictionaryEntry* entry = av::av_dict_get(options, key, nullptr, 0);
  return entry ? entry->value : "<none>";
}

TEST(GenericOptions, OptionsOfParticularCodecsAndFormatsAreRecorded) {
  TPreparedEngine prepared;
  TCustomFFmpeg& engine = prepared.Engine;
  // Options of one codec or format go into private dictionaries instead of FOptionNames: preset,
  // crf and scan_offset into the video dictionary, muxrate and preload into the format dictionary,
  // and the format dictionary holds no preset.
  EXPECT_TRUE(engine.SetTextOption("preset", "fast"));
  EXPECT_TRUE(engine.SetTextOption("crf", "23"));
  EXPECT_TRUE(engine.SetTextOption("scan_offset", "1"));
  EXPECT_TRUE(engine.SetTextOption("muxrate", "1411200"));
  EXPECT_TRUE(engine.SetTextOption("preload", "440000"));
  const AVDictionary* video = engine.FCodecPrivateOptions[AVMEDIA_TYPE_VIDEO];
  EXPECT_EQ(DictionaryValue(video, "preset"), "fast");
  EXPECT_EQ(DictionaryValue(video, "crf"), "23");
  EXPECT_EQ(DictionaryValue(video, "scan_offset"), "1");
  EXPECT_EQ(DictionaryValue(engine.FFormatPrivateOptions, "muxrate"), "1411200");
  EXPECT_EQ(DictionaryValue(engine.FFormatPrivateOptions, "preload"), "440000");
  EXPECT_EQ(DictionaryValue(engine.FFormatPrivateOptions, "preset"), "<none>");
  EXPECT_TRUE(engine.FOptionNames.empty());

  // What the library does with them: libx264 takes its own and leaves the muxer's.
  const AVCodec* x264 = av::avcodec_find_encoder_by_name("libx264");
  // Without libx264 the rest is skipped; the recording checks above have already run.
  if (!x264) GTEST_SKIP() << "no libx264";
  // A copy is opened so the engine's own dictionary is left as it was; avcodec_open2 replaces the
  // copy with the entries the encoder did not use.
  AVDictionary* copy = nullptr;
  av::av_dict_copy(&copy, video, 0);
  AVCodecContext* encoder = av::avcodec_alloc_context3(x264);
  encoder->width = 64;
  encoder->height = 48;
  encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  encoder->time_base = AVRational{1, 25};
  ASSERT_GE(av::avcodec_open2(encoder, x264, &copy), 0);
  // preset was taken by the encoder and is gone from the copy, while scan_offset remains unused in
  // it.
  EXPECT_EQ(DictionaryValue(copy, "preset"), "<none>");
  EXPECT_EQ(DictionaryValue(copy, "scan_offset"), "1");
  av::av_dict_free(&copy);
  av::avcodec_free_context(&encoder);
}

TEST(GenericOptions, CopiedOntoRealContextsByTheirFlags) {
  TPreparedEngine prepared;
  TCustomFFmpeg& engine = prepared.Engine;
  // These settings fill the engine's option contexts; CopyGenericOptions later moves onto each
  // target only the options whose flags match.
  engine.SetOption("b", "500000");
  engine.SetOption("gop", "18");
  engine.SetTextOption("ar", "22050");  // the generic option; the named "ar" sets FAudioSampleRate
  engine.SetOption("flags", "+psnr");
  engine.SetOption("packetsize", "2324");

  // -1: the target keeps its own default. "flags" is declared for every kind of context.
  struct {
    // The flags are the library's option flag bits: 1 encoding, 2 decoding, 8 audio, 16 video, so
    // 17 is video encoding and 10 audio decoding.
    const char* Encoder;
    int Type;
    int Flags;
    int64_t BitRate;
    int Gop;
    // The expected sample rate: 22050 for both audio targets and 0 for video, where "ar" does not
    // apply.
    int SampleRate;
  } cases[] = {
      {"mpeg4", AVMEDIA_TYPE_VIDEO, 17, 500000, 18, 0},  // encoding video
      {"mp2", AVMEDIA_TYPE_AUDIO, 9, 500000, -1, 22050},  // encoding audio
      {"mpeg4", AVMEDIA_TYPE_VIDEO, 18, -1, -1, 0},       // decoding video: "b" and "g" are for encoders
      {"mp2", AVMEDIA_TYPE_AUDIO, 10, -1, -1, 22050},     // decoding audio
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Encoder << " with flags " << c.Flags);
    // The context is allocated for the named encoder in both the encoding and the decoding rows;
    // only the flags passed to the copy differ.
    AVCodecContext* target = av::avcodec_alloc_context3(av::avcodec_find_encoder_by_name(c.Encoder));
    ASSERT_NE(target, nullptr);
    // Defaults are read before the copy so rows that expect -1 can compare against the context's
    // own values.
    const int64_t defaultBitRate = target->bit_rate;
    const int defaultGop = target->gop_size;
    // Copies from the engine's context of the row's media type onto the target, filtered by the
    // row's flags.
    engine.CopyGenericOptions(target, engine.FCodecOptionContexts[c.Type], c.Flags);
    EXPECT_EQ(target->bit_rate, c.BitRate < 0 ? defaultBitRate : c.BitRate);
    EXPECT_EQ(target->gop_size, c.Gop < 0 ? defaultGop : c.Gop);
    EXPECT_EQ(target->sample_rate, c.SampleRate);
    EXPECT_EQ(target->flags & AV_CODEC_FLAG_PSNR, AV_CODEC_FLAG_PSNR);
    av::avcodec_free_context(&target);
  }

  // With flag 1 (muxing) packet_size 2324 is copied; with flag 2 (demuxing) the fresh context
  // keeps 0.
  for (int flags : {1, 2}) {  // muxing, demuxing
    AVFormatContext* target = av::avformat_alloc_context();
    engine.CopyGenericOptions(target, engine.FFormatOptionContext, flags);
    EXPECT_EQ(target->packet_size, flags == 1 ? 2324u : 0u);
    av::avformat_free_context(target);
  }
}

// ---- Number conversions ----------------------------------------------------------------------------

TEST(TextConversions, Integers) {
  struct {
    const char* Text;
    // Whether the text must parse into a 32-bit and into a 64-bit integer; Value is checked only
    // for the widths that accept it.
    bool Valid32, Valid64;
    int64_t Value;
  } cases[] = {
      {"0", true, true, 0},
      {"-17", true, true, -17},
      {"+17", true, true, 17},
      {" 12 ", true, true, 12},
      {"$7FFFFFFF", true, true, INT_MAX},
      {"-$80000000", true, true, INT_MIN},
      {"0x1f", true, true, 31},
      {"-0X10", true, true, -16},
      {"2147483648", false, true, 2147483648LL},
      {"-9223372036854775808", false, true, INT64_MIN},
      {"9223372036854775808", false, false, 0},
      {"", false, false, 0},
      {"-", false, false, 0},
      {"$", false, false, 0},
      {"0x", false, false, 0},
      {"12a", false, false, 0},
      {"1 2", false, false, 0},
      {"--1", false, false, 0},
      {"+-1", false, false, 0},
      {"1.0", false, false, 0},
  };
  // Each text is tried with both widths: "$7FFFFFFF" and "-$80000000" are the 32-bit limits in
  // Pascal hex, 2147483648 is valid only as 64-bit, surrounding spaces are allowed but an inner
  // one is not, and a lone sign or prefix, a doubled sign or a decimal point is refused.
  for (const auto& c : cases) {
    int value32 = 0;
    int64_t value64 = 0;
    EXPECT_EQ(TryStrToInt(c.Text, value32), c.Valid32) << c.Text;
    EXPECT_EQ(TryStrToInt64(c.Text, value64), c.Valid64) << c.Text;
    if (c.Valid64) {
      EXPECT_EQ(value64, c.Value) << c.Text;
    }
    if (c.Valid32) {
      EXPECT_EQ(value32, c.Value) << c.Text;
    }
  }
  // StrToIntDef returns the given default when the text is not an integer.
  EXPECT_EQ(StrToIntDef("x", -1), -1);
}

TEST(TextConversions, FloatsUseAPointWhateverTheLocale) {
  struct {
    const char* Text;
    bool Valid;
    double Value;
  } cases[] = {
      {"1.5", true, 1.5}, {"-0.25", true, -0.25}, {"+2", true, 2.0},  {".5", true, 0.5},  {"1e3", true, 1000.0},
      {" 3 ", true, 3.0}, {"1,5", false, 0},      {"", false, 0},     {"inf", false, 0},  {"nan", false, 0},
      {"+-1", false, 0},  {"1e999", false, 0},    {"0x10", false, 0}, {"abc", false, 0},
  };
  // Only a point separates decimals, so "1,5" fails; "inf", "nan", values beyond double range like
  // 1e999 and hex are refused too, while a leading point, a plus sign, exponents and surrounding
  // spaces are read.
  for (const auto& c : cases) {
    double value = 0;
    EXPECT_EQ(TryStrToFloat(c.Text, value), c.Valid) << c.Text;
    if (c.Valid) {
      EXPECT_DOUBLE_EQ(value, c.Value) << c.Text;
    }
  }
}

}  // namespace

namespace {
// "newvideo", "newaudio" and "newsubtitle" add a stream of their kind to the last output file.
TEST(Options, NewStreamsGoToTheLastOutputFile) {
  TPreparedEngine prepared;
  TCustomFFmpeg& engine = prepared.Engine;
  // Two output contexts are made with the format guessed from the .mkv name and added as if two
  // files had been opened; the new-stream options then act on the second.
  for (const char* name : {"first.mkv", "second.mkv"}) {
    AVFormatContext* output = nullptr;
    ASSERT_GE(av::avformat_alloc_output_context2(&output, nullptr, nullptr, name), 0);
    engine.FOutputFiles[engine.FOutputFileCount++] = output;
  }
  engine.SetOption("newaudio", "");
  engine.SetOption("newvideo", "");
  const AVFormatContext* last = engine.FOutputFiles[1];
  // Streams are added in call order, audio then video, and the first file gets none.
  ASSERT_EQ(last->nb_streams, 2u);
  EXPECT_EQ(last->streams[0]->codecpar->codec_type, AVMEDIA_TYPE_AUDIO);
  EXPECT_EQ(last->streams[1]->codecpar->codec_type, AVMEDIA_TYPE_VIDEO);
  EXPECT_EQ(engine.FOutputFiles[0]->nb_streams, 0u);
}
}  // namespace
