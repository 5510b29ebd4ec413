// Scheme 249 on the contract driver: the group and skip policies against a
// reference, each socket's table decoded in its physical order (chunks of
// 512 map bytes and their 8-byte code, each code the bit-serial remainder
// by the generator 0x1381A10BDA2D8F, pattern at 2,104, version at 2,108),
// the read-back with its version rule and a mixed set of parts, and
// the refusals.
#include "tests/partition_bbt/bbt3_fixture.h"

namespace {

using namespace bbt3;

constexpr uint32_t kN = 4096, kPages = 4, kPageBytes = 2112;
constexpr const char* kG = "1381A10BDA2D8F";

Geometry Part4k() { return PartOf(kN, kPages, 24); }

struct Mbbs {
  uint32_t start, length, size;
};

void MbbsPartitions(SchemeDriver& d, const std::vector<Mbbs>& parts) {
  for (uint32_t n = 0; n < parts.size(); ++n) {
    const std::string k = "ALG_MBBS: Partition " + std::to_string(n);
    d.host.SettingSet(k + " Start", parts[n].start);
    d.host.SettingSet(k + " Length", parts[n].length);
    d.host.SettingSet(k + " Size", parts[n].size);
  }
}

const std::vector<Mbbs> kParts = {{0, 12, 30}, {100, 98, 100}, {300, 50, 60}};

void Arrange(SchemeDriver& d, const std::vector<std::vector<uint32_t>>& bad, const std::vector<Mbbs>& parts = kParts) {
  for (uint32_t dut = 0; dut < 4; ++dut)
    for (uint32_t b : bad[dut]) d.FactoryBad(dut, b);
  MbbsPartitions(d, parts);
  d.ImageFill([](uint32_t blk, uint8_t* b) {
    for (uint32_t k = 0; k < kPages * kPageBytes; ++k) b[k] = static_cast<uint8_t>(k * 13 + blk);
    for (uint32_t p = 0; p < kPages; ++p) b[p * kPageBytes + 2048] = 0xFF;  // the mark byte
  });
}

// The table read from a physical page: the map (bad = 00), the version, the
// pattern; every chunk's code checked.
struct Table {
  std::vector<uint32_t> bad;
  uint8_t version = 0;
  std::string pattern;
};
Table Decode(const Bytes& page) {
  Table t;
  EXPECT_EQ(page.size(), kPageBytes);
  if (page.size() != kPageBytes) return t;
  for (uint32_t k = 0; k < 4; ++k) {
    Bytes code = BchRemainder(&page[520 * k], 512, kG, 52);
    code.push_back(0);
    EXPECT_EQ(Bytes(page.begin() + 520 * k + 512, page.begin() + 520 * k + 520), code) << k;
  }
  for (uint32_t b = 0; b < kN; ++b) {
    const uint32_t at = 520 * (b / 2048) + (b % 2048) / 4;
    if (((page[at] >> (2 * (b % 4))) & 3) == 0) t.bad.push_back(b);
  }
  t.pattern.assign(page.begin() + 2104, page.begin() + 2108);
  t.version = page[2108];
  return t;
}

uint32_t Translated(BadBlockMgr* s, uint32_t log, uint32_t dut) {
  uint32_t phys[4];
  s->BlockNumTranslate(log, phys);
  return phys[dut];
}

// Group policy: blocks on their own numbers, bad ones without; skip policy:
// the t-th good block from Start, none past End.
uint32_t Reference(const std::vector<uint32_t>& bad, uint32_t log) {
  for (uint32_t n = 0; n < kParts.size(); ++n) {
    const Mbbs& p = kParts[n];
    if (log < p.start || log >= p.start + p.size) continue;
    if (n == 0) return Has(bad, log) ? 0xFFFFFFFF : log;
    uint32_t b = p.start;
    for (uint32_t t = 0;; ++b) {
      if (b >= p.start + p.size) return 0xFFFFFFFF;
      if (Has(bad, b)) continue;
      if (t++ == log - p.start) return b;
    }
  }
  return 0xFFFFFFFF;
}

TEST(MbbsMpfBch4, PoliciesAndEachSocketsTable) {
  const std::vector<std::vector<uint32_t>> bad = {{}, {4, 150, 151, 4095}, {4094, 4092, 301}, {7, 8, 4093}};
  SchemeDriver d(Part4k());
  Arrange(d, bad);
  BadBlockMgr* s = d.Start(249);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, 12));
  EXPECT_TRUE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, 4095));
  ASSERT_TRUE(d.DeviceSet());
  EXPECT_TRUE(d.host.MisCompares().empty());
  for (uint32_t dut = 0; dut < 4; ++dut)
    for (uint32_t log = 0; log < 400; ++log)
      ASSERT_EQ(Translated(s, log, dut), Reference(bad[dut], log)) << dut << " " << log;
  d.Program();
  EXPECT_TRUE(d.Verify().empty());
  const uint32_t tables[4][2] = {{4095, 4094}, {4094, 4093}, {4095, 4093}, {4095, 4094}};
  for (uint32_t dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    for (uint32_t copy = 0; copy < 2; ++copy) {
      EXPECT_EQ(Translated(s, kN - 1 - copy, dut), tables[dut][copy]);
      const Table t = Decode(d.Page(dut, tables[dut][copy], 0));
      EXPECT_EQ(t.bad, [&] {
        std::vector<uint32_t> v = bad[dut];
        std::sort(v.begin(), v.end());
        return v;
      }());
      EXPECT_EQ(t.pattern, copy == 0 ? "Bbt0" : "1tbB");
      EXPECT_EQ(t.version, 0xFF);
      for (uint32_t p = 1; p < kPages; ++p) EXPECT_EQ(d.ProgramCount(dut, tables[dut][copy], p), 0u);
    }
  }
  // An erased chunk's code.
  const Bytes top = d.Page(0, 4095, 0);
  EXPECT_EQ(Bytes(top.begin() + 2072, top.begin() + 2080), Hex("E6 AB A8 AE 6F 98 90 00"));
}

