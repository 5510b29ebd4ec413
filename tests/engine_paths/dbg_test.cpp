/*
 * Starts a one-block job twice and prints the kernel debug output after each start.
 */
#include "paths_fixture.h"
#include <cstdio>
#include "sim/kernel/SimKernel.h"
namespace paths_test {
TEST(Dbg, Two) {
  for (int k = 0; k < 2; ++k) {
    sim::kernel::DebugClear();
    Job job(Fpga::kStandard);
    job.Start(MakeImage(1, 1));
    printf("%s\n----\n", sim::kernel::DebugOutput().c_str());
  }
}
}
