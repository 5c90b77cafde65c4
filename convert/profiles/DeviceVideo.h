// What a profile's video must be for the device or player it is named for to play it: 8-bit 4:2:0
// pictures for every profile, at most the device's frame rate, and for H.264 the profile and the
// highest level the device decodes.
#pragma once

#include <string>

#include "OptionRecords.h"

// The H.264 profile and level limit of an output profile.
struct TH264Limit {
  int ProfileIdc;   // profile_idc of the standard: 66 Baseline, 77 Main
  int MaxLevelIdc;  // level_idc (the level times ten, 13 for 1.3); 0 for no limit
};

// The limit of a catalogue row: its device's, or Main without a level limit for a row that names no
// device (AVI with H.264, and any row whose codec the engine options change to H.264 later).
TH264Limit H264LimitOf(int profileId);

// The largest bit rate and coded picture buffer of an H.264 level for Baseline and Main, in bits
// per second and bits ({0, 0} for a level not in the standard's table).
struct TH264LevelRates {
  int MaxBitRate;
  int BufferSize;
};
TH264LevelRates H264LevelRates(int levelIdc);

// The engine options, one name=value pair per line, that make the video of `options` (filled by the
// row's rule) one that the row's device plays: the pixel format, the device's highest frame rate, and
// for H.264 the profile and a buffer model within the device's level. The encoder then signals the
// lowest level that fits the frame size, frame rate and bit rates; for the sizes and rates the device
// takes, never one above the device's. Empty when there is no video.
std::string DeviceVideoOptions(int profileId, const TOutputOptions& options);
