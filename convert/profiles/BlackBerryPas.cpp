// BlackBerry: MPEG-4 in MP4, H.263 in AVI, and 3GP with AMR-NB audio.
#include "ProfileRules.h"
#include "ProfileTable.h"

using namespace items;

namespace {
// Each BlackBerry variant's codecs are fixed per container: MPEG-4 with AAC in MP4, H.263 with MP3
// or PCM in AVI.
constexpr const char* Mp4VideoCodecs[] = {"MPEG4"};
constexpr const char* Mp4AudioCodecs[] = {"mpeg4aac"};
constexpr const char* AviVideoCodecs[] = {"H263"};
constexpr const char* AviAudioCodecs[] = {"mp3", "pcm_s16le"};
// The 3GP row offers two codecs each way; its named defaults, MPEG4 and amr_nb, are the first
// items.
constexpr const char* Mobile3GPVideoCodecs[] = {"MPEG4", "H263"};
constexpr const char* Mobile3GPAudioCodecs[] = {"amr_nb", "mpeg4aac"};

// Profiles 67 to 69 have no rows in DeviceVideo's table, so their output gets the pixel format but
// no frame-rate cap. No row sets Channels or AspectOriginal, which therefore keep TProfileSetup's
// member defaults.
constexpr TProfileSetup Rows[] = {
    {.ProfileId = 67,  // BlackBerry MPEG-4 Video
     .VideoCodecs = {Mp4VideoCodecs, "MPEG4"},
     .VideoSizes = {BlackBerrySizes, "320 x 240"},
     .VideoBitrates = {BlackBerryVideoRates, "300 Kbps"},
     .FrameRates = {BlackBerryFrameRates, "24 fps"},
     .AudioCodecs = {Mp4AudioCodecs, "mpeg4aac"},
     .AudioBitrates = {BlackBerryAudioRates, "80 Kbps"},
     .SampleRates = {GeneralSampleRates, "44100 Hz"},
     .Rule = StandardRule},
    {.ProfileId = 68,  // BlackBerry AVI Video
     .VideoCodecs = {AviVideoCodecs, "H263"},
     .VideoSizes = {Size176x144, "176 x 144"},
     .VideoBitrates = {BlackBerryVideoRates, "300 Kbps"},
     .FrameRates = {BlackBerryFrameRates, "24 fps"},
     .AudioCodecs = {AviAudioCodecs, "mp3"},
     .AudioBitrates = {BlackBerryAudioRates, "80 Kbps"},
     .SampleRates = {GeneralSampleRates, "44100 Hz"},
     .Rule = StandardRule},
    {.ProfileId = 69,  // BlackBerry 3GP Video
     .VideoCodecs = {Mobile3GPVideoCodecs, "MPEG4"},
     .VideoSizes = {BlackBerrySizes, "176 x 144"},
     .VideoBitrates = {BlackBerry3GPVideoRates, "120 Kbps"},
     .FrameRates = {BlackBerry3GPFrameRates, "15 fps"},
     .AudioCodecs = {Mobile3GPAudioCodecs, "amr_nb"},
     .AudioBitrates = {AMRAudioRates, "4750 bps"},
     .SampleRates = {AMRSampleRates, "8000  Hz"},
     .Rule = StandardRule},
};
}  // namespace

const TProfileFamily BlackBerryProfiles = Rows;
