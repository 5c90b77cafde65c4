/*
 * Keeps a fixed table of named clip descriptions and writes each clip to disk lazily, caching the
 * resulting path so later requests for the same name reuse the file. CatalogueClip finds the entry
 * through CatalogueEntry, binds the media libraries and writes with WriteClip into one
 * process-wide temporary folder, all under one mutex. TTempFolder makes a unique directory with
 * mkdtemp and deletes it recursively when destroyed. TMediaTest binds the libraries before each
 * test and writes per-test clips into its own scratch folder.
 */
#include "ClipCatalogue.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "MediaLibraries.h"

namespace testmedia {

const std::vector<TCatalogueClip>& ClipCatalogue() {
  // Built once on the first call, so the returned reference stays valid for the whole process. The
  // shown shape follows from width times sample aspect over height: 720 × 64/45 / 576 = 16/9, and
  // 240 × 16/9 / 320 = 4/3.
  static const std::vector<TCatalogueClip> catalogue = {
      {"avi_mpeg4_mp3", "mpeg4_mp3.avi", {.VideoEncoder = "mpeg4", .AudioEncoder = "libmp3lame"}},
      {"mp4_h264_aac", "h264_aac.mp4", {.VideoEncoder = "libx264", .AudioEncoder = "aac"}},
      {"mpg_mpeg2_mp2", "mpeg2_mp2.mpg", {.VideoEncoder = "mpeg2video", .AudioEncoder = "mp2", .SampleRate = 48000}},
      {"mkv_subrip",
       "subrip.mkv",
       {.VideoEncoder = "mpeg4", .AudioEncoder = "libvorbis", .SubtitleEncoder = "subrip"}},
      {"mkv_dvbsub", "dvbsub.mkv", {.VideoEncoder = "mpeg4", .SubtitleEncoder = "dvbsub"}},
      {"wav_s16", "tone.wav", {.AudioEncoder = "pcm_s16le"}},
      {"mp3_only", "tone.mp3", {.AudioEncoder = "libmp3lame"}},
      {"wav_mono", "mono.wav", {.AudioEncoder = "pcm_s16le", .SampleRate = 22050, .Channels = 1}},
      {"wav_6ch", "six_channels.wav", {.AudioEncoder = "pcm_s16le", .SampleRate = 48000, .Channels = 6}},
      {"avi_odd_size", "odd_size.avi", {.VideoEncoder = "mpeg4", .Width = 321, .Height = 241}},
      // Pictures of other shapes: a 16:9 PAL DVD frame, a 4:3 picture stored in tall pixels, a square.
      {"avi_wide_pal",
       "wide_pal.avi",
       {.VideoEncoder = "mpeg4", .Width = 720, .Height = 576, .SampleAspectNum = 64, .SampleAspectDen = 45,
        .DurationSeconds = 0.4}},
      {"avi_tall_pixels",
       "tall_pixels.avi",
       {.VideoEncoder = "mpeg4", .Width = 240, .Height = 320, .SampleAspectNum = 16, .SampleAspectDen = 9,
        .DurationSeconds = 0.4}},
      {"avi_square",
       "square.avi",
       {.VideoEncoder = "mpeg4", .Width = 320, .Height = 320, .SampleAspectNum = 1, .SampleAspectDen = 1,
        .DurationSeconds = 0.4}},
      {"mkv_gap",
       "gap.mkv",
       {.VideoEncoder = "mpeg4", .AudioEncoder = "aac", .GapFirstFrame = 10, .GapFrameCount = 5}},
  };
  return catalogue;
}

const TCatalogueClip& CatalogueEntry(const std::string& name) {
  // Linear search; the first entry with a matching name wins.
  for (const TCatalogueClip& clip : ClipCatalogue())
    if (clip.Name == name) return clip;
  throw std::invalid_argument("no clip named " + name);
}

std::string CatalogueClip(const std::string& name) {
  // These statics are shared by every test; the lock serialises lookup and writing so one name is
  // never written twice at once.
  static std::mutex lock;
  static TTempFolder folder;
  static std::map<std::string, std::string> written;
  const std::lock_guard guard(lock);
  if (auto found = written.find(name); found != written.end()) return found->second;
  const TCatalogueClip& clip = CatalogueEntry(name);
  // Nothing has been cached yet, so a failed bind or write is retried on the next request.
  if (!BindAllLibraries("", true)) throw std::runtime_error(MediaLibraryError());
  const std::string path = folder.File(clip.FileName);
  if (std::string error = WriteClip(path, clip.Spec); !error.empty()) throw std::runtime_error(error);
  // The path is stored only after a successful write.
  return written[name] = path;
}

TTempFolder::TTempFolder() {
  // mkdtemp needs the six trailing X characters and replaces them in place, hence the writable
  // string.
  std::string pattern = (std::filesystem::temp_directory_path() / "clipvane-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "creating " + pattern);
  FPath = pattern;
}

TTempFolder::~TTempFolder() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing; a failed removal leaves the folder
  // behind.
  std::filesystem::remove_all(FPath, ignored);
}

// An assertion in SetUp stops the test before its body runs.
void TMediaTest::SetUp() { ASSERT_TRUE(BindAllLibraries("", true)) << MediaLibraryError(); }

std::string TMediaTest::WriteScratchClip(const std::string& fileName, const TClipSpec& clipSpec) const {
  const std::string path = Scratch(fileName);
  const std::string error = WriteClip(path, clipSpec);
  // EXPECT rather than ASSERT, so the test goes on and the path is returned even if the file was
  // not written.
  EXPECT_EQ(error, "");
  return path;
}

}  // namespace testmedia
