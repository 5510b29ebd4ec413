/*
 * Turns parsed options into one complete run and an exit status. A bad job or option is refused
 * before anything runs; after that the job runs while a Console prints live output, and then come
 * the summary, the dumps, the report and the verdict. Once the job is prepared, each way out goes
 * through the finish lambda, which with --check replaces the status by the result of comparing it
 * with what the job expects.
 */
#include "tools/nandjob/Cli.h"

#include <exception>

#include "tools/nandjob/Check.h"
#include "tools/nandjob/Console.h"
#include "tools/nandjob/Report.h"

namespace nandjob {

int RunCli(const CliOptions& options, std::FILE* out, std::FILE* err, bool progressOnTerminal) {
  PreparedJob job;
  BlockRange range;
  try {
    if (!options.blocks.empty()) {
      std::string why;
      if (options.dumpDir.empty()) throw JobError("--blocks", "only applies together with --dump");
      if (!ParseBlockRange(options.blocks, kBlocks, &range, &why)) throw JobError("--blocks", why);
    }
    job = Prepare(options.job);
    // Tested before the run, so a job with nothing to compare against ends as kExitBadJob instead
    // of after a long run.
    if (options.check && !job.desc.expect.given)
      throw JobError("expect", "missing (--check compares the outcome with it)");
  } catch (const JobError& e) {
    std::fprintf(err, "nandjob: %s: %s\n", options.job.c_str(), e.what());
    return kExitBadJob;
  }

  const JobSpec& desc = job.desc;
  std::fprintf(out, "nandjob: %s\n", options.job.c_str());
  std::string populated;
  for (unsigned n = 1; n <= kSockets; ++n)
    if (desc.sockets[n - 1].populated) populated += " " + std::to_string(n);
  std::fprintf(out, "  FPGA %s (0x%04X rev %u), sockets%s, image %u blocks, failure policy %s\n", desc.fpgaName.c_str(),
               desc.board.fpgaVersion, static_cast<unsigned>(desc.board.fpgaRevision), populated.c_str(),
               job.image.Blocks(), PolicyName(desc.policy));

  // A copy, because desc refers into job and the next lines move job into the run; finish needs
  // the expectation after that.
  const ExpectSpec expect = desc.expect;
  Console console(out, err, progressOnTerminal);
  JobRun run(std::move(job), &console);
  auto finish = [&](int status) -> int {
    if (!options.check) return status;
    const std::vector<std::string> diffs = ExpectDifferences(expect, run.Result(), status);
    for (const std::string& d : diffs) std::fprintf(out, "check: %s\n", d.c_str());
    if (diffs.empty())
      std::fprintf(out, "CHECK: the outcome is the one the job expects\n");
    else
      std::fprintf(out, "CHECK: %zu difference(s) from the outcome the job expects\n", diffs.size());
    std::fflush(out);
    return diffs.empty() ? kExitPassed : kExitFailed;
  };
  try {
    run.Run();
  } catch (const std::exception& e) {
    std::fprintf(err, "nandjob: the run stopped: %s\n", e.what());
    // With --check a stopped run is still compared, so a job that expects exit 3 can end with
    // kExitPassed here.
    return finish(kExitTool);
  }
  const JobResult& result = run.Result();

  std::fprintf(out, "\n%s", SummaryTable(run).c_str());
  for (const std::string& n : result.notes) std::fprintf(out, "note: %s\n", n.c_str());
  if (!result.toolError.empty()) std::fprintf(err, "nandjob: %s\n", result.toolError.c_str());

  int status = result.AllPassed() ? kExitPassed : kExitFailed;
  // A tool error outranks the socket results: even if all of them passed, the status becomes
  // kExitTool.
  if (!result.toolError.empty()) status = kExitTool;
  try {
    std::vector<DumpFile> dumps;
    if (!options.dumpDir.empty()) {
      // Dumps are written before the report because ReportJson takes the list of them; a null
      // range selects the default one.
      dumps = WriteDumps(run, options.dumpDir, options.blocks.empty() ? nullptr : &range);
      for (const DumpFile& d : dumps)
        std::fprintf(out, "dump: %s (%s, blocks %u to %u)\n", d.path.c_str(), d.readBack ? "read back" : "array",
                     d.firstBlock, d.firstBlock + d.blocks - 1);
    }
    if (!options.report.empty()) {
      WriteFileAtomic(options.report, ReportJson(run, dumps));
      std::fprintf(out, "report: %s\n", options.report.c_str());
    }
  } catch (const OutputError& e) {
    std::fprintf(err, "nandjob: %s\n", e.what());
    return finish(kExitTool);
  }
  unsigned passed = 0, total = 0;
  for (const SocketResult& s : result.sockets) {
    if (!s.populated) continue;
    ++total;
    if (s.passed) ++passed;
  }
  std::fprintf(out, "%s: %u of %u sockets passed%s\n", status == kExitPassed ? "PASS" : "FAIL", passed, total,
               result.notes.empty() ? "" : "; the job fails on the notes above");
  std::fflush(out);
  return finish(status);
}

}  // namespace nandjob
