// The output-format drop-down: its 62 entries (54 profiles and 8 separator lines) and the handling
// of a new selection, which refuses separators and applies the chosen profile's settings.
#pragma once

#include <array>

#include "WindowModel.h"

// A separator line: 14 spaces and 41 hyphens.
inline constexpr const char* SeparatorText = "              -----------------------------------------";
constexpr int OutputFormatCount = 62;
extern const std::array<const char*, OutputFormatCount> OutputFormatEntries;

// Whether a drop-down text is a separator line (it contains 14 spaces and 4 hyphens).
bool IsSeparator(const std::string& text);

// Fills the output-format drop-down with the 62 entries and selects position 0.
void FillOutputFormatList(TWindowModel& model);

// Runs when the selected output format changes (and once when the window is first shown). A separator
// is refused: the previous accepted position is selected again, nothing else changes, and the result
// is false. Otherwise the profile's settings fill the settings drop-downs, CurrentFormatKey follows the
// profile and LastFormatIndex the selected position; the result is true, and the window then shows
// CurrentFormatKey in its rows' "Output" column.
bool SelectOutputFormat(TWindowModel& model);
