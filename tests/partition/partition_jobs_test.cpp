// The ready jobs of the 16- and 256-partition skip family through nandjob's
// library: four sockets with different factory bad blocks (in data, none, at
// a Start and in a reserve, one partition overflowing by one). Every passing
// socket's array is checked against a placement told here from the rules
// (the k-th good block from Start, IGNORE in place, the UBI area's drop, the
// boot block list of block 0), and what a read brings back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "tools/nandjob/Job.h"
#include "tools/nandjob/Runner.h"

namespace {

using namespace nandjob;

constexpr uint32_t kNo = 0xFFFFFFFFu;

struct Part {
  uint32_t start, end, length;
  bool inPlace;
};

struct JobCase {
  uint32_t id;
  std::vector<Part> parts;
  bool blockList;       // 261: block 0's page 0 carries the list and codes
  unsigned failing;     // sockets expected to fail at set-up, bit n - 1 for socket n (276 drops what does not fit)
  uint32_t header = 0;  // version 2.1: image blocks before each partition's data
};

// The SmartMedia code of a 256-byte chunk, from its definition: A and B the
// XOR of the indexes and complemented indexes of the odd-parity bytes, the
// column parities of the XOR of all bytes.
std::array<uint8_t, 3> SmartMedia(const uint8_t* chunk) {
  uint8_t a = 0, b = 0, x = 0;
  for (unsigned i = 0; i < 256; ++i) {
    x ^= chunk[i];
    if (__builtin_parity(chunk[i])) {
      a ^= static_cast<uint8_t>(i);
      b ^= static_cast<uint8_t>(~i);
    }
  }
  auto par = [&](uint8_t mask) { return static_cast<unsigned>(__builtin_parity(x & mask)); };
  const unsigned col = par(0x55) | par(0xAA) << 1 | par(0x33) << 2 | par(0xCC) << 3 | par(0x0F) << 4 | par(0xF0) << 5;
  auto interleave = [&](int hi) {
    unsigned v = 0;
    for (int k = hi; k > hi - 4; --k) v = v << 2 | ((a >> k) & 1u) << 1 | ((b >> k) & 1u);
    return static_cast<uint8_t>(~v);
  };
  return {interleave(7), interleave(3), static_cast<uint8_t>((~col << 2 | 3) & 0xFF)};
}

// A socket's map entry of logical block `log` (reserves included): the
// (log - Start)-th good block of its partition, itself in place, or kNo.
uint32_t MapEntry(const JobCase& c, const std::vector<uint32_t>& bad, uint32_t log) {
  auto isBad = [&](uint32_t b) { return std::find(bad.begin(), bad.end(), b) != bad.end(); };
  for (const Part& p : c.parts) {
    if (log < p.start + c.header || log > p.end + c.header) continue;
    if (p.inPlace) return isBad(log) ? kNo : log;
    uint32_t t = log - p.start - c.header;
    for (uint32_t b = p.start; b <= p.end; ++b) {
      if (isBad(b)) continue;
      if (t-- == 0) return b;
    }
    return kNo;
  }
  return kNo;
}

// Physical block of image block `log`, or kNo where it has none there.
uint32_t Placed(const JobCase& c, const std::vector<uint32_t>& bad, uint32_t log) {
  for (const Part& p : c.parts) {
    if (log >= p.start + c.header && log < p.start + c.header + p.length) return MapEntry(c, bad, log);
  }
  return kNo;
}

// The page a socket's physical block `phys` must hold, or empty when the
// block stays erased.
std::vector<uint8_t> Expected(const JobCase& c, JobRun& run, const std::vector<uint32_t>& bad, uint32_t phys,
                              uint32_t page) {
  for (uint32_t log = 0; log < run.ImageBlocks(); ++log) {
    if (Placed(c, bad, log) != phys) continue;
    std::vector<uint8_t> want = run.Image().Page(log, page);
    if (c.blockList && log == 0 && page == 0) {
      for (uint32_t n = 0; n < 32; ++n) want[8 + n] = static_cast<uint8_t>(MapEntry(c, bad, n + 1) & 0xFF);
      std::fill(want.begin() + kMainBytes, want.end(), 0xFF);
      for (uint32_t j = 0; j < kMainBytes / 256; ++j) {
        const std::array<uint8_t, 3> code = SmartMedia(want.data() + 256 * j);
        want[kMainBytes + 4 * j] = code[1];
        want[kMainBytes + 4 * j + 1] = code[0];
        want[kMainBytes + 4 * j + 2] = code[2];
      }
    }
    return want;
  }
  return {};
}

TEST(PartitionJobs, EachReadyJobPlacesEverySocketsBlocksByItsRule) {
  const std::vector<Part> two = {{0, 9, 6, false}, {10, 19, 6, false}};
  const JobCase cases[] = {
      {265, two, false, 0x2},
      {276, two, false, 0},
      {334, two, false, 0x2},
      {339, {{0, 9, 6, true}, {10, 19, 6, false}}, false, 0x2},
      {259, two, false, 0x2},
      {261, two, true, 0x2},
      {327, two, false, 0x2},
      {154, two, false, 0x2},
      {295, two, false, 0x2},
      {311, two, false, 0x2},
      {283, two, false, 0x2},
      {314, two, false, 0x2},
      {309, two, false, 0x2},
      {298, two, false, 0x3, 1},
      {306, two, false, 0x2, 0},
      {316, two, false, 0x2, 1},
      // Partitions 0 and 1 in place, then skipping.
      {284, {{0, 9, 6, true}, {10, 19, 6, true}, {20, 29, 6, false}}, false, 0x2},
      {337, {{0, 9, 6, true}, {10, 19, 6, false}}, false, 0x2},
  };
  for (const JobCase& c : cases) {
    SCOPED_TRACE("id " + std::to_string(c.id));
    JobRun run(Prepare(std::string(NANDJOB_EXAMPLES) + "/schemes/" + std::to_string(c.id) + ".json"));
    const JobResult& r = run.Run();
    EXPECT_TRUE(r.errors.empty());
    EXPECT_TRUE(r.notes.empty()) << ::testing::PrintToString(r.notes);
    for (unsigned socket = 1; socket <= kSockets; ++socket) {
      SCOPED_TRACE("socket " + std::to_string(socket));
      const SocketResult& s = r.sockets[socket - 1];
      if (!s.populated) continue;
      if ((c.failing >> (socket - 1) & 1u) != 0) {
        EXPECT_TRUE(s.failed);
        continue;
      }
      EXPECT_TRUE(s.passed);
      const std::vector<uint32_t>& bad = run.Desc().sockets[socket - 1].factoryBad;
      bool same = true;
      for (uint32_t phys = 0; phys < 32 && same; ++phys) {
        if (std::find(bad.begin(), bad.end(), phys) != bad.end()) continue;
        for (uint32_t page = 0; page < kPagesPerBlock && same; ++page) {
          std::vector<uint8_t> want = Expected(c, run, bad, phys, page);
          if (want.empty()) want.assign(kPageBytes, 0xFF);
          const std::vector<uint8_t> got = run.Rig().Nand(kSockets - socket).RawPage(phys, page);
          same = got == want;
          const size_t at = std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin();
          EXPECT_TRUE(same) << "block " << phys << " page " << page << " from byte " << at;
        }
      }
      // A read brings each placed image block back (block 0's generated
      // page aside).
      const ReadData& back = run.ReadBack(socket);
      for (uint32_t log = c.blockList ? 1 : 0; log < run.ImageBlocks() && log < back.Blocks(); ++log) {
        if (Placed(c, bad, log) == kNo) continue;
        EXPECT_EQ(back.Page(log, 5), run.Image().Page(log, 5)) << "read of image block " << log;
      }
    }
  }
}

}  // namespace

