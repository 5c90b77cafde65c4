// Fuzz target: named options with arbitrary names and values. The input is option text, one
// name=value pair per line (a line without "=" is a name with an empty value); every pair goes to
// SetOption of one freshly prepared engine, and a refused pair does not stop the next.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "FFmpeg.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::BindLibrariesQuietly();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TCustomFFmpeg engine;
  engine.PrepareJob();
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t equals = line.find('=');
    const std::string name = line.substr(0, equals);
    const std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
    // "vhook" loads the library its value names: arbitrary code, not something to fuzz.
    if (name == "vhook") continue;
    try {
      engine.SetOption(name, value);
    } catch (const std::exception&) {
      // A refused option is an expected outcome; only crashes and sanitizer reports are findings.
    }
  }
  return 0;
}
