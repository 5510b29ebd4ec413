// XSR pool schemes through the engine on this part: four sockets (a bad RBA start, a
// bad last block, bad blocks in both data areas, one over the pool's maximum), erase,
// program, verify; then each served socket's data blocks and pool-control pages read
// back from the parts with a reader written from the format.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "tests/engine_paths/paths_fixture.h"

namespace {

using paths_test::Fpga;
using paths_test::Job;
using paths_test::kPageBytes;
using paths_test::kPages;
using paths_test::MakeImage;
using paths_test::PagePtr;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kDataBlocks = 24;  // the logical data blocks the program map selects
constexpr uint32_t kRbaStart = 4080, kRbaSize = 16;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct Entry {
  uint16_t bad, offset;
  bool operator==(const Entry& o) const { return bad == o.bad && offset == o.offset; }
};
// A map segment: fe fc 01 00, entries up to FF FF FF FF.
std::vector<Entry> Segment(const uint8_t* p) {
  std::vector<Entry> out;
  EXPECT_EQ(Bytes(p, p + 4), (Bytes{0xFE, 0xFC, 0x01, 0x00}));
  for (int k = 0; k < 127 && Le16(p + 4 + 4 * k) != 0xFFFF; ++k)
    out.push_back({Le16(p + 4 + 4 * k), Le16(p + 6 + 4 * k)});
  return out;
}

// Starts a job on an image covering the device whose host map selects its first
// kDataBlocks blocks (the scheme adds its own blocks), then erases, programs and
// verifies through two windows: the data blocks and `sysBlocks` 0xFF blocks from
// `sysFirst` (the scheme's own pages).
void ProgramAndVerify(Job& job, std::vector<uint8_t>& data, uint32_t sysFirst, uint32_t sysBlocks) {
  std::vector<uint8_t> sys(size_t{sysBlocks} * paths_test::kBlockBytes, 0xFF);
  EXPECT_EQ(job.Session().Erase(), OP_OK);
  for (uint32_t op : {HOST_OP_PROGRAM, HOST_OP_VERIFY}) {
    job.Host().HostOpSet(op);
    for (auto [bytes, first, blocks] :
         {std::tuple<std::vector<uint8_t>*, uint32_t, uint32_t>{&data, 0, kDataBlocks}, {&sys, sysFirst, sysBlocks}}) {
      ImagePageInfo w =
          nanddrv::MakeWindow(bytes->data(), bytes->size(), uint64_t{first} * paths_test::kBlockBytes, first, blocks);
      EXPECT_EQ(op == HOST_OP_PROGRAM ? job.Session().Program(w) : job.Session().Verify(w), OP_OK);
    }
  }
}

struct Want {
  uint32_t sys[6];  // R0, R1, UPCB#1, UPCB#2, LPCB#1, LPCB#2
  std::vector<Entry> unlocked, locked;
};

void RunJob(uint32_t id, uint32_t uba) {
  SCOPED_TRACE("id " + std::to_string(id) + " UBA start " + std::to_string(uba));
  const uint32_t unlocked = uba == 0 ? 12 : 20;
  std::vector<uint32_t> over;
  for (uint32_t b = 4082; b < 4082 + 11; ++b) over.push_back(b);
  Job job(Fpga::kAccelRecords, {kRbaStart}, {4095}, {5, 21}, over);
  job.Set("Bad block handling type", id);
  job.Set("UBA area: Start block", uba);
  job.Set("Unlocked area: Start block", unlocked);
  job.Set("RBA area: Start block", kRbaStart);
  job.Set("RBA area: Number of blocks", kRbaSize);
  job.Set("Partition 1 ID", 0x10);
  job.Set("Partition 1 Attribute", 1);
  job.Set("Partition 1 Start", 0);
  job.Set("Partition 1 Length", 24);
  job.Set("Partition Table Format start size", 0);
  if (id == 95) {
    job.Set("NumOfPartEntry", 1);
    job.Set("EPIAID", 7);
    job.Set("EPIASize", 512);
    job.Host().WorkSpaceSet(28 * 4 * kPageBytes);
  }
  // The image covers the device; the host's map selects its first data blocks, the
  // scheme its pool-control blocks, and the job hands both windows.
  const uint32_t d = 4096 - kRbaSize - uba;
  job.SelectOnly(0, kDataBlocks);
  std::vector<uint8_t> data = MakeImage(kDataBlocks, id + uba);
  job.StartSized(uint64_t{4096} * paths_test::kBlockBytes);
  const auto reports = job.Host().MisCompares();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 0x8u);
  ProgramAndVerify(job, data, d, 6);
  EXPECT_EQ(job.Host().MisCompares().size(), 1u) << "no served socket failed program or verify";

