// The command-line converter's arguments: parsing them, and applying them to the window model as the
// window's controls would be set.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "WindowModel.h"

// A wrong command line; the converter prints the message and exits with status 2.
class TUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TSettingChoice {
  TDropDown TWindowModel::*DropDown;
  std::string Item;
  const char* Option;  // the option that chose it, for messages
};

struct TCliOptions {
  bool Help = false;
  bool Version = false;
  bool ListProfiles = false;
  std::string DemoFolder;  // --demo: convert a generated sample in this folder
  std::string Profile;     // empty = the first profile
  std::string OutputFolder = ".";
  bool Overwrite = false;
  std::vector<TSettingChoice> Settings;
  int Volume = 5;
  int Aspect = 0;  // position in the aspect drop-down
  bool LetterBox = false;  // "LetterBox" in the video zoom drop-down
  std::vector<std::string> ExtraOptions;  // name=value, or a name alone for a flag
  bool JsonProgress = false;
  bool Log = false;  // the engine's log lines on standard error
  int Jobs = 1;      // files converted at once; 0 = auto (TJobSlots)
  std::vector<std::string> Files;
};

// Reads the arguments (without the program name); throws TUsageError.
TCliOptions ParseCommandLine(const std::vector<std::string>& args);

// The output-format entry that a --profile text names: the entry equal to it, else the one entry
// equal to it ignoring case, else the one entry containing it ignoring case. Throws TUsageError,
// listing the candidates, when none or several match. An empty text names the first entry.
int FindOutputFormat(const std::string& text);

// Selects the profile as the window does when the user picks it, then the settings items, the output
// folder, the overwrite choice, the volume, the aspect and the video zoom. An item the profile does not offer throws
// TUsageError with the list of valid items.
void ApplyCommandLine(const TCliOptions& options, TWindowModel& model);

// The help text.
std::string UsageText();
