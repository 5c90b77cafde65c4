// The row shape the iPod and iPod Touch families share: MPEG-4 or H.264 at one size, AAC audio,
// the device rule; the channel and aspect choices are kept.
#pragma once

#include "ProfileRules.h"
#include "ProfileTable.h"

namespace items {
inline constexpr const char* AacDeviceVideoCodecs[] = {"MPEG4", "H264"};
inline constexpr const char* AacDeviceAudioCodecs[] = {"mpeg4aac"};
}  // namespace items

constexpr TProfileSetup AacDeviceRow(int profileId, TItemList size, const char* videoBitrate,
                                     const char* audioBitrate) {
  return {.ProfileId = profileId,
          .VideoCodecs = {items::AacDeviceVideoCodecs, "MPEG4"},
          .VideoSizes = {size, size[0]},
          .VideoBitrates = {items::DeviceVideoRates, videoBitrate},
          .FrameRates = {items::GeneralFrameRates, "Auto"},
          .AudioCodecs = {items::AacDeviceAudioCodecs, "mpeg4aac"},
          .AudioBitrates = {items::GeneralAudioRates, audioBitrate},
          .SampleRates = {items::GeneralSampleRates, "44100 Hz"},
          .Rule = AacDeviceRule};
}
