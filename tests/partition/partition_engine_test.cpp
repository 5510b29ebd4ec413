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

using Lists = std::vector<uint32_t>[4];  // per DUT, device blocks
// DUT 1 has five bad blocks where partition 2 can absorb four.
const Lists kBad = {{3}, {12, 13, 14, 15, 16}, {}, {9, 19, 25}};

// Block numbering of the partitions, image and program map: the device's,
// or the system view of id 86, by its two conversions (block bytes B,
// start offset 0 on this 512 MiB part).
struct Numbering {
  uint32_t (*toDevice)(uint32_t);
  uint32_t (*toSystem)(uint32_t);
};
constexpr uint32_t kB = 2048 * 64;
const Numbering kDevice{[](uint32_t b) { return b; }, [](uint32_t b) { return b; }};
const Numbering kXor{[](uint32_t s) { return ((s * kB + 0) ^ 0x1FC00000u) / kB; },
                     [](uint32_t d) { return ((d * kB ^ 0x1FC00000u) - 0) / kB; }};

// Image block whose data socket `dut` holds in system block `sys`, or kNo
// when the block must stay erased: a partition's image blocks Start ..
// Start + Length - 1 land on its first Length good blocks.
uint32_t DataIn(const Lists& bad, const Numbering& num, unsigned dut, uint32_t sys) {
  std::vector<uint32_t> badSys;
  for (uint32_t d : bad[dut]) badSys.push_back(num.toSystem(d));
  for (const Part& p : kParts) {
    uint32_t t = 0;
    for (uint32_t b = p.start; b <= p.end && t < p.length; ++b) {
      if (std::find(badSys.begin(), badSys.end(), b) != badSys.end()) continue;
      if (b == sys) return p.start + t;
      ++t;
    }
  }
  return kNo;
}

void SetTable(Job& job, uint32_t id) {
  job.Set("Bad block handling type", id);
  for (uint32_t n = 0; n < 16; ++n) {
    const Part p = n < kParts.size() ? kParts[n] : Part{kNo, kNo, 0};
    const std::string k = std::string(id == 136 ? "IMP" : "QMP") + " Partition " + std::to_string(n + 1);
    job.Set(k + " Start", p.start);
    job.Set(k + " End", p.end);
    job.Set(k + " Length", p.length);
  }
}

using Arrays = std::vector<std::vector<uint8_t>>;  // per DUT, blocks 0 .. kImageBlocks - 1

