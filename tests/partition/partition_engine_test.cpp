// Partition schemes through the engine on the stand-ins: four sockets with
// different bad blocks, one of them overflowing a partition; erase, program,
// verify and read, then every socket's array against the placement rule.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/engine_paths/paths_fixture.h"

namespace {

using paths_test::Fpga;
using paths_test::Job;
using paths_test::kPages;
using paths_test::MakeImage;
using paths_test::PagePtr;

constexpr uint32_t kNo = 0xFFFFFFFFu;

struct Part {
  uint32_t start, end, length;
};

const std::vector<Part> kParts = {{0, 9, 8}, {10, 19, 6}, {24, 31, 5}};
constexpr uint32_t kImageBlocks = 32;

// DUT 1 has five bad blocks where partition 2 can absorb four.
const std::vector<uint32_t> kBad[4] = {{3}, {12, 13, 14, 15, 16}, {}, {9, 19, 25}};

// Image block whose data socket `dut` holds in physical block `phys`, or
// kNo when the block must stay erased: a partition's image blocks
// Start .. Start + Length - 1 land on its first Length good blocks.
uint32_t DataIn(unsigned dut, uint32_t phys) {
  for (const Part& p : kParts) {
    uint32_t t = 0;
    for (uint32_t b = p.start; b <= p.end && t < p.length; ++b) {
      if (std::find(kBad[dut].begin(), kBad[dut].end(), b) != kBad[dut].end()) continue;
      if (b == phys) return p.start + t;
      ++t;
    }
  }
  return kNo;
}

void SetTable(Job& job, uint32_t id) {
  job.Set("Bad block handling type", id);
  for (uint32_t n = 0; n < 16; ++n) {
    const Part p = n < kParts.size() ? kParts[n] : Part{kNo, kNo, 0};
    const std::string k = "QMP Partition " + std::to_string(n + 1);
    job.Set(k + " Start", p.start);
    job.Set(k + " End", p.end);
    job.Set(k + " Length", p.length);
  }
}

using Arrays = std::vector<std::vector<uint8_t>>;  // per DUT, blocks 0 .. kImageBlocks - 1

Arrays RunJob(uint32_t id, uint32_t seed) {
  Job job(Fpga::kAccelRecords, kBad[0], kBad[1], kBad[2], kBad[3]);
  SetTable(job, id);
  // Leftovers the erase must clear: a reserve block and a gap block.
  const uint8_t stamp = 0x5A;
  for (unsigned dut = 0; dut < 4; ++dut) {
    job.Nand(dut).RawWrite(18, 3, &stamp, 0, 1);
    job.Nand(dut).RawWrite(21, 0, &stamp, 0, 1);
  }
  job.Start(MakeImage(kImageBlocks, seed));

  // Set-up failed DUT 1 alone, naming partition 1 (from 0) and socket 3.
  const auto reports = job.Host().MisCompares();
  EXPECT_EQ(reports.size(), 1u);
  if (!reports.empty()) {
    EXPECT_EQ(reports[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(reports[0].mask, 0x2);
  }
  const std::vector<std::string> log = job.Host().EventLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "Not enough blocks in partition 1 on SKT 3 \n"), log.end());

  EXPECT_EQ(job.Session().Erase(), OP_OK);
  EXPECT_EQ(job.Program(), OP_OK);
  EXPECT_EQ(job.Verify(), OP_OK);
  EXPECT_EQ(job.Host().MisCompares().size(), 1u) << "no socket failed program or verify";

  const std::vector<uint8_t> erased(paths_test::kPageBytes, 0xFF);
  for (unsigned dut : {0u, 2u, 3u}) {
    for (uint32_t phys = 0; phys < kImageBlocks + 8; ++phys) {
      if (std::find(kBad[dut].begin(), kBad[dut].end(), phys) != kBad[dut].end()) continue;
      const uint32_t k = DataIn(dut, phys);
      for (uint32_t pg = 0; pg < kPages; ++pg) {
        const std::vector<uint8_t> got = job.Nand(dut).RawPage(phys, pg);
        const uint8_t* want = k == kNo ? erased.data() : PagePtr(job.Image(), k, pg);
        if (std::equal(got.begin(), got.end(), want)) continue;
        ADD_FAILURE() << "DUT " << dut << " block " << phys << " page " << pg << " should hold "
                      << (k == kNo ? std::string("nothing") : "image block " + std::to_string(k));
        return {};
      }
    }
  }

  // A read gives each socket's data blocks in image order and erased
  // pages for every block outside the data runs.
  for (unsigned dut : {0u, 3u}) {
    job.Rig().Board().ReadDutSet(dut);
    std::vector<uint8_t> back(job.Image().size(), 0x00);
    ImagePageInfo w = nanddrv::MakeWindow(back.data(), back.size(), 0, 0, kImageBlocks);
    job.Host().HostOpSet(HOST_OP_READ);
    EXPECT_EQ(job.Session().Read(w), OP_OK);
    std::vector<uint8_t> want(job.Image().size(), 0xFF);
    for (const Part& p : kParts) {
      std::copy(PagePtr(job.Image(), p.start, 0), PagePtr(job.Image(), p.start + p.length, 0),
                PagePtr(want, p.start, 0));
    }
    for (uint32_t b = 0; b < kImageBlocks; ++b) {
      EXPECT_TRUE(std::equal(PagePtr(back, b, 0), PagePtr(back, b + 1, 0), PagePtr(want, b, 0)))
          << "DUT " << dut << " read of block " << b;
    }
  }

  Arrays arrays(4);
  for (unsigned dut = 0; dut < 4; ++dut) {
    for (uint32_t b = 0; b < kImageBlocks; ++b) {
      for (uint32_t pg = 0; pg < kPages; ++pg) {
        const std::vector<uint8_t> page = job.Nand(dut).RawPage(b, pg);
        arrays[dut].insert(arrays[dut].end(), page.begin(), page.end());
      }
    }
  }
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
  return arrays;
}

TEST(PartitionEngine, FourSocketsOneOverflowingAndAnAliasWritesTheSameArrays) {
  const Arrays own = RunJob(26, 26);
  if (::testing::Test::HasFailure()) return;
  EXPECT_TRUE(own == RunJob(296, 26)) << "id 296 wrote other arrays than id 26";
}

}  // namespace