namespace {

// Every socket's whole array after a run.
std::vector<std::vector<uint8_t>> Arrays(JobRun& run) {
  std::vector<std::vector<uint8_t>> out(kSockets);
  for (unsigned dut = 0; dut < kSockets; ++dut) {
    for (uint32_t b = 0; b < 64; ++b) {
      for (uint32_t p = 0; p < kPagesPerBlock; ++p) {
        const std::vector<uint8_t> page = run.Rig().Nand(dut).RawPage(b, p);
        out[dut].insert(out[dut].end(), page.begin(), page.end());
      }
    }
  }
  return out;
}

// The registration-only ids build their base class: the base's ready job
// under the alias writes the same arrays, reports and errors.
TEST(PartitionJobs, RegistrationOnlyIdsWriteWhatTheirBaseWrites) {
  const std::vector<std::pair<uint32_t, std::vector<uint32_t>>> aliases = {
      {26, {167, 256, 292, 294, 296, 330, 331, 332}}, {115, {266, 293}}};
  for (const auto& [base, ids] : aliases) {
    const std::string file = std::string(NANDJOB_EXAMPLES) + "/schemes/" + std::to_string(base) + ".json";
    JobRun own(Prepare(file));
    const JobResult& mine = own.Run();
    const std::vector<std::vector<uint8_t>> want = Arrays(own);
    for (uint32_t id : ids) {
      SCOPED_TRACE(id);
      JobSpec desc = LoadJob(file);
      for (Setting& s : desc.settings) {
        if (s.name == "Bad block handling type") s.value = id;
      }
      JobRun alias(Prepare(desc));
      const JobResult& r = alias.Run();
      EXPECT_TRUE(Arrays(alias) == want) << "id " << id << " wrote other arrays than id " << base;
      EXPECT_EQ(r.reports.size(), mine.reports.size());
      for (unsigned n = 0; n < kSockets; ++n) EXPECT_EQ(r.sockets[n].passed, mine.sockets[n].passed) << n;
    }
  }
}

}  // namespace

