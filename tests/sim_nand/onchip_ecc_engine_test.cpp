// The part's on-chip ECC through the whole engine: its check bytes differ
// from the image's spare, so only a verify that leaves the spare out of the
// blocks the engine expects the code on passes.
#include <gtest/gtest.h>

#include "tests/engine_paths/paths_fixture.h"

namespace {

using paths_test::Fpga;
using paths_test::Job;

TEST(OnChipEcc, VerifyPassesOnlyWhereTheEngineLeavesTheSpareOut) {
  for (const Fpga fpga : {Fpga::kStandard, Fpga::kAccelRecords}) {
    for (const bool expected : {true, false}) {
      SCOPED_TRACE(std::string(paths_test::FpgaName(fpga)) + (expected ? " expected" : " not expected"));
      Job job(fpga, {}, {1});
      if (expected) job.Set("Hardware ECC", 1);
      job.SelectOnly(0, 2);
      for (unsigned d = 0; d < 4; ++d) job.Nand(d).OnChipEccSet(0, 8);
      job.Start(paths_test::MakeImage(2, 5));
      ASSERT_EQ(job.Program(), 0);
      // The parts hold the image but for the check bytes.
      const std::vector<uint8_t> got = job.Nand(1).RawPage(2, 0);  // logical block 1 on DUT 1
      const uint8_t* want = paths_test::PagePtr(job.Image(), 1, 0);
      EXPECT_TRUE(std::equal(got.begin(), got.begin() + 2048 + 8, want));
      EXPECT_FALSE(std::equal(got.begin() + 2048 + 8, got.begin() + 2048 + 16, want + 2048 + 8));

      const int result = job.Verify();
      const auto reports = job.Reports(AlgorithmTypes::VERIFY);
      if (expected) {
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(reports.empty());
      } else {
        EXPECT_NE(result, 0);
        uint8_t failed = 0;
        for (const auto& r : reports) failed |= r.mask;
        EXPECT_EQ(failed, 0xF);
      }
    }
  }
}

}  // namespace