Arrays RunJob(uint32_t id, uint32_t seed, const Lists& bad = kBad, const Numbering& num = kDevice) {
  SCOPED_TRACE("id " + std::to_string(id));
  Job job(Fpga::kAccelRecords, bad[0], bad[1], bad[2], bad[3]);
  SetTable(job, id);
  // Leftovers the erase must clear: a reserve block and a gap block.
  const uint8_t stamp = 0x5A;
  for (unsigned dut = 0; dut < 4; ++dut) {
    job.Nand(dut).RawWrite(num.toDevice(18), 3, &stamp, 0, 1);
    job.Nand(dut).RawWrite(num.toDevice(21), 0, &stamp, 0, 1);
  }
  // Bad blocks carry the marks of every variant's table (spare bytes 0, 5,
  // 52 and 53), and the image keeps those bytes erased.
  const uint8_t zero = 0;
  for (unsigned dut = 0; dut < 4; ++dut) {
    for (uint32_t b : bad[dut]) {
      for (uint32_t pg = 0; pg < 2; ++pg) {
        for (uint32_t at : {5u, 52u, 53u}) job.Nand(dut).RawWrite(b, pg, &zero, paths_test::kMain + at, 1);
      }
    }
  }
  std::vector<uint8_t> image = MakeImage(kImageBlocks, seed);
  for (uint32_t pg = 0; pg < kImageBlocks * kPages; ++pg) {
    for (uint32_t at : {5u, 52u, 53u}) image[size_t{pg} * paths_test::kPageBytes + paths_test::kMain + at] = 0xFF;
  }
  job.Start(image);

  // Set-up failed DUT 1 alone, naming partition 1 (from 0) and socket 3.
  const auto reports = job.Host().MisCompares();
  EXPECT_EQ(reports.size(), 1u);
  if (!reports.empty()) {
    EXPECT_EQ(reports[0].op, AlgorithmTypes::READ);
    EXPECT_EQ(reports[0].mask, 0x2);
  }
  const std::vector<std::string> log = job.Host().EventLog();
  const bool dutWording = id == 105 || id == 136 || id == 153 || id == 190 || id == 221 || id == 86;
  EXPECT_NE(std::find(log.begin(), log.end(),
                      dutWording ? "Not enough blocks in partition 1 on DUT3 \n"
                                 : "Not enough blocks in partition 1 on SKT 3 \n"),
            log.end());

  EXPECT_EQ(job.Session().Erase(), OP_OK);
  EXPECT_EQ(job.Program(), OP_OK);
  EXPECT_EQ(job.Verify(), OP_OK);
  EXPECT_EQ(job.Host().MisCompares().size(), 1u) << "no socket failed program or verify";

  const std::vector<uint8_t> erased(paths_test::kPageBytes, 0xFF);
  for (unsigned dut : {0u, 2u, 3u}) {
    for (uint32_t sys = 0; sys < kImageBlocks + 8; ++sys) {
      const uint32_t phys = num.toDevice(sys);
      if (std::find(bad[dut].begin(), bad[dut].end(), phys) != bad[dut].end()) continue;
      const uint32_t k = DataIn(bad, num, dut, sys);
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
        const std::vector<uint8_t> page = job.Nand(dut).RawPage(num.toDevice(b), pg);
        arrays[dut].insert(arrays[dut].end(), page.begin(), page.end());
      }
    }
  }
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
  return arrays;
}

TEST(PartitionEngine, FourSocketsOneOverflowingAndTheVariantsWriteTheSameArrays) {
  const Arrays own = RunJob(26, 26);
  if (::testing::Test::HasFailure()) return;
  for (uint32_t id : {296u, 105u, 136u, 153u, 190u, 217u, 221u, 231u}) {
    EXPECT_TRUE(own == RunJob(id, 26)) << "id " << id << " wrote other arrays than id 26";
  }
}

// The same job in the system view of id 86: the table, image and program
// map in system blocks, the bad blocks where the parts have them.
TEST(PartitionEngine, XorRemappingPlacesEverySystemBlockAtItsDeviceBlock) {
  const Lists bad = {{4067}, {4076, 4077, 4078, 4079, 4080}, {}, {4073, 4083, 4089}};
  RunJob(86, 86, bad, kXor);
}

// Id 219 with "bad block detection": a non-erased main byte 0 in page 0 or
// 1 makes the block bad on that socket alone; without the setting the byte
// means nothing.
TEST(PartitionEngine, MainAreaMarksDecideBadBlocksOnlyWithDetectionSet) {
  for (uint32_t detection : {1u, 0u}) {
    SCOPED_TRACE(detection);
    Job job(Fpga::kAccelRecords);
    job.Set("Bad block handling type", 219);
    job.Set("bad block detection", detection);
    for (uint32_t n = 0; n < 16; ++n) {
      const std::string k = "QMP Partition " + std::to_string(n + 1);
      job.Set(k + " Start", n == 0 ? 0 : kNo);
      job.Set(k + " End", n == 0 ? 9 : kNo);
      job.Set(k + " Length", n == 0 ? 8 : 0);
    }
    const uint8_t zero = 0;
    job.Nand(3).RawWrite(5, 0, &zero, 0, 1);  // socket 1
    job.Nand(1).RawWrite(7, 1, &zero, 0, 1);  // socket 3, second checked page
    // The image keeps the checked byte erased, so the parts read back as
    // they were judged.
    std::vector<uint8_t> image = MakeImage(8, 219);
    for (uint32_t b = 0; b < 8; ++b) {
      PagePtr(image, b, 0)[0] = 0xFF;
      PagePtr(image, b, 1)[0] = 0xFF;
    }
    job.Start(image);
    EXPECT_EQ(job.Session().Erase(), OP_OK);
    EXPECT_EQ(job.Program(), OP_OK);
    EXPECT_EQ(job.Verify(), OP_OK);
    EXPECT_TRUE(job.Host().MisCompares().empty());
    const uint32_t bad[4] = {kNo, detection ? 7u : kNo, kNo, detection ? 5u : kNo};
    for (unsigned dut = 0; dut < 4; ++dut) {
      uint32_t phys = 0;
      for (uint32_t log = 0; log < 8; ++log, ++phys) {
        if (phys == bad[dut]) ++phys;
        const std::vector<uint8_t> got = job.Nand(dut).RawPage(phys, 2);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), PagePtr(job.Image(), log, 2)))
            << "DUT " << dut << " logical " << log << " on " << phys;
      }
    }
    job.End();
    EXPECT_EQ(job.Rig().Faults(), "");
  }
}