namespace {

// Scheme 279's ready job: partitions 0 and 1 of the version 2.1 table behind
// a one-block header, the last partition (3,900 .. 4,095) a FlashFX volume
// whose data starts one image block later. The volume's rule, told from the
// other side: its header pair is the socket's two highest adjacent good
// blocks, its bad data blocks take the good blocks below the pair downward;
// the header blocks are image blocks 4,092 and 4,093 (196 - 4 reserved).
TEST(PartitionJobs, FlashFxCompositeJobPlacesEverySocketsBlocks) {
  constexpr uint32_t kFx = 3900, kHeader = 4092, kData = 4;  // kData: the volume's Length
  const JobCase v21{279, {{0, 9, 6, false}, {10, 19, 6, false}}, false, 0x2, 1};
  JobRun run(Prepare(std::string(NANDJOB_EXAMPLES) + "/schemes/279.json"));
  const JobResult& r = run.Run();
  EXPECT_TRUE(r.errors.empty());
  EXPECT_TRUE(r.notes.empty()) << ::testing::PrintToString(r.notes);
  const uint8_t stamp[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};
  const uint8_t signature[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
  for (unsigned socket = 1; socket <= kSockets; ++socket) {
    SCOPED_TRACE("socket " + std::to_string(socket));
    const SocketResult& s = r.sockets[socket - 1];
    if ((v21.failing >> (socket - 1) & 1u) != 0) {
      EXPECT_TRUE(s.failed);
      continue;
    }
    EXPECT_TRUE(s.passed);
    const std::vector<uint32_t>& bad = run.Desc().sockets[socket - 1].factoryBad;
    auto isBad = [&](uint32_t b) { return std::find(bad.begin(), bad.end(), b) != bad.end(); };
    std::vector<uint32_t> placed(kBlocks, kNo);  // physical block -> image block
    for (uint32_t log = 0; log < kFx; ++log) {
      const uint32_t phys = Placed(v21, bad, log);
      if (phys != kNo) placed[phys] = log;
    }
    uint32_t high = kBlocks - 1;
    while (isBad(high) || isBad(high - 1)) --high;
    uint32_t next = high - 2;
    for (uint32_t a = 0; a < kData; ++a) {
      uint32_t phys = kFx + a;
      if (isBad(phys)) {
        while (isBad(next)) --next;
        phys = next--;
      }
      placed[phys] = kFx + 1 + a;
    }
    placed[high - 1] = kHeader;
    placed[high] = kHeader + 1;
    sim::SimNand& nand = run.Rig().Nand(kSockets - socket);
    for (uint32_t phys = 0; phys < kBlocks; ++phys) {
      if (isBad(phys)) continue;
      if (placed[phys] == kNo) {
        EXPECT_FALSE(nand.PageStored(phys, 0) || nand.PageStored(phys, 63)) << "block " << phys << " written";
        continue;
      }
      const uint32_t log = placed[phys];
      for (uint32_t page = 0; page < kPagesPerBlock; ++page) {
        const std::vector<uint8_t> got = nand.RawPage(phys, page);
        EXPECT_EQ(nand.ProgramCount(phys, page), 1u) << "block " << phys << " page " << page;
        if (log >= kHeader && page == 0) {
          EXPECT_TRUE(std::equal(signature, signature + 8, got.begin())) << "header block " << phys;
          EXPECT_TRUE(std::equal(stamp, stamp + 8, got.begin() + kMainBytes)) << "header block " << phys;
          continue;
        }
        EXPECT_TRUE(got == run.Image().Page(log, page)) << "block " << phys << " page " << page << " image " << log;
      }
    }
    // A read brings each image block back from where it lies.
    const ReadData& back = run.ReadBack(socket);
    for (uint32_t phys = 0; phys < kBlocks; ++phys) {
      const uint32_t log = placed[phys];
      if (log == kNo || isBad(phys) || log >= back.Blocks()) continue;
      EXPECT_EQ(back.Page(log, 5), run.Image().Page(log, 5)) << "read of image block " << log;
    }
  }
}

}  // namespace
