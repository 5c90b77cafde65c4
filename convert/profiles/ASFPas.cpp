// ASF - Advance Streaming Format. Its format key is one of the standard rule's audio-only keys.
#include "ProfileRules.h"
#include "ProfileTable.h"

using namespace items;

namespace {
// Copy follows the named default, MSMPEG4. When the output cannot hold the input stream, the
// stream is encoded with the rule's codec for MSMPEG4.
constexpr const char* VideoCodecs[] = {"MSMPEG4", Copy};
constexpr const char* AudioCodecs[] = {"mp3", Copy};

// Profile 38 has no row in DeviceVideo's table. The device video options therefore give it the
// pixel format but no frame-rate cap and no H.264 limit beyond Main.
constexpr TProfileSetup Rows[] = {{.ProfileId = 38,
                                   .VideoCodecs = {VideoCodecs, "MSMPEG4"},
                                   .VideoSizes = {GeneralSizes, "Original Video Size"},
                                   .VideoBitrates = {HighVideoRates, "1200 Kbps"},
                                   .FrameRates = {GeneralFrameRates, "Auto"},
                                   .AudioCodecs = {AudioCodecs, "mp3"},
                                   .AudioBitrates = {GeneralAudioRates, "128 Kbps"},
                                   .SampleRates = {GeneralSampleRates, "48000 Hz"},
                                   .Channels = "Stereo",
                                   .AspectOriginal = true,
                                   .Rule = StandardRule}};
}  // namespace

const TProfileFamily ASFProfiles = Rows;
