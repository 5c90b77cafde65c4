#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "MediaLibraries.h"

namespace fuzz {

void BindLibrariesQuietly() {
  if (!BindAllLibraries("", true)) {
    std::fprintf(stderr, "The media libraries cannot be bound: %s\n", MediaLibraryError().c_str());
    std::abort();
  }
  av::av_log_set_level(AV_LOG_QUIET);
}

const std::string& ScratchFolder() {
  // Never destroyed: the exit handler below still needs it.
  static const std::string& folder = *new std::string([] {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("clipvane-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    // Removed when the fuzzer ends normally; a crash leaves it for a look at what was written.
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(ScratchFolder(), error);
    });
    return path.string();
  }());
  return folder;
}

std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = ScratchFolder() + "/" + name;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

}  // namespace fuzz
