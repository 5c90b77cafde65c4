// Every offered profile, with its default selections, converts a short clip with video and stereo
// sound; the output holds what the profile's rule asked for.
#include <gtest/gtest.h>

#include <map>

#include "ClipCatalogue.h"
#include "ClipProbe.h"
#include "FillComboOutputFormatPAS.h"
#include "ModelConversion.h"
#include "ProfileRules.h"

namespace {

// The demuxer that reads each format key's output back.
const std::map<std::string, std::string> ContainerOfKey = {
    {"3GP", "mov,mp4,m4a,3gp,3g2,mj2"}, {"3G2", "mov,mp4,m4a,3gp,3g2,mj2"}, {"MP4", "mov,mp4,m4a,3gp,3g2,mj2"},
    {"MOV", "mov,mp4,m4a,3gp,3g2,mj2"}, {"M4A", "mov,mp4,m4a,3gp,3g2,mj2"}, {"AVI", "avi"},
    {"MPG", "mpeg"},  {"VOB", "mpeg"}, {"FLV", "flv"}, {"SWF", "swf"}, {"RM", "rm"}, {"RA", "rm"},
    {"WMV", "asf"},   {"ASF", "asf"},  {"WMA", "asf"}, {"AAC", "aac"}, {"AU", "au"}, {"MP2", "mp3"},
    {"MP3", "mp3"},   {"OGG", "ogg"},  {"WAV", "wav"},
};

// The codec a file shows for each encoder name that the rules ask for.
const std::map<std::string, std::string> CodecOfEncoder = {
    {"libx264", "h264"},      {"libxvid", "mpeg4"},       {"mpeg4", "mpeg4"},         {"h263", "h263"},
    {"msmpeg4", "msmpeg4v3"}, {"flv", "flv1"},            {"wmv2", "wmv2"},           {"rv10", "rv10"},
    {"rv20", "rv20"},         {"mpeg1video", "mpeg1video"}, {"mpeg2video", "mpeg2video"}, {"rawvideo", "rawvideo"},
    {"libfaac", "aac"},       {"mpeg4aac", "aac"},        {"libmp3lame", "mp3"},      {"libamr_nb", "amr_nb"},
    {"vorbis", "vorbis"},     {"ac3", "ac3"},             {"mp2", "mp2"},             {"wmav2", "wmav2"},
    {"pcm_s16le", "pcm_s16le"}, {"pcm_s16be", "pcm_s16be"},
};

// Every profile's aspect drop-down shows "Original" with its default selections (each settings step
// selects it or keeps the start-up choice), so every video output shows the source's shape: the clip's
// 160x120 square pixels, 4:3, whatever the profile's frame size. DVD, marked 4:3 or 16:9, is 4:3 too.
constexpr double SourceDisplayAspect = 4.0 / 3.0;

std::vector<std::string> OfferedProfiles() {
  std::vector<std::string> profiles;
  for (const char* entry : OutputFormatEntries) {
    if (!IsSeparator(entry)) profiles.push_back(entry);
  }
  return profiles;
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
  std::string name;
  for (const char c : info.param) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
}

class ProfileConversionTest : public testmedia::TMediaTest, public testing::WithParamInterface<std::string> {};

TEST_P(ProfileConversionTest, ConvertsWithTheDefaultSelections) {
  const std::string input = Clip("avi_mpeg4_mp3");
  const testmedia::TProbedFile source = testmedia::ProbeFile(input);
  ASSERT_EQ(source.Error, "");
  const testmedia::TProbedStream& sourceVideo = source.Streams[source.FirstStream(AVMEDIA_TYPE_VIDEO)];

  TWindowModel model;
  ASSERT_TRUE(model.ComboOutputFormat.Select(GetParam()));
  SelectOutputFormat(model);
  model.EditOutputFolder = FScratch.Path().string();
  TOutputOptions expected;
  ApplyProfileRules(model, expected);

  const std::vector<TFileReport> results = ConvertWithModel(model, {input});
  ASSERT_EQ(results.size(), 1u);
  ASSERT_EQ(results[0].State, "Done") << results[0].Message;

  const testmedia::TProbedFile output = testmedia::ProbeFile(results[0].Output);
  ASSERT_EQ(output.Error, "") << results[0].Output;
  EXPECT_EQ(output.Container, ContainerOfKey.at(model.CurrentFormatKey));
  const int videoIndex = output.FirstStream(AVMEDIA_TYPE_VIDEO);
  double duration = output.Duration / 1e6;
  if (output.Duration == AV_NOPTS_VALUE && videoIndex >= 0) {
    // The SWF demuxer knows no duration: count the pictures.
    const testmedia::TProbedStream& video = output.Streams[videoIndex];
    duration = video.PacketCount * av_q2d(av_inv_q(video.FrameRate));
  }
  EXPECT_NEAR(duration, source.Duration / 1e6, 0.2);

  if (expected.DisableVideo) {
    EXPECT_EQ(output.CountStreams(AVMEDIA_TYPE_VIDEO), 0);
  } else {
    ASSERT_EQ(output.CountStreams(AVMEDIA_TYPE_VIDEO), 1);
    const testmedia::TProbedStream& video = output.Streams[videoIndex];
    EXPECT_EQ(video.CodecName, CodecOfEncoder.at(expected.VideoCodec));
    const std::string size = expected.FrameSize.empty()
                                 ? std::to_string(sourceVideo.Width) + "x" + std::to_string(sourceVideo.Height)
                                 : expected.FrameSize;
    EXPECT_EQ(std::to_string(video.Width) + "x" + std::to_string(video.Height), size);
    EXPECT_NEAR(video.DisplayAspect(), SourceDisplayAspect, SourceDisplayAspect * 0.01)
        << "SAR " << video.SampleAspect.num << ":" << video.SampleAspect.den;
    EXPECT_GT(video.PacketCount, 0);
  }
  ASSERT_EQ(output.CountStreams(AVMEDIA_TYPE_AUDIO), 1);
  const testmedia::TProbedStream& audio = output.Streams[output.FirstStream(AVMEDIA_TYPE_AUDIO)];
  EXPECT_EQ(audio.CodecName, CodecOfEncoder.at(expected.AudioCodec));
  EXPECT_EQ(audio.Channels, expected.AudioChannels > 0 ? expected.AudioChannels : 2);
  EXPECT_EQ(audio.SampleRate, expected.AudioSampleRate);
  EXPECT_GT(audio.PacketCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Offered, ProfileConversionTest, testing::ValuesIn(OfferedProfiles()), TestName);

}  // namespace