TEST(MbbsMpfBch4, GroupAndReserveLimitsFailTheirSocket) {
  // DUT 1: a whole group of partition 0 bad; DUT 2: three bad blocks in
  // partition 1 whose reserve is two; DUT 3: two, which fit.
  const std::vector<std::vector<uint32_t>> bad = {{}, {6, 7, 8}, {110, 120, 130}, {110, 120}};
  SchemeDriver d(Part4k());
  d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  Arrange(d, bad);
  ASSERT_NE(d.Start(249), nullptr);
  d.DeviceSet();
  const auto reports = d.host.MisCompares();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].mask, 1u << 1);
  EXPECT_EQ(reports[1].mask, 1u << 2);
  EXPECT_TRUE(Logged(d, "Not enough blocks in partition 0 on SKT 3 \n"));
  EXPECT_TRUE(Logged(d, "Not enough blocks in partition 1 on SKT 2 \n"));
}

TEST(MbbsMpfBch4, MustGoodBlocksAndTheWarningForTableBlocksWithData) {
  SchemeDriver d(Part4k());
  Arrange(d, {{}, {40}, {}, {50}}, {{0, 12, 30}, {40, 4056, 4056}});
  d.host.SettingSet("Good Block 0 number", 40);
  d.host.SettingSet("Good Block 1 number", 9999);  // beyond the device: ignored
  d.host.SettingSet("Good Block 3 number", 50);    // after the gap: not read
  ASSERT_NE(d.Start(249), nullptr);
  EXPECT_TRUE(Logged(d, "Warning: BBT reserved block 4095 may be replaced with BBT information!\n"));
  EXPECT_TRUE(Logged(d, "Warning: BBT reserved block 4094 may be replaced with BBT information!\n"));
  EXPECT_TRUE(Logged(d, "0. block 40 must be good"));
  EXPECT_FALSE(Logged(d, "3. block 50 must be good"));
  d.DeviceSet();
  const auto reports = d.host.MisCompares();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports[0].mask, 1u << 1);
  EXPECT_EQ(reports[0].data, 0xFF);
  EXPECT_TRUE(Logged(d, "Dut 1 found bad block at 40"));
  d.Program();
  // The table replaces the image's data of N-1.
  EXPECT_EQ(Decode(d.Page(0, 4095, 0)).pattern, "Bbt0");
}

