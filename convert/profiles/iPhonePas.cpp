// iPhone: the size is the variant; the standard rule applies.
#include "ProfileRules.h"
#include "ProfileTable.h"

using namespace items;

namespace {
constexpr const char* VideoCodecs[] = {"MPEG4", "H264"};
constexpr const char* AudioCodecs[] = {"mpeg4aac"};

// Builds one iPhone row: everything but the catalogue position, the size list and the two default
// bitrates is shared, and the size list's first item becomes the default, so each size list must
// be non-empty.
constexpr TProfileSetup IPhone(int profileId, TItemList size, const char* videoBitrate, const char* audioBitrate) {
  return {.ProfileId = profileId,
          .VideoCodecs = {VideoCodecs, "MPEG4"},
          .VideoSizes = {size, size[0]},
          .VideoBitrates = {DeviceVideoRates, videoBitrate},
          .FrameRates = {GeneralFrameRates, "Auto"},
          .AudioCodecs = {AudioCodecs, "mpeg4aac"},
          .AudioBitrates = {GeneralAudioRates, audioBitrate},
          .SampleRates = {GeneralSampleRates, "44100 Hz"},
          .Channels = "Stereo",
          .AspectOriginal = true,
          .Rule = StandardRule};
}

// For example IPhone(19, Size640x480, ...) gives VideoSizes {Size640x480, first item of
// Size640x480}; the bitrate texts must match items of DeviceVideoRates and GeneralAudioRates
// exactly, or nothing is selected.
constexpr TProfileSetup Rows[] = {
    IPhone(18, Size480x320, "1200 Kbps", "80 Kbps"),   // iPhone
    IPhone(19, Size640x480, "1500 Kbps", "128 Kbps"),  // iPhone Extra (640 x 480)
    IPhone(20, Size720x480, "1500 Kbps", "128 Kbps"),  // iPhone Wide Screen
};
}  // namespace

const TProfileFamily iPhoneProfiles = Rows;
