/*
 * Runs the program at CLIPVANE_CLI as a child process and gathers what it writes. Its standard
 * output comes back through a pipe and is read as it arrives. Its standard error goes to a file in
 * the scratch folder, which is read once the child has exited. The parent splits the output into
 * lines for onLine, and the first line it accepts triggers one burst of SIGINTs.
 */
#include "CliRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace clitest {

TRunResult RunCli(const std::vector<std::string>& args, const std::string& scratch,
                  const std::function<bool(const std::string&)>& onLine, int interrupts) {
  int out[2];
  // If the pipe cannot be made, the default result comes back, with ExitStatus -1 and both texts
  // empty.
  if (pipe(out) != 0) return {};
  const std::string errPath = scratch + "/stderr.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(CLIPVANE_CLI)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(CLIPVANE_CLI, argv.data());
    // execv returns only when it fails, so the child exits with 127 instead of running the
    // parent's code.
    _exit(127);
  }
  // The parent must close its write end, or read never sees end-of-file and the loop blocks after
  // the child exits.
  close(out[1]);
  TRunResult result;
  std::string line;
  bool interrupted = false;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    for (ssize_t i = 0; i < n; ++i) {
      result.Out += buffer[i];
      if (buffer[i] != '\n') {
        line += buffer[i];
        continue;
      }
      // The interrupted flag limits this to one burst. Trailing text without a final newline is
      // kept in Out but never passed to onLine.
      if (onLine && !interrupted && onLine(line)) {
        for (int k = 0; k < interrupts; ++k) {
          // Apart, so that each arrives on its own rather than merging with a pending one.
          if (k > 0) usleep(50000);
          kill(pid, SIGINT);
        }
        interrupted = true;
      }
      line.clear();
    }
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal leaves ExitStatus at -1.
  if (WIFEXITED(status)) result.ExitStatus = WEXITSTATUS(status);
  std::ifstream err(errPath);
  std::stringstream text;
  text << err.rdbuf();
  result.Err = text.str();
  return result;
}

}  // namespace clitest
