// The built-in sample: a few seconds of generated test pattern and tone, for a first conversion.
#pragma once

#include <string>

// Writes the sample clip (MPEG-4 video 320 x 240 at 25 fps, MP3 stereo at 44100 Hz, 3 s) to path;
// returns an error text, empty on success. The media libraries must be bound.
std::string WriteSampleClip(const std::string& path);
