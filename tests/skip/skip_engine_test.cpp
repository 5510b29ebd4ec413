// Skip schemes run through the engine on the stand-ins: four sockets with
// different bad blocks, erase, program and verify, on the processor and the
// state-machine paths.
#include "skip_engine.h"

namespace skiptest {
namespace {

class SkipEngine : public ::testing::TestWithParam<Fpga> {};

std::string FpgaLabel(const ::testing::TestParamInfo<Fpga>& i) { return paths_test::FpgaName(i.param); }

TEST_P(SkipEngine, PinnedBlockZeroIsProgrammedEvenWhereBadAndErasedThroughTheScheme) {
  Job job(GetParam(), {0, 5}, {3}, {}, {1});
  job.Set("Bad block handling type", 254);
  // Data the erase must leave (device top) and data it must erase (where
  // logical 15 lies on DUT 0).
  const uint8_t stamp = 0x5A;
  job.Nand(0).RawWrite(4095, 0, &stamp, 0, 1);
  job.Nand(0).RawWrite(17, 0, &stamp, 0, 1);
  job.Start(MakeImage(8, 254));
  EraseOnly(job, 0, 16);
  ASSERT_EQ(job.Session().Erase(), OP_OK);
  EXPECT_EQ(job.Nand(0).RawPage(4095, 0)[0], stamp);
  EXPECT_EQ(job.Nand(0).RawPage(17, 0)[0], 0xFF);
  ASSERT_EQ(job.Program(), OP_OK);
  ASSERT_EQ(job.Verify(), OP_OK);
  // Block 0 is programmed on DUT 0 too, where it keeps its factory mark:
  // its verify fails at block 0 page 0 on that socket alone.
  const auto reports = job.Host().MisCompares();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].op, AlgorithmTypes::VERIFY);
  EXPECT_EQ(reports[0].mask, 0x1);
  EXPECT_EQ(reports[0].address, 0u);
  const std::vector<uint8_t> zero = job.Nand(0).RawPage(0, 2);
  EXPECT_TRUE(std::equal(zero.begin(), zero.end(), PagePtr(job.Image(), 0, 2)));
  const auto place = [&job](unsigned dut, uint32_t log, uint32_t) {
    return Place{log == 0 ? 0 : SkipPhys(job.Bad(dut), log), true};
  };
  EXPECT_EQ(ArrayMismatch(job, place, 0xE), "");
  // The part records the erase and each data page of its bad block 0.
  EXPECT_EQ(job.Nand(0).ViolationCount(sim::NandViolation::kFactoryBadErased), 1u);
  EXPECT_EQ(job.Nand(0).ViolationCount(sim::NandViolation::kFactoryBadProgrammed), 64u);
  EXPECT_EQ(job.Nand(0).ViolationCount(), 65u);
  job.Nand(0).ViolationsClear();
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

TEST_P(SkipEngine, PendrakeFindsBadBlocksBySpareByteFive) {
  Job job(GetParam());
  job.Set("Bad block handling type", 150);
  SpareMark(job, 1, 2, 5, 0x00);
  SpareMark(job, 3, 4, 5, 0x3C);
  SpareMark(job, 2, 6, 0, 0x00);  // the default mark position means nothing here
  std::vector<uint8_t> image = MakeImage(8, 150);
  for (uint32_t pg = 0; pg < 8 * kPages; ++pg) image[size_t{pg} * kPageBytes + kMain + 5] = 0xFF;
  job.Start(image);
  ASSERT_EQ(job.Program(), OP_OK);
  ASSERT_EQ(job.Verify(), OP_OK);
  const std::vector<uint32_t> bad[4] = {{}, {2}, {}, {4}};
  const auto place = [&bad](unsigned dut, uint32_t log, uint32_t) { return Place{SkipPhys(bad[dut], log), true}; };
  EXPECT_EQ(ArrayMismatch(job, place, 0xB), "");
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

TEST_P(SkipEngine, SpecialMarkOffsetJudgesTheBlockWithItemsZeroAndFive) {
  Job job(GetParam());
  job.Set("Bad block handling type", 60);
  job.Set("Bad Block Marker Offset", 12);
  for (uint32_t off : {0u, 5u, 12u}) SpareMark(job, 1, 2, off, 0x00);
  for (uint32_t off : {0u, 5u}) SpareMark(job, 3, 4, off, 0x00);  // byte 12 erased: good
  job.Start(MakeImage(8, 60));
  const BadBlockMgr& s = *job.Engine().m_bb_mgr_p;
  EXPECT_EQ(s.m_bad_blk_cnt[1], 1u);
  EXPECT_EQ(s.m_bad_blk_list_p[1][0].bad_blk, 2u);
  EXPECT_EQ(s.m_bad_blk_cnt[3], 0u);
  ASSERT_EQ(job.Program(), OP_OK);
  ASSERT_EQ(job.Verify(), OP_OK);
  // The good block keeps its zeroed bytes 0 and 5, which its verify shows.
  const auto reports = job.Host().MisCompares();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].op, AlgorithmTypes::VERIFY);
  EXPECT_EQ(reports[0].mask, 0x8);
  EXPECT_EQ(reports[0].address, 4u << 12);
  const std::vector<uint32_t> bad[4] = {{}, {2}, {}, {}};
  const auto place = [&bad](unsigned dut, uint32_t log, uint32_t) { return Place{SkipPhys(bad[dut], log), true}; };
  EXPECT_EQ(ArrayMismatch(job, place, 0x7), "");
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

TEST_P(SkipEngine, MarlowenFailsAProtectedBadBlockAndMarksTheOthersOnTheFirstProgram) {
  Job job(GetParam(), {12}, {}, {3}, {20, 21});
  job.Set("Bad block handling type", 88);
  job.Start(MakeImage(8, 88));
  const auto setUp = job.Reports(AlgorithmTypes::READ);
  ASSERT_EQ(setUp.size(), 1u);
  EXPECT_EQ(setUp[0].mask, 0x4);
  EXPECT_EQ(setUp[0].address, 0x3800u);
  ASSERT_EQ(job.Program(), OP_OK);
  ASSERT_EQ(job.Verify(), OP_OK);
  EXPECT_EQ(job.Host().MisCompares().size(), 1u);
  // Every page of a factory bad block: erased but for spare bytes 5, 21, 37
  // and 53 (and the factory mark itself on pages 0 and 1).
  const auto marked = [](uint32_t page) {
    std::vector<uint8_t> p(kPageBytes, 0xFF);
    for (uint32_t off : {5u, 21u, 37u, 53u}) p[kMain + off] = 0x00;
    if (page < 2) p[kMain] = 0x00;
    return p;
  };
  for (const auto& [dut, blk] : std::vector<std::pair<unsigned, uint32_t>>{{0, 12}, {3, 20}, {3, 21}}) {
    for (uint32_t p = 0; p < kPages; ++p) EXPECT_EQ(job.Nand(dut).RawPage(blk, p), marked(p)) << dut << " " << blk;
  }
  EXPECT_FALSE(job.Nand(1).PageStored(12, 5));
  EXPECT_EQ(ArrayMismatch(job, SkipPlace(job), 0xB), "");
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

INSTANTIATE_TEST_SUITE_P(Paths, SkipEngine, ::testing::Values(Fpga::kStandard, Fpga::kAccelRecords), FpgaLabel);

}  // namespace
}  // namespace skiptest
