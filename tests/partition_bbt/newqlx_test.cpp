// Scheme 313 on the contract driver: the downward partition's walk against
// a reference, each socket's table page decoded (10 for bad, pattern,
// version, the inverted line/column code of every chunk by the test's own
// parity sums), the read-back merging the tables of the top blocks, and the
// refusals.
#include "tests/partition_bbt/bbt3_fixture.h"

namespace {

using namespace bbt3;

constexpr uint32_t kN = 4096, kPages = 4, kPageBytes = 2112;

Geometry Part4k() { return PartOf(kN, kPages, 24); }

// One list per DUT, each for its own case: DUT 0 is clean, DUT 1's blocks 4 and 7 share one map
// byte, DUT 2's bad 4095 pushes both tables down a block, and DUT 3 has bad blocks in both
// partitions.
const std::vector<std::vector<uint32_t>> kBad = {{}, {4, 7}, {4095}, {4093, 150, 4091}};
const std::vector<Part> kParts = {{0, 199, 100}, {4090, 4095, 2, 1}};

// Blocks 4090 to 4095 carry a pattern too, so the 0xFF checks on the table pages show that none of
// this image data reaches the part there.
void FillImage(SchemeDriver& d) {
  d.ImageFill([](uint32_t blk, uint8_t* b) {
    if (blk >= 200 && blk < 4090) return;  // erased
    for (uint32_t k = 0; k < kPages * kPageBytes; ++k) b[k] = static_cast<uint8_t>(k * 5 + blk);
  });
}

void Arrange(SchemeDriver& d, const std::vector<std::vector<uint32_t>>& bad) {
  for (uint32_t dut = 0; dut < 4; ++dut)
    for (uint32_t b : bad[dut]) d.FactoryBad(dut, b);
  Partitions(d, kParts, "QMP", true);
  // Wider than one byte on purpose: the table page is expected to hold just the low byte, 05.
  d.host.SettingSet("Version Number", 0x105);
  FillImage(d);
}

// Downward from End: logical End - t on the t-th good block at or below End.
uint32_t Down(const std::vector<uint32_t>& bad, uint32_t log, uint32_t start, uint32_t end) {
  uint32_t p = end + 1;
  for (uint32_t t = 0; t <= end - log; ++t) {
    do {
      // Tested before the decrement, so start itself can still be used but p never drops below it.
      if (p == start) return 0xFFFFFFFF;
      --p;
    } while (Has(bad, p));
  }
  return p;
}

TEST(NewQlx, DownwardTopPartitionCarriesTenMarkedTables) {
  SchemeDriver d(Part4k());
  Arrange(d, kBad);
  BadBlockMgr* s = d.Start(313);
  ASSERT_NE(s, nullptr);
  // Length 2 counted down from End leaves 4094 and 4095 as the partition's data blocks; the rest
  // is spare room and must not be selected.
  for (uint32_t b = 4090; b < 4094; ++b) EXPECT_FALSE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, b)) << b;
  EXPECT_TRUE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, 4094));
  ASSERT_TRUE(d.DeviceSet());
  for (uint32_t dut = 0; dut < 4; ++dut) {
    uint32_t phys[4];
    for (uint32_t log = 4090; log < kN; ++log) {
      s->BlockNumTranslate(log, phys);
      EXPECT_EQ(phys[dut], Down(kBad[dut], log, 4090, 4095)) << dut << " " << log;
    }
  }
  // Fixed numbers for DUT 2, so that an error shared by Down and the scheme would still show.
  uint32_t phys[4];
  s->BlockNumTranslate(4095, phys);
  EXPECT_EQ(phys[2], 4094u);
  s->BlockNumTranslate(4094, phys);
  EXPECT_EQ(phys[2], 4093u);
  d.Program();
  EXPECT_TRUE(d.Verify().empty());
  for (uint32_t dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    for (uint32_t copy = 0; copy < 2; ++copy) {
      // Logical 4095 holds the main table and 4094 its mirror; phys stays set for the page checks
      // at the end of the loop.
      s->BlockNumTranslate(kN - 1 - copy, phys);
      const Bytes page = d.Page(dut, phys[dut], 0);
      for (uint32_t b = 0; b < kN; ++b) ASSERT_EQ((page[b / 4] >> (2 * (b % 4))) & 3, Has(kBad[dut], b) ? 2 : 3) << b;
      EXPECT_TRUE(AllAre(page, kN / 4, 2048, 0xFF));
      if (dut == 1) {
        // Blocks 4 and 7 bad, lowest pair first: 10 11 11 10 read from the top bit down is 0xBE.
        EXPECT_EQ(page[1], 0xBE);
      }
      EXPECT_EQ(Bytes(page.begin() + 2056, page.begin() + 2061),
                copy == 0 ? Hex("42 62 74 30 05") : Hex("31 74 62 42 05"));
      // Each 512-byte chunk has 16 spare bytes with its code at 2 to 4. Chunk 0 is left out of the
      // fill check because its spare also holds the pattern and version.
      for (uint32_t k = 0; k < 4; ++k) {
        Bytes want = LineColumnCode(&page[512 * k]);
        for (uint8_t& v : want) v = static_cast<uint8_t>(~v);
        EXPECT_EQ(Bytes(page.begin() + 2048 + 16 * k + 2, page.begin() + 2048 + 16 * k + 5), want) << k;
        EXPECT_EQ(page[2048 + 16 * k], 0xFF);
        EXPECT_EQ(page[2048 + 16 * k + 1], 0xFF);
        if (k > 0) {
          EXPECT_TRUE(AllAre(page, 2048 + 16 * k + 5, 2048 + 16 * k + 16, 0xFF));
        }
      }
      for (uint32_t p = 1; p < kPages; ++p) EXPECT_EQ(d.ProgramCount(dut, phys[dut], p), 0u) << p;
    }
  }
}

