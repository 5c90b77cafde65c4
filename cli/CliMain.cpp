// clipvane-cli: converts the files given on the command line with an output profile, one after
// another or several at once, as the window's conversion queue does. See UsageText() for the options.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CliConverter.h"
#include "CliOptions.h"
#include "FillComboOutputFormatPAS.h"
#include "MediaLibraries.h"
#include "RunTally.h"
#include "SampleClip.h"

namespace {

// 0 means every file ended Done. 1 means a file failed or the libraries could not be bound. 2
// means a usage error.
constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

void ReportVersion(TMediaLibrary& library, unsigned version) {
  // For example, version 0x3D0364 = 3998564 prints as 61.3.100.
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
  // The filter library is bound only here. If that fails, its error text replaces the version
  // line, and the other versions still print.
  if (BindLibraryOnUse(AVFilterLibrary()))
    ReportVersion(AVFilterLibrary(), av::avfilter_version());
  else
    std::printf("  %-12s %s\n", AVFilterLibrary().Name(), AVFilterLibrary().ErrorText().c_str());
}

void PrintItems(const char* option, const TDropDown& dropDown) {
  std::printf("  %-16s", option);
  if (dropDown.Items.empty()) std::printf(" (not offered)");
  for (size_t i = 0; i < dropDown.Items.size(); ++i) {
    std::printf("%s\"%s\"%s", i ? ", " : " ", dropDown.Items[i].c_str(),
                static_cast<int>(i) == dropDown.ItemIndex ? " (default)" : "");
  }
  std::printf("\n");
}

// Every profile; with --profile, that profile's settings items and defaults.
void ListProfiles(const TCliOptions& options) {
  if (options.Profile.empty()) {
    // Separator entries are list dividers and are not printed.
    for (const char* entry : OutputFormatEntries) {
      if (!IsSeparator(entry)) std::printf("%s\n", entry);
    }
    return;
  }
  TWindowModel model;
  // Usage errors about the profile or its items surface here, before anything is printed.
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

void WriteToStandardError(const char* text) {
  // write is safe inside a signal handler, unlike stdio. Its result is ignored because a failed
  // message cannot be reported from there.
  const ssize_t written = write(STDERR_FILENO, text, std::strlen(text));
  (void)written;
}

int64_t MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The monotonic clock ignores changes to the wall clock. For example, tv_sec 5 and tv_nsec
  // 250000000 give 5250.
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// Ctrl-C: the first asks the running file to stop, which finishes its output (trailer and all).
// Further ones are ignored while that happens, since ending the program then would leave the output
// without its index; only two more within a few seconds force the program to quit at once.
constexpr int64_t ForceWindowMilliseconds = 3000;
volatile std::sig_atomic_t Interrupts = 0;
volatile std::sig_atomic_t SeveralAtOnce = 0;  // --jobs other than 1: the messages speak of outputs
volatile int64_t LastIgnoredInterrupt = 0;

extern "C" void OnInterrupt(int) {
  // Every Ctrl-C is counted. Only the first asks the queue to stop.
  Interrupts = Interrupts + 1;
  if (Interrupts == 1) {
    TCliConverter::RequestStop();
    WriteToStandardError(SeveralAtOnce ? "\nclipvane-cli: stopping; the running outputs are being finished\n"
                                       : "\nclipvane-cli: stopping; the current output is being finished\n");
    return;
  }
  const int64_t now = MonotonicMilliseconds();
  // The second Ctrl-C only records its time, because no earlier ignored one exists. A later one
  // quits only if it comes within 3000 ms of the last ignored one. With the second at 10000 ms, a
  // third at 12500 quits. A third at 14000 is ignored and becomes the new reference.
  if (LastIgnoredInterrupt != 0 && now - LastIgnoredInterrupt <= ForceWindowMilliseconds) {
    WriteToStandardError(SeveralAtOnce ? "\nclipvane-cli: quitting at once; the running outputs are left incomplete\n"
                                       : "\nclipvane-cli: quitting at once; the current output is left incomplete\n");
    // _exit skips destructors and atexit handlers. 130 is the shell's 128 plus SIGINT's number 2.
    _exit(130);
  }
  LastIgnoredInterrupt = now;
  WriteToStandardError(SeveralAtOnce
                           ? "\nclipvane-cli: still finishing the running outputs; press Ctrl-C again to quit at once\n"
                           : "\nclipvane-cli: still finishing the current output; press Ctrl-C again to quit at once\n");
}

void HandleInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  // SA_RESTART lets system calls interrupted by the handler resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  // No other signals are blocked while the handler runs.
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

int Main(int argc, char** argv) {
  // argv + 1 skips the program's name.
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
  // Libraries are needed only from here on, so --help and --list-profiles work without them.
  if (!component.BindMediaLibraries("", true)) {
    std::fprintf(stderr, "Clipvane cannot use the media libraries: %s\n", component.LastErrorText().c_str());
    return ExitFailed;
  }
  if (options.Version) {
    PrintVersion(component);
    return ExitDone;
  }

  std::vector<std::string> files = options.Files;
  if (!options.DemoFolder.empty()) {
    std::error_code error;
    // Creation errors are ignored here. A folder that cannot be made fails the sample write below.
    std::filesystem::create_directories(options.DemoFolder, error);
    const std::string sample = (std::filesystem::path(options.DemoFolder) / "clipvane-sample.avi").string();
    if (const std::string failure = WriteSampleClip(sample); !failure.empty()) {
      std::fprintf(stderr, "Cannot write the sample clip %s: %s\n", sample.c_str(), failure.c_str());
      return ExitFailed;
    }
    std::printf("Sample clip (3 s test pattern and tone): %s\nProfile: %s\n", sample.c_str(),
                model.ComboOutputFormat.Text().c_str());
    // The sample converts first, into the demo folder, which replaces the chosen output folder.
    files.insert(files.begin(), sample);
    model.EditOutputFolder = options.DemoFolder;
  }
  // Usage errors end in main with exit code 2.
  if (files.empty()) throw TUsageError("no input file given (see --help)");
  std::error_code error;
  // A missing folder and one whose state cannot be read both fail this check.
  if (!std::filesystem::is_directory(model.EditOutputFolder, error)) {
    throw TUsageError("the output folder \"" + model.EditOutputFolder + "\" does not exist");
  }

  std::string extraOptions;
  // Run expects name=value lines, so each pair ends with a line feed.
  for (const std::string& pair : options.ExtraOptions) extraOptions += pair + "\n";
  component.SetCodecThreads(0);
  if (options.Log) {
    component.OnLog = [](int, TLogLevel, const std::string& line) {
      std::fprintf(stderr, "%s\n", WithLineFeeds(line).c_str());
    };
  }
  TCliReport report(options.JsonProgress, stdout);
  TCliConverter converter(component, model, report);
  // Kept until the program ends, so that a late Ctrl-C does not cut the teardown short.
  SeveralAtOnce = options.Jobs != 1;
  // The handler is installed only after the converter exists, so a stop request always reaches a
  // queue.
  HandleInterrupts();
  // Jobs goes to TJobSlots, where 0 means Auto.
  const std::vector<TFileReport> reports = converter.Run(files, extraOptions, options.Jobs);
  // After several files, how they ended, as the window's completion box counts them.
  TRunTally tally;
  for (const TFileReport& fileReport : reports) tally.Count(fileReport.State);
  // The summary is left out for one file and for JSON output, so stdout keeps only the
  // machine-readable lines.
  if (files.size() > 1 && !options.JsonProgress) std::printf("%s\n", tally.Text().c_str());
  // After a stop, unstarted files have no report, so the size check also fails on a stopped run.
  const bool allDone = reports.size() == files.size() &&
                       std::all_of(reports.begin(), reports.end(), [](const TFileReport& r) { return r.State == "Done"; });
  return allDone ? ExitDone : ExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  // Only usage errors are caught here. Any other exception leaves main.
  try {
    return Main(argc, argv);
  } catch (const TUsageError& error) {
    std::fprintf(stderr, "clipvane-cli: %s\n", error.what());
    return ExitUsage;
  }
}
