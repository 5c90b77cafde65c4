// WMV - Windows Media Video.
#include "ProfileRules.h"
#include "ProfileTable.h"

using namespace items;

namespace {
// The codec drop-downs of this profile; the defaults in Rows pick items from here by exact text.
constexpr const char* VideoCodecs[] = {"WMV2", Copy};
constexpr const char* AudioCodecs[] = {"wmav2", Copy};

// Catalogue position 31; SquarePixels keeps its default false, unlike the RealMedia row, and
// DisplayAspects stays empty so any display aspect is allowed; StandardRule turns the selections
// into the output options at convert time.
constexpr TProfileSetup Rows[] = {{.ProfileId = 31,
                                   .VideoCodecs = {VideoCodecs, "WMV2"},
                                   .VideoSizes = {GeneralSizes, "320 x 240 (VGA)"},
                                   .VideoBitrates = {GeneralVideoRates, "1200 Kbps"},
                                   .FrameRates = {GeneralFrameRates, "Auto"},
                                   .AudioCodecs = {AudioCodecs, "wmav2"},
                                   .AudioBitrates = {GeneralAudioRates, "128 Kbps"},
                                   .SampleRates = {GeneralSampleRates, "48000 Hz"},
                                   .Channels = "Stereo",
                                   .AspectOriginal = true,
                                   .Rule = StandardRule}};
}  // namespace

const TProfileFamily WMVProfiles = Rows;
