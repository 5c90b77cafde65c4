// Converts files as clipvane-cli does with a window model's selections, for the conversion tests.
#pragma once

#include <string>
#include <vector>

#include "CliReport.h"
#include "WindowModel.h"

// Converts `inputs` with the model's selections through a fresh component (codec threads as the
// command line sets them) and returns each file's report; the progress lines go to a scratch file,
// the log lines into `log` when one is given. Empty when the media libraries cannot be bound.
std::vector<TFileReport> ConvertWithModel(const TWindowModel& model, const std::vector<std::string>& inputs,
                                          std::vector<std::string>* log = nullptr);
