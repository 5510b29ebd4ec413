// Scheme 117 on the 1,024-block geometry its table page serves (through the
// contract driver): the signature page and each socket's table page decoded
// (FF 3F entries, the tail marker, every sector's and the tail's 7-byte code
// as the bit-serial remainder by the degree-52 generator), the table block
// among the last four, the four-in-a-row rule; on this 4,096-block part the
// set-up is refused.
#include "tests/partition_bbt/bbt3_fixture.h"

namespace {

using namespace bbt3;

constexpr uint32_t kN = 1024, kPages = 4, kPageBytes = 2112;
constexpr const char* kG52 = "14523043AB86AB";

Geometry Part1k() { return PartOf(kN, kPages, 24); }

void Arrange(SchemeDriver& d, const std::vector<std::vector<uint32_t>>& bad, const std::vector<Part>& parts) {
  for (uint32_t dut = 0; dut < 4; ++dut)
    for (uint32_t b : bad[dut]) d.FactoryBad(dut, b);
  Partitions(d, parts, "SMP");
  d.ImageFill([](uint32_t blk, uint8_t* b) {
    if (blk >= 100 && blk < 500) return;
    for (uint32_t k = 0; k < kPages * kPageBytes; ++k) b[k] = static_cast<uint8_t>(k * 11 + blk);
  });
}

void CheckCodes(const Bytes& page) {
  for (uint32_t s = 0; s < 4; ++s) {
    EXPECT_EQ(Bytes(page.begin() + 519 * s + 512, page.begin() + 519 * s + 519),
              BchRemainder(&page[519 * s], 512, kG52, 52))
        << s;
  }
  EXPECT_EQ(Bytes(page.begin() + 2105, page.end()), BchRemainder(&page[2076], 29, kG52, 52));
}

TEST(M8200MpfBbt, SignatureAndTablePagesOnTheHighestGoodOfTheLastFour) {
  const std::vector<std::vector<uint32_t>> bad = {{}, {1021, 1022, 1023}, {256, 512, 768}, {10, 11, 12, 600}};
  SchemeDriver d(Part1k());
  Arrange(d, bad, {{0, 199, 100}, {500, 899, 300}});
  BadBlockMgr* s = d.Start(117);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, kN - 1));
  EXPECT_FALSE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, kN - 2));
  EXPECT_FALSE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, 150));
  ASSERT_TRUE(d.DeviceSet());
  EXPECT_TRUE(d.host.MisCompares().empty());  // 10, 11, 12 are three in a row, not four
  d.Program();
  EXPECT_TRUE(d.Verify().empty());
  for (uint32_t dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    uint32_t phys[4];
    s->BlockNumTranslate(kN - 1, phys);
    EXPECT_EQ(phys[dut], Top(bad[dut], 0, kN));
    if (dut == 1) {
      EXPECT_EQ(phys[dut], 1020u);
    }
    const Bytes sig = d.Page(dut, phys[dut], 0);
    Bytes want(kPageBytes, 0xFF);
    want[3] = 0;
    for (uint32_t k = 0; k < 4; ++k) want[28 + k] = Hex("BB BB AC AC")[k];
    for (size_t k = 0; k < kPageBytes; ++k) {
      const bool code = (k < 2076 && k % 519 >= 512) || k >= 2105;
      if (!code) {
        ASSERT_EQ(sig[k], want[k]) << k;
      }
    }
    CheckCodes(sig);
    EXPECT_EQ(Bytes(sig.begin() + 512, sig.begin() + 519), Hex("9E 4B 78 80 5E 19 A0"));
    EXPECT_EQ(Bytes(sig.begin() + 2105, sig.end()), Hex("13 42 A4 88 A1 01 D0"));
    const Bytes table = d.Page(dut, phys[dut], 1);
    for (uint32_t b = 0; b < kN; ++b) {
      const uint32_t at = 2 * b + 7 * (b / 256);
      ASSERT_EQ(table[at], 0xFF) << b;
      ASSERT_EQ(table[at + 1], Has(bad[dut], b) ? 0x3F : 0xFF) << b;
    }
    EXPECT_EQ(Bytes(table.begin() + 2084, table.begin() + 2088), Hex("BB BB AC AC"));
    CheckCodes(table);
    if (dut == 0) {
      EXPECT_EQ(Bytes(table.begin() + 2105, table.end()), Hex("80 1E 86 EC 1F 84 90"));
    }
    if (dut == 2) {
      for (uint32_t at : {520u, 1039u, 1558u}) EXPECT_EQ(table[at], 0x3F) << at;
    }
    const Bytes image = d.ImageBlock(kN - 1);
    EXPECT_EQ(d.Page(dut, phys[dut], 2), Bytes(image.begin() + 2 * kPageBytes, image.begin() + 3 * kPageBytes));
  }
}

TEST(M8200MpfBbt, SocketFailures) {
  SchemeDriver d(Part1k());
  d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  // DUT 1: 10-13 in a row; DUT 2: the last five bad, so the table block lies
  // below the last four (one report).
  Arrange(d, {{}, {10, 11, 12, 13}, {1019, 1020, 1021, 1022, 1023}, {}}, {{0, 199, 100}, {500, 899, 300}});
  ASSERT_NE(d.Start(117), nullptr);
  d.DeviceSet();
  const auto reports = d.host.MisCompares();
  ASSERT_EQ(reports.size(), 2u);  // DUT 2 once, for its four in a row
  EXPECT_EQ(reports[0].mask, 1u << 1);
  EXPECT_EQ(reports[1].mask, 1u << 2);
  EXPECT_TRUE(Logged(d, "There are 4 bad blocks straight on SKT 3 \n"));
  // DUT 2 is out of the set already: its table block is not looked for.
  EXPECT_FALSE(Logged(d, "There is no block for the bad block table on SKT 2. \n"));
}

TEST(M8200MpfBbt, RefusedSetUps) {
  {
    SchemeDriver d(Geometry::Of(4096, kPages, 2048, 64));
    Partitions(d, {{0, 199, 100}}, "SMP");
    ExpectRefused(d, 117, 553, "The bad block table holds 1024 blocks, the part has 4096.");
  }
  {
    Geometry g = Part1k();
    g.imgBlocks = kN - 1;
    SchemeDriver d(g);
    Partitions(d, {{0, 199, 100}}, "SMP");
    ExpectRefused(d, 117, 553, "The image must reach block 1023, which holds the bad block table.");
  }
  {
    SchemeDriver d(Part1k());
    Partitions(d, {{0, 199, 100}, {150, 300, 10}}, "SMP");
    ExpectRefused(d, 117, 553, nullptr);
  }
}

}  // namespace
