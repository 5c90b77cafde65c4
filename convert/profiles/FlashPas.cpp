// Flash: FLV and SWF.
#include "ProfileRules.h"
#include "ProfileTable.h"

using namespace items;

namespace {
constexpr const char* VideoCodecs[] = {"FLV"};
constexpr const char* AudioCodecs[] = {"mp3"};

constexpr TProfileSetup Flash(int profileId) {
  return {.ProfileId = profileId,
          .VideoCodecs = {VideoCodecs, "FLV"},
          .VideoSizes = {GeneralSizes, "Original Video Size"},
          .VideoBitrates = {GeneralVideoRates, "200 Kbps"},
          .FrameRates = {GeneralFrameRates, "15.0 fps"},
          .AudioCodecs = {AudioCodecs, "mp3"},
          .AudioBitrates = {GeneralAudioRates, "64 Kbps"},
          .SampleRates = {FLVSampleRates, "44100 Hz"},
          .Channels = "Stereo",
          .AspectOriginal = true,
          .Rule = StandardRule,
          .SquarePixels = true};
}

constexpr TProfileSetup Rows[] = {Flash(33) /* FLV */, Flash(32) /* SWF */};
}  // namespace

const TProfileFamily FlashProfiles = Rows;
