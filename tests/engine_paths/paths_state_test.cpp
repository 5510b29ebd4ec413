// State that must not outlive its call, its job or its device set: a set-up
// that ended early, a second job in the same load, an operation that ended
// with a host error.
#include <cstring>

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

// ---- a second job in the same load ----

// The next job of the load: its settings and image, on a set of blank parts.
void NextJob(Job& job, std::vector<uint8_t> image, const std::function<void()>& settings) {
  job.Session().PowerDown();
  settings();
  job.Image() = std::move(image);
  job.Host().ImageSet(job.Image());
  for (unsigned d = 0; d < 4; ++d) {
    for (uint32_t b = 0; b < 8; ++b) job.Nand(d).RawErase(b);
  }
  job.Session().Initialize();
  job.Session().PowerUp();
}

// Job 1's image has a free trailing run in block 1, job 2's has data there:
// job 2 must program it, whatever job 1 found.
TEST_P(States, FreePagesAreWorkedOutForEachJobsImage) {
  for (const char* setting : {"Skip Free Pages", "Skip Last Free Space"}) {
    SCOPED_TRACE(setting);
    Job job(GetParam(), {1});
    job.Set(setting, 1);
    job.Set("Verify After Programming", 1);
    std::vector<uint8_t> first = MakeImage(3, 11);
    for (uint32_t p = 60; p < kPages; ++p) std::memset(PagePtr(first, 1, p), 0xFF, kPageBytes);
    job.Start(first);
    ASSERT_EQ(job.Program(), OP_OK);
    NextJob(job, MakeImage(3, 12), [] {});
    EXPECT_EQ(job.Program(), OP_OK);
    EXPECT_EQ(job.Verify(), OP_OK);
    EXPECT_EQ(job.ArrayMismatch(), "");
    EXPECT_TRUE(job.Reports(AlgorithmTypes::VERIFY).empty());
  }
}

// A page left unprogrammed as free is still compared: a part that holds
// something there fails, also when the pages were compared while programming.
TEST_P(States, SkippedFreePageIsStillCompared) {
  Job job(GetParam(), {}, {3});
  job.Set("Skip Free Pages", 1);
  job.Set("Verify After Programming", 1);
  std::vector<uint8_t> img = MakeImage(3, 11);
  std::memset(PagePtr(img, 2, 9), 0xFF, kPageBytes);
  const uint8_t old = 0x00;
  job.Nand(1).RawWrite(SkipPhys(job.Bad(1), 2), 9, &old, 100, 1);
  job.Start(img);
  ASSERT_EQ(job.Program(), OP_OK);
  EXPECT_EQ(job.Verify(), OP_OK);  // the default host policy goes on with the others
  const auto reports = job.Reports(AlgorithmTypes::VERIFY);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports[0].mask, 0x2);
  EXPECT_EQ(reports[0].address & ~0xFFFu, StdNand::DeviceAddrCompute(2, 0));
}

// Job 1 sets flags job 2 does not give: job 2 runs with their defaults.
// With "Hardware ECC" left on, an error in the spare area would pass.
TEST(SecondJob, FlagsAJobDoesNotGiveAreTheirDefaults) {
  Job job(Fpga::kAccelRecords);
  const char* flags[] = {"Hardware ECC", "Skip Free Pages", "Skip Last Free Space", "forcely close safety ID check",
                         "Force OTP Blank Check"};
  for (const char* f : flags) job.Set(f, 1);
  job.Set("Error bits allowed per chip", 5);
  job.Start(MakeImage(3, 11));
  ASSERT_EQ(job.Program(), OP_OK);
  NextJob(job, MakeImage(3, 12), [&] {
    for (const char* f : flags) job.Host().SettingErase(f);
    job.Host().SettingErase("Error bits allowed per chip");
  });
  const StdNand& e = job.Engine();
  EXPECT_FALSE(e.m_bHardwareECC);
  EXPECT_FALSE(e.m_bSkipFreePages);
  EXPECT_FALSE(e.m_bSkipLastFreeSpace);
  EXPECT_FALSE(e.m_bNoSafetyIDCheck);
  EXPECT_FALSE(e.m_bForceOtpBlankCheck);
  EXPECT_EQ(e.m_ErrBitsAllowedPerChip, 0x0FFFFFFFu);
  EXPECT_EQ(bDisable_RG, 0);
  ASSERT_EQ(job.Program(), OP_OK);
  job.Nand(0).ReadFlipInject(1, 4, 1, 8 * (kMain + 20));
  EXPECT_EQ(job.Verify(), OP_OK);
  const auto reports = job.Reports(AlgorithmTypes::VERIFY);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 0x1);
  EXPECT_EQ(reports[0].address, StdNand::DeviceAddrCompute(1, 4));
}