// Second jobs on the first job's top blocks: a table read keeps its map and
// gets its version + 1; the init version replaces it. A fresh part among
// parts with tables makes the engine scan the marks: the fresh part's table
// comes from that scan, the others keep theirs, and a data block known bad
// only from an old table (5 on DUT 3, no mark in the dumps) gets no data.
TEST(MbbsMpfBch4, ReadBackVersionsAndTheMixedSet) {
  const std::vector<std::vector<uint32_t>> bad = {{}, {4095}, {200}, {5, 4093}};
  std::vector<std::pair<uint32_t, Bytes>> dumps[4];
  {
    SchemeDriver first(Part4k());
    Arrange(first, bad);
    ASSERT_NE(first.Start(249), nullptr);
    ASSERT_TRUE(first.DeviceSet());
    first.Program();
    for (uint32_t dut = 0; dut < 4; ++dut)
      for (uint32_t b = kN - 4; b < kN; ++b)
        if (first.ProgramCount(dut, b, 0) != 0) dumps[dut].emplace_back(b, first.Page(dut, b, 0));
  }
  struct Case {
    const char* name;
    uint32_t initVersion;  // 0: not set
    uint8_t blank;         // DUTs without the dumps
  };
  const Case cases[] = {{"all programmed", 0, 0},
                        {"init version", 1, 0},
                        {"one fresh", 0, 1u << 2},
                        {"two fresh", 0, 1u << 0 | 1u << 3},
                        {"init version, all fresh", 1, 0x0F}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeDriver d(Part4k());
    for (uint32_t dut = 0; dut < 4; ++dut) {
      if ((c.blank >> dut) & 1) continue;
      for (auto& [b, page] : dumps[dut]) {
        Bytes p = page;
        if (c.initVersion == 0 && c.blank == 0 && dut == 0) p[2108] = 7;
        d.RawWrite(dut, b, 0, 0, p);
      }
    }
    // The scan sees these marks; the tables know 4095, 200, 5 and 4093.
    for (uint32_t dut = 0; dut < 4; ++dut)
      if (((c.blank >> dut) & 1) != 0)
        for (uint32_t b : bad[dut]) d.FactoryBad(dut, b);
    d.FactoryBad(3, 33);  // only the mark scan finds it
    Arrange(d, {{}, {}, {}, {}});
    d.host.SettingSet("bad block detection", 2);
    if (c.initVersion != 0) d.host.SettingSet("MBBS BCH4: BB-Table Init Version", c.initVersion);
    BadBlockMgr* s = d.Start(249);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(d.DeviceSet());
    EXPECT_TRUE(d.host.MisCompares().empty());
    d.Erase();
    d.Program();
    EXPECT_TRUE(d.Verify().empty());
    for (uint32_t dut = 0; dut < 4; ++dut) {
      SCOPED_TRACE("DUT " + std::to_string(dut));
      const bool fresh = ((c.blank >> dut) & 1) != 0;
      const Table t = Decode(d.Page(dut, Translated(s, kN - 1, dut), 0));
      // Each socket's blocks, from its table or its marks; when some part
      // is fresh the scan runs and adds 33 on DUT 3.
      std::vector<uint32_t> want = bad[dut];
      if (c.blank != 0 && dut == 3) want.insert(want.begin() + 1, 33);
      uint8_t version = fresh ? 0xFF : (c.initVersion == 0 && c.blank == 0 && dut == 0 ? 8 : 0x00);
      if (c.initVersion != 0) version = static_cast<uint8_t>(c.initVersion);
      EXPECT_EQ(t.bad, want);
      EXPECT_EQ(t.version, version);
      // Data block 5 of partition 0: programmed where it is good.
      EXPECT_EQ(Translated(s, 5, dut), dut == 3 ? 0xFFFFFFFFu : 5u);
      for (uint32_t p = 0; p < kPages; ++p) EXPECT_EQ(d.ProgramCount(dut, 5, p), dut == 3 ? 0u : 1u) << p;
    }
  }
}

