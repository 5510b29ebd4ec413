// The same Skip job on every data path: the parts end up identical and
// hold the image where the scheme maps it.
#include "paths_fixture.h"

namespace paths_test {
namespace {

class RoundTrip : public ::testing::TestWithParam<Fpga> {};

TEST_P(RoundTrip, SkipImageLandsOnGoodBlocksOfEachSocket) {
  Job job(GetParam(), {}, {1}, {0 + 2, 3}, {4});
  job.Start(MakeImage(6, 1));
  EXPECT_EQ(job.Program(), OP_OK);
  EXPECT_EQ(job.Verify(), OP_OK);
  EXPECT_TRUE(job.Host().MisCompares().empty());
  job.End();
  EXPECT_EQ(job.ArrayMismatch(), "");
  for (unsigned dut = 0; dut < 4; ++dut) {
    size_t programs = 0;
    for (const auto& op : job.Nand(dut).Ops()) programs += op.kind == sim::NandOp::kProgram;
    EXPECT_EQ(programs, 6u * kPages) << "DUT " << dut << ": every page once, nothing else";
  }
  EXPECT_EQ(job.Rig().Faults(), "");
}

INSTANTIATE_TEST_SUITE_P(Paths, RoundTrip,
                         ::testing::Values(Fpga::kStandard, Fpga::kAccelNibbles, Fpga::kAccelRecords, Fpga::kStreamed),
                         [](const ::testing::TestParamInfo<Fpga>& i) { return std::string(FpgaName(i.param)); });

}  // namespace
}  // namespace paths_test
