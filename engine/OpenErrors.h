// The texts of failed file openings, chosen by what the library's error code means. The same table
// serves input opening, output creation, the media probe and the packet writer.
#pragma once

#include <string>

#include "MediaLibraries.h"

// The error code the engine uses for an image file name without a number pattern ("img%d.jpg").
constexpr int IMAGE_NUMBER_PATTERN_ERROR = AVERROR(EDOM);

// Refines the result of a failed avformat_open_input before its text is chosen. The library answers
// "invalid data" for several situations that deserve different texts:
// - with a forced demuxer the data was not what that demuxer expects: a header that cannot be parsed;
// - data that a demuxer recognises by its content but cannot open (a cut-off mp4 or avi), and an
//   empty file, are truncated or corrupted files: the I/O text;
// - anything else is data no demuxer recognises: the unknown-format text.
// Every other code is returned unchanged.
int ExplainOpenFailure(const std::string& fileName, bool formatForced, int error);

// What the library said it does not implement, from its messages (TLibraryMessageCapture): the
// subject of its first "... is not implemented" line ("unknown or unsupported codec tag: DWVW"),
// or empty.
std::string UnsupportedFeature(const std::string& libraryMessages);
