// MOV - QuickTime Video.
#include "ProfileRules.h"
#include "ProfileTable.h"

using namespace items;

namespace {
// The "Copy" item makes ApplyProfileRules write "copy" and use "MPEG4", the list's default, as the
// fallback encoder.
constexpr const char* VideoCodecs[] = {"MPEG4", Copy};
constexpr const char* AudioCodecs[] = {"mpeg4aac", Copy};

// Each pair is an item list and its preselected item, which ApplyProfileSettings loads into the
// matching drop-down. StandardRule then turns "1200 Kbps" into 1200000.
constexpr TProfileSetup Rows[] = {{.ProfileId = 26,
                                   .VideoCodecs = {VideoCodecs, "MPEG4"},
                                   .VideoSizes = {GeneralSizes, "Original Video Size"},
                                   .VideoBitrates = {GeneralVideoRates, "1200 Kbps"},
                                   .FrameRates = {GeneralFrameRates, "Auto"},
                                   .AudioCodecs = {AudioCodecs, "mpeg4aac"},
                                   .AudioBitrates = {GeneralAudioRates, "128 Kbps"},
                                   .SampleRates = {GeneralSampleRates, "44100 Hz"},
                                   .Channels = "Stereo",
                                   .AspectOriginal = true,
                                   .Rule = StandardRule}};
}  // namespace

const TProfileFamily MOVProfiles = Rows;
