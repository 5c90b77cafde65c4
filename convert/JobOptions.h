// The parts of a job's output options that do not depend on the profile: the volume of the volume
// track bar and the aspect ratio of a row's video size.
#pragma once

#include <string>

struct TVolumeStep {
  const char* Label;  // text of the volume label
  int Volume;         // the engine's "vol" value (256 = unchanged)
};

// The track bar's positions 0 to 10. Position 5, the start position, is 255.
inline constexpr TVolumeStep VolumeTable[] = {
    {"0%", 1},     {"20%", 50},   {"40%", 100},  {"60%", 150},  {"80%", 200}, {"100%", 255},
    {"120%", 300}, {"140%", 350}, {"160%", 400}, {"180%", 450}, {"200%", 600}};
constexpr int VolumePositionCount = 11;

// The volume of a track-bar position; positions outside 0..10 are clamped.
int VolumeValue(int position);

// The aspect ratio of a row's "Video Size" text ("720x576" gives "1.25"), rounded to four decimals
// and written in its shortest form. No size gives the ratio of 640x480; a text that is not two
// numbers, or gives no positive ratio (a height of 0), gives "1.3333".
std::string AspectFromVideoSize(const std::string& videoSize);
