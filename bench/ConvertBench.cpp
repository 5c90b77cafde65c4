// Conversion benchmark, run by hand through scripts/bench.sh (not a test).
//   clipvane-bench generate <clip> <seconds>    writes a 1280x720 25 fps clip with a stereo tone
//   clipvane-bench convert <clip> <output> <target>
// converts through the engine (target "mpeg4": MPEG-4 Part 2 1200 kbit/s + AAC 128 kbit/s;
// "h264": libx264 2500 kbit/s + AAC 128 kbit/s; "deint": "mpeg4" with deinterlacing; "hook": "mpeg4"
// with a custom hook on every picture) and prints pictures per second and the process's
// peak memory. Generating and converting run as separate processes, so the peak belongs to the
// conversion alone.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "ClipWriter.h"
#include "FFmpeg.h"
#include "MediaLibraries.h"

namespace {

int Generate(const std::string& path, double seconds) {
  testmedia::TClipSpec clipSpec;
  clipSpec.VideoEncoder = "mpeg4";
  clipSpec.Width = 1280;
  clipSpec.Height = 720;
  clipSpec.VideoBitRate = 4000000;
  clipSpec.AudioEncoder = "aac";
  clipSpec.AudioBitRate = 192000;
  clipSpec.DurationSeconds = seconds;
  const std::string error = testmedia::WriteClip(path, clipSpec);
  if (!error.empty()) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  return 0;
}

int Convert(const std::string& input, const std::string& output, const std::string& target) {
  std::vector<std::pair<std::string, std::string>> options;
  const bool customHook = target == "hook";
  if (target == "mpeg4" || target == "deint" || customHook)
    options = {{"vcodec", "mpeg4"}, {"b", "1200000"}, {"acodec", "aac"}, {"ab", "128000"}};
  else if (target == "h264")
    options = {{"vcodec", "libx264"}, {"b", "2500000"}, {"acodec", "aac"}, {"ab", "128000"}};
  else {
    std::fprintf(stderr, "unknown target %s (mpeg4, h264, deint, hook)\n", target.c_str());
    return 2;
  }
  if (target == "deint") options.emplace_back("deinterlace", "");
  TFFmpeg engine;
  engine.PrepareJob();
  // The custom hook's cost: every picture to the bitmap and back, with one pixel changed.
  if (customHook)
    engine.FCustomHookCallback = [](TCustomFFmpeg&, THookBitmap& bitmap, int, int64_t, bool&, bool&) {
      bitmap.SetPixel(0, 0, 255, 255, 255);
    };
  engine.FLogCallback = [](TCustomFFmpeg&, int level, const std::string& text) {
    if (level <= 0) std::fprintf(stderr, "%s\n", text.c_str());
  };
  int frames = 0;
  engine.FProgressCallback = [&frames](TCustomFFmpeg&, int frameNumber, int, int, float, float, int64_t, int) {
    frames = frameNumber;
  };
  const auto start = std::chrono::steady_clock::now();
  try {
    if (!engine.OpenInputFile(input)) throw FFMpegException(engine.FLastErrorText);
    for (const auto& [name, value] : options) engine.SetOption(name, value);
    if (!engine.OpenOutputFile(output)) throw FFMpegException(engine.FLastErrorText);
    engine.Transcode();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "conversion failed: %s\n", error.what());
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  engine.FreeFileState();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // CPU time too: on a shared machine the wall-clock rate depends on the other load.
  const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::printf("%-6s %6d frames %8.2f s %7.1f fps  cpu %8.2f s %7.1f fps/cpu-s  peak %7.1f MiB\n", target.c_str(),
              frames, seconds, frames / seconds, cpu, frames / cpu, usage.ru_maxrss / 1024.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!BindAllLibraries("", true)) {
    std::fprintf(stderr, "media libraries: %s\n", MediaLibraryError().c_str());
    return 1;
  }
  SetMediaLogLevel(0);  // errors only
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "generate" && argc == 4) return Generate(argv[2], std::atof(argv[3]));
  if (mode == "convert" && argc == 5) return Convert(argv[2], argv[3], argv[4]);
  std::fprintf(stderr, "usage: %s generate <clip> <seconds> | convert <clip> <output> <mpeg4|h264|deint|hook>\n",
               argv[0]);
  return 2;
}