  const Want want[3] = {
      {{4081, 4082, 4083, 4084, 4095, 4094}, {}, {}},
      {{4080, 4081, 4082, 4083, 4094, 4093}, {}, {}},
      {{4080, 4081, 4082, 4083, 4095, 4094}, {{21, 4}}, {{5, 13}}},
  };
  const Bytes erased(kPageBytes, 0xFF);
  for (unsigned dut = 0; dut < 3; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    const Want& w = want[dut];
    for (uint32_t log = 0; log < kDataBlocks; ++log) {
      uint32_t phys = log + uba;
      if (dut == 2 && phys == 21) phys = kRbaStart + 4;
      if (dut == 2 && phys == 5) phys = 4093;
      for (uint32_t pg : {0u, kPages - 1}) {
        const Bytes got = job.Nand(dut).RawPage(phys, pg);
        ASSERT_TRUE(std::equal(got.begin(), got.end(), PagePtr(data, log, pg))) << "log " << log;
      }
    }
    // Below the UBA start nothing is written.
    for (uint32_t b = 0; b < uba; ++b) {
      if (dut == 2 && b == 5) continue;
      EXPECT_EQ(job.Nand(dut).RawPage(b, 0), erased);
    }
    const Bytes up = job.Nand(dut).RawPage(w.sys[2], 0);
    const Bytes lo = job.Nand(dut).RawPage(w.sys[4], 0);
    EXPECT_EQ(std::string(up.begin(), up.begin() + 8), "ULOCKPCH");
    EXPECT_EQ(Le16(up.data() + 10), w.sys[3]);
    EXPECT_EQ(std::string(lo.begin(), lo.begin() + 8), "LOCKPCHD");
    EXPECT_EQ(Le16(lo.data() + 10), w.sys[id == 95 ? 5 : 4]);  // 95: LPCB#2, 77: LPCB#1 itself
    EXPECT_EQ(std::string(lo.begin() + 1024, lo.begin() + 1032), "XSRPARTI");
    EXPECT_EQ(Segment(job.Nand(dut).RawPage(w.sys[2], 1).data()), w.unlocked);
    EXPECT_EQ(Segment(job.Nand(dut).RawPage(w.sys[4], 1).data()), w.locked);
    for (uint32_t k : {0u, 1u, 5u}) EXPECT_EQ(job.Nand(dut).RawPage(w.sys[k], 0), erased);
    EXPECT_EQ(job.Nand(dut).RawPage(w.sys[2], 2), erased);
  }
  // The socket over the maximum is left alone.
  for (uint32_t b : {0u, 10u, kRbaStart, 4095u}) EXPECT_EQ(job.Nand(3).RawPage(b, 0), erased);
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

TEST(XsrEngine, PiaAndWftPoolsWithUbaStartZeroAndEight) {
  for (uint32_t id : {77u, 95u})
    for (uint32_t uba : {0u, 8u}) RunJob(id, uba);
}

}  // namespace

