// What the fuzz targets share: binding the media libraries once, quietly, and a private scratch
// folder where each input's bytes become a file (the engine opens inputs by name).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Binds the media libraries from the system's search path and silences their log; aborts when
// they cannot be bound, since no input could then be tried.
void BindLibrariesQuietly();

// A folder of this process under the temporary folder, made on first use.
const std::string& ScratchFolder();

// Writes the bytes to `name` in the scratch folder and returns the file's path.
std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size);

}  // namespace fuzz