// Groups run from Start in steps of the group size while a group starts at
// or below End, so the last one may reach past End: its blocks there keep it
// unless another partition programs them.
TEST(MbbsMpfBch4, TheLastGroupMayReachPastEnd) {
  struct Case {
    const char* name;
    std::vector<Mbbs> parts;
    std::vector<uint32_t> bad;  // DUT 1's
    bool fails;
  };
  const std::vector<Mbbs> spareAtEnd = {{0, 12, 13}, {100, 98, 100}};
  const Case cases[] = {
      {"the spare block at End bad, 13 and 14 free", spareAtEnd, {12}, false},
      {"the whole group bad", spareAtEnd, {12, 13, 14}, true},
      {"13 and 14 partition 1's data", {{0, 12, 13}, {13, 10, 12}}, {12}, true},
      {"14 partition 1's spare", {{0, 12, 13}, {13, 1, 12}}, {12}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeDriver d(Part4k());
    d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
    Arrange(d, {{}, c.bad, {}, {}}, c.parts);
    BadBlockMgr* s = d.Start(249);
    ASSERT_NE(s, nullptr);
    d.DeviceSet();
    const auto reports = d.host.MisCompares();
    EXPECT_EQ(Logged(d, "Not enough blocks in partition 0 on SKT 3 \n"), c.fails);
    if (c.fails) {
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0].mask, 1u << 1);
      continue;
    }
    EXPECT_TRUE(reports.empty());
    for (uint32_t log = 0; log < 13; ++log) EXPECT_EQ(Translated(s, log, 1), log == 12 ? 0xFFFFFFFFu : log) << log;
    d.Program();
    EXPECT_TRUE(d.Verify().empty());
  }
}

TEST(MbbsMpfBch4, RefusedSetUps) {
  struct Case {
    const char* name;
    std::vector<Mbbs> parts;
    uint32_t group;
    uint32_t imgBlocks;
    const char* text;
  };
  const Case cases[] = {
      {"overlap 0/1", {{0, 12, 30}, {20, 5, 10}}, 3, 0, "Partition overlap."},
      {"group 0", kParts, 0, 0, "MBBS BCH4: Blocks Group for U-Boot must not be 0."},
      {"group multiple", {{0, 10, 30}}, 3, 0, "U-Boot Size must be multiple of Blocks Group."},
      {"partition 0 undefined", {}, 3, 0, "ALG_MBBS: Partition 0 is not defined."},
      {"image blocks short of the tables", kParts, 3, kN - 1,
       "The image must reach blocks 4094 and 4095, which hold the bad block tables."},
      {"size", {{0, 12, 6}}, 3, 0, "Partition size too small for data."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Geometry g = Part4k();
    g.imgBlocks = c.imgBlocks;
    SchemeDriver d(g);
    MbbsPartitions(d, c.parts);
    d.host.SettingSet("MBBS BCH4: Blocks Group for U-Boot", c.group);
    ExpectRefused(d, 249, 553, c.text);
  }
  {
    SchemeDriver d(Part4k());
    MbbsPartitions(d, kParts);
    d.host.SettingErase("ALG_MBBS: Partition 0 Start");
    ExpectRefused(d, 249, 553, "ALG_MBBS: Partition 0 is not defined.");
  }
  SchemeDriver d(Part4k());
  MbbsPartitions(d, kParts);
  d.host.SettingSet("BB-Table reserved block number", 1);
  ExpectRefused(d, 249, 553, "BB-Table location or reserved block number error.");
}

}  // namespace
