// The file types the open dialog offers, as description and pattern pairs in the order shown; the
// first pair is selected when the dialog opens. Pattern lists are kept as written, blanks included.
#pragma once

#include <span>
#include <string>

struct TFileTypeFilter {
  const char* Description;
  const char* Patterns;  // ";"-separated, for example "*.mov; *.qt"
};

std::span<const TFileTypeFilter> OpenDialogFilters();

// Types the media libraries read that the list above does not name, for the window's "All Supported
// Files" entry: ";"-separated, as the patterns above.
const char* MoreReadablePatterns();

// The pairs joined with "|", with a "|" after the last pattern list.
std::string OpenDialogFilterText();
