// Conversion benchmark, run by hand through scripts/bench.sh (not a test).
//   clipvane-bench generate <clip> <seconds> [busy|pattern|vga|tone]
//     writes a 1280x720 25 fps clip with a stereo tone: "busy" (the default) is H.264 at 8 Mbit/s
//     with grain, drifting detail and a burned-in time over the moving pattern, which an encoder
//     must spend its bit rate on; "pattern" is the plain pattern in MPEG-4 Part 2 at 4 Mbit/s;
//     "vga" is the busy picture at 640x480 and 3 Mbit/s; "tone" is the stereo tone alone, MP3 at
//     192 kbit/s 44.1 kHz (a song's file)
//   clipvane-bench convert <clip> <output> <target> [serial|pipelined|auto]
// converts through the engine and prints wall time, CPU time, cores busy (CPU / wall), pictures per
// second and the process's peak memory. Targets: "A" (MPEG-4 Part 2 1200 kbit/s + AAC 128 kbit/s
// 44.1 kHz) and "B" (libx264 2500 kbit/s + AAC 64 kbit/s 48 kHz) with one codec thread per core, as
// the command line converts, and "A1" and "B1", the same with one codec thread, as the window
// converts (the component's default); "mpeg4", "h264" (AAC 128 kbit/s), "deint" ("mpeg4" with
// deinterlacing) and "hook" ("mpeg4" with a custom hook on every picture) with one codec thread;
// "copy" copies both streams as they are into the output's container.
// The last argument chooses the run's loop: encoders on threads of their own, the single loop, or
// the engine's own choice (the default). Generating and converting run as separate processes, so
// the peak belongs to the conversion alone.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ClipWriter.h"
#include "FFmpeg.h"
#include "MediaLibraries.h"

namespace {

int Generate(const std::string& path, double seconds, const std::string& kind) {
  testmedia::TClipSpec clipSpec;
  const bool busy = kind != "pattern";
  const bool vga = kind == "vga";
  clipSpec.VideoEncoder = busy ? "libx264" : "mpeg4";
  clipSpec.Busy = busy;
  clipSpec.Width = vga ? 640 : 1280;
  clipSpec.Height = vga ? 480 : 720;
  clipSpec.VideoBitRate = vga ? 3000000 : busy ? 8000000 : 4000000;
  clipSpec.AudioEncoder = "aac";
  clipSpec.AudioBitRate = 192000;
  clipSpec.DurationSeconds = seconds;
  if (kind == "tone") {
    clipSpec.VideoEncoder.clear();
    clipSpec.AudioEncoder = "libmp3lame";
  }
  const std::string error = testmedia::WriteClip(path, clipSpec);
  if (!error.empty()) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  return 0;
}

int Convert(const std::string& input, const std::string& output, const std::string& target, const std::string& loop) {
  std::vector<std::pair<std::string, std::string>> options;
  const bool customHook = target == "hook";
  if (target == "A" || target == "A1")
    options = {{"vcodec", "mpeg4"}, {"b", "1200000"}, {"acodec", "aac"}, {"ab", "128000"}, {"ar", "44100"}};
  else if (target == "B" || target == "B1")
    options = {{"vcodec", "libx264"}, {"b", "2500000"}, {"acodec", "aac"}, {"ab", "64000"}, {"ar", "48000"}};
  else if (target == "mpeg4" || target == "deint" || customHook)
    options = {{"vcodec", "mpeg4"}, {"b", "1200000"}, {"acodec", "aac"}, {"ab", "128000"}};
  else if (target == "h264")
    options = {{"vcodec", "libx264"}, {"b", "2500000"}, {"acodec", "aac"}, {"ab", "128000"}};
  else if (target == "copy")
    options = {{"vcodec", "copy"}, {"acodec", "copy"}};
  else {
    std::fprintf(stderr, "unknown target %s (A, B, A1, B1, mpeg4, h264, deint, hook, copy)\n", target.c_str());
    return 2;
  }
  if (target == "deint") options.emplace_back("deinterlace", "");
  TFFmpeg engine;
  engine.PrepareJob();
  engine.FPipeline = loop == "pipelined" ? 1 : loop == "serial" ? 0 : -1;
  // The command line's codec threads: one per core; the window's: one.
  if (target == "A" || target == "B") engine.FThreadCount = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  bool pipelined = false;
  // The custom hook's cost: every picture to the bitmap and back, with one pixel changed.
  if (customHook)
    engine.FCustomHookCallback = [](TCustomFFmpeg&, THookBitmap& bitmap, int, int64_t, bool&, bool&) {
      bitmap.SetPixel(0, 0, 255, 255, 255);
    };
  engine.FLogCallback = [](TCustomFFmpeg&, int level, const std::string& text) {
    if (level <= 0) std::fprintf(stderr, "%s\n", text.c_str());
  };
  int frames = 0;
  engine.FProgressCallback = [&](TCustomFFmpeg& running, int frameNumber, int, int, float, float, int64_t, int) {
    frames = frameNumber;
    pipelined |= running.FEncodePipeline != nullptr;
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
  std::printf("%-6s %-9s %6d frames  wall %7.2f s  cpu %7.2f s  busy %4.2f  %6.1f fps  peak %6.1f MiB\n",
              target.c_str(), pipelined ? "pipelined" : "serial", frames, seconds, cpu, cpu / seconds,
              frames / seconds, usage.ru_maxrss / 1024.0);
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
  if (mode == "generate" && (argc == 4 || argc == 5)) return Generate(argv[2], std::atof(argv[3]), argc == 5 ? argv[4] : "");
  if (mode == "convert" && (argc == 5 || argc == 6)) return Convert(argv[2], argv[3], argv[4], argc == 6 ? argv[5] : "");
  std::fprintf(stderr,
               "usage: %s generate <clip> <seconds> [busy|pattern|vga|tone] | convert <clip> <output> "
               "<A|B|A1|B1|mpeg4|h264|deint|hook|copy> [serial|pipelined|auto]\n",
               argv[0]);
  return 2;
}
