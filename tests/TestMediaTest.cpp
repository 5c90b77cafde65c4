/*
 * Checks the catalogue of generated test clips by reading each clip back and comparing it with
 * both the ExpectedClips table and the TClipSpec the catalogue made it from. The parameterised
 * suite runs two tests for every row, named by the clip name through ClipName and PrintTo.
 * ProbesBackAsWritten compares the container, the duration and each stream's properties, pairing
 * expected and probed streams by type and by occurrence through NthStream.
 * DecodesToThePatternAndTheTone decodes the pictures and samples and checks pixel values,
 * timestamps and the tone. The fixed tests cover exact PCM samples, aspect ratios, the subtitle
 * cue count, a failing encoder and the damaged-copy helpers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "MediaLibraries.h"
#include "TestMedia.h"

using namespace testmedia;
namespace fs = std::filesystem;

namespace {

// One expected stream. Fields that do not apply to its type stay zero; for subtitles only Type and
// Codec are checked.
struct TExpectedStream {
  AVMediaType Type;
  const char* Codec;
  int Width = 0, Height = 0;  // video
  int SampleRate = 0, Channels = 0;  // audio
};

// Name is the catalogue key for CatalogueEntry and Clip, and also the test name. Container is
// compared verbatim with the probed container string, so each comma list must match exactly.
struct TExpectedClip {
  const char* Name;
  const char* Container;
  std::vector<TExpectedStream> Streams;
};

constexpr AVMediaType Video = AVMEDIA_TYPE_VIDEO, Audio = AVMEDIA_TYPE_AUDIO, Subtitle = AVMEDIA_TYPE_SUBTITLE;

// Within one type, streams are listed in file order: the k-th expected stream of a type is matched
// to the k-th probed stream of that type. Order across types does not matter, but order within a
// type does.
const TExpectedClip ExpectedClips[] = {
    {"avi_mpeg4_mp3", "avi", {{Video, "mpeg4", 160, 120}, {Audio, "mp3", 0, 0, 44100, 2}}},
    {"mp4_h264_aac", "mov,mp4,m4a,3gp,3g2,mj2", {{Video, "h264", 160, 120}, {Audio, "aac", 0, 0, 44100, 2}}},
    {"mpg_mpeg2_mp2", "mpeg", {{Video, "mpeg2video", 160, 120}, {Audio, "mp2", 0, 0, 48000, 2}}},
    {"mkv_subrip",
     "matroska,webm",
     {{Video, "mpeg4", 160, 120}, {Audio, "vorbis", 0, 0, 44100, 2}, {Subtitle, "subrip"}}},
    {"mkv_dvbsub", "matroska,webm", {{Video, "mpeg4", 160, 120}, {Subtitle, "dvb_subtitle"}}},
    {"wav_s16", "wav", {{Audio, "pcm_s16le", 0, 0, 44100, 2}}},
    {"mp3_only", "mp3", {{Audio, "mp3", 0, 0, 44100, 2}}},
    {"wav_mono", "wav", {{Audio, "pcm_s16le", 0, 0, 22050, 1}}},
    {"wav_6ch", "wav", {{Audio, "pcm_s16le", 0, 0, 48000, 6}}},
    {"avi_odd_size", "avi", {{Video, "mpeg4", 321, 241}}},
    {"avi_wide_pal", "avi", {{Video, "mpeg4", 720, 576}}},
    {"avi_tall_pixels", "avi", {{Video, "mpeg4", 240, 320}}},
    {"avi_square", "avi", {{Video, "mpeg4", 320, 320}}},
    {"mkv_gap", "matroska,webm", {{Video, "mpeg4", 160, 120}, {Audio, "aac", 0, 0, 44100, 2}}},
};

// Shown in test names and failure messages.
void PrintTo(const TExpectedClip& clip, std::ostream* out) { *out << clip.Name; }

class CatalogueClipTest : public TMediaTest, public ::testing::WithParamInterface<TExpectedClip> {};

// Parameter names become gtest test names, so each Name must be unique and use only letters,
// digits and underscores.
std::string ClipName(const ::testing::TestParamInfo<TExpectedClip>& info) { return info.param.Name; }

// The n-th stream of a type, in file order.
const TProbedStream* NthStream(const TProbedFile& file, AVMediaType type, int n) {
  // n counts down on each stream of the wanted type, and the stream at which it was zero before
  // the decrement is returned. For example, n = 1 skips the first audio stream and returns the
  // second. The result is null when the file has fewer than n + 1 streams of that type.
  for (const TProbedStream& stream : file.Streams)
    if (stream.Type == type && n-- == 0) return &stream;
  return nullptr;
}

using TestMedia = TMediaTest;

}  // namespace

TEST_P(CatalogueClipTest, ProbesBackAsWritten) {
  const TExpectedClip& expected = GetParam();
  const TClipSpec& clipSpec = CatalogueEntry(expected.Name).Spec;
  const TProbedFile file = ProbeFile(Clip(expected.Name));
  // ASSERT ends the test here, so a failed probe does not go on to report a cascade of field
  // mismatches.
  ASSERT_EQ(file.Error, "");
  EXPECT_EQ(file.Container, expected.Container);
  // Duration is divided by 1e6, so it is in microseconds. It must lie within 0.15 s of the spec's
  // length.
  EXPECT_NEAR(file.Duration / 1e6, clipSpec.DurationSeconds, 0.15);
  // The counts must agree before pairing, so an extra or missing stream fails here rather than in
  // the loop.
  ASSERT_EQ(file.Streams.size(), expected.Streams.size());
  // Per media type, the number of expected streams already matched. It is indexed by the
  // AVMediaType value, hence the AVMEDIA_TYPE_NB size.
  int seen[AVMEDIA_TYPE_NB] = {};
  for (const TExpectedStream& want : expected.Streams) {
    // The post-increment hands NthStream the current occurrence and prepares the next one of the
    // same type.
    const TProbedStream* stream = NthStream(file, want.Type, seen[want.Type]++);
    ASSERT_NE(stream, nullptr) << av::av_get_media_type_string(want.Type);
    // Every later failure in this iteration is tagged with the expected codec name.
    SCOPED_TRACE(want.Codec);
    EXPECT_EQ(stream->CodecName, want.Codec);
    EXPECT_GT(stream->PacketCount, 0);
    if (want.Type == Video) {
      // Video packets must equal the frames actually written, which excludes any gap, not the
      // pattern's full frame count.
      EXPECT_EQ(stream->PacketCount, clipSpec.WrittenVideoFrameCount());
      EXPECT_EQ(stream->Width, want.Width);
      EXPECT_EQ(stream->Height, want.Height);
      EXPECT_EQ(stream->PixelFormat, "yuv420p");
      // The rates are compared by cross-multiplying, so 25/1 and 50/2 count as equal and no
      // floating point is involved.
      EXPECT_EQ(stream->FrameRate.num * clipSpec.FrameRateDen, clipSpec.FrameRateNum * stream->FrameRate.den);
    } else if (want.Type == Audio) {
      EXPECT_EQ(stream->SampleRate, want.SampleRate);
      EXPECT_EQ(stream->Channels, want.Channels);
      // The sample format depends on the codec, so it is only required to be present.
      EXPECT_FALSE(stream->SampleFormat.empty());
    }
  }
}

TEST_P(CatalogueClipTest, DecodesToThePatternAndTheTone) {
  const TExpectedClip& expected = GetParam();
  const TClipSpec& clipSpec = CatalogueEntry(expected.Name).Spec;
  const std::string path = Clip(expected.Name);
  // Audio-only clips have no video encoder in their spec and skip the picture checks.
  if (!clipSpec.VideoEncoder.empty()) {
    // The pattern's frame indexes that were written, in order.
    std::vector<int> written;
    // Pattern indexes outside the gap, in order. For example, 6 frames with GapFirstFrame 3 and
    // GapFrameCount 2 give {0, 1, 2, 5}. A zero GapFrameCount keeps every index.
    for (int i = 0; i < clipSpec.VideoFrameCount(); ++i)
      if (i < clipSpec.GapFirstFrame || i >= clipSpec.GapFirstFrame + clipSpec.GapFrameCount) written.push_back(i);
    int decoded = 0;
    double secondSeconds = 0;
    // The length of one picture in seconds. For example, 1/25 gives 0.04.
    const double frameSeconds = double(clipSpec.FrameRateDen) / clipSpec.FrameRateNum;
    std::string error;
    const int count = DecodeVideoFrames(
        path,
        [&](const AVFrame& frame) {
          // Guards the lookup below: a decoder that delivers more pictures than were written fails
          // here instead of reading past the vector.
          ASSERT_LT(size_t(decoded), written.size());
          // From here on, decoded is the 1-based count of delivered pictures, and index is the
          // pattern frame this picture should show.
          const int index = written[size_t(decoded++)];
          ASSERT_EQ(frame.width, clipSpec.Width);
          ASSERT_EQ(frame.height, clipSpec.Height);
          // Timestamps run at the frame rate and keep the gap. Measured from the second picture on,
          // since muxers shift the start for the audio encoder's priming; the last picture of an
          // MPEG program stream has none.
          if (decoded >= 2 && frame.best_effort_timestamp != AV_NOPTS_VALUE) {
            // Converts the timestamp to seconds with the frame's own time base.
            const double seconds = double(frame.best_effort_timestamp) * frame.time_base.num / frame.time_base.den;
            // The second picture with a timestamp becomes the reference for all later pictures.
            if (decoded == 2) secondSeconds = seconds;
            // The expected offset is measured from written[1]. With written {0, 1, 2, 5} at 0.04 s
            // per frame, pattern frame 5 must be 0.16 s after the second picture, so the gap
            // survives in the timestamps. The tolerance is half a frame.
            EXPECT_NEAR(seconds - secondSeconds, (index - written[1]) * frameSeconds, frameSeconds / 2)
                << "frame " << index;
          }
          // BoxLeft depends on the frame index, so the box moves from picture to picture. Reading
          // its centre checks that the right pattern frame was decoded, not just any picture.
          const int boxX = BoxLeft(index, clipSpec.Width, clipSpec.Height) + BoxSize(clipSpec.Height) / 2;
          const int boxY = BoxTop(clipSpec.Height) + BoxSize(clipSpec.Height) / 2;
          // A point in row 4 at mid-width, compared with the luma that PatternPixel gives for the
          // same frame and position.
          const int rampX = clipSpec.Width / 2, rampY = 4;
          // Plane 0 is luma, and its rows are linesize[0] bytes apart, which can exceed the width.
          // The tolerance of 24 absorbs lossy coding.
          EXPECT_NEAR(frame.data[0][boxY * frame.linesize[0] + boxX], BoxLuma, 24) << "frame " << index;
          EXPECT_NEAR(frame.data[0][rampY * frame.linesize[0] + rampX],
                      PatternPixel(index, rampX, rampY, clipSpec.Width, clipSpec.Height).Y, 24)
              << "frame " << index;
        },
        &error);
    EXPECT_EQ(error, "");
    // The decoder's own count must equal the frames written, which also catches pictures the
    // callback never received.
    EXPECT_EQ(count, clipSpec.WrittenVideoFrameCount());
  }
  if (!clipSpec.AudioEncoder.empty()) {
    const TDecodedAudio audio = DecodeAudioSamples(path);
    ASSERT_EQ(audio.Error, "");
    EXPECT_EQ(audio.SampleRate, clipSpec.SampleRate);
    EXPECT_EQ(audio.Channels, clipSpec.Channels);
    const int64_t count = clipSpec.AudioSampleCount();
    // At least the spec's sample count and at most 4096 frames more, which leaves room for padding
    // at the end of the stream.
    EXPECT_GE(audio.FrameCount(), count);
    EXPECT_LE(audio.FrameCount(), count + 4096);
    // Every channel carries the tone: its peak, and two swings per period (counted with hysteresis,
    // so coding noise around silence does not count).
    for (int channel = 0; channel < audio.Channels; ++channel) {
      int peak = 0, crossings = 0, sign = 0;
      for (int64_t i = 0; i < audio.FrameCount(); ++i) {
        // Samples are interleaved: frame i of channel c is at i * Channels + c.
        const int sample = audio.Samples[size_t(i * audio.Channels + channel)];
        peak = std::max(peak, std::abs(sample));
        // The sign only changes once a sample passes a quarter of the peak; values in between keep
        // the previous sign.
        const int now = sample > TonePeakS16 / 4 ? 1 : sample < -TonePeakS16 / 4 ? -1 : sign;
        // A crossing counts only once a sign has been set, so the first swing away from silence is
        // not counted.
        crossings += sign != 0 && now != sign;
        sign = now;
      }
      EXPECT_NEAR(peak, TonePeakS16, TonePeakS16 / 10) << "channel " << channel;
      // Two swings per period: a tone of f Hz lasting d seconds gives 2 * f * d crossings, within
      // 20.
      EXPECT_NEAR(crossings, 2 * ToneFrequency * clipSpec.DurationSeconds, 20) << "channel " << channel;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueClipTest, ::testing::ValuesIn(ExpectedClips), ClipName);

TEST_F(TestMedia, PcmKeepsTheExactTone) {
  const TClipSpec& clipSpec = CatalogueEntry("wav_mono").Spec;
  const TDecodedAudio audio = DecodeAudioSamples(Clip("wav_mono"));
  ASSERT_EQ(audio.Error, "");
  // PCM is lossless and unpadded, so the frame count must match exactly.
  ASSERT_EQ(audio.FrameCount(), clipSpec.AudioSampleCount());
  for (int64_t i = 0; i < audio.FrameCount(); ++i)
    ASSERT_NEAR(audio.Samples[size_t(i)], ToneSample(i, clipSpec.SampleRate) * 32768.0, 1.0) << "sample " << i;
}

TEST_F(TestMedia, SampleAspectProbesBack) {
  // Expected display aspects. For avi_square (320x320) and avi_mpeg4_mp3 (160x120), they equal
  // width over height.
  const std::pair<const char*, double> clips[] = {
      {"avi_wide_pal", 16.0 / 9.0}, {"avi_tall_pixels", 4.0 / 3.0}, {"avi_square", 1.0}, {"avi_mpeg4_mp3", 4.0 / 3.0}};
  for (const auto& [name, displayAspect] : clips) {
    const TProbedFile file = ProbeFile(Clip(name));
    ASSERT_EQ(file.Error, "") << name;
    const TClipSpec& clipSpec = CatalogueEntry(name).Spec;
    const TProbedStream& video = file.Streams.at(size_t(file.FirstStream(Video)));
    // Only clips whose spec sets a sample aspect check it exactly; for the others, only the
    // display aspect is compared.
    if (clipSpec.SampleAspectNum > 0) {
      EXPECT_EQ(av_cmp_q(video.SampleAspect, {clipSpec.SampleAspectNum, clipSpec.SampleAspectDen}), 0) << name;
    }
    EXPECT_NEAR(video.DisplayAspect(), displayAspect, 1e-9) << name;
  }
}

TEST_F(TestMedia, SubtitleCuesDecodeBack) {
  const TProbedFile file = ProbeFile(Clip("mkv_subrip"));
  ASSERT_EQ(file.Error, "");
  // Each cue in SubtitleCues is written as one packet.
  EXPECT_EQ(file.Streams.at(size_t(file.FirstStream(Subtitle))).PacketCount, int(std::size(SubtitleCues)));
}

TEST_F(TestMedia, UnknownEncoderFailsAndLeavesNoFile) {
  const std::string path = Scratch("bad.avi");
  const std::string error = WriteClip(path, {.VideoEncoder = "no_such_encoder"});
  EXPECT_NE(error.find("unknown encoder no_such_encoder"), std::string::npos) << error;
  // A write that fails on its encoder must not leave the target behind.
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(TestMedia, DamagedCopiesLeaveTheSourceAlone) {
  const std::string source = Clip("avi_mpeg4_mp3");
  const auto sourceSize = fs::file_size(source);
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // The source bytes are recorded before any copy is made, so the final checks can prove the
  // helpers only read it.
  const std::vector<char> original = read(source);

  // Keeps only the first 1000 bytes.
  ASSERT_EQ(WriteTruncatedCopy(source, Scratch("cut.avi"), 1000), "");
  EXPECT_EQ(fs::file_size(Scratch("cut.avi")), 1000u);

  ASSERT_EQ(WriteGarbledCopy(source, Scratch("garbled.avi"), 2000), "");
  const std::vector<char> garbled = read(Scratch("garbled.avi"));
  ASSERT_EQ(garbled.size(), original.size());
  // The garbled range is centred. For example, a 10000-byte file with 2000 garbled bytes gives
  // start 4000 and bytes 4000 to 5999. Only the prefix is required to be equal and the range to
  // differ somewhere.
  const size_t start = (original.size() - 2000) / 2;
  EXPECT_TRUE(std::equal(original.begin(), original.begin() + long(start), garbled.begin()));
  EXPECT_FALSE(std::equal(original.begin() + long(start), original.begin() + long(start) + 2000,
                          garbled.begin() + long(start)));

  ASSERT_EQ(WriteTextFile(Scratch("notes.mp4"), "not a video"), "");
  // 11 is the length of "not a video".
  EXPECT_EQ(fs::file_size(Scratch("notes.mp4")), 11u);
  ASSERT_EQ(WriteEmptyFile(Scratch("empty.avi")), "");
  EXPECT_EQ(fs::file_size(Scratch("empty.avi")), 0u);

  // After all four writes, the source still has its size and bytes.
  EXPECT_EQ(fs::file_size(source), sourceSize);
  EXPECT_EQ(read(source), original);
  // Plain text and an empty file must both fail to probe, despite their media extensions.
  EXPECT_NE(ProbeFile(Scratch("notes.mp4")).Error, "");
  EXPECT_NE(ProbeFile(Scratch("empty.avi")).Error, "");
}
