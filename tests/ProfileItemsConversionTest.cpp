// Every sample-rate, channel and frame-rate item that a profile offers converts: each ends "Done",
// and the output has the chosen value, or the nearest one its encoder takes with a log line that
// names the change.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

extern "C" {
#include <libavutil/frame.h>
}

#include "ClipCatalogue.h"
#include "ClipProbe.h"
#include "CodecNames.h"
#include "EncoderLimits.h"
#include "FillComboOutputFormatPAS.h"
#include "ModelConversion.h"
#include "ProfileRules.h"
#include "TextConversions.h"

namespace {

// A short clip with a picture and stereo sound at rates every profile has to change.
const testmedia::TClipSpec ItemClip = {.VideoEncoder = "mpeg4",
                                       .FrameRateNum = 25,
                                       .AudioEncoder = "libmp3lame",
                                       .SampleRate = 44100,
                                       .Channels = 2,
                                       .DurationSeconds = 0.5};
constexpr double ClipFrameRate = 25.0;
constexpr int ClipChannels = 2;

// The drop-downs whose items are tried, one at a time, with every other selection at its default.
constexpr TDropDown TWindowModel::*ItemDropDowns[] = {&TWindowModel::ComboSamplingRate,
                                                      &TWindowModel::ComboAudioChannels,
                                                      &TWindowModel::ComboVideoFramerate};

// One conversion: a profile with one item chosen, and every item that makes the same job.
struct TItemJob {
  TWindowModel Model;
  TOutputOptions Record;  // what the profile's rule makes of the selections
  std::vector<std::string> Items;
};

// What decides the output of a job: the rule's fields.
std::string JobKey(const TOutputOptions& record) {
  return record.VideoCodec + "|" + record.AudioCodec + "|" + record.FrameSize + "|" + record.FrameRate + "|" +
         std::to_string(record.VideoBitrate) + "|" + std::to_string(record.AudioBitrate) + "|" +
         std::to_string(record.AudioSampleRate) + "|" + std::to_string(record.AudioChannels) + "|" +
         std::to_string(record.DisableVideo) + "|" + record.ExtraOptions;
}

// The jobs of a profile's items; items whose jobs are identical share one conversion.
std::vector<TItemJob> ItemJobs(const std::string& profile) {
  TWindowModel defaults;
  defaults.ComboOutputFormat.Select(profile);
  SelectOutputFormat(defaults);
  std::vector<TItemJob> jobs;
  std::map<std::string, size_t> jobOfKey;
  for (const auto dropDown : ItemDropDowns) {
    for (const std::string& item : (defaults.*dropDown).Items) {
      TWindowModel model = defaults;
      (model.*dropDown).Select(item);
      TOutputOptions record;
      ApplyProfileRules(model, record);
      const auto [found, added] = jobOfKey.emplace(JobKey(record), jobs.size());
      if (added) jobs.push_back({model, record, {}});
      jobs[found->second].Items.push_back(item);
    }
  }
  return jobs;
}

// A log line that contains every one of the texts.
bool Logged(const std::vector<std::string>& log, std::initializer_list<std::string> texts) {
  for (const std::string& line : log) {
    bool all = true;
    for (const std::string& text : texts) all = all && line.find(text) != std::string::npos;
    if (all) return true;
  }
  return false;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

const AVCodec* EncoderOf(const std::string& name, AVMediaType type) {
  std::string error;
  return FindCodecByName(name, type, true, error);
}

bool Listed(const int* rates, int rate) {
  for (; rates && *rates; ++rates)
    if (*rates == rate) return true;
  return !rates;
}

bool ListedChannels(const AVChannelLayout* layouts, int channels) {
  for (; layouts && layouts->nb_channels; ++layouts)
    if (layouts->nb_channels == channels) return true;
  return !layouts;
}

double RateOfText(const std::string& text) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return StrToFloat(text);
  return StrToFloat(text.substr(0, slash)) / StrToFloat(text.substr(slash + 1));
}

// Pictures per second by the decoded pictures' times.
double PictureRate(const std::string& path) {
  int64_t first = AV_NOPTS_VALUE, last = AV_NOPTS_VALUE;
  int count = 0;
  AVRational timeBase{1, 1};
  testmedia::DecodeVideoFrames(path, [&](const AVFrame& frame) {
    if (frame.best_effort_timestamp == AV_NOPTS_VALUE) return;
    if (first == AV_NOPTS_VALUE) first = frame.best_effort_timestamp;
    last = frame.best_effort_timestamp;
    timeBase = frame.time_base;
    ++count;
  });
  if (count < 2 || last <= first) return 0.0;
  return (count - 1) / ((last - first) * av_q2d(timeBase));
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
  std::string name;
  for (const char c : info.param)
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  return name;
}

std::vector<std::string> OfferedProfiles() {
  std::vector<std::string> profiles;
  for (const char* entry : OutputFormatEntries)
    if (!IsSeparator(entry)) profiles.push_back(entry);
  return profiles;
}

class ProfileItemsConversionTest : public testmedia::TMediaTest, public testing::WithParamInterface<std::string> {};

TEST_P(ProfileItemsConversionTest, EveryItemConverts) {
  const std::string input = WriteScratchClip("items.avi", ItemClip);
  for (TItemJob& job : ItemJobs(GetParam())) {
    SCOPED_TRACE(testing::Message() << "items " << testing::PrintToString(job.Items));
    job.Model.EditOutputFolder = FScratch.Path().string();
    std::vector<std::string> log;
    const std::vector<TFileReport> results = ConvertWithModel(job.Model, {input}, &log);
    ASSERT_EQ(results.size(), 1u);
    if (results[0].State != "Done") {
      ADD_FAILURE() << results[0].State << ": " << results[0].Message << "\n" << Joined(log);
      continue;
    }
    const testmedia::TProbedFile output = testmedia::ProbeFile(results[0].Output);
    ASSERT_EQ(output.Error, "");
    const TOutputOptions& record = job.Record;

    const int audioIndex = output.FirstStream(AVMEDIA_TYPE_AUDIO);
    ASSERT_GE(audioIndex, 0);
    const testmedia::TProbedStream& audio = output.Streams[size_t(audioIndex)];
    const AVCodec* audioEncoder = EncoderOf(record.AudioCodec, AVMEDIA_TYPE_AUDIO);
    ASSERT_NE(audioEncoder, nullptr) << record.AudioCodec;
    EXPECT_TRUE(Listed(audioEncoder->supported_samplerates, audio.SampleRate)) << audio.SampleRate;
    if (audio.SampleRate != record.AudioSampleRate) {
      EXPECT_TRUE(Logged(log, {"cannot write " + std::to_string(record.AudioSampleRate) + " Hz",
                               std::to_string(audio.SampleRate) + " Hz"}))
          << record.AudioSampleRate << " Hz became " << audio.SampleRate << " Hz unlogged:\n" << Joined(log);
    }
    EXPECT_TRUE(ListedChannels(audioEncoder->ch_layouts, audio.Channels)) << audio.Channels;
    const int channels = record.AudioChannels > 0 ? record.AudioChannels : ClipChannels;
    if (audio.Channels != channels) {
      EXPECT_TRUE(Logged(log, {"cannot write " + ChannelsText(channels) + " sound: " + ChannelsText(audio.Channels)}))
          << channels << " channels became " << audio.Channels << " unlogged:\n" << Joined(log);
    }

    const int videoIndex = output.FirstStream(AVMEDIA_TYPE_VIDEO);
    if (record.DisableVideo) {
      EXPECT_LT(videoIndex, 0);
      continue;
    }
    ASSERT_GE(videoIndex, 0);
    const testmedia::TProbedStream& video = output.Streams[size_t(videoIndex)];
    const double asked = record.FrameRate.empty() ? ClipFrameRate : RateOfText(record.FrameRate);
    double written = av_q2d(video.FrameRate);
    // Some containers' headers round the rate (RealMedia keeps whole numbers): the pictures' times tell.
    if (std::abs(written / asked - 1.0) > 0.01) written = PictureRate(results[0].Output);
    if (std::abs(written / asked - 1.0) > 0.01) {
      EXPECT_TRUE(Logged(log, {"cannot write", "fps"}))
          << asked << " fps became " << written << " fps unlogged:\n" << Joined(log);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Offered, ProfileItemsConversionTest, testing::ValuesIn(OfferedProfiles()), TestName);

class ItemSubstitutionTest : public testmedia::TMediaTest {
 protected:
  // Converts with a profile's defaults and one item chosen in each of the given drop-downs.
  TFileReport Convert(const std::string& input, const std::string& profile,
                      std::initializer_list<std::pair<TDropDown TWindowModel::*, const char*>> items,
                      std::vector<std::string>& log) {
    TWindowModel model;
    EXPECT_TRUE(model.ComboOutputFormat.Select(profile)) << profile;
    SelectOutputFormat(model);
    for (const auto& [dropDown, item] : items) EXPECT_TRUE((model.*dropDown).Select(item)) << item;
    model.EditOutputFolder = FScratch.Path().string();
    const std::vector<TFileReport> results = ConvertWithModel(model, {input}, &log);
    return results.size() == 1 ? results[0] : TFileReport{};
  }
};

// The MP3 profile's two rates that no MP3 encoder writes give 48000 Hz sound, and the log says so.
TEST_F(ItemSubstitutionTest, MP3RatesAboveWhatMP3TakesGive48000Hz) {
  const std::string input = WriteScratchClip("items.avi", ItemClip);
  for (const char* item : {"54000 Hz", "96000 Hz"}) {
    SCOPED_TRACE(item);
    std::vector<std::string> log;
    const TFileReport result =
        Convert(input, "MP3 - Mpeg Layer3 Audio (*.mp3)", {{&TWindowModel::ComboSamplingRate, item}}, log);
    ASSERT_EQ(result.State, "Done") << result.Message;
    const testmedia::TProbedFile output = testmedia::ProbeFile(result.Output);
    ASSERT_EQ(output.CountStreams(AVMEDIA_TYPE_AUDIO), 1);
    EXPECT_EQ(output.Streams[size_t(output.FirstStream(AVMEDIA_TYPE_AUDIO))].SampleRate, 48000);
    EXPECT_TRUE(Logged(log, {"The MP3 encoder cannot write " + NumberPart(item) + " Hz sound: 48000 Hz is used instead"}))
        << Joined(log);
  }
}

// A one-picture-a-second input converts into 3GP with each of its video codecs.
TEST_F(ItemSubstitutionTest, ASlowInputConvertsWithEveryMobileVideoCodec) {
  const std::string input = WriteScratchClip(
      "slow.avi", {.VideoEncoder = "mpeg4", .FrameRateNum = 1, .AudioEncoder = "libmp3lame", .DurationSeconds = 3});
  for (const char* codec : {"MPEG4", "H263", "H264"}) {
    SCOPED_TRACE(codec);
    std::vector<std::string> log;
    const TFileReport result =
        Convert(input, "3GP - Mobile Video Format (*.3gp)", {{&TWindowModel::ComboVideoCodec, codec}}, log);
    ASSERT_EQ(result.State, "Done") << result.Message << "\n" << Joined(log);
    const testmedia::TProbedFile output = testmedia::ProbeFile(result.Output);
    ASSERT_EQ(output.CountStreams(AVMEDIA_TYPE_VIDEO), 1);
    EXPECT_GE(output.Streams[size_t(output.FirstStream(AVMEDIA_TYPE_VIDEO))].PacketCount, 3);
  }
}

}  // namespace
