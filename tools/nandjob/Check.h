// `nandjob --check`: the outcome of a run against the job file's "expect".
#pragma once
#include <string>
#include <vector>

#include "tools/nandjob/Runner.h"

namespace nandjob {

// One line per difference between what the job promised and what the run
// gave (exit status, first host error, each socket's result); empty on a match.
std::vector<std::string> ExpectDifferences(const ExpectSpec& expect, const JobResult& result, int exitStatus);

}  // namespace nandjob
