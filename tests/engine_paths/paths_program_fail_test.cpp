// Program failures on each path: the failing socket is reported with the
// page whose status failed, the host's answer decides whether the call ends.
#include "frame/LM_Phapi.h"
#include "paths_fixture.h"

namespace paths_test {
namespace {

struct FailCase {
  const char* name;
  Fpga fpga;
  uint32_t logBlock;  // logical block of the failing page
  uint32_t page;
};

class ProgramFail : public ::testing::TestWithParam<FailCase> {};

// DUT 2 fails one page; its bad blocks shift the logical block to another
// physical block, so the report must carry the logical one.
TEST_P(ProgramFail, ReportsTheFailingPageAndStopsWhenTheHostSaysSo) {
  const FailCase& c = GetParam();
  Job job(c.fpga, {}, {}, {0 + 1});
  job.Host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  job.Nand(2).ProgramFailInject(SkipPhys(job.Bad(2), c.logBlock), static_cast<int>(c.page));
  job.Start(MakeImage(3, 7));
  EXPECT_EQ(job.Program(), OP_PROGRAM_FAIL);
  const auto reports = job.Reports(AlgorithmTypes::PROGRAM);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask & 0xF, 0x4);
  EXPECT_EQ(reports[0].address, StdNand::DeviceAddrCompute(c.logBlock, c.page));
  // Stopped: nothing after the failing page's block was started.
  for (const auto& op : job.Nand(0).Ops()) EXPECT_LE(op.row / kPages, c.logBlock + 1);
}

// Whether the host switches the failed socket off or keeps it in, the page
// is reported once, and the socket's failing address is that page's.
TEST_P(ProgramFail, OtherSocketsFinishWhenTheHostGoesOn) {
  const FailCase& c = GetParam();
  for (const auto policy :
       {sim::SimHost::MisComparePolicy::kSwitchOffFailed, sim::SimHost::MisComparePolicy::kContinue}) {
    SCOPED_TRACE(policy == sim::SimHost::MisComparePolicy::kContinue ? "keep the socket" : "switch it off");
    Job job(c.fpga, {}, {}, {0 + 1});
    job.Host().MisComparePolicySet(policy);
    job.Nand(2).ProgramFailInject(SkipPhys(job.Bad(2), c.logBlock), static_cast<int>(c.page));
    job.Start(MakeImage(3, 7));
    EXPECT_EQ(job.Program(), OP_OK);
    const auto reports = job.Reports(AlgorithmTypes::PROGRAM);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].address, StdNand::DeviceAddrCompute(c.logBlock, c.page));
    EXPECT_EQ(theLM_Phapi.m_sktFail[2].address, StdNand::DeviceAddrCompute(c.logBlock, c.page));
    EXPECT_EQ(job.Verify(), OP_OK);
    job.End();
    EXPECT_EQ(job.ArrayMismatch(0xB), "");
  }
}

// The status of a page is read just before the next page starts; at a block
// boundary that next page is in another block, after the last block it is
// the final status check.
INSTANTIATE_TEST_SUITE_P(Paths, ProgramFail,
                         ::testing::Values(FailCase{"CpuMidBlock", Fpga::kStandard, 1, 10},
                                           FailCase{"CpuBlockEnd", Fpga::kStandard, 0, 63},
                                           FailCase{"CpuLastPage", Fpga::kStandard, 2, 63},
                                           FailCase{"SmMidBlock", Fpga::kAccelRecords, 1, 10},
                                           FailCase{"SmBlockEnd", Fpga::kAccelRecords, 0, 63},
                                           FailCase{"SmLastPage", Fpga::kAccelRecords, 2, 63}),
                         [](const ::testing::TestParamInfo<FailCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace paths_test
