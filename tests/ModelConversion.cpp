#include "ModelConversion.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "CliConverter.h"

std::vector<TFileReport> ConvertWithModel(const TWindowModel& model, const std::vector<std::string>& inputs) {
  ZUVerivERO component;
  if (!component.BindMediaLibraries("", true)) {
    ADD_FAILURE() << "the media libraries cannot be bound";
    return {};
  }
  component.SetCodecThreads(0);
  FILE* log = std::tmpfile();
  TCliReport report(true, log);
  std::vector<TFileReport> results;
  {
    TCliConverter converter(component, model, report);
    results = converter.Run(inputs, "");
  }
  std::fclose(log);
  return results;
}
