// The partition schemes on the contract driver over the geometries this part
// does not have: small and large pages, x16, 128 and 256 pages per block,
// 1,024-block parts. Each socket's data is found by a reader of the
// placement rule written here, in the numbering the table uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/partition/ubi_reader.h"
#include "tests/support/SchemeDriver.h"

namespace {

using testsupport::Geometry;
using testsupport::SchemeDriver;

constexpr uint32_t kNo = 0xFFFFFFFFu;

struct Part {
  uint32_t start, end, length;
};

struct Case {
  const char* what;
  uint32_t id;
  Geometry geo;
  std::vector<Part> parts;
  uint32_t header;                         // image blocks before the data (id 115)
  std::vector<std::vector<uint32_t>> bad;  // per DUT, device blocks
  std::vector<uint32_t> marks;             // spare items of the scheme's table besides item 0
};

Geometry G(uint32_t blocks, uint32_t pages, uint32_t mainWords, uint32_t spareWords, uint8_t width = 8) {
  Geometry g = Geometry::Of(blocks, pages, mainWords, spareWords, width);
  g.badMax = 20;
  return g;
}

uint8_t ImageByte(uint32_t blk, uint64_t k) { return uint8_t((k * 5 + blk * 29 + (k >> 8)) & 0xFF); }

// An image whose bytes tell their block and offset, the engine's mark item
// (and the scheme's further mark items, x8) left 0xFF, the blocks a scheme
// keeps for itself (`erased`) erased, and the factory bad blocks per DUT
// marked there.
void FillAndMark(SchemeDriver& d, const std::vector<std::vector<uint32_t>>& bad,
                 const std::vector<uint32_t>& marks = {}, const std::vector<uint32_t>& erased = {}) {
  const Geometry& geo = d.geo;
  d.ImageFill([&geo, marks, erased](uint32_t blk, uint8_t* b) {
    if (std::find(erased.begin(), erased.end(), blk) != erased.end()) {
      std::fill(b, b + geo.BlockBytes(), 0xFF);
      return;
    }
    for (uint64_t k = 0; k < geo.BlockBytes(); ++k) b[k] = ImageByte(blk, k);
    for (uint32_t pg = 0; pg < geo.pages; ++pg) {
      b[uint64_t(pg) * geo.PageBytes() + geo.MainBytes()] = 0xFF;
      for (uint32_t item : marks) b[uint64_t(pg) * geo.PageBytes() + geo.MainBytes() + item] = 0xFF;
    }
  });
  for (uint32_t dut = 0; dut < 4; ++dut) {
    for (uint32_t b : bad[dut]) {
      d.FactoryBad(dut, b);
      for (uint32_t item : marks) {
        for (uint32_t pg = 0; pg < 2; ++pg) d.RawWrite(dut, b, pg, geo.MainBytes() + item, {0});
      }
    }
  }
}

// Starts `id`, then one device set, erase, program and a clean verify.
::testing::AssertionResult RunJob(SchemeDriver& d, uint32_t id) {
  if (d.Start(id) == nullptr) return ::testing::AssertionFailure() << "id " << id << " not constructed";
  if (!d.DeviceSet()) return ::testing::AssertionFailure() << "the set-up ended";
  d.Erase();
  d.Program();
  const size_t mismatches = d.Verify().size();
  if (mismatches != 0) return ::testing::AssertionFailure() << mismatches << " pages differ in verify";
  return ::testing::AssertionSuccess();
}

// Block conversion of id 86 on a 128 MiB part (start offset 0x18000000).
uint32_t XorDevice(const Geometry& g, uint32_t system) {
  const uint32_t b = g.mainWords * g.WordBytes() * g.pages;
  return ((system * b + 0x18000000u) ^ 0x1FC00000u) / b;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"26 small pages", 26, G(1024, 32, 512, 16), {{0, 9, 8}, {10, 19, 7}}, 0, {{}, {3}, {9, 10}, {1, 15}}, {5}},
      {"26 x16 large pages", 26, G(2048, 64, 1024, 32, 16), {{0, 9, 8}, {10, 19, 7}}, 0, {{4}, {}, {11}, {}}, {}},
      {"116 small pages", 116, G(1024, 32, 512, 16), {{10, 19, 7}, {0, 9, 8}}, 0, {{1}, {12}, {}, {6, 19}}, {5}},
      {"114 x16 small pages", 114, G(1024, 32, 256, 8, 16), {{0, 9, 8}}, 0, {{}, {2}, {}, {9}}, {5}},
      {"129 x16", 129, G(2048, 64, 1024, 32, 16), {{0, 9, 8}}, 0, {{5}, {}, {}, {1}}, {5}},
      {"129 x8, 128 pages", 129, G(2048, 128, 2048, 128), {{0, 5, 4}}, 0, {{1}, {}, {5}, {}}, {53}},
      {"115 128 pages, header 1", 115, G(2048, 128, 2048, 128), {{0, 5, 4}, {6, 9, 2}}, 1, {{2}, {}, {7}, {}}, {}},
      {"115 small pages, header 2", 115, G(1024, 32, 512, 16), {{0, 9, 6}}, 2, {{}, {4}, {}, {9}}, {5}},
      {"136 256 pages", 136, G(1024, 256, 4096, 224), {{0, 3, 2}, {4, 6, 2}}, 0, {{1}, {}, {4}, {}}, {52, 53}},
      {"105 small pages", 105, G(1024, 32, 512, 16), {{0, 9, 8}}, 0, {{}, {3}, {}, {8}}, {5}},
      {"190 x16 small pages", 190, G(1024, 32, 256, 8, 16), {{0, 9, 8}}, 0, {{2}, {}, {}, {}}, {5}},
      {"217 256 pages", 217, G(1024, 256, 4096, 224), {{0, 3, 2}}, 0, {{}, {1}, {}, {3}}, {}},
      {"86 on 128 MiB", 86, G(1024, 64, 2048, 64), {{0, 9, 8}}, 0, {{993}, {}, {1000}, {}}, {}},
  };
  return cases;
}

