// Damaged and fake media files for the error paths. Each helper writes a new file and never
// changes its source; it returns an error text, empty on success.
#pragma once

#include <cstdint>
#include <string>

namespace testmedia {

// Copies the first `bytes` bytes of source into target.
std::string WriteTruncatedCopy(const std::string& source, const std::string& target, uint64_t bytes);
// Copies source into target with `length` bytes in the middle replaced by deterministic garbage.
std::string WriteGarbledCopy(const std::string& source, const std::string& target, uint64_t length);
// Writes plain text (for example under a media file extension).
std::string WriteTextFile(const std::string& target, const std::string& text);
// Writes an empty file.
std::string WriteEmptyFile(const std::string& target);

}  // namespace testmedia
