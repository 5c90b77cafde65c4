/*
 * Tallies how each file of a run ended and builds the run's closing summary text from the three
 * counts.
 */
#include "RunTally.h"

// Only exact texts match, so "done" or "Done " count nothing.
void TRunTally::Count(const std::string& state) {
  if (state == "Done")
    ++Done;
  else if (state == "Fail")
    ++Failed;
  else if (state == "Abort")
    ++Stopped;
}

std::string TRunTally::Text() const {
  std::string text = std::to_string(Done) + " done";
  if (Failed > 0) text += ", " + std::to_string(Failed) + " failed";
  if (Stopped > 0) text += ", " + std::to_string(Stopped) + " stopped";
  return text;
}
