// Fixture for engine tests with media: a prepared engine, the library's own log silenced, and the
// job's files released after each test.
#pragma once

#include "ClipCatalogue.h"
#include "FFmpeg.h"

namespace testmedia {

class TEngineMediaTest : public TMediaTest {
 protected:
  void SetUp() override {
    TMediaTest::SetUp();
    av::av_log_set_level(AV_LOG_QUIET);
    Engine.PrepareJob();
  }
  void TearDown() override { Engine.FreeFileState(); }

  TCustomFFmpeg Engine;
};

}  // namespace testmedia
