// Runs clipvane-cli as a separate program for the tests, capturing what it prints.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ClipCatalogue.h"

namespace clitest {

struct TRunResult {
  int ExitStatus = -1;  // -1 when the program did not exit normally
  std::string Out;
  std::string Err;
};

// Runs clipvane-cli with the arguments; standard error goes through a file in `scratch`. Each line of
// its standard output is passed to onLine; when that returns true, the program gets `interrupts`
// SIGINTs, 50 ms apart (once).
TRunResult RunCli(const std::vector<std::string>& args, const std::string& scratch,
                  const std::function<bool(const std::string&)>& onLine = {}, int interrupts = 1);

class CliTest : public testmedia::TMediaTest {
 protected:
  TRunResult Run(const std::vector<std::string>& args, const std::function<bool(const std::string&)>& onLine = {},
                 int interrupts = 1) {
    return RunCli(args, FScratch.Path().string(), onLine, interrupts);
  }
  std::string Folder() const { return FScratch.Path().string(); }
};

}  // namespace clitest
