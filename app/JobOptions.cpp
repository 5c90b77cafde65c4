/*
 * Derives two output settings from the window's controls. The audio volume comes from a slider
 * position looked up in VolumeTable, and the frame aspect text comes from the aspect drop-down and
 * the file's video size.
 */
#include "JobOptions.h"

#include <algorithm>
#include <cmath>

#include "TextConversions.h"

// Positions outside the table are clamped to its first or last entry.
int VolumeValue(int position) { return VolumeTable[std::clamp(position, 0, VolumePositionCount - 1)].Volume; }

std::string AspectFromVideoSize(const std::string& videoSize) {
  const std::string fallback = "1.3333";
  std::string size = Trim(videoSize);
  // An empty size counts as 640x480, which gives 640/480 → 13333 ten-thousandths → "1.3333".
  if (size.empty()) size = "640x480";
  const size_t x = size.find('x');
  if (x == std::string::npos) return fallback;
  double width = 0.0;
  double height = 0.0;
  if (!TryStrToFloat(size.substr(0, x), width) || !TryStrToFloat(size.substr(x + 1), height)) return fallback;
  const double ratio = width / height;
  // A zero height gives an infinite ratio and a zero width gives 0, and both fall back.
  if (!std::isfinite(ratio) || ratio <= 0.0 || ratio > 1e9) return fallback;
  // Ten-thousandths, rounded half to even, written without trailing zeros.
  const long long units = std::llrint(ratio * 10000.0);
  std::string text = std::to_string(units / 10000);
  // Adding 10000 keeps the fraction's leading zeros. For example, 1.05 → 10500 → "0500" → trimmed
  // to "05" → "1.05".
  std::string fraction = std::to_string(10000 + units % 10000).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

std::string AspectRatioText(int aspectPosition, const std::string& videoSize) {
  switch (aspectPosition) {
    case 0: return AspectFromVideoSize(videoSize);
    case 1: return "4:3";
    case 2: return "16:9";
    // Any other position gives empty aspect text.
    default: return "";
  }
}
