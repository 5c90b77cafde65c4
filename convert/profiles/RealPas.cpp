// RM - Real Video.
#include "ProfileRules.h"
#include "ProfileTable.h"

using namespace items;

namespace {
// The codec lists this profile offers; each default named in Rows must equal one of these items
// exactly, because TDropDown::Fill selects by string equality and leaves nothing selected
// otherwise.
constexpr const char* VideoCodecs[] = {"RV10", "RV20", Copy};
constexpr const char* AudioCodecs[] = {"ac3", Copy};

// Catalogue position 30; SquarePixels marks the format as carrying no sample aspect ratio, and
// DisplayAspects stays empty, so any display aspect is allowed.
constexpr TProfileSetup Rows[] = {{.ProfileId = 30,
                                   .VideoCodecs = {VideoCodecs, "RV10"},
                                   .VideoSizes = {GeneralSizes, "320 x 240 (VGA)"},
                                   .VideoBitrates = {RealVideoRates, "384  Kbps"},
                                   .FrameRates = {GeneralFrameRates, "Auto"},
                                   .AudioCodecs = {AudioCodecs, "ac3"},
                                   .AudioBitrates = {GeneralAudioRates, "128 Kbps"},
                                   .SampleRates = {GeneralSampleRates2, "48000 Hz"},
                                   .Channels = "Stereo",
                                   .AspectOriginal = true,
                                   .Rule = StandardRule,
                                   .SquarePixels = true}};
}  // namespace

const TProfileFamily RealProfiles = Rows;