TEST(PartitionDriver, EachSocketsDataLandsOnItsPartitionsGoodBlocksInEveryGeometry) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    Geometry geo = c.geo;
    uint32_t top = 0;
    for (const Part& p : c.parts) top = std::max(top, p.start + c.header + p.length);
    geo.imgBlocks = top;
    SchemeDriver d(geo);
    const uint32_t wb = geo.WordBytes();
    const uint32_t marks[] = {0, 5, 52, 53};
    d.ImageFill([&](uint32_t blk, uint8_t* b) {
      for (uint64_t k = 0; k < geo.BlockBytes(); ++k) b[k] = ImageByte(blk, k);
      for (uint32_t pg = 0; pg < geo.pages; ++pg) {
        for (uint32_t item : marks) {
          for (uint32_t w = 0; w < wb && item < geo.spareWords; ++w)
            b[uint64_t(pg) * geo.PageBytes() + geo.MainBytes() + item * wb + w] = 0xFF;
        }
      }
    });
    for (uint32_t dut = 0; dut < 4; ++dut) {
      for (uint32_t b : c.bad[dut]) {
        d.FactoryBad(dut, b);
        for (uint32_t item : c.marks) {
          for (uint32_t pg = 0; pg < 2; ++pg) d.RawWrite(dut, b, pg, geo.MainBytes() + item * wb, {0, 0});
        }
      }
    }
    d.host.SettingSet("Bad block handling type", c.id);
    if (c.id == 115) {
      d.host.SettingSet("QMP Max Partitions", static_cast<uint32_t>(c.parts.size()));
      d.host.SettingSet("QMP Data Offset", c.header * geo.pages * (geo.mainWords + geo.spareWords));
    }
    for (uint32_t n = 0; n < (c.id == 115 ? c.parts.size() : 16u); ++n) {
      const Part p = n < c.parts.size() ? c.parts[n] : Part{kNo, kNo, 0};
      const std::string k =
          std::string(c.id == 136 ? "IMP" : "QMP") + " Partition " + std::to_string(c.id == 115 ? n : n + 1);
      d.host.SettingSet(k + " Start", p.start);
      d.host.SettingSet(k + " End", p.end);
      d.host.SettingSet(k + " Length", p.length);
    }
    const auto toDevice = [&](uint32_t b) { return c.id == 86 ? XorDevice(geo, b) : b; };
    ASSERT_TRUE(RunJob(d, c.id));
    const uint64_t at = uint64_t(geo.pages - 1) * geo.PageBytes() + 7;
    for (uint32_t dut = 0; dut < 4; ++dut) {
      for (uint32_t b : c.bad[dut]) ASSERT_TRUE(d.BadMask(b) & (1u << dut)) << "block " << b << " DUT " << dut;
      for (const Part& p : c.parts) {
        // The partition's good blocks in its own numbering; the first
        // Length take its image blocks in order, the rest stay erased.
        uint32_t t = 0;
        for (uint32_t b = p.start; b <= p.end; ++b) {
          const uint32_t dev = toDevice(b);
          if (std::find(c.bad[dut].begin(), c.bad[dut].end(), dev) != c.bad[dut].end()) continue;
          if (t < p.length) {
            ASSERT_EQ(d.Page(dut, dev, geo.pages - 1)[7], ImageByte(p.start + c.header + t, at))
                << "DUT " << dut << " block " << dev << " image block " << p.start + c.header + t;
          } else {
            ASSERT_EQ(d.ProgramCount(dut, dev, 0), 0u) << "DUT " << dut << " reserve block " << dev;
          }
          ++t;
        }
      }
    }
  }
}

