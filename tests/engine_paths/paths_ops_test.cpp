// Program options and the other operations of a job: verify while
// programming, free-page skipping, blank check, abort, zero-filled bad
// blocks and read-back.
#include <cstring>

#include "frame/MCX_MX30UF4G28AB_BGA63.h"
#include "paths_fixture.h"

namespace paths_test {
namespace {

size_t ProgramsOf(sim::SimNand& n, uint32_t row) {
  size_t c = 0;
  for (const auto& op : n.Ops()) c += op.kind == sim::NandOp::kProgram && op.row == row;
  return c;
}

// ---- "Verify After Programming" on the state machine ----

TEST(VerifyAfterProgramming, ProgramReportsPagesThatReadBackWrong) {
  Job job(Fpga::kAccelRecords, {}, {}, {}, {2});
  job.Set("Verify After Programming", 1);
  job.Host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  // Read flips show in the compare that follows each page's program.
  job.Nand(3).ReadFlipInject(SkipPhys(job.Bad(3), 2), 7, 1, 40);
  job.Start(MakeImage(3, 5));
  EXPECT_EQ(job.Program(), OP_PROGRAM_FAIL);  // a failed program, whatever the report's kind
  const auto reports = job.Reports(AlgorithmTypes::VERIFY);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 0x8);
  EXPECT_EQ(reports[0].address, StdNand::DeviceAddrCompute(2, 7));
}

TEST(VerifyAfterProgramming, SeparateVerifyIsSkippedOnlyAfterThisSetsProgram) {
  Job job(Fpga::kAccelRecords);
  job.Set("Verify After Programming", 1);
  job.Start(MakeImage(2, 5));
  ASSERT_EQ(job.Program(), OP_OK);
  job.Nand(0).ReadFlipInject(1, 3, 1, 0);
  EXPECT_EQ(job.Verify(), OP_OK);  // compared while programming
  EXPECT_TRUE(job.Reports(AlgorithmTypes::VERIFY).empty());

  // New parts, verify only: nothing compared them yet.
  job.Session().PowerDown();
  job.Session().PowerUp();
  EXPECT_EQ(job.Verify(), OP_OK);  // the default host policy goes on with the others
  const auto reports = job.Reports(AlgorithmTypes::VERIFY);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 0x1);
  EXPECT_EQ(reports[0].address, StdNand::DeviceAddrCompute(1, 3));
}

// DUT 2 fails its status on the page DUT 0 reads back wrong: the reset after
// the failure loses DUT 0's compare, so the separate verify must run.
TEST(VerifyAfterProgramming, SeparateVerifyRunsAfterAProgramFailure) {
  for (const auto policy :
       {sim::SimHost::MisComparePolicy::kSwitchOffFailed, sim::SimHost::MisComparePolicy::kContinue}) {
    SCOPED_TRACE(policy == sim::SimHost::MisComparePolicy::kContinue ? "keep the socket" : "switch it off");
    Job job(Fpga::kAccelRecords);
    job.Set("Verify After Programming", 1);
    job.Host().MisComparePolicySet(policy);
    job.Nand(0).ReadFlipInject(1, 5, 1, 8 * 300);
    job.Nand(2).ProgramFailInject(1, 5);
    job.Start(MakeImage(3, 5));
    EXPECT_EQ(job.Program(), OP_OK);
    ASSERT_EQ(job.Reports(AlgorithmTypes::PROGRAM).size(), 1u);
    EXPECT_EQ(job.Verify(), OP_OK);
    bool dut0 = false;
    for (const auto& r : job.Reports(AlgorithmTypes::VERIFY)) {
      dut0 = dut0 || ((r.mask & 1) && r.address == StdNand::DeviceAddrCompute(1, 5));
    }
    EXPECT_TRUE(dut0) << "DUT 0's wrong page passed";
  }
}

// A program pass that did not finish compared only part of the parts.
TEST(VerifyAfterProgramming, SeparateVerifyRunsAfterAnAbortedProgram) {
  Job job(Fpga::kAccelRecords);
  job.Set("Verify After Programming", 1);
  job.Start(MakeImage(4, 5));
  job.Host().AbortAfter(3);
  ASSERT_EQ(job.Program(), OP_ABORTED);
  job.Host().AbortClear();
  job.Nand(0).ReadFlipInject(0, 3, 1, 0);
  job.Host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  EXPECT_EQ(job.Verify(), OP_VERIFY_FAIL);
  const auto reports = job.Reports(AlgorithmTypes::VERIFY);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 0x1);
  EXPECT_EQ(reports[0].address, StdNand::DeviceAddrCompute(0, 3));
}

