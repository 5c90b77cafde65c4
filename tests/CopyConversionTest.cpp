// "Copy" end to end, as the window and the command line build the job: generated clips of the common
// codecs go into every profile that offers "Copy". Where the output holds a codec, every packet keeps
// its payload (in the form the container needs: raw AAC or ADTS frames, H.264 with start codes or
// length prefixes) and its time; where it does not, the stream is encoded with the profile's codec,
// the file's report says so, and the output decodes fully.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "FFmpeg.h"
#include "FillComboOutputFormatPAS.h"
#include "MediaLibraries.h"
#include "ModelConversion.h"
#include "StreamCopy.h"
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

TClipSpec WithLanguages(TClipSpec clip, const std::string& video, const std::string& audio) {
  clip.VideoLanguage = video;
  clip.AudioLanguage = audio;
  return clip;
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
  if (!model.ComboVideoCodec.Items.empty()) {
    ASSERT_TRUE(model.ComboVideoCodec.Select("Copy"));
  }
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

namespace {

constexpr int PackedClipPictures = 16;
constexpr int PackedClipWidth = 160, PackedClipHeight = 120;

// Picture i of the packed clip: a ramp whose level rises by 10 with every picture.
int PackedClipLuma(int x, int y, int picture) { return (x + y) / 4 + 10 * picture; }

double MeanLuma(const AVFrame& frame) {
  double sum = 0;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) sum += frame.data[0][y * frame.linesize[0] + x];
  return sum / (double(frame.width) * frame.height);
}

// The start codes of the pictures (VOPs) in an MPEG-4 Part 2 packet.
int PicturesInPacket(const std::string& data) {
  int count = 0;
  for (size_t at = data.find(std::string("\0\0\1\xB6", 4)); at != std::string::npos;
       at = data.find(std::string("\0\0\1\xB6", 4), at + 4))
    ++count;
  return count;
}

// Writes an AVI as DivX and XviD write them with "packed bitstream": MPEG-4 Part 2 with one
// B-picture between references, each B-picture in the packet of the reference decoded before it,
// followed by a placeholder packet (a picture header marked "not coded"), and the DivX user data
// ending in "p" that marks the packing. Every packet keeps one picture period.
std::string WritePackedBFramesClip(const std::string& path) {
  const AVCodec* codec = av::avcodec_find_encoder_by_name("mpeg4");
  AVCodecContext* encoder = codec ? av::avcodec_alloc_context3(codec) : nullptr;
  if (!encoder) return "no mpeg4 encoder";
  encoder->width = PackedClipWidth;
  encoder->height = PackedClipHeight;
  encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  encoder->time_base = AVRational{1, 25};
  encoder->max_b_frames = 1;
  encoder->gop_size = 12;
  AVFormatContext* output = nullptr;
  AVFrame* frame = av::av_frame_alloc();
  AVPacket* packet = av::av_packet_alloc();
  AVPacket* pending = av::av_packet_alloc();  // the last reference picture, not yet written
  AVPacket* written = av::av_packet_alloc();
  std::string error;
  int slot = 0;
  // One packet of the AVI: the pending reference, the B-picture packed behind it when there is one.
  auto write = [&](const AVPacket* bPicture) {
    const std::string userData("\0\0\1\xB2" "DivX503b1393p", 17);
    std::string data(reinterpret_cast<const char*>(pending->data), pending->size);
    if (slot == 0) data.insert(data.find(std::string("\0\0\1\xB6", 4)), userData);
    if (bPicture) data.append(reinterpret_cast<const char*>(bPicture->data), bPicture->size);
    // The placeholder: a P-picture header, time increment 0 of 5 bits, not coded, and stuffing.
    const std::string placeholder("\0\0\1\xB6\x50\x4F", 6);
    for (const std::string* payload : {static_cast<const std::string*>(&data), bPicture ? &placeholder : nullptr}) {
      if (!payload) continue;
      if (av::av_new_packet(written, int(payload->size())) < 0) return false;
      std::copy(payload->begin(), payload->end(), written->data);
      written->flags = payload == &data ? pending->flags : 0;
      written->pts = written->dts = slot++;
      written->duration = 1;
      written->stream_index = 0;
      if (av::av_write_frame(output, written) < 0) return false;
      av::av_packet_unref(written);
    }
    av::av_packet_unref(pending);
    return true;
  };
  auto fail = [&](const std::string& what) { if (error.empty()) error = what; };
  if (!frame || !packet || !pending || !written || av::avcodec_open2(encoder, codec, nullptr) < 0 ||
      av::avformat_alloc_output_context2(&output, nullptr, "avi", path.c_str()) < 0) {
    fail("cannot set up the encoder or the muxer");
  } else {
    AVStream* stream = av::avformat_new_stream(output, nullptr);
    frame->format = encoder->pix_fmt;
    frame->width = encoder->width;
    frame->height = encoder->height;
    if (!stream || av::avcodec_parameters_from_context(stream->codecpar, encoder) < 0 ||
        av::av_frame_get_buffer(frame, 0) < 0 || av::avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
      fail("cannot open " + path);
    } else {
      stream->time_base = encoder->time_base;
      if (av::avformat_write_header(output, nullptr) < 0) fail("cannot write the header");
      for (int picture = 0; picture <= PackedClipPictures && error.empty(); ++picture) {
        if (picture < PackedClipPictures) {
          av::av_frame_make_writable(frame);
          for (int y = 0; y < frame->height; ++y)
            for (int x = 0; x < frame->width; ++x) frame->data[0][y * frame->linesize[0] + x] = uint8_t(PackedClipLuma(x, y, picture));
          for (int plane = 1; plane < 3; ++plane)
            for (int y = 0; y < frame->height / 2; ++y) std::fill_n(frame->data[plane] + y * frame->linesize[plane], frame->width / 2, 128);
          frame->pts = picture;
        }
        av::avcodec_send_frame(encoder, picture < PackedClipPictures ? frame : nullptr);
        while (error.empty() && av::avcodec_receive_packet(encoder, packet) >= 0) {
          const bool bPicture = IsMpeg4BPicture(packet->data, packet->size);
          if (bPicture ? !pending->data || !write(packet) : pending->data && !write(nullptr)) fail("cannot pack the pictures");
          if (!bPicture) av::av_packet_move_ref(pending, packet);
          av::av_packet_unref(packet);
        }
      }
      if (error.empty() && pending->data && !write(nullptr)) fail("cannot write the last picture");
      if (error.empty() && av::av_write_trailer(output) < 0) fail("cannot write the trailer");
      av::avio_closep(&output->pb);
    }
  }
  av::avformat_free_context(output);
  av::av_packet_free(&written);
  av::av_packet_free(&pending);
  av::av_packet_free(&packet);
  av::av_frame_free(&frame);
  av::avcodec_free_context(&encoder);
  return error;
}

class PackedBFramesTest : public TMediaTest, public testing::WithParamInterface<std::string> {};

// Copied out of AVI, packed B-pictures are unpacked: one picture per packet, each shown at its own
// time, as other containers' players expect; within AVI the packets stay as they are.
TEST_P(PackedBFramesTest, CopyUnpacksThemOutsideAvi) {
  const std::string input = Scratch("packed.avi");
  ASSERT_EQ(WritePackedBFramesClip(input), "");
  const std::string output = Scratch("copy." + GetParam());
  TCustomFFmpeg engine;
  engine.PrepareJob();
  ASSERT_TRUE(engine.OpenInputFile(input)) << engine.FLastErrorText;
  engine.SetOption("vcodec", "copy");
  ASSERT_TRUE(engine.OpenOutputFile(output)) << engine.FLastErrorText;
  ASSERT_NO_THROW(engine.Transcode());
  engine.FreeFileState();

  const TStreamPackets in = ReadStreamPackets(input, AVMEDIA_TYPE_VIDEO), out = ReadStreamPackets(output, AVMEDIA_TYPE_VIDEO);
  ASSERT_EQ(in.Packets.size(), size_t(PackedClipPictures));
  ASSERT_EQ(out.Packets.size(), size_t(PackedClipPictures));
  int packed = 0;
  for (size_t i = 0; i < out.Packets.size(); ++i) {
    packed += PicturesInPacket(in.Packets[i].Payload) == 2;
    if (GetParam() == "avi")
      EXPECT_EQ(out.Packets[i].Payload, in.Packets[i].Payload) << "packet " << i;
    else
      EXPECT_EQ(PicturesInPacket(out.Packets[i].Payload), 1) << "packet " << i;
  }
  EXPECT_EQ(packed, PackedClipPictures / 2 - 1);  // the fixture packs every B-picture

  // Every picture, in the order of its time, one picture period apart.
  std::vector<std::pair<double, double>> pictures;  // time, mean luma
  std::string error;
  DecodeVideoFrames(output, [&](const AVFrame& frame) {
    pictures.emplace_back(frame.pts * av_q2d(frame.time_base), MeanLuma(frame));
  }, &error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(pictures.size(), size_t(PackedClipPictures));
  if (GetParam() == "avi") return;  // AVI times packets, not pictures
  std::stable_sort(pictures.begin(), pictures.end());
  const double rampMean = ((PackedClipWidth - 1) + (PackedClipHeight - 1)) / 8.0;
  for (int k = 0; k < PackedClipPictures; ++k) {
    EXPECT_NEAR(pictures[k].second, rampMean + 10 * k, 3.0) << "picture " << k;
    EXPECT_NEAR(pictures[k].first - pictures[0].first, k * 0.04, 0.001) << "picture " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Containers, PackedBFramesTest, testing::Values("mp4", "mov", "mkv", "3gp", "avi"));

}  // namespace
