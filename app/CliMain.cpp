// clipvane-cli: converts the files given on the command line with an output profile, one after
// another, as the window's conversion queue does. See UsageText() for the options.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CliConverter.h"
#include "CliOptions.h"
#include "FillComboOutputFormatPAS.h"
#include "MediaLibraries.h"
#include "SampleClip.h"

namespace {

// Exit codes: 0 when every file ends Done, 1 for a failed file or unbound media libraries, and 2
// for a usage error caught in main.
constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

void ReportVersion(TMediaLibrary& library, unsigned version) {
  // The number packs the major, minor and micro versions into bits 16 and up, bits 8–15 and bits
  // 0–7. For example, 3801956 (0x3A0364) prints as 58.3.100.
  std::printf("  %-12s %s  %u.%u.%u\n", library.Name(), library.LibraryFileName().c_str(), version >> 16,
              (version >> 8) & 0xff, version & 0xff);
}

void PrintVersion(const ZUVerivERO& component) {
  std::printf("clipvane-cli, engine component %s\nMedia libraries bound:\n", component.Version().c_str());
  ReportVersion(AVCodecLibrary(), av::avcodec_version());
  ReportVersion(AVFormatLibrary(), av::avformat_version());
  ReportVersion(AVUtilLibrary(), av::avutil_version());
  ReportVersion(SwScaleLibrary(), av::swscale_version());
  ReportVersion(SwResampleLibrary(), av::swresample_version());
  ReportVersion(AVFilterLibrary(), av::avfilter_version());
}

void PrintItems(const char* option, const TDropDown& dropDown) {
  std::printf("  %-16s", option);
  // ItemIndex marks the default. An index that matches no item marks none.
  if (dropDown.Items.empty()) std::printf(" (not offered)");
  for (size_t i = 0; i < dropDown.Items.size(); ++i) {
    std::printf("%s\"%s\"%s", i ? ", " : " ", dropDown.Items[i].c_str(),
                static_cast<int>(i) == dropDown.ItemIndex ? " (default)" : "");
  }
  std::printf("\n");
}

// Every profile; with --profile, that profile's settings items and defaults.
void ListProfiles(const TCliOptions& options) {
  // Without a profile only the entry names are printed, and separator entries are skipped.
  if (options.Profile.empty()) {
    for (const char* entry : OutputFormatEntries) {
      if (!IsSeparator(entry)) std::printf("%s\n", entry);
    }
    return;
  }
  TWindowModel model;
  // The profile's drop-downs are filled here as a conversion would fill them, so the listing shows
  // the real items and defaults.
  ApplyCommandLine(options, model);
  std::printf("%s\n", model.ComboOutputFormat.Text().c_str());
  PrintItems("--video-codec", model.ComboVideoCodec);
  PrintItems("--video-size", model.ComboVideoSize);
  PrintItems("--video-bitrate", model.ComboVideoBitrate);
  PrintItems("--frame-rate", model.ComboVideoFramerate);
  PrintItems("--audio-codec", model.ComboAudioCodec);
  PrintItems("--audio-bitrate", model.ComboAudioBitrate);
  PrintItems("--channels", model.ComboAudioChannels);
  PrintItems("--sample-rate", model.ComboSamplingRate);
}

extern "C" void OnInterrupt(int) {
  TCliConverter::RequestStop();
  // The handler does nothing but set the stop flag, which is all it may safely do.
  std::signal(SIGINT, SIG_DFL);  // a second Ctrl-C ends the program at once
}

int Main(int argc, char** argv) {
  // argv + 1 skips the program's own name.
  const TCliOptions options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (options.Help) {
    std::printf("%s", UsageText().c_str());
    return ExitDone;
  }
  if (options.ListProfiles) {
    ListProfiles(options);
    return ExitDone;
  }
  TWindowModel model;
  ApplyCommandLine(options, model);  // refuses a wrong profile or item before anything is converted

  ZUVerivERO component;
  if (!component.BindMediaLibraries("", true)) {
    std::fprintf(stderr, "Clipvane cannot use the media libraries: %s\n", component.LastErrorText().c_str());
    return ExitFailed;
  }
  // Versions are reported only after binding, because they come from the bound libraries.
  if (options.Version) {
    PrintVersion(component);
    return ExitDone;
  }

  std::vector<std::string> files = options.Files;
  if (!options.DemoFolder.empty()) {
    std::error_code error;
    // A failure to create the folder is ignored here. The sample write below then fails and is
    // reported.
    std::filesystem::create_directories(options.DemoFolder, error);
    const std::string sample = (std::filesystem::path(options.DemoFolder) / "clipvane-sample.avi").string();
    if (const std::string failure = WriteSampleClip(sample); !failure.empty()) {
      std::fprintf(stderr, "Cannot write the sample clip %s: %s\n", sample.c_str(), failure.c_str());
      return ExitFailed;
    }
    std::printf("Sample clip (3 s test pattern and tone): %s\nProfile: %s\n", sample.c_str(),
                model.ComboOutputFormat.Text().c_str());
    // The sample converts first, and the demo folder replaces the chosen output folder.
    files.insert(files.begin(), sample);
    model.EditOutputFolder = options.DemoFolder;
  }
  // TUsageError reaches main's handler, which exits with code 2.
  if (files.empty()) throw TUsageError("no input file given (see --help)");
  std::error_code error;
  // A folder that is missing, and one that cannot be examined, both count as not a directory.
  if (!std::filesystem::is_directory(model.EditOutputFolder, error)) {
    throw TUsageError("the output folder \"" + model.EditOutputFolder + "\" does not exist");
  }

  std::string extraOptions;
  // Each name=value pair ends with a line feed, giving the line form that Run expects.
  for (const std::string& pair : options.ExtraOptions) extraOptions += pair + "\n";
  component.SetCodecThreads(0);
  if (options.Log) {
    component.OnLog = [](int, TLogLevel, const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  }
  TCliReport report(options.JsonProgress, stdout);
  TCliConverter converter(component, model, report);
  // The handler is in place only while Run converts. Afterwards a Ctrl-C ends the program at once.
  std::signal(SIGINT, OnInterrupt);
  const std::vector<TFileReport> reports = converter.Run(files, extraOptions);
  std::signal(SIGINT, SIG_DFL);
  // After a stop, files that never started have no report. The size check then fails, and the exit
  // code is 1.
  const bool allDone = reports.size() == files.size() &&
                       std::all_of(reports.begin(), reports.end(), [](const TFileReport& r) { return r.State == "Done"; });
  return allDone ? ExitDone : ExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  // Only usage errors are caught. Any other exception leaves main.
  try {
    return Main(argc, argv);
  } catch (const TUsageError& error) {
    std::fprintf(stderr, "clipvane-cli: %s\n", error.what());
    return ExitUsage;
  }
}
