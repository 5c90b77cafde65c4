// Apple TV: the MPEG-4 profile and the three H.264 sizes, all with AAC audio through the device rule.
#include "ProfileRules.h"
#include "ProfileTable.h"

using namespace items;

namespace {
// Only profile 10 uses the MPEG-4 list; the three H.264 rows built below use the H264 list.
constexpr const char* Mpeg4VideoCodecs[] = {"MPEG4"};
constexpr const char* H264VideoCodecs[] = {"H264"};
constexpr const char* AudioCodecs[] = {"mpeg4aac"};

// Only the size, default bit rate and default frame rate vary. Each size list holds one item,
// which size[0] makes the default, so the size drop-down offers no choice.
constexpr TProfileSetup AppleTVH264(int profileId, TItemList size, const char* videoBitrate, const char* frameRate) {
  return {.ProfileId = profileId,
          .VideoCodecs = {H264VideoCodecs, "H264"},
          .VideoSizes = {size, size[0]},
          .VideoBitrates = {AppleTVH264VideoRates, videoBitrate},
          .FrameRates = {GeneralFrameRates, frameRate},
          .AudioCodecs = {AudioCodecs, "mpeg4aac"},
          .AudioBitrates = {GeneralAudioRates, "64 Kbps"},
          .SampleRates = {GeneralSampleRates, "48000 Hz"},
          .Channels = "Stereo",
          .AspectOriginal = true,
          .Rule = AacDeviceRule};
}

// Profiles 7 to 9 appear in DeviceVideo's table as Main up to level 3.1. With libx264 their
// vmaxrate is 14000000, above this list's top item of 7000 Kbps. Profile 10 is not in that table,
// so it gets no frame-rate cap.
constexpr TProfileSetup Rows[] = {
    {.ProfileId = 10,  // Apple TV ("Good")
     .VideoCodecs = {Mpeg4VideoCodecs, "MPEG4"},
     .VideoSizes = {Size640x480, "640 x 480"},
     .VideoBitrates = {DeviceVideoRates, "1500 Kbps"},
     .FrameRates = {GeneralFrameRates, "Auto"},
     .AudioCodecs = {AudioCodecs, "mpeg4aac"},
     .AudioBitrates = {GeneralAudioRates, "128 Kbps"},
     .SampleRates = {GeneralSampleRates, "44100 Hz"},
     .Channels = "Stereo",
     .AspectOriginal = true,
     .Rule = AacDeviceRule},
    AppleTVH264(7, Size320x240, "1200 Kbps", "29.97 fps"),
    AppleTVH264(8, Size640x480, "2000 Kbps", "29.97 fps"),
    AppleTVH264(9, Size1280x720, "2500 Kbps", "23.975 fps"),
};
}  // namespace

const TProfileFamily AppleTVProfiles = Rows;
