#!/usr/bin/env bash
# First run: installs what is missing, builds the job runner natively and
# programs the Skip example on four simulated sockets. Extra arguments go to
# nandjob (for example --report out.json --dump out/). JOBS sets the build's
# parallelism (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset native >/dev/null
cmake --build --preset native -j "${JOBS:-$(nproc)}" --target nandjob
exec build/native/tools/nandjob examples/skip4.json "$@"
