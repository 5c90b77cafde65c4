// 3GP and 3G2: mobile video with AMR-NB mono audio.
#include "ProfileRules.h"
#include "ProfileTable.h"

using namespace items;

namespace {
// With "Copy", ApplyProfileRules runs the rule as if the default "MPEG4" were chosen.
constexpr const char* VideoCodecs[] = {"MPEG4", "H263", "H264", Copy};
constexpr const char* AudioCodecs[] = {"amr_nb", "mpeg4aac", Copy};

// AmrPhoneRule ignores the audio codec list and forces mono. NumberPart cuts "8000  bps" at its
// first space, giving 8000.
constexpr TProfileSetup Mobile3GP(int profileId) {
  return {.ProfileId = profileId,
          .VideoCodecs = {VideoCodecs, "MPEG4"},
          .VideoSizes = {Mobile3GPSizes, "176 x 144 (QCIF)"},
          .VideoBitrates = {Mobile3GPVideoRates, "128 Kbps"},
          .FrameRates = {Mobile3GPFrameRates, "Auto"},
          .AudioCodecs = {AudioCodecs, "amr_nb"},
          .AudioBitrates = {AMRAudioRates, "7400 bps"},
          .SampleRates = {Mobile3GPSampleRates, "8000  bps"},
          .Channels = "Mono",
          .Rule = AmrPhoneRule};
}

// The two rows differ only in their id.
constexpr TProfileSetup Rows[] = {Mobile3GP(0), Mobile3GP(1)};
}  // namespace

const TProfileFamily Mobile3GPProfiles = Rows;
