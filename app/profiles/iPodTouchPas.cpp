// iPod Touch: "Normal", "Extra" and "Wide Screen", AAC audio through the device rule. Only the
// wide-screen variant resets the audio rate, the channels and the aspect ratio.
#include "ProfileRules.h"
#include "ProfileTable.h"

using namespace items;

namespace {
constexpr const char* VideoCodecs[] = {"MPEG4", "H264"};
constexpr const char* AudioCodecs[] = {"mpeg4aac"};

constexpr TProfileSetup IPodTouch(int profileId, TItemList size, const char* videoBitrate) {
  return {.ProfileId = profileId,
          .VideoCodecs = {VideoCodecs, "MPEG4"},
          .VideoSizes = {size, size[0]},
          .VideoBitrates = {DeviceVideoRates, videoBitrate},
          .FrameRates = {GeneralFrameRates, "Auto"},
          .AudioCodecs = {AudioCodecs, "mpeg4aac"},
          .AudioBitrates = {GeneralAudioRates, "80 Kbps"},
          .SampleRates = {GeneralSampleRates, "44100 Hz"},
          .Rule = AacDeviceRule};
}

constexpr TProfileSetup WideScreen() {
  TProfileSetup setup = IPodTouch(15, Size720x406, "1500 Kbps");
  setup.AudioBitrates.Selected = "128 Kbps";
  setup.Channels = "Stereo";
  setup.AspectOriginal = true;
  return setup;
}

constexpr TProfileSetup Rows[] = {
    IPodTouch(13, Size480x320, "1200 Kbps"),  // iPod Touch
    IPodTouch(14, Size640x480, "1500 Kbps"),  // iPod Touch Extra (640 x 480)
    WideScreen(),                             // iPod Touch Wide Screen
};
}  // namespace

const TProfileFamily iPodTouchProfiles = Rows;
