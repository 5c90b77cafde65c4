/*
 * Turns the converter's argument list into a TCliOptions, then applies it to a TWindowModel.
 * ParseCommandLine checks only what it can check alone: flags, numbers in range, aspect names and
 * name=value pairs. Settings items are stored as the given text together with a pointer to their
 * drop-down, because which items exist depends on the profile. ApplyCommandLine therefore selects
 * the profile first, through FindOutputFormat and SelectOutputFormat, and only then matches each
 * stored item with MatchItem. Every problem surfaces as a TUsageError carrying the message to
 * print.
 */
#include "CliOptions.h"

#include <algorithm>
#include <cctype>

#include "FillComboOutputFormatPAS.h"
#include "JobOptions.h"
#include "TextConversions.h"

namespace {

// Binds a settings option's name to the model drop-down it sets, as a pointer to member, so one
// table serves every settings option in both ParseCommandLine and ApplyCommandLine.
struct TSettingOption {
  const char* Name;
  TDropDown TWindowModel::*DropDown;
};

// Searched by exact name in ParseCommandLine's last branch; an option found neither here nor in
// the branches before it is unknown.
constexpr TSettingOption SettingOptions[] = {
    {"--video-codec", &TWindowModel::ComboVideoCodec},     {"--video-size", &TWindowModel::ComboVideoSize},
    {"--video-bitrate", &TWindowModel::ComboVideoBitrate}, {"--frame-rate", &TWindowModel::ComboVideoFramerate},
    {"--audio-codec", &TWindowModel::ComboAudioCodec},     {"--audio-bitrate", &TWindowModel::ComboAudioBitrate},
    {"--channels", &TWindowModel::ComboAudioChannels},     {"--sample-rate", &TWindowModel::ComboSamplingRate},
};

// The order gives the aspect drop-down position stored in TCliOptions::Aspect, so "16:9" is
// position 2; the name must match exactly, case included.
constexpr const char* AspectNames[] = {"Original", "4:3", "16:9"};

// Lower case, blanks at the ends removed and inner runs of blanks made single: "384  Kbps" and
// "384 kbps" read alike.
std::string Loose(const std::string& text) {
  std::string loose;
  for (const char c : text) {
    if (c == ' ') {
      // A blank is kept only after a non-blank, so leading blanks and all but the first blank of a
      // run are dropped; only the space character counts as a blank, not a tab.
      if (!loose.empty() && loose.back() != ' ') loose += ' ';
    } else {
      loose += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  // The rule above leaves at most one trailing blank, and it is removed here.
  if (!loose.empty() && loose.back() == ' ') loose.pop_back();
  return loose;
}

// Puts each item on its own indented, quoted line, to follow "valid items:" in a message; no items
// give an empty string.
std::string ItemList(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& item : items) list += "\n  \"" + item + "\"";
  return list;
}

int ParseInteger(const std::string& option, const std::string& text, int low, int high) {
  size_t used = 0;
  int value = 0;
  try {
    // std::stoi throws when there are no digits or the value is outside int; both cases end as
    // used == 0 and the usage error below.
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // The whole text must be read, so "5x" stops with used 1 of 2 and fails; a value outside
  // low..high, such as 0 for --jobs (1 to 256), fails too.
  if (used == 0 || used != text.size() || value < low || value > high) {
    throw TUsageError(option + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                      ", not \"" + text + "\"");
  }
  return value;
}

// Position in `items` of the item that `text` names: the equal item, else the one item that reads
// alike (case and blanks aside); -1 when there is none or several.
int MatchItem(const std::vector<std::string>& items, const std::string& text) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i] == text) return static_cast<int>(i);
  }
  int found = -1;
  for (size_t i = 0; i < items.size(); ++i) {
    if (Loose(items[i]) != Loose(text)) continue;
    // A second loosely equal item makes the text ambiguous, so it names none.
    if (found >= 0) return -1;
    found = static_cast<int>(i);
  }
  return found;
}

}  // namespace

