// Fuzz target: arbitrary bytes converted with the default profile, through the job builder and the
// engine component as the command-line converter does it, limited to one second of output. The job
// runs on the calling thread (no workers); every input must end with a terminate event, whatever
// the bytes are.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FFmpegComponent.h"
#include "FillComboOutputFormatPAS.h"
#include "FuzzSupport.h"
#include "JobBuilder.h"

namespace {

struct TFuzzConverter {
  ZUVerivERO Component;
  TWindowModel Model;
  TJobBuilder Builder{Component, Model};
  int Terminated = 0;

  TFuzzConverter() {
    if (!Component.BindMediaLibraries("", true)) std::abort();
    Model.ComboOutputFormat.ItemIndex = 0;  // the default profile
    SelectOutputFormat(Model);
    Model.EditOutputFolder = fuzz::ScratchFolder() + "/out";
    std::filesystem::create_directories(Model.EditOutputFolder);
    Model.CheckBoxOverWrite = true;
    Builder.OverridingOutputOptions = "t=1";
    Component.OnTerminate = [this](int index, bool, bool, const std::string&) {
      if (index >= 0) ++Terminated;
    };
  }
};

TFuzzConverter* Converter = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::BindLibrariesQuietly();
  Converter = new TFuzzConverter;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteScratchFile("input", data, size);
  Converter->Component.ClearJobs();
  int index = -1;
  std::string output;
  try {
    if (Converter->Builder.BuildJob(TFileRow{path, ""}, index, output) != TBuildOutcome::Built) return 0;
  } catch (const std::exception&) {
    return 0;
  }
  Converter->Terminated = 0;
  Converter->Component.StartConversion(0);
  if (Converter->Terminated != 1) {
    std::fprintf(stderr, "The job ended with %d terminate events\n", Converter->Terminated);
    std::abort();
  }
  Converter->Component.ClearJobs();
  return 0;
}