// The second job reads the first job's top blocks back: 10 and 00 pairs are
// bad, 01 is not; the fresh part beside them fails with READ 0x4242.
TEST(NewQlx, SecondJobMergesTheTablesAndFailsAFreshPart) {
  std::vector<std::pair<uint32_t, Bytes>> dumps[4];
  {
    SchemeDriver first(Part4k());
    Arrange(first, kBad);
    ASSERT_NE(first.Start(313), nullptr);
    ASSERT_TRUE(first.DeviceSet());
    first.Program();
    // The tables sit wherever each socket's good blocks put them, so the top 24 blocks are
    // searched and those with page 0 programmed are kept.
    for (uint32_t dut = 0; dut < 4; ++dut)
      for (uint32_t b = kN - 24; b < kN; ++b) {
        const Bytes p = first.Page(dut, b, 0);
        if (first.ProgramCount(dut, b, 0) != 0) dumps[dut].emplace_back(b, p);
      }
  }
  SchemeDriver d(Part4k());
  for (uint32_t dut = 0; dut < 3; ++dut)
    for (auto& [b, page] : dumps[dut]) {
      // Just the main table is edited. The mirror in 4094 still lists no bad block, so 7 and 8 can
      // come out bad only if one table's marks are enough.
      if (dut == 0 && b == kN - 1) {
        page[1] = 0x9F;  // blocks 4-7: 11 11 01 10, so 7 alone
        page[2] = 0xFC;  // block 8: 00
      }
      d.RawWrite(dut, b, 0, 0, page);
    }
  // No factory marks this time: the expected bad blocks can come only from the tables written
  // above.
  Arrange(d, {{}, {}, {}, {}});
  d.host.SettingSet("bad block detection", 1);
  // Lets the job go on after DUT 3 fails, so the masks of the other three can still be compared.
  d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  ASSERT_NE(d.Start(313), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  const auto reports = d.host.MisCompares();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 1u << 3);
  EXPECT_EQ(reports[0].address, 0x4242u);
  for (uint32_t b = 0; b < kN; ++b) {
    uint8_t want = 0;
    for (uint32_t dut = 0; dut < 3; ++dut)
      if (Has(kBad[dut], b)) want |= 1u << dut;
    // Block 7 is bad on DUT 1 as well, so its mask is 0x3, while block 8 gives 0x1.
    if (b == 7 || b == 8) want |= 1;
    ASSERT_EQ(d.BadMask(b) & 0x7, want) << b;
  }
}

TEST(NewQlx, RefusedSetUps) {
  struct Case {
    const char* name;
    std::vector<Part> parts;
    uint8_t width;
    uint32_t imgBlocks;
    const char* text;
  };
  const Case cases[] = {
      {"x16", kParts, 16, 0, "16 bit width is not supported!"},
      {"no table place",
       {{0, 199, 100}, {4000, 4095, 10}},
       8,
       0,
       "Block 4095 is no data block of a partition: the bad block tables have no place."},
      {"image blocks short of the tables", kParts, 8, kN - 1,
       "The image must reach blocks 4094 and 4095, which hold the bad block tables."},
      {"overlap", {{0, 199, 100}, {150, 4095, 2, 1}}, 8, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Geometry g = Part4k();
    // The page size is given in 16-bit words here: 1024 and 32 make the same 2112 bytes.
    if (c.width == 16) g = Geometry::Of(kN, kPages, 1024, 32, 16);
    g.imgBlocks = c.imgBlocks;
    SchemeDriver d(g);
    Partitions(d, c.parts, "QMP", true);
    d.host.SettingSet("Version Number", 1);
    ExpectRefused(d, 313, 553, c.text);
  }
}

}  // namespace
