// iPod: "Normal" (320 x 240) and "Extra" (640 x 480, also for TV output). AAC audio through the
// device rule; the channel and aspect choices are kept.
#include "ProfileRules.h"
#include "ProfileTable.h"

using namespace items;

namespace {
constexpr const char* VideoCodecs[] = {"MPEG4", "H264"};
constexpr const char* AudioCodecs[] = {"mpeg4aac"};

constexpr TProfileSetup IPod(int profileId, TItemList size, const char* videoBitrate) {
  return {.ProfileId = profileId,
          .VideoCodecs = {VideoCodecs, "MPEG4"},
          .VideoSizes = {size, size[0]},
          .VideoBitrates = {DeviceVideoRates, videoBitrate},
          .FrameRates = {GeneralFrameRates, "Auto"},
          .AudioCodecs = {AudioCodecs, "mpeg4aac"},
          .AudioBitrates = {GeneralAudioRates, "64 Kbps"},
          .SampleRates = {GeneralSampleRates, "44100 Hz"},
          .Rule = AacDeviceRule};
}

constexpr TProfileSetup Rows[] = {
    IPod(3, Size320x240, "512 Kbps"),   // iPod
    IPod(4, Size640x480, "1500 Kbps"),  // iPod Extra (640 x 480)
    IPod(6, Size640x480, "1500 Kbps"),  // iPod Video For TV
};
}  // namespace

const TProfileFamily AppleiPodProfiles = Rows;
