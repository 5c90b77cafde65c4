/*
 * Maps the volume track bar to engine values and a row's video size to an aspect text.
 */
#include "JobOptions.h"

#include <algorithm>
#include <cmath>

#include "PictureShape.h"
#include "TextConversions.h"

int VolumeValue(int position) { return VolumeTable[std::clamp(position, 0, VolumePositionCount - 1)].Volume; }

std::string AspectFromVideoSize(const std::string& videoSize) {
  const std::string fallback = "1.3333";
  std::string size = Trim(videoSize);
  if (size.empty()) size = "640x480";
  const size_t x = size.find('x');
  if (x == std::string::npos) return fallback;
  double width = 0.0;
  double height = 0.0;
  if (!TryStrToFloat(size.substr(0, x), width) || !TryStrToFloat(size.substr(x + 1), height)) return fallback;
  const double ratio = width / height;
  // A zero height gives an infinite ratio and a zero width a ratio of 0; both fall back to 1.3333.
  if (!std::isfinite(ratio) || ratio <= 0.0 || ratio > 1e9) return fallback;
  return AspectText(ratio);
}
