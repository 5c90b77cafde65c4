// Inputs the fuzz targets (fuzz/) found to crash the program, rebuilt from the test media, with the
// ending each must have now: a clear failure or a finished conversion, never a crash.
#include <gtest/gtest.h>

#include <filesystem>

#include "EngineMediaTest.h"
#include "TestMedia.h"

namespace {

using namespace testmedia;
namespace fs = std::filesystem;

class FuzzFindingsTest : public TEngineMediaTest {
 protected:
  // The input converted to `output` with `outputOptions`; returns the failure text.
  std::string Convert(const std::string& input, const std::string& output,
                      const std::vector<std::pair<std::string, std::string>>& outputOptions) {
    if (!Engine.OpenInputFile(input)) return Engine.FLastErrorText;
    for (const auto& [name, value] : outputOptions) Engine.SetOption(name, value);
    if (!Engine.OpenOutputFile(output)) return Engine.FLastErrorText;
    try {
      Engine.Transcode();
    } catch (const FFMpegException& failure) {
      return failure.what();
    }
    return "";
  }
};

// An AVI whose MPEG-4 pictures are all damaged has a known size but no known pixel format; scaling
// it used to end the program in the scaler's own assertion.
TEST_F(FuzzFindingsTest, ScalingVideoOfUnknownPixelFormatFails) {
  const std::string input = Scratch("undecodable.avi"), output = Scratch("out.3gp");
  ASSERT_EQ(WriteUndecodableMpeg4Copy(Clip("avi_mpeg4_mp3"), input), "");
  EXPECT_EQ(Convert(input, output, {{"s", "176x144"}, {"an", ""}}),
            "Cannot get resampling context: the input's pixel format is not known");
  Engine.FreeFileState();
  EXPECT_FALSE(fs::exists(output));
}

}  // namespace
