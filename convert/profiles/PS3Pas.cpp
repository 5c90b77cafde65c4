// PS3: H.264 at the PS3 sizes, 720p and 1080p.
#include "ProfileRules.h"
#include "ProfileTable.h"

using namespace items;

namespace {
constexpr const char* VideoCodecs[] = {"H264"};
constexpr const char* AudioCodecs[] = {"mpeg4aac"};

// The rows differ only in the size list, the preset size and the video bit rate. "29.97 fps"
// becomes "30000/1001", and "1920 x 1072" becomes "1920x1072".
constexpr TProfileSetup PS3(int profileId, TItemList sizes, const char* size, const char* videoBitrate) {
  return {.ProfileId = profileId,
          .VideoCodecs = {VideoCodecs, "H264"},
          .VideoSizes = {sizes, size},
          .VideoBitrates = {HighVideoRates, videoBitrate},
          .FrameRates = {FrameRate2997, "29.97 fps"},
          .AudioCodecs = {AudioCodecs, "mpeg4aac"},
          .AudioBitrates = {GeneralAudioRates, "96 Kbps"},
          .SampleRates = {GeneralSampleRates2, "44100 Hz"},
          .Channels = "Stereo",
          .AspectOriginal = true,
          .Rule = StandardRule};
}

// Profiles 58 and 59 have identical settings. Both use PS3Sizes at "720 x 480" and 1200 Kbps.
constexpr TProfileSetup Rows[] = {
    PS3(58, PS3Sizes, "720 x 480", "1200 Kbps"),          // PS3 Video
    PS3(59, PS3Sizes, "720 x 480", "1200 Kbps"),          // PS3 Video(480P)
    PS3(60, Size1280x720, "1280 x 720", "2000 Kbps"),     // PS3 Video(720P)
    PS3(61, Size1920x1072, "1920 x 1072", "2000 Kbps"),   // PS3 Video(1080P)
};
}  // namespace

const TProfileFamily PS3Profiles = Rows;
