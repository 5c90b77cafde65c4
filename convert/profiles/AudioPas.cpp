// The nine audio-only formats. Their steps empty the four video drop-downs.
#include "ProfileRules.h"
#include "ProfileTable.h"

using namespace items;

namespace {
// The formats that hold the sound of common inputs as it is also offer "Copy".
constexpr const char* Aac[] = {"aac", Copy};
// AU, MP2 and RA offer no Copy: their single codec is always encoded.
constexpr const char* PcmBigEndian[] = {"pcm_s16be"};
constexpr const char* Mpeg4Aac[] = {"mpeg4aac", Copy};
constexpr const char* Mp2[] = {"mp2"};
constexpr const char* Mp3[] = {"mp3", Copy};
constexpr const char* Vorbis[] = {"vorbis", Copy};
constexpr const char* Ac3[] = {"ac3"};
constexpr const char* PcmLittleEndian[] = {"pcm_s16le", Copy};
constexpr const char* Wmav2[] = {"wmav2", Copy};

// Builds an audio-only row. The four video lists stay empty, and the first audio codec becomes the
// default, so each list passed in must be non-empty.
constexpr TProfileSetup AudioOnly(int profileId, TItemList audioCodecs, const char* audioBitrate,
                                  TItemList sampleRates, const char* sampleRate) {
  return {.ProfileId = profileId,
          .VideoCodecs = {},
          .VideoSizes = {},
          .VideoBitrates = {},
          .FrameRates = {},
          .AudioCodecs = {audioCodecs, audioCodecs[0]},
          .AudioBitrates = {GeneralAudioRates, audioBitrate},
          .SampleRates = {sampleRates, sampleRate},
          .Channels = "Stereo",
          .AspectOriginal = true,
          .Rule = StandardRule};
}

// Rows follow the drop-down order of the audio entries, not ProfileId order: MP2 is 46 but sits
// between M4A (40) and MP3 (41). RA, WAV and WMA take GeneralSampleRates2, which differs from
// GeneralSampleRates only in the spacing of its 8000 item. WAV alone defaults to 44100 Hz.
constexpr TProfileSetup Rows[] = {
    AudioOnly(37, Aac, "128 Kbps", GeneralSampleRates, "48000 Hz"),               // AAC
    AudioOnly(39, PcmBigEndian, "128 Kbps", GeneralSampleRates, "48000 Hz"),      // AU
    AudioOnly(40, Mpeg4Aac, "128 Kbps", GeneralSampleRates, "48000 Hz"),          // M4A
    AudioOnly(46, Mp2, "224 Kbps", GeneralSampleRates, "48000 Hz"),               // MP2
    AudioOnly(41, Mp3, "192 Kbps", GeneralSampleRates, "48000 Hz"),               // MP3
    AudioOnly(42, Vorbis, "160 Kbps", GeneralSampleRates, "48000 Hz"),            // OGG
    AudioOnly(43, Ac3, "128 Kbps", GeneralSampleRates2, "48000 Hz"),              // RA
    AudioOnly(44, PcmLittleEndian, "128 Kbps", GeneralSampleRates2, "44100 Hz"),  // WAV
    AudioOnly(45, Wmav2, "128 Kbps", GeneralSampleRates2, "48000 Hz"),            // WMA
};
}  // namespace

const TProfileFamily AudioProfiles = Rows;
