// The host stand-in's record of the module's conduct, as a test verdict.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/host/SimHost.h"

namespace testsupport {

// Everything the host stand-in holds against the module: its recorded
// problems (bad arguments, reports with an empty mask, of sockets already
// off or with an unknown operation ...), bad MemFree calls and the MemAlloc
// blocks still live.
inline std::vector<std::string> HostProblems(const sim::SimHost& host) {
  std::vector<std::string> out = host.Problems();
  for (const std::string& v : host.MemViolations()) out.push_back(v);
  if (host.MemLiveCount() != 0) {
    out.push_back(std::to_string(host.MemLiveCount()) + " MemAlloc block(s) of " + std::to_string(host.MemLiveBytes()) +
                  " bytes not freed");
  }
  return out;
}

// Fails the running test for each of them. Call it once the module's
// objects are gone, so that what they still hold counts as leaked.
inline void ExpectHostClean(const sim::SimHost& host) {
  for (const std::string& p : HostProblems(host)) ADD_FAILURE() << "host stand-in: " << p;
}

// A host stand-in that fails the running test, when it goes, for what it
// recorded against the module. Declare it before the module's objects (or
// free them first) so that they are gone by then.
class StrictHost : public sim::SimHost {
 public:
  ~StrictHost() override { ExpectHostClean(*this); }
};

}  // namespace testsupport
