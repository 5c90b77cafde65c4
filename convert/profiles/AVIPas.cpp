// The four AVI profiles; the variants differ only in their codec lists.
#include "ProfileRules.h"
#include "ProfileTable.h"

using namespace items;

namespace {
constexpr const char* DivXVideoCodecs[] = {"MPEG4"};
constexpr const char* XviDVideoCodecs[] = {"XVID"};
constexpr const char* UncompressVideoCodecs[] = {"RAWVIDEO"};
constexpr const char* AnyAudioCodecs[] = {"pcm_s16le", "mp3", "mp2", "ac3"};
constexpr const char* Mp3AudioCodecs[] = {"mp3"};
// The general AVI row holds any stream as it is; the others are named by their codecs.
constexpr const char* GeneralVideoCodecs[] = {"MPEG4", "H264", Copy};
constexpr const char* GeneralAudioCodecs[] = {"pcm_s16le", "mp3", "mp2", "ac3", Copy};

constexpr TProfileSetup Avi(int profileId, TItemList videoCodecs, TItemList audioCodecs) {
  return {.ProfileId = profileId,
          .VideoCodecs = {videoCodecs, videoCodecs[0]},
          .VideoSizes = {GeneralSizes, "Original Video Size"},
          .VideoBitrates = {AVIVideoRates, "1200 Kbps"},
          .FrameRates = {GeneralFrameRates, "Auto"},
          .AudioCodecs = {audioCodecs, audioCodecs[0]},
          .AudioBitrates = {GeneralAudioRates, "128 Kbps"},
          .SampleRates = {GeneralSampleRates, "48000 Hz"},
          .Channels = "Stereo",
          .AspectOriginal = true,
          .Rule = StandardRule};
}

constexpr TProfileSetup Rows[] = {
    Avi(22, GeneralVideoCodecs, GeneralAudioCodecs),  // AVI - Audio Video Interleave
    Avi(23, DivXVideoCodecs, Mp3AudioCodecs),        // AVI - DivX Video
    Avi(24, XviDVideoCodecs, Mp3AudioCodecs),        // AVI - XviD Video
    Avi(25, UncompressVideoCodecs, AnyAudioCodecs),  // AVI - Uncompress
};
}  // namespace

const TProfileFamily AVIProfiles = Rows;