// With the part's own ECC the spare area differs from the image by design;
// the state machine compares it too, so a separate verify (without the
// spare area) judges the pages.
TEST(VerifyAfterProgramming, OnChipEccLeavesTheJudgementToTheSeparateVerify) {
  Job job(Fpga::kAccelRecords);
  job.Set("Verify After Programming", 1);
  job.Set("Hardware ECC", 1);
  job.Nand(1).ReadFlipInject(1, 4, 3, 8 * (kMain + 20));  // what the part's ECC bytes would show
  job.Nand(2).ReadFlipInject(1, 9, 1, 8 * 77);
  job.Start(MakeImage(2, 5));
  ASSERT_EQ(job.Program(), OP_OK);
  EXPECT_TRUE(job.Reports(AlgorithmTypes::VERIFY).empty());
  EXPECT_EQ(job.Verify(), OP_OK);
  const auto reports = job.Reports(AlgorithmTypes::VERIFY);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 0x4);
  EXPECT_EQ(reports[0].address, StdNand::DeviceAddrCompute(1, 9));
}

// A program failure elsewhere or a skipped free page makes the separate
// verify judge every page again, the compared ones too. Socket 1's page has
// 3 bit errors under a chip budget of 5: charged twice, it would fail with 2
// left, and the power-down histogram would count it twice.
struct ChargeCase {
  const char* name;
  Fpga fpga;
  bool freePage;  // else a program failure on socket 3
};

void PrintTo(const ChargeCase& c, std::ostream* os) { *os << c.name; }

class ChargedOnce : public ::testing::TestWithParam<ChargeCase> {};

TEST_P(ChargedOnce, SeparateVerifyDoesNotChargeComparedPagesAgain) {
  const ChargeCase& c = GetParam();
  Job job(c.fpga);
  job.Set("Verify After Programming", 1);
  job.Set("Error bits allowed in one page", 4);
  job.Set("Error bits allowed per chip", 5);
  job.Set("Debug Messages in Eventlog", 1);
  std::vector<uint8_t> img = MakeImage(4, 5);
  if (c.freePage) {
    job.Set("Skip Free Pages", 1);
    std::memset(PagePtr(img, 3, 0), 0xFF, kBlockBytes);
  } else {
    job.Nand(1).ProgramFailInject(3, 9);
  }
  job.Nand(3).ReadFlipInject(1, 2, 3, 8 * 40);
  job.Start(img);
  ASSERT_EQ(job.Program(), OP_OK);
  EXPECT_EQ(job.Reports(AlgorithmTypes::PROGRAM).size(), c.freePage ? 0u : 1u);
  const uint64_t reads = job.Nand(0).Counters().pageReads;
  EXPECT_EQ(job.Verify(), OP_OK);
  EXPECT_GT(job.Nand(0).Counters().pageReads, reads) << "the separate verify did not run";
  EXPECT_TRUE(job.Reports(AlgorithmTypes::VERIFY).empty());
  EXPECT_EQ(job.Engine().m_pErrorBitsAllowLeftPerChip[3], 2);
  job.End();
  EXPECT_TRUE(job.LogHas("BitErrors Skt1-> 1:000 2:000 3:001 4:000"));
}

INSTANTIATE_TEST_SUITE_P(VerifyAfterProgramming, ChargedOnce,
                         ::testing::Values(ChargeCase{"AccelProgramFailure", Fpga::kAccelRecords, false},
                                           ChargeCase{"AccelFreePage", Fpga::kAccelRecords, true},
                                           ChargeCase{"NibblesProgramFailure", Fpga::kAccelNibbles, false},
                                           ChargeCase{"NibblesFreePage", Fpga::kAccelNibbles, true}),
                         [](const ::testing::TestParamInfo<ChargeCase>& i) { return std::string(i.param.name); });