// Id 203 on small pages: boot data on the first four good blocks of 0 ... 7,
// the file system's from block 8 on, each socket alone.
TEST(PartitionDriver, MorwentBootAndFileSystemDataLandOnTheirPartitionsGoodBlocks) {
  Geometry geo = G(1024, 32, 512, 16);
  geo.imgBlocks = 16;
  SchemeDriver d(geo);
  const std::vector<std::vector<uint32_t>> bad = {{1, 2}, {}, {9}, {7, 8, 12}};
  FillAndMark(d, bad);
  d.host.SettingSet("Bad block handling type", 203);
  d.host.SettingSet("Morwent FileSystem Partition Length", 12);
  ASSERT_TRUE(RunJob(d, 203));
  const uint64_t at = uint64_t(geo.pages - 1) * geo.PageBytes() + 7;
  for (uint32_t dut = 0; dut < 4; ++dut) {
    const auto isBad = [&](uint32_t b) { return std::find(bad[dut].begin(), bad[dut].end(), b) != bad[dut].end(); };
    uint32_t phys = 0;
    for (uint32_t log = 0; log < 16; ++log, ++phys) {
      if (log == 4) phys = 8;
      while (isBad(phys)) ++phys;
      ASSERT_EQ(d.Page(dut, phys, geo.pages - 1)[7], ImageByte(log, at)) << "DUT " << dut << " logical " << log;
    }
  }
}

}  // namespace

namespace {

// Ids 9, 56 and 43 on small pages: boot data on the good blocks from 0, the
// image's file-system area on the good blocks from the device FS start, id
// 43's gap in the padding; two device sets, so a block left out of the
// erase map that still holds data would be programmed twice.
TEST(PartitionDriver, EfsBootAndFileSystemAreasLandOnEachSocketsGoodBlocks) {
  constexpr uint32_t kBoot = 20, kImageFs = 26, kDeviceFs = 30, kBlocks = 40;
  const std::vector<std::vector<uint32_t>> bad = {{}, {3, 4, 5, 6, 7, 8}, {31, 33}, {2, 27}};
  for (uint32_t id : {9u, 56u, 43u}) {
    SCOPED_TRACE(id);
    Geometry geo = G(1024, 32, 512, 16);
    geo.imgBlocks = kBlocks;
    SchemeDriver d(geo);
    // The image blocks between the two areas have no place on the part.
    FillAndMark(d, bad, {}, {20, 21, 22, 23, 24, 25});
    d.host.SettingSet("Bad block handling type", id);
    d.host.SettingSet("EFS: Device Start block", kDeviceFs);
    d.host.SettingSet("EFS: Image Start block", kImageFs);
    d.host.SettingSet("EFS: Boot/Code Partition Size", kBoot);
    ASSERT_NE(d.Start(id), nullptr);
    for (int set = 0; set < 2; ++set) {
      ASSERT_TRUE(d.DeviceSet());
      d.Erase();
      d.Program();
      EXPECT_TRUE(d.Verify().empty());
    }
    EXPECT_TRUE(d.TakeViolations().empty());
    const uint64_t at = uint64_t(geo.pages - 1) * geo.PageBytes() + 7;
    for (uint32_t dut = 0; dut < 4; ++dut) {
      const auto isBad = [&](uint32_t b) { return std::find(bad[dut].begin(), bad[dut].end(), b) != bad[dut].end(); };
      uint32_t phys = 0;
      for (uint32_t log = 0; log < kBlocks; ++log, ++phys) {
        if (log == kBoot) log = kImageFs, phys = kDeviceFs;
        while (isBad(phys)) ++phys;
        ASSERT_EQ(d.Page(dut, phys, geo.pages - 1)[7], ImageByte(log, at)) << "DUT " << dut << " logical " << log;
      }
    }
  }
}

}  // namespace