namespace {

uint32_t Le32(const uint8_t* p) { return Le16(p) | static_cast<uint32_t>(Le16(p + 2)) << 16; }

// Scheme 214 (max 40, P 4,054): DUT 0 a bad P, DUT 1 a bad second map block, DUT 2 bad
// data blocks and a bad last block, DUT 3 clean.
TEST(HiffsEngine, MapPagesAndReplacementsOnFourSockets) {
  Job job(Fpga::kAccelRecords, {4054}, {4055}, {5, 9, 4095}, {});
  job.Set("Bad block handling type", 214);
  job.Set("BB: max allowed", 40);
  job.SelectOnly(0, kDataBlocks);
  std::vector<uint8_t> data = MakeImage(kDataBlocks, 214);
  job.StartSized(uint64_t{4096} * paths_test::kBlockBytes);
  EXPECT_TRUE(job.Host().MisCompares().empty());
  ProgramAndVerify(job, data, 4054, 2);
  EXPECT_TRUE(job.Host().MisCompares().empty());
  // Map blocks 1 and 2 (sequence 0 and 1) of each socket.
  const uint32_t mapBlocks[4][2] = {{4056, 4055}, {4056, 4054}, {4055, 4054}, {4055, 4054}};
  for (unsigned dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    for (uint32_t log = 0; log < kDataBlocks; ++log) {
      uint32_t phys = log;
      if (dut == 2 && log == 5) phys = 4094;
      if (dut == 2 && log == 9) phys = 4093;
      const Bytes got = job.Nand(dut).RawPage(phys, 0);
      ASSERT_TRUE(std::equal(got.begin(), got.end(), PagePtr(data, log, 0))) << "log " << log;
    }
    for (uint32_t m = 0; m < 2; ++m) {
      const Bytes page = job.Nand(dut).RawPage(mapBlocks[dut][m], 0);
      EXPECT_EQ(Bytes(page.begin(), page.begin() + 4), (Bytes{0x0E, 0xC7, 0xB3, 0x5D}));
      EXPECT_EQ(Le32(page.data() + 4), m == 0 ? 0u : 1u);
      uint32_t sum = 0;
      for (int k = 0; k < 127; ++k) sum += Le32(page.data() + 4 * k);
      EXPECT_EQ(Le32(page.data() + 508), sum);
      // Entry of block b: 12 + 4 (b - P).
      const auto entry = [&](uint32_t b) { return Le32(page.data() + 12 + 4 * (b - 4054)); };
      EXPECT_EQ(entry(mapBlocks[dut][0]), 0x00FFFFFCu);
      EXPECT_EQ(entry(mapBlocks[dut][1]), 0x00FFFFFCu);
      if (dut == 2) {
        EXPECT_EQ(entry(4095), 0x00FFFFF9u);
        EXPECT_EQ(entry(4094), 5u);
        EXPECT_EQ(entry(4093), 9u);
      }
      EXPECT_EQ(Le32(page.data() + 12 + 4 * 42), 0xFFFFFFFFu);  // past the pool of 42
    }
  }
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

}  // namespace

namespace {

// Scheme 174 (max 80, tables on logical 4,011 .. 4,015, pool 4,011 on) with its own mark
// table in the engine's scan: DUT 0 a bad pool block and a bad data block, DUT 1 a bad
// table block, DUT 2 two bad data blocks, DUT 3 clean.
TEST(BremmickEngine, TablesAndReplacementsOnFourSockets) {
  Job job(Fpga::kAccelRecords, {7, 4011}, {4095}, {5, 9}, {});
  job.Set("Bad block handling type", 174);
  job.Set("BB: max allowed", 80);
  job.SelectOnly(0, kDataBlocks);
  std::vector<uint8_t> data = MakeImage(kDataBlocks, 174);
  job.StartSized(uint64_t{4096} * paths_test::kBlockBytes);
  EXPECT_TRUE(job.Host().MisCompares().empty());
  ProgramAndVerify(job, data, 4011, 5);
  EXPECT_TRUE(job.Host().MisCompares().empty());
  const uint32_t top[4] = {4095, 4094, 4095, 4095};  // highest good block: the first BBT copy
  const std::vector<std::pair<uint32_t, uint32_t>> repl[4] = {{{7, 4012}}, {}, {{5, 4011}, {9, 4012}}, {}};
  const char* markers[5] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};
  for (unsigned dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    for (uint32_t log = 0; log < kDataBlocks; ++log) {
      uint32_t phys = log;
      for (const auto& r : repl[dut])
        if (r.first == log) phys = r.second;
      const Bytes got = job.Nand(dut).RawPage(phys, 1);
      ASSERT_TRUE(std::equal(got.begin(), got.end(), PagePtr(data, log, 1))) << "log " << log;
    }
    for (uint32_t k = 0; k < 5; ++k) {
      const Bytes p0 = job.Nand(dut).RawPage(top[dut] - k, 0);
      EXPECT_EQ(std::string(p0.end() - 4, p0.end()), markers[k]);
      EXPECT_EQ(p0[paths_test::kMain + 1], 0x00);
      if (k < 3) {
        for (const auto& r : repl[dut]) EXPECT_EQ((p0[r.first / 4] >> (2 * (r.first % 4))) & 3, 0) << r.first;
      } else {
        for (const auto& r : repl[dut]) EXPECT_EQ(p0[2 * r.first] | p0[2 * r.first + 1] << 8, int(r.second - 4011));
      }
    }
  }
  job.End();
  EXPECT_EQ(job.Rig().Faults(), "");
}

}  // namespace
