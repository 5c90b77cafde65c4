// Fuzz target: arbitrary bytes opened as an input, the way a job opens it (OpenInputFile: demuxer
// detection, stream probing, decoder contexts, the explanation of a failed open) and the way the
// file list probes it (TAVProbe with its file and video stream descriptions).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "AVProbe.h"
#include "FFmpeg.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::BindLibrariesQuietly();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteScratchFile("input", data, size);
  try {
    TCustomFFmpeg engine;
    engine.PrepareJob();
    engine.OpenInputFile(path);
  } catch (const std::exception&) {
    // An exception with a message is how the engine refuses an input.
  }
  TAVProbe probe;
  if (probe.LoadFile(path)) {
    TAVFileInfo file;
    probe.GetFileInfo(file);
    TAVVideoStreamInfo video;
    probe.GetVideoStreamInfo(-1, video);
    for (int i = 0; i < probe.StreamCount(); ++i) probe.GetVideoStreamInfo(i, video);
  }
  return 0;
}
