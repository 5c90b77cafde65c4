/*
 * Checks the state of a TCustomFFmpeg engine: the defaults it starts with, and what PrepareJob
 * does before and after the media libraries are bound. Once bound, PrepareJob resets per-job
 * options and creates the option contexts. FreeFileState closes the outputs and deletes those
 * never written. The test that expects unbound libraries must run before any test that binds them
 * in the same process.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>

#include "FFmpeg.h"

TEST(EngineState, FreshEngineHasTheDefaults) {
  TCustomFFmpeg engine;
  EXPECT_EQ(engine.FAudioSampleRate, 44100);
  EXPECT_EQ(engine.FAudioChannels, 2);
  EXPECT_EQ(engine.FAudioVolume, 256);
  EXPECT_EQ(engine.FVerbose, 1);
  EXPECT_EQ(engine.FThreadCount, 1);
  EXPECT_EQ(engine.FVideoSyncMethod, -1);
  EXPECT_EQ(engine.FFramePixFmt, -1);
  EXPECT_EQ(engine.FPadColor[0], 16);
  EXPECT_EQ(engine.FPadColor[1], 128);
  EXPECT_EQ(engine.FPadColor[2], 128);
  EXPECT_EQ(engine.FIntraDcPrecision, 8);
  for (int limit : engine.FMaxFrames) EXPECT_EQ(limit, INT_MAX);
  EXPECT_EQ(engine.FRecordingTime, INT64_MAX);
  EXPECT_FLOAT_EQ(engine.FMuxPreload, 0.5f);
  EXPECT_FLOAT_EQ(engine.FMuxMaxDelay, 0.7f);
  EXPECT_FLOAT_EQ(engine.FAudioQScale, -99999.0f);
  EXPECT_EQ(engine.FTotalDuration, -1);
  EXPECT_EQ(engine.FProgressInterval, 500000);
  EXPECT_EQ(engine.FBitBufferSize, 262144);
  EXPECT_FALSE(engine.FRunning);
  EXPECT_FALSE(engine.FStopRequested);
}

// Unbound, PrepareJob leaves FAudioVolume at the 100 set here and creates no codec option context.
TEST(EngineState, PrepareJobBeforeBindingDoesNothing) {
  ASSERT_FALSE(MediaLibrariesBound());
  TCustomFFmpeg engine;
  engine.FAudioVolume = 100;
  engine.PrepareJob();
  EXPECT_EQ(engine.FAudioVolume, 100);
  EXPECT_EQ(engine.FCodecOptionContexts[0], nullptr);
}

TEST(EngineState, PrepareJobResetsOptionsAndCreatesOptionContexts) {
  ASSERT_TRUE(BindAllLibraries("", true)) << MediaLibraryError();
  TCustomFFmpeg engine;
  engine.FAudioVolume = 100;
  engine.FStopRequested = true;
  engine.FTotalDuration = 1234;
  engine.PrepareJob();
  EXPECT_EQ(engine.FAudioVolume, 256);
  EXPECT_FALSE(engine.FStopRequested);
  EXPECT_EQ(engine.FTotalDuration, -1);
  // One codec option context per media type index 0 to 4, each carrying that index as its
  // codec_type.
  for (int type = 0; type < 5; ++type) {
    ASSERT_NE(engine.FCodecOptionContexts[type], nullptr);
    EXPECT_EQ(engine.FCodecOptionContexts[type]->codec_type, type);
  }
  EXPECT_NE(engine.FFormatOptionContext, nullptr);
  EXPECT_NE(engine.FScaleOptionContext, nullptr);
}

// An output created but never written to is deleted with the job's files; a written one stays.
TEST(EngineState, FreeFileStateDeletesOnlyEmptyOutputs) {
  ASSERT_TRUE(BindAllLibraries("", true)) << MediaLibraryError();
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const std::string empty = folder / "clipvane-empty-output.avi";
  const std::string written = folder / "clipvane-written-output.avi";
  TCustomFFmpeg engine;
  engine.PrepareJob();
  // Both outputs are opened for writing and entered in FOutputFiles, raising FOutputFileCount to
  // 2. Only the second then receives four bytes, so FreeFileState has one empty and one written
  // file to tell apart.
  for (const std::string& name : {empty, written}) {
    AVFormatContext* output = nullptr;
    ASSERT_GE(av::avformat_alloc_output_context2(&output, nullptr, nullptr, name.c_str()), 0);
    ASSERT_GE(av::avio_open(&output->pb, name.c_str(), AVIO_FLAG_WRITE), 0);
    engine.FOutputFiles[engine.FOutputFileCount++] = output;
  }
  static const unsigned char bytes[] = "RIFF";
  av::avio_write(engine.FOutputFiles[1]->pb, bytes, 4);
  engine.FreeFileState();
  EXPECT_EQ(engine.FOutputFileCount, 0);
  EXPECT_FALSE(std::filesystem::exists(empty));
  EXPECT_TRUE(std::filesystem::exists(written));
  // FreeFileState keeps the written file, so the test removes it itself.
  std::filesystem::remove(written);
}
