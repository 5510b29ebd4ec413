// The whole of `nandjob JOB.json [--check] [--report FILE] [--dump DIR
// [--blocks A:B]]` after argument parsing, so tests see exactly what the
// tool does. With check set the status is kExitPassed when the outcome
// matches the job's "expect" and kExitFailed when it does not.
#pragma once
#include <cstdio>
#include <string>

namespace nandjob {

enum ExitStatus {
  kExitPassed = 0,  // every populated socket passed
  kExitFailed = 1,  // at least one socket failed
  kExitBadJob = 2,  // bad job file or command line; nothing was run or written
  kExitTool = 3,    // the run could not be carried out, or its output not written
};

struct CliOptions {
  std::string job;
  std::string report;   // "" = none
  std::string dumpDir;  // "" = none
  std::string blocks;   // "" = default range
  bool check = false;   // compare the outcome with the job's "expect"
};

int RunCli(const CliOptions& options, std::FILE* out, std::FILE* err, bool progressOnTerminal);

}  // namespace nandjob
