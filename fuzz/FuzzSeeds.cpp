// Writes the seed corpora of the fuzz targets: small generated clips in the common containers (for
// opening and converting) and option text that reaches every kind of named option. Usage:
//   fuzz_seeds CORPUS_FOLDER
// makes CORPUS_FOLDER/set_option, CORPUS_FOLDER/open_input and CORPUS_FOLDER/transcode.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ClipWriter.h"
#include "MediaLibraries.h"

namespace {

namespace fs = std::filesystem;

// Short and small: a fuzzer mutates a few kilobytes far better than a few hundred.
testmedia::TClipSpec Small(testmedia::TClipSpec clipSpec) {
  clipSpec.Width = 64;
  clipSpec.Height = 48;
  if (clipSpec.SampleRate == 44100) clipSpec.SampleRate = 8000;
  clipSpec.Channels = 1;
  // Subtitle clips keep their length: the cues come at 0.1 s and 0.5 s.
  if (clipSpec.SubtitleEncoder.empty()) clipSpec.DurationSeconds = 0.2;
  return clipSpec;
}

struct TMediaSeed {
  const char* FileName;
  testmedia::TClipSpec Spec;
};

const TMediaSeed MediaSeeds[] = {
    {"mpeg4_mp3.avi", Small({.VideoEncoder = "mpeg4", .AudioEncoder = "libmp3lame"})},
    {"h264_aac.mp4", Small({.VideoEncoder = "libx264", .AudioEncoder = "aac"})},
    {"mpeg2_mp2.mpg", Small({.VideoEncoder = "mpeg2video", .AudioEncoder = "mp2", .SampleRate = 48000})},
    {"mpeg4_subrip.mkv", Small({.VideoEncoder = "mpeg4", .SubtitleEncoder = "subrip"})},
    {"vorbis.ogg", Small({.AudioEncoder = "libvorbis"})},
    {"tone.wav", Small({.AudioEncoder = "pcm_s16le"})},
    {"tone.mp3", Small({.AudioEncoder = "libmp3lame"})},
    {"mpeg4.mov", Small({.VideoEncoder = "mpeg4"})},
    {"mpeg2.ts", Small({.Container = "mpegts", .VideoEncoder = "mpeg2video", .AudioEncoder = "mp2",
                        .SampleRate = 48000})},
};

// One or a few option lines per seed, covering the kinds of the option table: flags, stored
// numbers, times, sizes, rates, maps, codec names and tags, matrices, presets and generic options.
const char* const OptionSeeds[] = {
    "s=320x240\nr=25\naspect=16:9",
    "croptop=2\ncropbottom=4\npadleft=8\npadcolor=ff8000",
    "vcodec=mpeg4\nacodec=libmp3lame\nab=128k\nar=44100\nac=2",
    "vcodec=copy\nacodec=copy\nvtag=XVID\natag=mp4a",
    "map=0:0\nmap=0:1:0:0\nmap_meta_data=0:0",
    "t=00:00:01.500\nss=2.5\nitsoffset=-1\nitsscale=0:1.25",
    "timestamp=2008-01-31 12:00:00\ntitle=A\nauthor=B\ngenre=C",
    "target=pal-dvd",
    "target=ntsc-vcd\nb=1150k",
    "qscale=3\npass=1\npasslogfile=stats\nsameq",
    ("intra_matrix=16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,"
     "16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,16"),
    "pix_fmt=yuv420p\nvsync=2\nasync=100\nvol=512",
    "f=mp4\nv=3\nfs=1000000\nvframes=10\naframes=5",
    "g=12\nbf=2\nflags=+qpel\nmaxrate=2000k\nbufsize=1835k",
    "rc_override=0,100,2/101,200,-0.5\nme_threshold=5\ndc=9",
    "newvideo\nnewaudio\nnewsubtitle",
    "programid=1\nvdt=8\ntop=1\nintra\ndeinterlace",
    "sws_flags=bicubic\nthreads=2\nloop_output=0",
};

bool WriteText(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s CORPUS_FOLDER\n", argv[0]);
    return 2;
  }
  if (!BindAllLibraries("", true)) {
    std::fprintf(stderr, "The media libraries cannot be bound: %s\n", MediaLibraryError().c_str());
    return 1;
  }
  av::av_log_set_level(AV_LOG_QUIET);
  const fs::path root = argv[1];
  const fs::path options = root / "set_option", open = root / "open_input", transcode = root / "transcode";
  for (const fs::path& folder : {options, open, transcode}) fs::create_directories(folder);

  int failures = 0;
  int number = 0;
  for (const char* text : OptionSeeds) {
    if (!WriteText(options / ("seed-" + std::to_string(++number) + ".txt"), text)) ++failures;
  }
  for (const TMediaSeed& seed : MediaSeeds) {
    const fs::path path = open / seed.FileName;
    const std::string error = testmedia::WriteClip(path.string(), seed.Spec);
    if (!error.empty()) {
      std::fprintf(stderr, "%s: %s\n", seed.FileName, error.c_str());
      ++failures;
      continue;
    }
    fs::copy_file(path, transcode / seed.FileName, fs::copy_options::overwrite_existing);
  }
  return failures == 0 ? 0 : 1;
}