TCliOptions ParseCommandLine(const std::vector<std::string>& args) {
  TCliOptions options;
  // Set by "--"; every later argument, even one starting with '-', is a file.
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    // An empty argument, one not starting with '-', and a lone "-" are all kept as files, in the
    // order given.
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      options.Files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // "--name=value" is "--name value".
    std::string inlineValue;
    bool hasInlineValue = false;
    // Only long options are split, at the first '=': "--profile=a=b" gives the value "a=b" and
    // "--aspect=" an empty value, while a short option such as -x always takes the next argument.
    if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
      inlineValue = arg.substr(arg.find('=') + 1);
      arg = arg.substr(0, arg.find('='));
      hasInlineValue = true;
    }
    // Gives the inline value, or else consumes the next argument by advancing i, whatever that
    // argument looks like: "--profile --log" takes "--log" as the profile text.
    auto value = [&]() -> std::string {
      if (hasInlineValue) return inlineValue;
      if (i + 1 >= args.size()) throw TUsageError(arg + " needs a value");
      return args[++i];
    };
    if (arg == "--help" || arg == "-h") {
      options.Help = true;
    } else if (arg == "--version") {
      options.Version = true;
    } else if (arg == "--list-profiles") {
      options.ListProfiles = true;
    } else if (arg == "--demo") {
      options.DemoFolder = value();
    } else if (arg == "--profile") {
      options.Profile = value();
    } else if (arg == "--output-folder") {
      options.OutputFolder = value();
    } else if (arg == "--log") {
      options.Log = true;
    } else if (arg == "--overwrite") {
      options.Overwrite = true;
    } else if (arg == "--volume") {
      // The volume is a trackbar position, checked against the number of positions the model has.
      options.Volume = ParseInteger(arg, value(), 0, VolumePositionCount - 1);
    } else if (arg == "--aspect") {
      const std::string aspect = value();
      const auto found = std::find(std::begin(AspectNames), std::end(AspectNames), aspect);
      if (found == std::end(AspectNames)) {
        throw TUsageError("--aspect takes Original, 4:3 or 16:9, not \"" + aspect + "\"");
      }
      options.Aspect = static_cast<int>(found - std::begin(AspectNames));
    } else if (arg == "--letterbox") {
      options.LetterBox = true;
    } else if (arg == "--deinterlace") {
      options.ExtraOptions.push_back("deinterlace");
    } else if (arg == "-x") {
      const std::string pair = value();
      // find succeeded, so pair is non-empty and pair[0] can be read; a leading '=' would leave an
      // empty name, while an empty value such as "ss=" passes.
      if (pair.find('=') == std::string::npos || pair[0] == '=') {
        throw TUsageError("-x takes name=value, not \"" + pair + "\"");
      }
      options.ExtraOptions.push_back(pair);
    } else if (arg == "--jobs" || arg == "-j") {
      const std::string jobs = value();
      // 0 stands for auto, as TCliOptions::Jobs documents; any other text must be a whole number
      // from 1 to 256.
      options.Jobs = jobs == "auto" ? 0 : ParseInteger(arg, jobs, 1, 256);
    } else if (arg == "--progress") {
      const std::string mode = value();
      if (mode != "json" && mode != "text") throw TUsageError("--progress takes json or text, not \"" + mode + "\"");
      options.JsonProgress = mode == "json";
    } else {
      const auto setting = std::find_if(std::begin(SettingOptions), std::end(SettingOptions),
                                        [&](const TSettingOption& s) { return arg == s.Name; });
      if (setting == std::end(SettingOptions)) throw TUsageError("unknown option " + arg);
      // Only the text is kept here. A repeated option appends a second choice, and because
      // ApplyCommandLine applies the choices in order, the last one wins.
      options.Settings.push_back({setting->DropDown, value(), setting->Name});
    }
  }
  return options;
}

int FindOutputFormat(const std::string& text) {
  // Without --profile, entry 0 is selected.
  if (text.empty()) return 0;
  std::vector<int> equal, containing;
  for (int i = 0; i < OutputFormatCount; ++i) {
    const std::string entry = OutputFormatEntries[i];
    // Separators are never candidates.
    if (IsSeparator(entry)) continue;
    // An exact match wins at once, even when other entries contain the text.
    if (entry == text) return i;
    if (LowerCase(entry) == LowerCase(text)) equal.push_back(i);
    if (LowerCase(entry).find(LowerCase(text)) != std::string::npos) containing.push_back(i);
  }
  // Every entry equal ignoring case is also in containing, so with two such entries the fallback
  // still reports them, with any other containing entries, as ambiguous. For a text like "ogg"
  // with no equal entry, the single entry containing it is returned.
  const std::vector<int>& matches = equal.size() == 1 ? equal : containing;
  if (matches.size() == 1) return matches[0];
  if (matches.empty()) throw TUsageError("no profile matches \"" + text + "\" (see --list-profiles)");
  std::string message = "\"" + text + "\" matches several profiles:";
  for (const int i : matches) message += "\n  " + std::string(OutputFormatEntries[i]);
  throw TUsageError(message);
}

