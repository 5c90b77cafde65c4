// "Copy" end to end, as the window and the command line build the job: generated clips of the common
// codecs go into every profile that offers "Copy". Where the output holds a codec, every packet keeps
// its payload (in the form the container needs: raw AAC or ADTS frames, H.264 with start codes or
// length prefixes) and its time; where it does not, the stream is encoded with the profile's codec,
// the file's report says so, and the output decodes fully.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "FillComboOutputFormatPAS.h"
#include "MediaLibraries.h"
#include "ModelConversion.h"
#include "TestMedia.h"

namespace {

using namespace testmedia;

struct TPacketRecord {
  double Time;  // presentation time (decoding time without one), seconds
  double Tick;  // the stream's time base, seconds
  bool Key;
  std::string Payload;
};

struct TStreamPackets {
  std::string Codec;
  std::string Language;
  std::vector<TPacketRecord> Packets;
};

// The packets of the first stream of a type, or no codec when there is none.
TStreamPackets ReadStreamPackets(const std::string& path, AVMediaType type) {
  TStreamPackets result;
  AVFormatContext* input = nullptr;
  if (av::avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) return result;
  av::avformat_find_stream_info(input, nullptr);
  int index = -1;
  for (unsigned s = 0; s < input->nb_streams && index < 0; ++s)
    if (input->streams[s]->codecpar->codec_type == type && !(input->streams[s]->disposition & AV_DISPOSITION_ATTACHED_PIC)) index = int(s);
  if (index >= 0) {
    const AVStream* stream = input->streams[index];
    result.Codec = av::avcodec_get_name(stream->codecpar->codec_id);
    if (const AVDictionaryEntry* language = av::av_dict_get(stream->metadata, "language", nullptr, 0))
      result.Language = language->value;
    AVPacket* packet = av::av_packet_alloc();
    while (av::av_read_frame(input, packet) >= 0) {
      if (packet->stream_index == index && packet->size > 0) {
        const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        result.Packets.push_back({time == AV_NOPTS_VALUE ? -1e9 : time * av_q2d(stream->time_base),
                                  av_q2d(stream->time_base), (packet->flags & AV_PKT_FLAG_KEY) != 0,
                                  std::string(reinterpret_cast<const char*>(packet->data), packet->size)});
      }
      av::av_packet_unref(packet);
    }
    av::av_packet_free(&packet);
  }
  av::avformat_close_input(&input);
  return result;
}

// A payload in one form whatever the container needed: AAC without its ADTS header, H.264 as
// length-prefixed units without the parameter sets and delimiters a container may repeat.
std::string CanonicalPayload(const std::string& codec, const std::string& data) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(data[i]); };
  if (codec == "aac" && data.size() > 7 && byte(0) == 0xff && (byte(1) & 0xf0) == 0xf0)
    return data.substr((byte(1) & 1) ? 7 : 9);
  if (codec != "h264") return data;
  // Length prefixes when they add up to the packet, else start codes.
  std::vector<std::string> units;
  size_t at = 0;
  while (at + 4 <= data.size()) {
    const size_t size = (size_t(byte(at)) << 24) | (size_t(byte(at + 1)) << 16) | (size_t(byte(at + 2)) << 8) | byte(at + 3);
    if (size > data.size() - at - 4) break;
    units.push_back(data.substr(at + 4, size));
    at += 4 + size;
  }
  if (at != data.size()) {
    units.clear();
    at = 0;
    while (at < data.size()) {
      size_t begin = data.find(std::string("\0\0\1", 3), at);
      if (begin == std::string::npos) break;
      begin += 3;
      size_t end = data.find(std::string("\0\0\1", 3), begin);
      if (end == std::string::npos) end = data.size();
      size_t last = end;
      while (end != data.size() && last > begin && data[last - 1] == '\0') --last;  // a 4-byte code's zero
      units.push_back(data.substr(begin, last - begin));
      at = end;
    }
  }
  std::string canonical;
  for (const std::string& unit : units) {
    const int type = unit.empty() ? 0 : unit[0] & 0x1f;
    if (type == 7 || type == 8 || type == 9) continue;
    canonical += std::to_string(unit.size()) + ":" + unit;
  }
  return canonical;
}

TClipSpec WithLanguages(TClipSpec spec, const std::string& video, const std::string& audio) {
  spec.VideoLanguage = video;
  spec.AudioLanguage = audio;
  return spec;
}