namespace {

// Ids 93, 213 and 243 on small pages, four sockets with different bad blocks:
// every data block where the placement rule written here puts it.
TEST(PartitionDriver, FixedLayoutsPlaceEachSocketsDataByTheirRule) {
  const auto isBad = [](const std::vector<uint32_t>& bad, uint32_t b) {
    return std::find(bad.begin(), bad.end(), b) != bad.end();
  };
  // The t-th good block from `from`.
  const auto nth = [&](const std::vector<uint32_t>& bad, uint32_t from, uint32_t t) {
    for (uint32_t p = from;; ++p) {
      if (!isBad(bad, p) && t-- == 0) return p;
    }
  };
  struct Case {
    uint32_t id;
    uint32_t blocks;
    std::vector<std::vector<uint32_t>> bad;
    std::function<uint32_t(const std::vector<uint32_t>&, uint32_t)> where;  // kNo: no data
    std::vector<uint32_t> marks;                                            // the scheme's mark items besides 0
    std::vector<uint32_t> erased;                                           // image blocks the scheme keeps for itself
  };
  const uint32_t blockBytes = 512 * 32;
  const Case cases[] = {
      {93,
       40,
       {{4}, {12}, {31, 33}, {10}},
       [&](const std::vector<uint32_t>& bad, uint32_t log) {
         if ((log >= 8 && log < 10) || (log >= 27 && log < 30)) return kNo;
         const uint32_t base = log < 10 ? 0 : log < 30 ? 10 : 30;
         return nth(bad, base, log - base);
       },
       {},
       {8, 9, 27, 28, 29}},
      {213,
       16,
       {{3}, {16, 17}, {}, {9}},
       [&](const std::vector<uint32_t>& bad, uint32_t log) {
         if (log >= 11) return kNo;
         return nth(bad, 0, log < 8 ? log : log - 8 + 16);
       },
       {},
       {}},
      // Partition 0 block for block, 1 in pairs, 2 skipped (6 of 8 blocks).
      {243,
       16,
       {{2}, {5}, {}, {9}},
       [&](const std::vector<uint32_t>& bad, uint32_t log) {
         if (log < 4) return isBad(bad, log) ? kNo : log;
         if (log < 8) return isBad(bad, log & ~1u) || isBad(bad, log | 1u) ? kNo : log;
         return log < 14 ? nth(bad, 8, log - 8) : kNo;
       },
       {5},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Geometry geo = G(1024, 32, 512, 16);
    geo.imgBlocks = c.blocks;
    SchemeDriver d(geo);
    FillAndMark(d, c.bad, c.marks, c.erased);
    d.host.SettingSet("Bad block handling type", c.id);
    d.host.SettingSet("VMP: BootCode Parition MaxBB", 2);
    d.host.SettingSet("VMP: Tokens Parition MaxBB", 3);
    d.host.SettingSet("VMP: Tokens Parition Physical Block starts", 10);
    d.host.SettingSet("VMP: OS Image Parition Physical Block starts", 30);
    d.host.SettingSet("Partition 0 Physical Start", 0);
    d.host.SettingSet("Partition 0 Data Size", 8 * blockBytes);
    d.host.SettingSet("Partition 1 Physical Start", 16 * blockBytes);
    d.host.SettingSet("Partition 1 Data Size", 3 * blockBytes);
    const uint32_t mbbs[3][3] = {{0, 4, 4}, {4, 4, 4}, {8, 6, 8}};
    for (uint32_t n = 0; n < 3; ++n) {
      const std::string k = "ALG_MBBS: Partition " + std::to_string(n);
      d.host.SettingSet(k + " Start", mbbs[n][0]);
      d.host.SettingSet(k + " Length", mbbs[n][1]);
      d.host.SettingSet(k + " Size", mbbs[n][2]);
    }
    ASSERT_TRUE(RunJob(d, c.id));
    const uint64_t at = uint64_t(geo.pages - 1) * geo.PageBytes() + 7;
    for (uint32_t dut = 0; dut < 4; ++dut) {
      std::vector<bool> written(64, false);
      for (uint32_t log = 0; log < c.blocks; ++log) {
        const uint32_t phys = c.where(c.bad[dut], log);
        if (phys == kNo) continue;
        written[phys] = true;
        ASSERT_EQ(d.Page(dut, phys, geo.pages - 1)[7], ImageByte(log, at)) << "DUT " << dut << " logical " << log;
      }
      for (uint32_t b = 0; b < 64; ++b) {
        if (written[b] || isBad(c.bad[dut], b)) continue;
        EXPECT_EQ(d.ProgramCount(dut, b, 0), 0u) << "DUT " << dut << " block " << b;
      }
    }
  }
}

}  // namespace

namespace {

// Id 250 on small pages with a UBI image: block 0's table with UBI and plain
// entries, a blank UBI block and a non-blank pad. In each socket's dump every
// good block of a UBI partition holds its image block or a header page with
// the rest erased, and nothing lies outside the partitions.
TEST(PartitionDriver, UbiPartitionsHoldTheirImageOrHeaderPagesOnEverySocket) {
  struct Entry {
    uint32_t ls, lsize, ps, psize;
    bool ubi;
  };
  const std::vector<Entry> table = {{0, 6, 0, 10, true}, {6, 3, 10, 5, false}, {9, 2, 16, 6, true}};
  constexpr uint32_t kBlocks = 24, kBlankUbi = 3, kBusyPad = 14;  // pads 12 ... 19
  Geometry geo = G(1024, 32, 512, 16);
  geo.imgBlocks = kBlocks;
  SchemeDriver d(geo);
  const std::vector<std::vector<uint32_t>> bad = {{}, {2}, {11, 17}, {16, 18}};
  FillAndMark(d, bad);
  std::vector<ubireader::Entry> entries;
  for (const Entry& e : table) entries.push_back({e.ls, e.lsize, e.ps, e.psize, uint8_t(e.ubi ? 1 : 0)});
  const std::vector<uint8_t> b0 = ubireader::TableBytes(3, entries, geo.BlockBytes());
  d.ImageBlockSet(0, b0);
  d.ImageBlockSet(kBlankUbi, {});
  for (uint32_t b = 12; b < 20; ++b) {
    if (b != kBusyPad) d.ImageBlockSet(b, {});
  }
  d.host.SettingSet("Bad block handling type", 250);
  ASSERT_TRUE(RunJob(d, 250));
  const uint64_t at = uint64_t(geo.pages - 1) * geo.PageBytes() + 7;
  for (uint32_t dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const auto isBad = [&](uint32_t b) { return std::find(bad[dut].begin(), bad[dut].end(), b) != bad[dut].end(); };
    std::vector<bool> placed(64, false);
    uint32_t pad = 12;
    for (const Entry& e : table) {
      // The partition's good blocks take its image blocks, then its pads.
      std::vector<uint32_t> logs;
      for (uint32_t t = 0; t < e.lsize; ++t) logs.push_back(e.ls + 1 + t);
      for (uint32_t j = 0; e.ubi && j < e.psize - e.lsize; ++j) logs.push_back(pad + j);
      if (e.ubi) pad += e.psize - e.lsize;
      uint32_t t = 0;
      for (uint32_t p = e.ps; p < e.ps + e.psize && t < logs.size(); ++p) {
        if (isBad(p)) continue;
        const uint32_t log = logs[t++];
        const bool header = e.ubi && (log == kBlankUbi || log >= 12);
        if (log == kBusyPad) continue;  // not programmed at all
        placed[p] = true;
        if (!header) {
          ASSERT_EQ(d.Page(dut, p, geo.pages - 1)[7], ImageByte(log, at)) << "block " << p << " logical " << log;
          continue;
        }
        // The sequence bytes of the partition's first image block, as stored there.
        const std::vector<uint8_t> first = d.ImageBlock(e.ls + 1);
        const std::vector<uint8_t> page = d.Page(dut, p, 0);
        ubireader::ExpectHeaderPage(page.data(), &first[24], geo.MainBytes());
        for (uint32_t pg = 1; pg < geo.pages; ++pg) EXPECT_EQ(d.ProgramCount(dut, p, pg), 0u) << p << " " << pg;
      }
    }
    for (uint32_t p = 0; p < 64; ++p) {
      if (placed[p] || isBad(p)) continue;
      for (uint32_t pg = 0; pg < geo.pages; ++pg) ASSERT_EQ(d.ProgramCount(dut, p, pg), 0u) << "block " << p;
    }
  }
}

}  // namespace

namespace {

// Id 257: a flipped spare byte passes verify from "Internal ECC Starting
// Block #" on, where the device's own ECC covers the spare, and fails below.
TEST(PartitionDriver, IeccVerifiesTheSpareOnlyBelowTheOnChipEccStart) {
  Geometry geo = G(1024, 32, 512, 16);
  geo.imgBlocks = 20;
  SchemeDriver d(geo);
  const std::vector<std::vector<uint32_t>> bad = {{}, {3}, {12}, {}};
  FillAndMark(d, bad, {5});  // small x8 pages: the table's mark is item 5
  d.host.SettingSet("Bad block handling type", 257);
  d.host.SettingSet("Internal ECC Starting Block #", 10);
  for (uint32_t n = 0; n < 16; ++n) {
    const std::string k = "QMP Partition " + std::to_string(n + 1);
    d.host.SettingSet(k + " Start", n < 2 ? 10 * n : kNo);
    d.host.SettingSet(k + " End", n < 2 ? 10 * n + 9 : kNo);
    d.host.SettingSet(k + " Length", n < 2 ? 8 : 0);
  }
  ASSERT_TRUE(RunJob(d, 257));
  for (uint32_t blk : {2u, 11u}) {
    std::vector<uint8_t> page = d.Page(0, blk, 0);
    d.RawWrite(0, blk, 0, geo.MainBytes() + 3, {uint8_t(page[geo.MainBytes() + 3] ^ 0x10)});
  }
  const std::vector<testsupport::Mismatch> m = d.Verify();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].dut, 0u);
  EXPECT_EQ(m[0].phys, 2u);
}

}  // namespace