void ApplyCommandLine(const TCliOptions& options, TWindowModel& model) {
  // The profile must be selected before the settings loop: SelectOutputFormat sets up the
  // drop-downs as the chosen profile offers them, and the loop matches against those items and
  // overrides the profile's preselection.
  model.ComboOutputFormat.ItemIndex = FindOutputFormat(options.Profile);
  SelectOutputFormat(model);
  for (const TSettingChoice& choice : options.Settings) {
    TDropDown& dropDown = model.*choice.DropDown;
    const int item = MatchItem(dropDown.Items, choice.Item);
    if (item < 0) {
      const std::string profile = model.ComboOutputFormat.Text();
      // A drop-down with no items means the profile offers no such setting at all, so there is no
      // list to show.
      if (dropDown.Items.empty()) {
        throw TUsageError(std::string(choice.Option) + " is not offered by the profile \"" + profile + "\"");
      }
      throw TUsageError(std::string(choice.Option) + " \"" + choice.Item + "\" is not offered by the profile \"" +
                        profile + "\"; valid items:" + ItemList(dropDown.Items));
    }
    dropDown.ItemIndex = item;
  }
  // The remaining fields are copied without further checks; Volume and Aspect were range-checked
  // while parsing, and the video zoom is chosen by its item text.
  model.EditOutputFolder = options.OutputFolder;
  model.CheckBoxOverWrite = options.Overwrite;
  model.TrackBar1 = options.Volume;
  model.ComboAspectRatio.ItemIndex = options.Aspect;
  model.ComboLetterBox.Select(options.LetterBox ? "LetterBox" : "None");
}

std::string UsageText() {
  return R"USAGE(Usage: clipvane-cli [OPTIONS] FILE...

Converts each FILE, one after another (or several at once, see --jobs), with an output profile into
the output folder. Each output is named after its input with the profile's extension; an existing
file gets a numbered name (name-1.mp4, ...) unless --overwrite is given. No input file given is ever
written, and no two files of a run get the same output.

Profile and settings:
  --profile TEXT         the output profile: its full text as --list-profiles shows it, or any
                         part of it that names only one profile ("iPhone Wide", "ogg");
                         default: the first profile, "3GP - Mobile Video Format (*.3gp)"
  --list-profiles        lists the profiles, and with --profile the settings items it offers
  --video-codec ITEM     a settings item the profile offers, as --list-profiles shows it
  --video-size ITEM        (for example --video-size "320 x 240"); case and extra blanks
  --video-bitrate ITEM     do not matter. Each profile preselects its own defaults.
  --frame-rate ITEM
  --audio-codec ITEM
  --audio-bitrate ITEM
  --channels Stereo|Mono
  --sample-rate ITEM
  --volume 0..10         volume position: 0 is 0 %, 5 (default) is 100 %, 10 is 200 %
  --aspect Original|4:3|16:9
                         aspect ratio; Original (default) keeps the input's picture shape
  --letterbox            fit the picture inside the profile's frame with its shape kept and
                         black bars around it (the window's "Video Zoom: LetterBox")
  --deinterlace          deinterlace every picture (the engine option "deinterlace")
  -x NAME=VALUE          an extra engine option (repeatable), for example -x ss=5 or -x t=10;
                         applied after the profile and the settings above, so it takes effect
                         over them (-x async=1, -x vsync=2, -x vcodec=mpeg4, -x ab=64k);
                         -x vhook="MODULE ARGS" runs a video hook module on every picture
                         (see README.md, "Video hook modules")

Output:
  --output-folder DIR    where the outputs go; default: the current folder
  --overwrite            replace existing output files
  --progress json        print one JSON object per line for each progress report and each file's
                         end (file, output, percentage, frame, size, state, message)
  --log                  print the engine's log lines on standard error

Simultaneous conversions:
  -j, --jobs N|auto      convert N files at once (default 1), at most as many as the CPUs this
                         program may use; "auto" starts one and adds another while the CPUs were
                         not busy over the last second and memory allows. It pays for audio files
                         and short or small clips, whose conversion keeps less than every core
                         busy; a large video conversion already uses every core and gains nothing.
                         Each file's lines name it; the files end in any order.

Other:
  --demo DIR             generate a short sample clip in DIR and convert it there
  --version              shows the version and the bound media libraries
  --help                 shows this text

Each file ends with "Done", "Abort" or "Fail" (with the reason); a file from which nothing could be
converted ends "Fail" and leaves no output. Ctrl-C stops the current file (with --jobs, every running
file), which is finished properly and marked "Abort"; no further file is started. Further Ctrl-Cs
while it is finished are ignored; two more within three seconds quit at once, leaving that output
incomplete.

Exit status: 0 when every file is "Done", 1 when any is "Fail" or "Abort", 2 for a usage error.
)USAGE";
}