// At "Verify Level" 25 the separate verify compares pages 0-15 of a block:
// what the compares while programming found past them stays charged.
// Socket 1's 3 errors at page 40 and 3 at a skipped free page exceed the
// chip budget of 5 together.
TEST(VerifyAfterProgramming, ChargesPastTheVerifyLevelStay) {
  Job job(Fpga::kAccelRecords);
  job.Set("Verify After Programming", 1);
  job.Set("Verify Level", 25);
  job.Set("Skip Free Pages", 1);
  job.Set("Error bits allowed in one page", 4);
  job.Set("Error bits allowed per chip", 5);
  job.Set("Debug Messages in Eventlog", 1);
  std::vector<uint8_t> img = MakeImage(3, 5);
  std::memset(PagePtr(img, 2, 3), 0xFF, kPageBytes);
  job.Nand(3).ReadFlipInject(0, 40, 3, 8 * 40);
  job.Nand(3).ReadFlipInject(2, 3, 3, 8 * 40);
  job.Start(img);
  ASSERT_EQ(job.Program(), OP_OK);
  EXPECT_TRUE(job.Reports(AlgorithmTypes::VERIFY).empty());
  EXPECT_EQ(job.Verify(), OP_OK);  // the default host policy goes on with the others
  const auto reports = job.Reports(AlgorithmTypes::VERIFY);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 0x8);
  EXPECT_EQ(reports[0].address, StdNand::DeviceAddrCompute(2, 3));
  EXPECT_TRUE(job.LogHas("Verify blk 2 page 3 - fail Skt1 (3 bit-errors) - m_pErrorBitsAllowLeftPerChip left #2"));
  job.End();
  EXPECT_TRUE(job.LogHas("BitErrors Skt1-> 1:000 2:000 3:002 4:000"));
}

// ---- free pages ----

struct FreeCase {
  const char* name;
  Fpga fpga;
  const char* setting;
  std::vector<uint32_t> freePages;  // of logical block 1
  std::vector<uint32_t> skipped;    // pages of block 1 left unprogrammed
};

class FreePages : public ::testing::TestWithParam<FreeCase> {};

