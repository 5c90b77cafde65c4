// The built-in catalogue of output profiles: 71 rows, of which 54 are offered in the output-format
// drop-down. A row's ProfileId equals its position and selects its settings step and its
// convert-time rule.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct TheAVCodec {
  const char* DisplayName;  // text of the profile in the output-format drop-down
  const char* FormatKey;    // upper-case key of the output container ("MP4", "3GP", ...)
  int32_t ProfileId;
};

constexpr int ProfileCount = 71;
extern const std::array<TheAVCodec, ProfileCount> ProfileCatalogue;

// Position of the row whose display name equals `text` exactly, or -1.
int FindProfile(const std::string& text);
