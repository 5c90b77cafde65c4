/*
 * Runs one conversion the way the command line does, for tests: a freshly bound component, log
 * lines copied into the caller's vector when one is given, and progress written to a temporary
 * file.
 */
#include "ModelConversion.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "CliConverter.h"

std::vector<TFileReport> ConvertWithModel(const TWindowModel& model, const std::vector<std::string>& inputs,
                                          std::vector<std::string>* log) {
  ZUVerivERO component;
  if (!component.BindMediaLibraries("", true)) {
    ADD_FAILURE() << "the media libraries cannot be bound";
    return {};
  }
  component.SetCodecThreads(0);
  if (log) component.OnLog = [log](int, TLogLevel, const std::string& line) { log->push_back(line); };
  FILE* progress = std::tmpfile();
  TCliReport report(true, progress);
  std::vector<TFileReport> results;
  {
    TCliConverter converter(component, model, report);
    results = converter.Run(inputs, "");
  }
  std::fclose(progress);
  return results;
}