namespace {

// Id 253 on this part's pages with fewer blocks: each socket's boot record
// in page 0 of block 0 names the block that holds entry 1's first image
// block in that socket's dump, and the blank pads carry the built header.
TEST(PartitionDriver, Kt4410BootRecordNamesWhereEntry1StartsOnEachSocket) {
  Geometry geo = G(512, 64, 2048, 64);
  geo.imgBlocks = 24;
  SchemeDriver d(geo);
  const std::vector<std::vector<uint32_t>> bad = {{}, {2}, {11}, {3, 12}};
  FillAndMark(d, bad);
  const std::vector<ubireader::Entry> table = {{0, 6, 1, 10, 1}, {6, 3, 11, 5, 1}, {9, 2, 16, 6, 0}};
  d.ImageBlockSet(0, ubireader::TableBytes(3, table, geo.BlockBytes()));
  for (uint32_t b = 12; b < 18; ++b) d.ImageBlockSet(b, {});  // the pads
  d.host.SettingSet("Bad block handling type", 253);
  ASSERT_TRUE(RunJob(d, 253));
  const uint64_t at = uint64_t(geo.pages - 1) * geo.PageBytes() + 7;
  for (uint32_t dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const std::vector<uint8_t> rec = d.Page(dut, 0, 0);
    EXPECT_EQ((std::vector<uint8_t>(rec.begin(), rec.begin() + 4)), (std::vector<uint8_t>{0x53, 0x34, 0x35, 0x33}));
    const uint32_t pages = rec[24] | rec[25] << 8 | rec[26] << 16 | uint32_t(rec[27]) << 24;
    ASSERT_EQ(pages % 64, 0u);
    EXPECT_EQ(d.Page(dut, pages / 64, geo.pages - 1)[7], ImageByte(7, at));
    for (uint32_t pg = 1; pg < geo.pages; ++pg) EXPECT_EQ(d.ProgramCount(dut, 0, pg), 0u);
    // Entry 0's first pad: the first good block from 1 after its six data blocks.
    uint32_t p = 1, t = 0;
    for (;; ++p) {
      if (std::find(bad[dut].begin(), bad[dut].end(), p) != bad[dut].end()) continue;
      if (t++ == 6) break;
    }
    const std::vector<uint8_t> hdr = d.Page(dut, p, 0);
    EXPECT_EQ(std::string(hdr.begin(), hdr.begin() + 4), "UBI#");
    const uint32_t crc = uint32_t(hdr[60]) << 24 | uint32_t(hdr[61]) << 16 | uint32_t(hdr[62]) << 8 | hdr[63];
    EXPECT_EQ(crc, ubireader::CrcBits(hdr.data(), 60));
    for (uint32_t s = 0; s < 4; ++s) {
      EXPECT_EQ(std::vector<uint8_t>(hdr.begin() + 2060 + 13 * s, hdr.begin() + 2073 + 13 * s),
                ubireader::Bch8Reflected(hdr.data() + 512 * s));
    }
  }
}

}  // namespace