TEST_P(FreePages, ErasedImagePagesAreLeftErased) {
  const FreeCase& c = GetParam();
  Job job(c.fpga, {1});
  job.Set(c.setting, 1);
  std::vector<uint8_t> img = MakeImage(3, 11);
  for (uint32_t p : c.freePages) std::memset(PagePtr(img, 1, p), 0xFF, kPageBytes);
  job.Start(img);
  ASSERT_EQ(job.Program(), OP_OK);
  ASSERT_EQ(job.Verify(), OP_OK);
  for (unsigned dut = 0; dut < 4; ++dut) {
    const uint32_t phys = SkipPhys(job.Bad(dut), 1);
    for (uint32_t p = 0; p < kPages; ++p) {
      const bool skip = std::find(c.skipped.begin(), c.skipped.end(), p) != c.skipped.end();
      EXPECT_EQ(ProgramsOf(job.Nand(dut), phys * kPages + p), skip ? 0u : 1u) << "DUT " << dut << " page " << p;
    }
  }
  job.End();
  EXPECT_EQ(job.ArrayMismatch(), "");
  EXPECT_EQ(job.Rig().Faults(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Skipping, FreePages,
    ::testing::Values(
        FreeCase{"CpuEveryFreePage", Fpga::kStandard, "Skip Free Pages", {5, 62, 63}, {5, 62, 63}},
        FreeCase{"SmEveryFreePage", Fpga::kAccelRecords, "Skip Free Pages", {5, 62, 63}, {5, 62, 63}},
        // Only the trailing run: page 5 is followed by data.
        FreeCase{"CpuTrailingRun", Fpga::kStandard, "Skip Last Free Space", {5, 60, 61, 62, 63}, {60, 61, 62, 63}},
        FreeCase{"SmTrailingRun", Fpga::kAccelNibbles, "Skip Last Free Space", {5, 60, 61, 62, 63}, {60, 61, 62, 63}}),
    [](const ::testing::TestParamInfo<FreeCase>& i) { return std::string(i.param.name); });

// ---- blank check ----

class Blank : public ::testing::TestWithParam<Fpga> {};

TEST_P(Blank, ErasedPartsPassAndOneProgrammedBitFails) {
  Job job(GetParam(), {}, {}, {}, {0 + 1});
  job.Host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  job.Start(MakeImage(1, 1));
  job.SelectOnly(8, 3);
  EXPECT_EQ(job.Session().BlankCheck(), OP_OK);
  EXPECT_TRUE(job.Host().MisCompares().empty());

  // One bit at 0 in the spare area of logical block 9, page 3, socket 4 (DUT 0).
  const uint8_t zero = 0xFE;
  job.Nand(0).RawWrite(9, 3, &zero, 2048 + 17, 1);
  EXPECT_EQ(job.Session().BlankCheck(), OP_BLANK_FAIL);
  const auto reports = job.Reports(AlgorithmTypes::BLANK_CHECK);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 0x1);
  // The CPU path names the word, the state machine the page.
  const uint32_t page = StdNand::DeviceAddrCompute(9, 3);
  EXPECT_EQ(reports[0].address, GetParam() == Fpga::kStandard ? page + 2048 + 17 : page);
  EXPECT_EQ(job.Rig().Faults(), "");
}

// Both paths read the host's selection of a block at the block plus the
// engine's sector offset.
TEST_P(Blank, TheHostsSelectionIsReadWithTheSectorOffset) {
  Job job(GetParam());
  job.Host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  job.Start(MakeImage(1, 1));
  job.Engine().m_SectorOffset = 100;
  job.Host().SectorCountSet(sim::SimHost::kBlocks + 100);  // the host's maps cover the offset
  const uint8_t zero = 0xFE;
  job.Nand(0).RawWrite(9, 3, &zero, 2048 + 17, 1);
  job.SelectOnly(109, 1);
  EXPECT_EQ(job.Session().BlankCheck(), OP_BLANK_FAIL);
  job.SelectOnly(9, 1);  // the bare block number is another block's entry
  EXPECT_EQ(job.Session().BlankCheck(), OP_OK);
  job.Engine().m_SectorOffset = 0;
}

INSTANTIATE_TEST_SUITE_P(Paths, Blank, ::testing::Values(Fpga::kStandard, Fpga::kAccelRecords),
                         [](const ::testing::TestParamInfo<Fpga>& i) { return std::string(FpgaName(i.param)); });

TEST(BlankCheck, BlocksTheHostDeselectedAreNotChecked) {
  Job job(Fpga::kStandard);
  job.Host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  job.Start(MakeImage(1, 1));
  const uint8_t zero = 0x00;
  job.Nand(2).RawWrite(4, 0, &zero, 0, 1);
  job.SelectOnly(3, 3);
  EXPECT_EQ(job.Session().BlankCheck(), OP_BLANK_FAIL);
  job.Host().SectorSelectSet(SECTOR_MAP_PROG, 4, 0);
  job.Host().SectorMapCommit();
  EXPECT_EQ(job.Session().BlankCheck(), OP_OK);
}

// The read of the blank check is the plain two-cycle read: the command that
// parts of the re-read style take again after the busy poll is the verify's
// and the read-back's, so each page is read once and its data is not read
// while the part is busy again.
TEST(BlankCheck, PartsOfTheRereadStyleReadEachPageOnce) {
  const DEVPARMS saved = MCX_MX30UF4G28AB_BGA63::devParms;  // the engine works on the unit's record
  {
    Job job(Fpga::kStandard);
    job.Start(MakeImage(1, 1));
    MCX_MX30UF4G28AB_BGA63::devParms.reserved2 |= DevOpt::R2_REREAD_IRQ_MASK_DATA;
    job.SelectOnly(8, 2);
    const uint64_t before = job.Nand(1).Counters().pageReads;
    EXPECT_EQ(job.Session().BlankCheck(), OP_OK);
    EXPECT_EQ(job.Nand(1).Counters().pageReads - before, 2u * kPages);
    EXPECT_TRUE(job.Rig().Faults().empty());
  }
  MCX_MX30UF4G28AB_BGA63::devParms = saved;
}

// ---- abort ----

class Abort : public ::testing::TestWithParam<Fpga> {};

TEST_P(Abort, StopsBetweenBlocksWithTheAbortCode) {
  Job job(GetParam());
  job.Start(MakeImage(5, 2));
  job.Host().AbortAfter(2);
  EXPECT_EQ(job.Program(), OP_ABORTED);
  for (unsigned dut = 0; dut < 4; ++dut) {
    size_t programs = 0;
    for (const auto& op : job.Nand(dut).Ops()) {
      programs += op.kind == sim::NandOp::kProgram;
      EXPECT_LT(op.row / kPages, 2u);
    }
    EXPECT_GT(programs, 0u);
    EXPECT_EQ(programs % kPages, 0u) << "whole blocks only";
  }
  EXPECT_EQ(job.Rig().Faults(), "");
}

INSTANTIATE_TEST_SUITE_P(Paths, Abort, ::testing::Values(Fpga::kStandard, Fpga::kAccelRecords),
                         [](const ::testing::TestParamInfo<Fpga>& i) { return std::string(FpgaName(i.param)); });

// ---- zero-filled bad blocks ----

class ZeroFill : public ::testing::TestWithParam<Fpga> {};

TEST_P(ZeroFill, BadBlocksGetZeroMarkPagesOnTheirSocketOnly) {
  Job job(GetParam(), {}, {3}, {}, {3, 6});
  job.Set("Fill bad block with zero", 1);
  job.Start(MakeImage(4, 9));
  ASSERT_EQ(job.Program(), OP_OK);
  ASSERT_EQ(job.Verify(), OP_OK);
  const std::vector<uint8_t> zeros(kPageBytes, 0x00);
  for (unsigned dut : {1u, 3u}) {
    for (uint32_t p = 0; p < kPages; ++p) {
      if (p < 2) {
        EXPECT_EQ(job.Nand(dut).RawPage(3, p), zeros) << "DUT " << dut << " page " << p;
      } else {
        EXPECT_FALSE(job.Nand(dut).PageStored(3, p));
      }
    }
  }
  EXPECT_EQ(job.Nand(3).RawPage(6, 1), zeros);
  job.End();  // the parts' marks read the same at power-down
  EXPECT_TRUE(job.Reports(AlgorithmTypes::READ).empty());
  EXPECT_EQ(job.ArrayMismatch(), "");
  EXPECT_EQ(job.Rig().Faults(), "");
}

// A zero fill the part did not take is reported where it failed, for the
// fill of the first Program and the one of the set-up scan alike.
TEST_P(ZeroFill, FillThatDidNotTakeIsReported) {
  for (const char* setting : {"Fill bad block with zero", "Fill00 to Initial BB"}) {
    SCOPED_TRACE(setting);
    Job job(GetParam(), {}, {}, {}, {3});
    job.Set(setting, 1);
    job.Host().MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
    job.Nand(3).ProgramFailInject(3, 1);
    job.Start(MakeImage(4, 9));
    ASSERT_EQ(job.Program(), OP_OK);
    const auto reports = job.Reports(AlgorithmTypes::PROGRAM);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mask, 0x8);
    EXPECT_EQ(reports[0].address, StdNand::DeviceAddrCompute(3, 1));
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, ZeroFill, ::testing::Values(Fpga::kStandard, Fpga::kAccelRecords),
                         [](const ::testing::TestParamInfo<Fpga>& i) { return std::string(FpgaName(i.param)); });

// Id 88: every page of a factory bad block gets zeros at spare bytes 5, 21,
// 37 and 53, on the socket it is bad on.
TEST(MarkBadBlocks, EveryPageOfTheBadBlockOnItsSocket) {
  Job job(Fpga::kStandard, {}, {3});
  job.Start(MakeImage(4, 9));
  job.Set("Bad block handling type", 88);  // read again by the first Program
  ASSERT_EQ(job.Program(), OP_OK);
  for (uint32_t p = 0; p < kPages; ++p) {
    std::vector<uint8_t> want(kPageBytes, 0xFF);
    for (uint32_t at : {2053u, 2069u, 2085u, 2101u}) want[at] = 0x00;
    if (p < 2) want[kMain] = 0x00;  // the factory mark stays
    EXPECT_EQ(job.Nand(1).RawPage(3, p), want) << "page " << p;
  }
  EXPECT_EQ(job.Nand(1).Ops().size(), 4 * kPages + kPages) << "the image's blocks and the marked one";
  job.End();
  EXPECT_EQ(job.ArrayMismatch(), "");
  EXPECT_EQ(job.Rig().Faults(), "");
}

// ---- image data that would mark a good block bad ----

TEST(ImageMarks, ProgramRefusesAMarkInTheImage) {
  Job job(Fpga::kAccelRecords);
  std::vector<uint8_t> img = MakeImage(2, 8);
  PagePtr(img, 1, 1)[kMain] = 0x00;
  job.Start(img);
  try {
    job.Program();
    FAIL() << "no host error";
  } catch (const sim::HostError& e) {
    EXPECT_EQ(e.code, 553u);
  }
  for (const auto& op : job.Nand(0).Ops()) EXPECT_NE(op.row, 1 * kPages + 1) << "the marked page was written";
}

// ---- read ----

TEST(Read, CopiesTheChosenSocketIntoTheWindow) {
  Job job(Fpga::kAccelRecords, {}, {}, {0 + 1, 2});
  job.Start(MakeImage(3, 4));
  ASSERT_EQ(job.Program(), OP_OK);
  job.Nand(2).ReadFlipInject(SkipPhys(job.Bad(2), 2), 40, 1, 8 * 2111);
  job.Rig().Board().ReadDutSet(2);
  std::vector<uint8_t> back(job.Image().size(), 0x5A);
  ImagePageInfo w = nanddrv::MakeWindow(back.data(), back.size(), 0, 0, 3);
  job.Host().HostOpSet(HOST_OP_READ);
  EXPECT_EQ(job.Session().Read(w), OP_OK);
  std::vector<uint8_t> want = job.Image();
  PagePtr(want, 2, 40)[2111] ^= 0x01;  // what the part really holds, as read
  EXPECT_TRUE(back == want);
  EXPECT_EQ(job.Rig().Faults(), "");
}

}  // namespace
}  // namespace paths_test