// The test's clips: each codec pair common inputs bring, with streams in several languages, in the
// terminology and the bibliographic forms of ISO 639-2.
const std::map<std::string, TClipSpec>& Inputs() {
  static const std::map<std::string, TClipSpec> inputs = {
      {"h264_aac.mp4", WithLanguages(CatalogueEntry("mp4_h264_aac").Spec, "jpn", "deu")},
      {"mpeg4_mp3.avi", CatalogueEntry("avi_mpeg4_mp3").Spec},
      {"vp8_vorbis.mkv", WithLanguages({.VideoEncoder = "libvpx", .AudioEncoder = "libvorbis"}, "swe", "fre")},
      {"aac.m4a", WithLanguages({.AudioEncoder = "aac"}, "", "fra")},
      {"adts.aac", {.AudioEncoder = "aac"}},
      {"tone.mp3", CatalogueEntry("mp3_only").Spec},
  };
  return inputs;
}

const std::map<std::string, std::string> Profiles = {
    {"3GP", "3GP - Mobile Video Format (*.3gp)"},      {"3G2", "3G2 - Mobile Video Format (*.3g2)"},
    {"ASF", "ASF - Advance Streaming Format (*.asf)"}, {"AVI", "AVI - Audio Video Interleave (*.avi)"},
    {"FLV", "FLV - Flash Video (*.flv)"},              {"MOV", "MOV - QuickTime Video (*.mov)"},
    {"MP4", "MP4 - MPEG4 Video (*.mp4)"},              {"MPEG-1", "MPEG-1 Movie (*.mpg)"},
    {"MPEG-2", "MPEG-2 Movie (*.mpg)"},                {"RM", "RM - Real Video (*.rm)"},
    {"WMV", "WMV - Windows Media Video (*.wmv)"},      {"AAC", "AAC - Advance Audio Coding (*.aac)"},
    {"M4A", "M4A - Mpeg4 Audio File (*.m4a)"},         {"MP3", "MP3 - Mpeg Layer3 Audio (*.mp3)"},
    {"OGG", "OGG - Ogg Vorbis Audio (*.ogg)"},         {"WAV", "WAV - Waveform Audio (*.wav)"},
    {"WMA", "WMA - Windows Media Audio (*.wma)"},
};

// The QuickTime family keeps each stream's language: MP4, 3GP, 3G2 and M4A as the input spells it,
// MOV as QuickTime's language list does.
const std::map<std::string, std::map<std::string, std::string>> KeptLanguages = {
    {"MOV", {{"jpn", "jpn"}, {"deu", "ger"}, {"swe", "sve"}, {"fre", "fra"}, {"fra", "fra"}}},
    {"MP4", {}}, {"3GP", {}}, {"3G2", {}}, {"M4A", {}},
};

// What becomes of each stream: 'c' copied, 'e' encoded with the profile's codec, '-' no such stream
// in the output (video, then audio).
struct TCopyCase {
  std::string Input;
  std::string Profile;
  std::string Outcome;
};
void PrintTo(const TCopyCase& c, std::ostream* out) { *out << c.Input << " -> " << c.Profile; }

std::vector<TCopyCase> Cases() {
  // One row per input: the outcome in each profile, in the order of `Order`.
  const std::vector<std::string> order = {"3GP", "3G2", "ASF", "AVI", "FLV", "MOV",  "MP4", "MPEG-1", "MPEG-2",
                                          "RM",  "WMV", "AAC", "M4A", "MP3", "OGG", "WAV", "WMA"};
  const std::map<std::string, std::vector<std::string>> outcomes = {
      {"h264_aac.mp4", {"cc", "cc", "-c", "cc", "cc", "cc", "cc", "ce", "ce", "ee", "cc", "-c", "-c", "-e", "-e", "-e", "-c"}},
      {"mpeg4_mp3.avi", {"ce", "ce", "-c", "cc", "ec", "cc", "cc", "ec", "ec", "ee", "cc", "-e", "-e", "-c", "-e", "-c", "-c"}},
      {"vp8_vorbis.mkv", {"ee", "ee", "-c", "ce", "ee", "ee", "ec", "ee", "ee", "ee", "cc", "-e", "-e", "-e", "-c", "-e", "-c"}},
      {"aac.m4a", {"-c", "-c", "-c", "-c", "-c", "-c", "-c", "-e", "-e", "-e", "-c", "-c", "-c", "-e", "-e", "-e", "-c"}},
      {"adts.aac", {"-c", "-c", "-c", "-c", "-c", "-c", "-c", "-e", "-e", "-e", "-c", "-c", "-c", "-e", "-e", "-e", "-c"}},
      {"tone.mp3", {"-e", "-e", "-c", "-c", "-c", "-c", "-c", "-c", "-c", "-e", "-c", "-e", "-e", "-c", "-e", "-c", "-c"}},
  };
  std::vector<TCopyCase> cases;
  for (const auto& [input, row] : outcomes)
    for (size_t i = 0; i < order.size(); ++i) cases.push_back({input, order[i], row[i]});
  return cases;
}

std::string CaseName(const testing::TestParamInfo<TCopyCase>& info) {
  std::string name;
  for (const char c : info.param.Input + "_to_" + info.param.Profile)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') name += c;
  return name;
}

