// Zune: MPEG-4 in MP4, and WMV.
#include "ProfileRules.h"
#include "ProfileTable.h"

using namespace items;

namespace {
// These lists carry no Copy item, so each Zune row lets only the named codecs be chosen.
constexpr const char* Mpeg4VideoCodecs[] = {"MPEG4", "H264"};
// mpeg4aac goes to the encoder lookup, which tries the aac encoder first through
// PreferredEncoderName.
constexpr const char* Mpeg4AudioCodecs[] = {"mpeg4aac"};
constexpr const char* WmvVideoCodecs[] = {"WMV2"};
constexpr const char* WmvAudioCodecs[] = {"wmav2"};

// Both rows share ZuneSizes and ZuneVideoRates but default to different bitrates (1500 against
// 1200 Kbps); only the MPEG-4 row limits frame rates to FrameRate2997, and neither sets
// DisplayAspects, so any display aspect is allowed.
constexpr TProfileSetup Rows[] = {
    {.ProfileId = 49,  // Zune Mpeg4 Video
     .VideoCodecs = {Mpeg4VideoCodecs, "MPEG4"},
     .VideoSizes = {ZuneSizes, "320 x 240 "},
     .VideoBitrates = {ZuneVideoRates, "1500 Kbps"},
     .FrameRates = {FrameRate2997, "29.97 fps"},
     .AudioCodecs = {Mpeg4AudioCodecs, "mpeg4aac"},
     .AudioBitrates = {GeneralAudioRates, "128 Kbps"},
     .SampleRates = {GeneralSampleRates2, "44100 Hz"},
     .Channels = "Stereo",
     .AspectOriginal = true,
     .Rule = StandardRule},
    {.ProfileId = 50,  // Zune WMV Windows Media Video
     .VideoCodecs = {WmvVideoCodecs, "WMV2"},
     .VideoSizes = {ZuneSizes, "320 x 240 "},
     .VideoBitrates = {ZuneVideoRates, "1200 Kbps"},
     .FrameRates = {GeneralFrameRates, "Auto"},
     .AudioCodecs = {WmvAudioCodecs, "wmav2"},
     .AudioBitrates = {GeneralAudioRates, "128 Kbps"},
     .SampleRates = {GeneralSampleRates2, "48000 Hz"},
     .Channels = "Stereo",
     .AspectOriginal = true,
     .Rule = StandardRule},
};
}  // namespace

const TProfileFamily ZUNEProfiles = Rows;
