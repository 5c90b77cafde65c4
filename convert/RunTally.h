// How the files of a run ended, counted for the report at its end (the window's completion box, the
// command-line converter's last line).
#pragma once

#include <string>

struct TRunTally {
  int Done = 0;
  int Failed = 0;   // ended "Fail" (refused or failed while converting)
  int Stopped = 0;  // ended "Abort"

  // Counts a file by its end state: "Done", "Fail" or "Abort"; other texts count nothing.
  void Count(const std::string& state);
  bool AllDone() const { return Failed == 0 && Stopped == 0; }
  // "4 done, 1 failed, 1 stopped": the files done, then the failed and the stopped ones when any.
  std::string Text() const;
};
