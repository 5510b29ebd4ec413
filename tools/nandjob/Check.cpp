/*
 * Compares a finished job with what the caller expected and returns one line of text per
 * difference, so an empty list means the run went as expected. The exit status, the first host
 * error, the sockets' outcomes and the pages programmed from the scheme's own buffers are checked
 * in that order, and no difference stops the later checks.
 */
#include "tools/nandjob/Check.h"

#include <cstdio>

#include "tools/nandjob/Report.h"

namespace nandjob {

namespace {

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof(buf), "0x%08X", static_cast<unsigned>(v));
  return buf;
}

// A socket that neither passed nor failed never reached a verdict, and is shown as a failure.
std::string Outcome(const SocketResult& s) {
  if (s.passed) return "pass";
  if (!s.failed) return "FAIL (the run did not finish)";
  return "FAIL (" + FailureText(s.first) + ")";
}

// Builds the detail from the given parts only: step "erase" with address 0x20000 reads "FAIL
// (erase at 0x00020000)", and an address alone "FAIL (at 0x00020000)".
std::string Expected(const SocketExpect& e) {
  if (e.pass) return "pass";
  std::string t = "FAIL";
  std::string detail;
  if (e.stepGiven) detail = e.step;
  if (e.reportGiven) detail += (detail.empty() ? "" : ": ") + (e.report.empty() ? "no report" : e.report);
  if (e.addressGiven) detail += (detail.empty() ? "at " : " at ") + Hex(e.address);
  return detail.empty() ? t : t + " (" + detail + ")";
}

// Parts that were not given match anything, so a bare FAIL also accepts an unfinished run. Only
// the socket's first failure is compared.
bool Matches(const SocketExpect& e, const SocketResult& s) {
  if (e.pass) return s.passed;
  if (s.passed) return false;
  if (e.stepGiven && s.first.step != e.step) return false;
  if (e.reportGiven && s.first.report != e.report) return false;
  if (e.addressGiven && (!s.first.hasAddress || s.first.address != e.address)) return false;
  return true;
}

}  // namespace

std::vector<std::string> ExpectDifferences(const ExpectSpec& expect, const JobResult& result, int exitStatus) {
  std::vector<std::string> diffs;
  if (exitStatus != expect.exit)
    diffs.push_back("exit status " + std::to_string(exitStatus) + ", expected " + std::to_string(expect.exit));
  // Code 0 stands for no error on both sides, so an unexpected error and a missing one are both
  // caught here.
  const uint32_t got = result.errors.empty() ? 0 : result.errors.front().code;
  if (got != expect.hostError) {
    auto text = [](uint32_t code) { return code == 0 ? std::string("none") : std::to_string(code); };
    std::string d = "host error " + text(got);
    if (got != 0) d += " in " + result.errors.front().step + " (" + result.errors.front().text + ")";
    diffs.push_back(d + ", expected " + text(expect.hostError));
  }
  for (unsigned n = 1; n <= kSockets; ++n) {
    const SocketExpect& e = expect.sockets[n - 1];
    const SocketResult& s = result.sockets[n - 1];
    if (!e.given || Matches(e, s)) continue;
    diffs.push_back("socket " + std::to_string(n) + ": " + Outcome(s) + ", expected " + Expected(e));
  }
  for (const SocketResult& s : result.sockets) {
    // Holds for every socket that passed, even one without an expectation of its own; a failed
    // socket may have stopped before it got that far.
    if (!s.passed || s.ownPages >= expect.ownPages) continue;
    diffs.push_back("socket " + std::to_string(s.socket) + ": " + std::to_string(s.ownPages) +
                    " page(s) programmed from the scheme's own buffers, expected at least " +
                    std::to_string(expect.ownPages));
  }
  return diffs;
}

}  // namespace nandjob
