// State that must not outlive its call, its job or its device set: a set-up
// that ended early, a second job in the same load, an operation that ended
// with a host error.
#include "paths_fixture.h"

namespace paths_test {
namespace {

using Policy = sim::SimHost::MisComparePolicy;

class States : public ::testing::TestWithParam<Fpga> {};

// ---- a set-up that ended early ----

// Socket 2's page reads outlast the read timeout and the host stops the
// scan at the first mark: the scan table is all good, the factory-bad block
// of socket 0 unknown. No operation may touch these parts.
TEST_P(States, SetUpThatEndedEarlyLeavesEveryOperationRefused) {
  Job job(GetParam(), {5});
  job.SelectOnly(0, 8);
  sim::NandTiming slow;
  slow.tR = 400;
  job.Start(MakeImage(8, 3), [&](StdNand&) {
    job.Nand(2).TimingSet(slow);
    job.Host().MisComparePolicySet(Policy::kStop);
  });
  ASSERT_TRUE(job.LogHas("Unknown error calling BadBlockMemUpdate"));
  job.Nand(2).TimingSet(sim::NandTiming());
  job.Host().MisComparePolicySet(Policy::kContinue);
  for (unsigned d = 0; d < 4; ++d) {
    job.Nand(d).ViolationsClear();
    job.Nand(d).OpsClear();
  }
  const size_t before = job.Host().MisCompares().size();

  std::vector<uint8_t> back(8 * kBlockBytes, 0x5A);
  ImagePageInfo rw = nanddrv::MakeWindow(back.data(), back.size(), 0, 0, 8);
  const struct {
    AlgorithmTypes::DEV_OP_E op;
    int code;
    std::function<int()> run;
  } cases[] = {
      {AlgorithmTypes::ERASE, OP_ERASE_FAIL, [&] { return job.Session().Erase(); }},
      {AlgorithmTypes::PROGRAM, OP_PROGRAM_FAIL, [&] { return job.Program(); }},
      {AlgorithmTypes::VERIFY, OP_VERIFY_FAIL, [&] { return job.Verify(); }},
      {AlgorithmTypes::BLANK_CHECK, OP_BLANK_FAIL, [&] { return job.Session().BlankCheck(); }},
      {AlgorithmTypes::READ, OP_READ_FAIL, [&] { return job.Session().Read(rw); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    const size_t n = job.Host().MisCompares().size();
    EXPECT_EQ(c.run(), c.code);
    const auto reports = job.Host().MisCompares();
    ASSERT_EQ(reports.size(), n + 1);
    EXPECT_EQ(reports.back().op, c.op);
    EXPECT_EQ(reports.back().mask, 0xF);
  }
  EXPECT_EQ(job.Host().MisCompares().size(), before + 5);
  for (unsigned d = 0; d < 4; ++d) EXPECT_TRUE(job.Nand(d).Ops().empty()) << "DUT " << d << " was erased or programmed";
  EXPECT_TRUE(std::all_of(back.begin(), back.end(), [](uint8_t b) { return b == 0x5A; })) << "read into the window";

  // The next set's set-up completes: its parts are served again.
  job.Session().PowerDown();
  job.Session().PowerUp();
  EXPECT_EQ(job.Program(), OP_OK);
  EXPECT_EQ(job.Verify(), OP_OK);
  EXPECT_EQ(job.ArrayMismatch(), "");
  EXPECT_EQ(job.Nand(0).ProgramCount(5, 0), 0u) << "the factory-bad block was programmed";
}

INSTANTIATE_TEST_SUITE_P(Paths, States, ::testing::Values(Fpga::kStandard, Fpga::kAccelRecords, Fpga::kStreamed),
                         [](const ::testing::TestParamInfo<Fpga>& i) { return std::string(FpgaName(i.param)); });

}  // namespace
}  // namespace paths_test
