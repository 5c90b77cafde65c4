// MPEG program streams: MPEG-1 and MPEG-2 movies and the three disc formats.
#include "ProfileRules.h"
#include "ProfileTable.h"

using namespace items;

namespace {
constexpr const char* Mpeg1VideoCodecs[] = {"MPEG1VIDEO"};
constexpr const char* Mpeg2VideoCodecs[] = {"MPEG2VIDEO"};
constexpr const char* Mp2AudioCodecs[] = {"mp2"};
constexpr const char* DVDAudioCodecs[] = {"ac3", "mp2"};
// The movies take any MPEG stream as it is; the discs need their own codecs.
constexpr const char* Mpeg1MovieVideoCodecs[] = {"MPEG1VIDEO", Copy};
constexpr const char* Mpeg2MovieVideoCodecs[] = {"MPEG2VIDEO", Copy};
constexpr const char* Mpeg1MovieAudioCodecs[] = {"mp2", Copy};
constexpr const char* Mpeg2MovieAudioCodecs[] = {"mp2", "ac3", Copy};
// A DVD's and a Super Video CD's video is marked 4:3 or 16:9, a Video CD's 4:3.
constexpr double DVDDisplayAspects[] = {4.0 / 3.0, 16.0 / 9.0};
constexpr double VCDDisplayAspects[] = {4.0 / 3.0};

constexpr TProfileSetup Movie(int profileId, TItemList videoCodecs, const char* videoBitrate,
                              TItemList audioCodecs) {
  return {.ProfileId = profileId,
          .VideoCodecs = {videoCodecs, videoCodecs[0]},
          .VideoSizes = {GeneralSizes, "320 x 240 (VGA)"},
          .VideoBitrates = {GeneralVideoRates, videoBitrate},
          .FrameRates = {GeneralFrameRates, "25.0 fps"},
          .AudioCodecs = {audioCodecs, audioCodecs[0]},
          .AudioBitrates = {GeneralAudioRates, "192 Kbps"},
          .SampleRates = {GeneralSampleRates, "44100 Hz"},
          .Channels = "Stereo",
          .AspectOriginal = true,
          .Rule = StandardRule};
}

constexpr TProfileSetup Disc(int profileId, TItemList videoCodecs, const char* size, TItemList videoBitrate,
                             std::span<const double> displayAspects) {
  return {.ProfileId = profileId,
          .VideoCodecs = {videoCodecs, videoCodecs[0]},
          .VideoSizes = {DiscSizes, size},
          .VideoBitrates = {videoBitrate, videoBitrate[0]},
          .FrameRates = {DiscFrameRates, "29.97 fps [NTSC]"},
          .AudioCodecs = {Mp2AudioCodecs, "mp2"},
          .AudioBitrates = {GeneralAudioRates, "224 Kbps"},
          .SampleRates = {SampleRate44100, "44100 Hz"},
          .Rule = StandardRule,
          .DisplayAspects = displayAspects};
}

constexpr TProfileSetup Rows[] = {
    Movie(28, Mpeg1MovieVideoCodecs, "1600 Kbps", Mpeg1MovieAudioCodecs),          // MPEG-1 Movie
    Movie(29, Mpeg2MovieVideoCodecs, "2000 Kbps", Mpeg2MovieAudioCodecs),          // MPEG-2 Movie
    Disc(34, Mpeg1VideoCodecs, "352 x 240", VideoRate1150, VCDDisplayAspects),  // Video CD
    Disc(35, Mpeg2VideoCodecs, "480 x 480", VideoRate2040, DVDDisplayAspects),  // Super Video CD
    // DVD - VOB. Its size list has no entry at the position its step asked for; it starts at
    // "720 x 480", the NTSC size that matches the list's default frame rate.
    {.ProfileId = 36,
     .VideoCodecs = {Mpeg2VideoCodecs, "MPEG2VIDEO"},
     .VideoSizes = {DVDSizes, "720 x 480"},
     .VideoBitrates = {VideoRate6000, "6000 Kbps"},
     .FrameRates = {DiscFrameRates, "29.97 fps [NTSC]"},
     .AudioCodecs = {DVDAudioCodecs, "ac3"},
     .AudioBitrates = {GeneralAudioRates, "224 Kbps"},
     .SampleRates = {DVDSampleRates, "48000 Hz"},
     .Rule = DVDRule,
     .DisplayAspects = DVDDisplayAspects},
};
}  // namespace

const TProfileFamily MPEGProfiles = Rows;