TEST(SecondJob, FillZeroOfTheFirstJobIsNotTheSecondsToo) {
  Job job(Fpga::kStandard, {2});
  job.Set("Fill00 to Initial BB", 1);
  job.Start(MakeImage(3, 11));
  EXPECT_GT(job.Nand(0).ProgramCount(2, 0), 0u);
  NextJob(job, MakeImage(3, 12), [&] { job.Host().SettingErase("Fill00 to Initial BB"); });
  EXPECT_FALSE(job.Engine().m_bFill00InitialBB);
  EXPECT_EQ(job.Nand(0).ProgramCount(2, 0), 0u) << "the second job zero-filled the bad block";
}

// ---- after a host error inside an operation ----

// The image marks a good block bad: Program ends with 553 in the middle of
// its pages. The hardware is left so that the power-down that follows runs
// cleanly: no cycle while the state machine owns the bus, no reset of a busy
// part, no failure report.
TEST_P(States, HostErrorInsideAnOperationLeavesTheHardwareUsable) {
  if (GetParam() == Fpga::kStreamed) GTEST_SKIP() << "the stream does not check image marks";
  Job job(GetParam(), {}, {}, {4});
  std::vector<uint8_t> img = MakeImage(3, 8);
  PagePtr(img, 1, 1)[kMain] = 0x00;
  job.Start(img);
  try {
    job.Program();
    FAIL() << "no host error";
  } catch (const sim::HostError& e) {
    EXPECT_EQ(e.code, 553u);
  }
  job.Session().PowerDown();
  EXPECT_EQ(job.Rig().Faults(), "");
  EXPECT_TRUE(job.Host().MisCompares().empty());
  // The next set's parts are served again.
  job.Host().CallsClear();
  job.Session().PowerUp();
  PagePtr(job.Image(), 1, 1)[kMain] = 0xFF;
  for (unsigned d = 0; d < 4; ++d) {
    for (uint32_t b = 0; b < 4; ++b) job.Nand(d).RawErase(b);
  }
  EXPECT_EQ(job.Program(), OP_OK);
  EXPECT_EQ(job.ArrayMismatch(), "");
  EXPECT_EQ(job.Rig().Faults(), "");
}

// On a host whose ErrorThrow returns, nothing runs on after the error: the
// marked page and everything after it stay unprogrammed and Program fails.
TEST_P(States, NothingRunsOnAfterAHostErrorThatReturns) {
  if (GetParam() == Fpga::kStreamed) GTEST_SKIP() << "the stream does not check image marks";
  Job job(GetParam());
  job.Host().ErrorThrowReturnsSet(true);
  std::vector<uint8_t> img = MakeImage(3, 8);
  PagePtr(img, 1, 1)[kMain] = 0x00;
  job.Start(img);
  EXPECT_EQ(job.Program(), OP_PROGRAM_FAIL);
  ASSERT_EQ(job.Host().Errors().size(), 1u);
  EXPECT_EQ(job.Host().Errors()[0].code, 553u);
  for (unsigned d = 0; d < 4; ++d) {
    for (const auto& op : job.Nand(d).Ops()) EXPECT_LT(op.row, 1 * kPages + 1) << "DUT " << d << " went on";
  }
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

// Host memory of the fills comes back whatever ends them; a fill without
// its buffer writes nothing.
TEST_P(States, FillWithoutMemoryWritesNothingOnAHostThatReturns) {
  if (GetParam() == Fpga::kStreamed) GTEST_SKIP() << "the fills are the same on every class";
  Job job(GetParam(), {}, {3});
  job.Set("Fill bad block with zero", 1);
  job.Host().ErrorThrowReturnsSet(true);
  job.Start(MakeImage(3, 8));
  job.Host().MemFailNth(1);
  EXPECT_EQ(job.Program(), OP_PROGRAM_FAIL);
  ASSERT_EQ(job.Host().Errors().size(), 1u);
  EXPECT_EQ(job.Host().Errors()[0].text, "No Enough Memory!");
  EXPECT_EQ(job.Nand(1).ProgramCount(3, 0), 0u);
  job.End();
  EXPECT_EQ(job.Host().MemLiveCount(), 0u);
  EXPECT_EQ(job.Rig().Faults(), "");
}

INSTANTIATE_TEST_SUITE_P(Paths, States, ::testing::Values(Fpga::kStandard, Fpga::kAccelRecords, Fpga::kStreamed),
                         [](const ::testing::TestParamInfo<Fpga>& i) { return std::string(FpgaName(i.param)); });

}  // namespace
}  // namespace paths_test
