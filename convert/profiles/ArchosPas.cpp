// Archos AV500/GMini402 and the players that share its step (Archos AV700, Creative Zen Vision,
// iRiver PMP100) with another default size, and for the AV700 its own video rates.
#include "ProfileRules.h"
#include "ProfileTable.h"

using namespace items;

namespace {
constexpr const char* VideoCodecs[] = {"MPEG4"};
constexpr const char* AudioCodecs[] = {"mp3", "mp2"};

constexpr TProfileSetup Archos(int profileId, const char* size, TItemList videoBitrates, const char* videoBitrate) {
  return {.ProfileId = profileId,
          .VideoCodecs = {VideoCodecs, "MPEG4"},
          .VideoSizes = {ArchosSizes, size},
          .VideoBitrates = {videoBitrates, videoBitrate},
          .FrameRates = {GeneralFrameRates, "Auto"},
          .AudioCodecs = {AudioCodecs, "mp3"},
          .AudioBitrates = {GeneralAudioRates, "128 Kbps"},
          .SampleRates = {GeneralSampleRates, "48000 Hz"},
          .Rule = StandardRule};
}

constexpr TProfileSetup Rows[] = {
    Archos(63, "480 x 272", GeneralVideoRates, "1200 Kbps"),      // Archos AV500/GMini402
    Archos(64, "720 x 480", ArchosAV700VideoRates, "2000 Kbps"),  // Archos AV700
    Archos(65, "640 x 480", GeneralVideoRates, "1200 Kbps"),      // Creative Zen Vision
    Archos(66, "640 x 480", GeneralVideoRates, "1200 Kbps"),      // iRiver PMP100
};
}  // namespace

const TProfileFamily ArchosProfiles = Rows;
