// "Copy" in the codec lists: which profiles offer it, the record a copy gives, and the settings that
// do not act on a copied stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "CopySettings.h"
#include "FillComboOutputFormatPAS.h"
#include "ProfileRules.h"

namespace {

TWindowModel ModelFor(const std::string& profile) {
  TWindowModel model;
  EXPECT_TRUE(model.ComboOutputFormat.Select(profile)) << profile;
  SelectOutputFormat(model);
  return model;
}

// The profiles whose container holds many codecs offer "Copy" for video and sound; the audio rows
// whose file holds the sound of common inputs offer it for sound. Device and disc rows do not.
const std::set<std::string> CopiesVideoAndAudio = {
    "3GP - Mobile Video Format (*.3gp)",     "3G2 - Mobile Video Format (*.3g2)",
    "ASF - Advance Streaming Format (*.asf)", "AVI - Audio Video Interleave (*.avi)",
    "FLV - Flash Video (*.flv)",             "MOV - QuickTime Video (*.mov)",
    "MP4 - MPEG4 Video (*.mp4)",             "MPEG-1 Movie (*.mpg)",
    "MPEG-2 Movie (*.mpg)",                  "RM - Real Video (*.rm)",
    "WMV - Windows Media Video (*.wmv)"};
const std::set<std::string> CopiesAudioOnly = {
    "AAC - Advance Audio Coding (*.aac)", "M4A - Mpeg4 Audio File (*.m4a)", "MP3 - Mpeg Layer3 Audio (*.mp3)",
    "OGG - Ogg Vorbis Audio (*.ogg)",     "WAV - Waveform Audio (*.wav)",   "WMA - Windows Media Audio (*.wma)"};

bool EndsWithCopy(const TDropDown& list) { return !list.Items.empty() && list.Items.back() == "Copy"; }
int CopyCount(const TDropDown& list) { return static_cast<int>(std::count(list.Items.begin(), list.Items.end(), "Copy")); }

TEST(CopySettings, OfferedLastByTheProfilesWhoseContainerHoldsManyCodecs) {
  for (const char* entry : OutputFormatEntries) {
    if (IsSeparator(entry)) continue;
    const TWindowModel model = ModelFor(entry);
    const bool video = CopiesVideoAndAudio.count(entry) > 0;
    const bool audio = video || CopiesAudioOnly.count(entry) > 0;
    EXPECT_EQ(EndsWithCopy(model.ComboVideoCodec), video) << entry;
    EXPECT_EQ(CopyCount(model.ComboVideoCodec), video ? 1 : 0) << entry;
    EXPECT_EQ(EndsWithCopy(model.ComboAudioCodec), audio) << entry;
    EXPECT_EQ(CopyCount(model.ComboAudioCodec), audio ? 1 : 0) << entry;
    // The default stays the profile's own codec.
    EXPECT_FALSE(IsCopyItem(model.ComboVideoCodec.Text())) << entry;
    EXPECT_FALSE(IsCopyItem(model.ComboAudioCodec.Text())) << entry;
  }
}

struct TCopyRuleCase {
  const char* Name;
  const char* Profile;
  bool CopyVideo, CopyAudio;
  std::string VideoCodec, AudioCodec, FrameSize;
  std::string Fallbacks;  // the lines added to ExtraOptions
  int AudioChannels;
};

const TCopyRuleCase CopyRuleCases[] = {
    {"Mp4Both", "MP4 - MPEG4 Video (*.mp4)", true, true, "copy", "copy", "", "vcodec_fallback=mpeg4\nacodec_fallback=libfaac\n", 2},
    {"Mp4VideoOnly", "MP4 - MPEG4 Video (*.mp4)", true, false, "copy", "libfaac", "", "vcodec_fallback=mpeg4\n", 2},
    {"Mp4AudioOnly", "MP4 - MPEG4 Video (*.mp4)", false, true, "mpeg4", "copy", "", "acodec_fallback=libfaac\n", 2},
    // The MPEG-1 profile's 320x240 does not scale a copy.
    {"MpegOneKeepsTheInputSize", "MPEG-1 Movie (*.mpg)", true, false, "copy", "mp2", "", "vcodec_fallback=mpeg1video\n", 2},
    // The 3GP rule gives AMR mono whatever the audio list shows; a copy still copies.
    {"ThreeGPAudio", "3GP - Mobile Video Format (*.3gp)", false, true, "mpeg4", "copy", "176x144", "acodec_fallback=libamr_nb\n", 1},
    {"FlvBoth", "FLV - Flash Video (*.flv)", true, true, "copy", "copy", "", "vcodec_fallback=flv\nacodec_fallback=libmp3lame\n", 2},
    {"Mp3Audio", "MP3 - Mpeg Layer3 Audio (*.mp3)", false, true, "", "copy", "", "acodec_fallback=libmp3lame\n", 2},
    {"OggAudio", "OGG - Ogg Vorbis Audio (*.ogg)", false, true, "", "copy", "", "acodec_fallback=vorbis\n", 2},
};

class CopyRuleTest : public testing::TestWithParam<TCopyRuleCase> {};

TEST_P(CopyRuleTest, CopiesWithTheDefaultCodecAsFallback) {
  const TCopyRuleCase& c = GetParam();
  TWindowModel model = ModelFor(c.Profile);
  if (c.CopyVideo) {
    ASSERT_TRUE(model.ComboVideoCodec.Select("Copy"));
  }
  if (c.CopyAudio) {
    ASSERT_TRUE(model.ComboAudioCodec.Select("Copy"));
  }
  TOutputOptions options;
  options.ExtraOptions = "pix_fmt=yuv420p";  // what came before stays
  ApplyProfileRules(model, options);
  EXPECT_EQ(options.VideoCodec, c.VideoCodec);
  EXPECT_EQ(options.AudioCodec, c.AudioCodec);
  EXPECT_EQ(options.FrameSize, c.FrameSize);
  EXPECT_EQ(options.ExtraOptions, "pix_fmt=yuv420p\n" + c.Fallbacks);
  EXPECT_EQ(options.AudioChannels, c.AudioChannels);
  EXPECT_EQ(CopiesVideo(options), c.CopyVideo);
  EXPECT_EQ(CopiesAudio(options), c.CopyAudio);
}

INSTANTIATE_TEST_SUITE_P(Profiles, CopyRuleTest, testing::ValuesIn(CopyRuleCases),
                         [](const testing::TestParamInfo<TCopyRuleCase>& info) { return info.param.Name; });

TEST(CopySettings, IdleSettingsOfCopiedStreams) {
  using TNames = std::vector<std::string>;
  const TNames video = {"ComboVideoSize", "ComboVideoBitrate", "ComboVideoFramerate", "ComboAspectRatio",
                        "ComboLetterBox"};
  const TNames audio = {"ComboAudioBitrate", "ComboAudioChannels", "ComboSamplingRate", "TrackBar1"};
  TNames both = video;
  both.insert(both.end(), audio.begin(), audio.end());
  EXPECT_EQ(IdleSettings("MPEG4", "mpeg4aac"), TNames{});
  EXPECT_EQ(IdleSettings("Copy", "mpeg4aac"), video);
  EXPECT_EQ(IdleSettings("H264", "Copy"), audio);
  EXPECT_EQ(IdleSettings("Copy", "Copy"), both);
  EXPECT_EQ(IdleSettings("", "Copy"), audio);  // an audio-only profile
  EXPECT_EQ(IdleSettings("copy", "COPY"), TNames{});  // only the item itself
}

}  // namespace
