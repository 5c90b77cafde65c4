// Flash: FLV and SWF.
#include "ProfileRules.h"
#include "ProfileTable.h"

using namespace items;

namespace {
// SWF's lists hold one codec each and no Copy.
constexpr const char* VideoCodecs[] = {"FLV"};
constexpr const char* AudioCodecs[] = {"mp3"};
// FLV holds several codecs; SWF only these.
constexpr const char* FLVVideoCodecs[] = {"FLV", Copy};
constexpr const char* FLVAudioCodecs[] = {"mp3", Copy};

// The two rows differ only in their codec lists. The named defaults, FLV and mp3, appear in every
// list passed in.
constexpr TProfileSetup Flash(int profileId, TItemList videoCodecs, TItemList audioCodecs) {
  // These rows set SquarePixels, which the other rows defined in these files leave at its default.
  return {.ProfileId = profileId,
          .VideoCodecs = {videoCodecs, "FLV"},
          .VideoSizes = {GeneralSizes, "Original Video Size"},
          .VideoBitrates = {GeneralVideoRates, "200 Kbps"},
          .FrameRates = {GeneralFrameRates, "15.0 fps"},
          .AudioCodecs = {audioCodecs, "mp3"},
          .AudioBitrates = {GeneralAudioRates, "64 Kbps"},
          .SampleRates = {FLVSampleRates, "44100 Hz"},
          .Channels = "Stereo",
          .AspectOriginal = true,
          .Rule = StandardRule,
          .SquarePixels = true};
}

// SWF's profile 32 comes after FLV's 33 because the rows follow the drop-down, which lists FLV
// before SWF.
constexpr TProfileSetup Rows[] = {Flash(33, FLVVideoCodecs, FLVAudioCodecs) /* FLV */,
                                  Flash(32, VideoCodecs, AudioCodecs) /* SWF */};
}  // namespace

const TProfileFamily FlashProfiles = Rows;
