// A prepared engine whose log callback keeps every line, for tests of options and presets.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "FFmpeg.h"

namespace testmedia {

struct TLoggingEngine {
  TCustomFFmpeg Engine;
  std::vector<std::pair<int, std::string>> Lines;  // level, text

  TLoggingEngine() {
    EXPECT_TRUE(BindAllLibraries("", true)) << MediaLibraryError();
    Engine.PrepareJob();
    Engine.FLogCallback = [this](TCustomFFmpeg&, int level, const std::string& text) {
      Lines.emplace_back(level, text);
    };
  }
  bool Logged(int level, const std::string& text) const {
    for (const auto& line : Lines)
      if (line.first == level && line.second == text) return true;
    return false;
  }
};

}  // namespace testmedia
