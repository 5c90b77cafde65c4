// PSP Video ("Good Quality").
#include "ProfileRules.h"
#include "ProfileTable.h"

using namespace items;

namespace {
constexpr const char* VideoCodecs[] = {"MPEG4", "H264", "XVID"};
constexpr const char* AudioCodecs[] = {"mpeg4aac"};

// This single row is profile 53. StandardRule maps "H264" to "libx264" and "XVID" to "libxvid",
// and turns "64 Kbps" into 64000 and "368 x 208" into "368x208".
constexpr TProfileSetup Rows[] = {{.ProfileId = 53,
                                   .VideoCodecs = {VideoCodecs, "MPEG4"},
                                   .VideoSizes = {PSPSizes, "368 x 208"},
                                   .VideoBitrates = {VideoRate768, "768 Kbps"},
                                   .FrameRates = {PSPFrameRates, "29.97 fps"},
                                   .AudioCodecs = {AudioCodecs, "mpeg4aac"},
                                   .AudioBitrates = {PSPAudioRates, "64 Kbps"},
                                   .SampleRates = {SampleRate24000, "24000 Hz"},
                                   .Channels = "Stereo",
                                   .AspectOriginal = true,
                                   .Rule = StandardRule}};
}  // namespace

const TProfileFamily PSPProfiles = Rows;
