// nandjob: runs one programming job on the simulated gang programmer.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <cstdio>

#include "tools/nandjob/Cli.h"

// Parses the command line into a CliOptions and hands it to RunCli, whose return value becomes the
// exit status.
int main(int argc, char** argv) {
  nandjob::CliOptions o;
  CLI::App app{"Runs a programming job file on the simulated programmer and reports each socket."};
  app.add_option("job", o.job, "job file (JSON)")->required();
  app.add_flag("--check", o.check, "compare the outcome with the job's \"expect\"; exit 0 only when they match");
  app.add_option("--report", o.report, "write the results as JSON to FILE")->type_name("FILE");
  auto* dump =
      app.add_option("--dump", o.dumpDir, "write each socket's array (page then spare) to DIR")->type_name("DIR");
  // Given without --dump, this is a parse error.
  app.add_option("--blocks", o.blocks, "blocks to dump, first and last (default: 0 to the last block holding data)")
      ->type_name("A:B")
      ->needs(dump);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // CallForHelp derives from ParseError, so it must be caught first; help exits with 0.
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // Called only to print the message; CLI11's own error code is dropped.
    app.exit(e);
    return nandjob::kExitBadJob;
  }
  // Descriptor 2 is stderr, so redirecting stdout alone doesn't change the flag.
  return nandjob::RunCli(o, stdout, stderr, ::isatty(2) != 0);
}