// Id 153 leaves an all-0xFF image page unprogrammed (no program of it at
// all, not ones written) and verifies it against the erased page.
TEST(PartitionEngine, MlcNeverProgramsABlankPage) {
  Job job(Fpga::kAccelRecords, {}, {2}, {}, {});
  SetTable(job, 153);
  std::vector<uint8_t> image = MakeImage(kImageBlocks, 153);
  std::fill(PagePtr(image, 1, 7), PagePtr(image, 1, 8), 0xFF);
  job.Start(image);
  ASSERT_EQ(job.Program(), OP_OK);
  ASSERT_EQ(job.Verify(), OP_OK);
  for (unsigned dut = 0; dut < 4; ++dut) {
    EXPECT_EQ(job.Nand(dut).ProgramCount(1, 7), 0u) << dut;
    EXPECT_EQ(job.Nand(dut).ProgramCount(1, 6), 1u) << dut;
  }
  EXPECT_TRUE(job.Host().MisCompares().empty());
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

// Id 221: in partition 5's last data block, the pages after the valid-page
// count stay erased on every socket, and verify passes over them.
TEST(PartitionEngine, ValidPageCountLeavesTheLastDataBlocksTailErased) {
  struct Case {
    uint32_t count;
    uint32_t firstErased;  // in the third data block; 64: none
  };
  for (const Case& c : {Case{150, 23}, Case{100, 64}, Case{191, 64}, Case{128, 1}}) {
    SCOPED_TRACE(c.count);
    Job job(Fpga::kAccelRecords, {}, {41}, {}, {});
    job.Set("Bad block handling type", 221);
    for (uint32_t n = 0; n < 16; ++n) {
      const std::string k = "QMP Partition " + std::to_string(n + 1);
      job.Set(k + " Start", n < 5 ? n * 10 : kNo);
      job.Set(k + " End", n < 5 ? n * 10 + 9 : kNo);
      job.Set(k + " Length", n < 5 ? 3 : 0);
    }
    job.Set("QMP Partition 5 validpagecnt", c.count);
    job.Start(MakeImage(43, 221));
    ASSERT_EQ(job.Program(), OP_OK);
    ASSERT_EQ(job.Verify(), OP_OK);
    EXPECT_TRUE(job.Host().MisCompares().empty());
    for (unsigned dut = 0; dut < 4; ++dut) {
      // Logical 42 lies on 43 where block 41 is bad.
      const uint32_t phys = dut == 1 ? 43 : 42;
      for (uint32_t pg = 0; pg < kPages; ++pg) {
        EXPECT_EQ(job.Nand(dut).ProgramCount(phys, pg), pg < c.firstErased ? 1u : 0u) << dut << " page " << pg;
      }
      EXPECT_EQ(job.Nand(dut).ProgramCount(dut == 1 ? 42 : 41, 63), 1u);
    }
    job.End();
    EXPECT_EQ(job.Rig().Faults(), "");
  }
}

}  // namespace