class CopyConversionTest : public TMediaTest, public testing::WithParamInterface<TCopyCase> {
 protected:
  // The input, written once per process.
  static std::string Input(const std::string& name) {
    static TTempFolder folder;
    static std::map<std::string, std::string> written;
    if (auto found = written.find(name); found != written.end()) return found->second;
    const std::string path = folder.File(name);
    const std::string error = WriteClip(path, Inputs().at(name));
    EXPECT_EQ(error, "") << name;
    return written[name] = path;
  }
};

TEST_P(CopyConversionTest, CopiesWhatTheOutputHoldsAndEncodesTheRest) {
  const TCopyCase& c = GetParam();
  const std::string input = Input(c.Input);
  TWindowModel model;
  ASSERT_TRUE(model.ComboOutputFormat.Select(Profiles.at(c.Profile)));
  SelectOutputFormat(model);
  if (!model.ComboVideoCodec.Items.empty()) ASSERT_TRUE(model.ComboVideoCodec.Select("Copy"));
  ASSERT_TRUE(model.ComboAudioCodec.Select("Copy"));
  model.EditOutputFolder = FScratch.Path().string();

  const std::vector<TFileReport> reports = ConvertWithModel(model, {input});
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_EQ(reports[0].State, "Done") << reports[0].Message;
  const std::string output = reports[0].Output;

  const AVMediaType types[] = {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO};
  std::string outcome;
  for (int k = 0; k < 2; ++k) {
    const TStreamPackets in = ReadStreamPackets(input, types[k]), out = ReadStreamPackets(output, types[k]);
    const std::string kind = k == 0 ? "Video: " : "Audio: ";
    const bool noted = reports[0].Message.find(kind + in.Codec + " cannot be stored in") != std::string::npos;
    if (out.Codec.empty()) {
      outcome += '-';
      continue;
    }
    ASSERT_FALSE(in.Codec.empty());
    if (const auto kept = KeptLanguages.find(c.Profile); kept != KeptLanguages.end()) {
      // "und" (undetermined) is what these containers write for a stream without a language.
      const std::string language = in.Language == "und" ? "" : in.Language;
      const auto spelling = kept->second.find(language);
      EXPECT_EQ(out.Language == "und" ? "" : out.Language, spelling != kept->second.end() ? spelling->second : language)
          << kind;
    }
    if (noted) {
      // Encoded instead: the note says so and the output decodes fully.
      outcome += 'e';
      if (types[k] == AVMEDIA_TYPE_VIDEO) {
        std::string error;
        const int pictures = DecodeVideoFrames(output, [](const AVFrame&) {}, &error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(pictures, int(out.Packets.size()));
        EXPECT_NEAR(out.Packets.back().Time - out.Packets.front().Time, 1.0, 0.12);
      } else {
        const TDecodedAudio sound = DecodeAudioSamples(output);
        EXPECT_EQ(sound.Error, "");
        EXPECT_NEAR(sound.Seconds(), 1.0, 0.1);
      }
      continue;
    }
    outcome += 'c';
    // Copied: the same packets in the same order with the same payloads, and the same times relative
    // to the first picture or sound shown, within a tick (containers that keep decoding times only,
    // such as AVI, give the same set of times in decoding order).
    EXPECT_EQ(out.Codec, in.Codec);
    ASSERT_EQ(out.Packets.size(), in.Packets.size()) << kind;
    std::vector<double> inTimes, outTimes;
    double tick = 0;
    for (size_t i = 0; i < in.Packets.size(); ++i) {
      const TPacketRecord &a = in.Packets[i], &b = out.Packets[i];
      ASSERT_EQ(CanonicalPayload(in.Codec, b.Payload), CanonicalPayload(in.Codec, a.Payload)) << kind << "packet " << i;
      EXPECT_EQ(b.Key, a.Key) << kind << "packet " << i;
      if (a.Time > -1e8 && b.Time > -1e8) {
        inTimes.push_back(a.Time);
        outTimes.push_back(b.Time);
      }
      tick = std::max({tick, a.Tick, b.Tick});
    }
    // An MPEG program stream times only the first picture of each of its packs.
    ASSERT_FALSE(outTimes.empty()) << kind;
    if (outTimes.size() < in.Packets.size()) continue;
    std::sort(inTimes.begin(), inTimes.end());
    std::sort(outTimes.begin(), outTimes.end());
    for (size_t i = 0; i < inTimes.size(); ++i)
      EXPECT_NEAR(outTimes[i] - outTimes[0], inTimes[i] - inTimes[0], tick + 1e-9) << kind << "time " << i;
  }
  EXPECT_EQ(outcome, c.Outcome) << reports[0].Message;
}

INSTANTIATE_TEST_SUITE_P(Clips, CopyConversionTest, testing::ValuesIn(Cases()), CaseName);

}  // namespace
