// Scheme 156 on the contract driver: the styles' placements against
// references written from their rules (0 in place, 1 up from Start, 2 down
// from End, never out of the partition), each map block's table page decoded
// (2,048 blocks per 528-byte chunk, pattern, flag, every chunk's Rs10Ecc
// parity checked as a code word by the test's own GF(2^10) root evaluation),
// the block-0 exchange of Program and Verify, the read-back and the limits.
#include "tests/partition_bbt/bbt3_fixture.h"
#include "tests/support/gf2m.h"

namespace {

using namespace bbt3;

constexpr uint32_t kN = 4096, kPages = 4, kPageBytes = 2112;
const gf2m::Field kGf10{10, 0x409};  // x^10 + x^3 + 1

Geometry Part4k() { return PartOf(kN, kPages, 24); }

struct Styled {
  uint32_t start, end, length, style;  // style 0xFFFFFFFF: no key
};

void Styles(SchemeDriver& d, const std::vector<Styled>& parts) {
  for (uint32_t n = 0; n < parts.size(); ++n) {
    const std::string k = "QMP Partition " + std::to_string(n + 1);
    d.host.SettingSet(k + " Start", parts[n].start);
    d.host.SettingSet(k + " End", parts[n].end);
    d.host.SettingSet(k + " Length", parts[n].length);
    if (parts[n].style != 0xFFFFFFFF) d.host.SettingSet(k + " Style", parts[n].style);
  }
}

const std::vector<Styled> kParts = {{0, 99, 50, 0xFFFFFFFF}, {200, 299, 100, 0}, {4000, 4095, 2, 2}};
const std::vector<std::vector<uint32_t>> kBad = {{}, {4095, 3000, 60}, {250, 10}, {4094, 20, 21}};

void Arrange(SchemeDriver& d, const std::vector<std::vector<uint32_t>>& bad,
             const std::vector<Styled>& parts = kParts) {
  for (uint32_t dut = 0; dut < 4; ++dut)
    for (uint32_t b : bad[dut]) d.FactoryBad(dut, b);
  Styles(d, parts);
  d.ImageFill([](uint32_t blk, uint8_t* b) {
    for (uint32_t k = 0; k < kPages * kPageBytes; ++k) b[k] = static_cast<uint8_t>(k * 17 + blk);
    for (uint32_t p = 0; p < kPages; ++p) b[p * kPageBytes + 2048] = 0xFF;
  });
}

uint32_t Reference(const std::vector<uint32_t>& bad, uint32_t log) {
  const uint32_t none = 0xFFFFFFFF;
  if (log < 50) {  // style 1 from block 0
    uint32_t b = 0;
    for (uint32_t t = 0;; ++b) {
      if (b > 99) return none;
      if (!Has(bad, b) && t++ == log) return b;
    }
  }
  if (log >= 200 && log < 300) return Has(bad, log) ? none : log;
  if (log >= 4094) {  // style 2 down from 4095
    uint32_t b = 4096;
    for (uint32_t t = 0; t <= 4095 - log;) {
      if (b == 4000) return none;
      if (!Has(bad, --b)) ++t;
    }
    return b;
  }
  return none;
}

uint32_t At(BadBlockMgr* s, SchemeDriver& d, uint32_t op, uint32_t log, uint32_t dut) {
  d.host.HostOpSet(op);
  uint32_t phys[4];
  s->BlockNumTranslate(log, phys);
  return phys[dut];
}

// The chunk's 512 data bytes and its 10 parity bytes at 518 form a code
// word: parity P0 .. P7 (P_i of x^i) from the 80-bit stream, bit 0 first.
bool Rs10Word(const uint8_t* chunk) {
  uint32_t p[8] = {};
  for (uint32_t bit = 0; bit < 80; ++bit) p[bit / 10] |= ((chunk[518 + bit / 8] >> (bit % 8)) & 1u) << (bit % 10);
  uint32_t x = 1;
  for (uint32_t root = 1; root <= 8; ++root) {
    x = kGf10.Mul(x, 2);
    uint32_t r = 0;
    for (uint32_t j = 0; j < 512; ++j) r = kGf10.Mul(r, x) ^ chunk[j];
    for (int i = 7; i >= 0; --i) r = kGf10.Mul(r, x) ^ p[i];
    if (r != 0) return false;
  }
  return true;
}

TEST(MixedStyleMpf, StylesTablesAndTheBlockZeroExchange) {
  SchemeDriver d(Part4k());
  Arrange(d, kBad);
  BadBlockMgr* s = d.Start(156);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
  EXPECT_EQ(s->BBMDisturbBlankCheck(), 1);  // a style-0 partition
  EXPECT_TRUE(Logged(d,
                     "Partition#0: start = 0x0, end = 0x63, length = 0x32, (datafile start = #0) style = 0x1, "
                     "maxBB = #50 [IN BLOCK]\n"));
  for (uint32_t b : {50u, 150u, 300u, 3000u, 4093u}) EXPECT_FALSE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, b)) << b;
  for (uint32_t b : {49u, 250u, 4094u, 4095u}) EXPECT_TRUE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, b)) << b;
  ASSERT_TRUE(d.DeviceSet());
  for (uint32_t dut = 0; dut < 4; ++dut)
    for (uint32_t log = 0; log < kN; ++log)
      ASSERT_EQ(At(s, d, HOST_OP_READ, log, dut), Reference(kBad[dut], log)) << dut << " " << log;
  // Program and Verify exchange block 0 and the last map block.
  for (uint32_t dut = 0; dut < 4; ++dut) {
    EXPECT_EQ(At(s, d, HOST_OP_PROGRAM, 0, dut), Reference(kBad[dut], 4095));
    EXPECT_EQ(At(s, d, HOST_OP_VERIFY, 4095, dut), Reference(kBad[dut], 0));
  }
  d.Program();
  EXPECT_TRUE(d.Verify().empty());
  for (uint32_t dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    EXPECT_EQ(d.ProgramCount(dut, 250, 0), dut == 2 ? 0u : 1u);
    for (uint32_t log : {4094u, 4095u}) {
      const uint32_t blk = Reference(kBad[dut], log);
      const Bytes page = d.Page(dut, blk, 0);
      ASSERT_EQ(page.size(), kPageBytes);
      EXPECT_EQ(std::string(page.begin() + 514, page.begin() + 518), log == 4095 ? "Bbt0" : "1tbB");
      EXPECT_EQ(page[1040], 0x01);
      for (uint32_t c = 0; c < 4; ++c) EXPECT_TRUE(Rs10Word(&page[528 * c])) << c;
      for (uint32_t b = 0; b < kN; ++b) {
        const uint32_t at = 528 * (b / 2048) + (b % 2048) / 4;
        ASSERT_EQ((page[at] >> (2 * (b % 4))) & 3, Has(kBad[dut], b) ? 0 : 3) << b;
      }
      EXPECT_TRUE(AllAre(page, 528 * 2, 528 * 2 + 512, 0xFF));  // chunks 2-3 hold no block
      // The rest of the spare is the image's.
      const Bytes image = d.ImageBlock(log);
      EXPECT_EQ(Bytes(page.begin() + 512, page.begin() + 514), Bytes(image.begin() + 512, image.begin() + 514));
      EXPECT_EQ(page[1041], image[1041]);
      const Bytes page1 = d.Page(dut, blk, 1);
      EXPECT_EQ(page1, Bytes(image.begin() + kPageBytes, image.begin() + 2 * kPageBytes));
    }
  }
}

TEST(MixedStyleMpf, ReadBackKeepsEveryChunkAndAFreshPartFallsBack) {
  std::vector<std::pair<uint32_t, Bytes>> dumps[4];
  {
    SchemeDriver first(Part4k());
    Arrange(first, kBad);
    ASSERT_NE(first.Start(156), nullptr);
    ASSERT_TRUE(first.DeviceSet());
    first.Program();
    for (uint32_t dut = 0; dut < 4; ++dut)
      for (uint32_t b = 4090; b < kN; ++b)
        if (first.ProgramCount(dut, b, 0) != 0) dumps[dut].emplace_back(b, first.Page(dut, b, 0));
  }
  for (uint8_t blank : {0u, 1u << 2}) {
    SCOPED_TRACE(blank);
    SchemeDriver d(Part4k());
    for (uint32_t dut = 0; dut < 4; ++dut) {
      if ((blank >> dut) & 1) continue;
      for (const auto& [b, page] : dumps[dut]) d.RawWrite(dut, b, 0, 0, page);
    }
    d.FactoryBad(2, 77);  // a mark only the scan finds
    Arrange(d, {{}, {}, {}, {}});
    d.host.SettingSet("bad block detection", 2);
    ASSERT_NE(d.Start(156), nullptr);
    ASSERT_TRUE(d.DeviceSet());
    for (uint32_t b = 0; b < kN; ++b) {
      uint8_t want = 0;
      for (uint32_t dut = 0; dut < 4; ++dut)
        if (blank == 0 && Has(kBad[dut], b)) want |= 1u << dut;
      if (blank != 0 && b == 77) want = 1u << 2;
      ASSERT_EQ(d.BadMask(b), want) << b;  // 3,000 on DUT 1 comes from its table's second chunk
    }
  }
}

TEST(MixedStyleMpf, AllowancesAndAttributes) {
  // maxBB 10 above the room of 3: four bad blocks fail the socket.
  SchemeDriver d(Part4k());
  d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  Arrange(d, {{}, {1, 2, 3, 4}, {1, 2, 3}, {}},
          {{0, 99, 97, 1}, {100, 199, 10, 0xFFFFFFFF}, {200, 299, 10, 0xFFFFFFFF}});
  d.host.SettingSet("QMP Partition 1 maxBB", 10);
  d.host.SettingSet("QMP Partition 2 Attribute", 0x00320081);  // style 1, no padding, 50 allowed
  ASSERT_NE(d.Start(156), nullptr);
  EXPECT_TRUE(Logged(d,
                     "Partition#1: start = 0x64, end = 0xC7, length = 0xA, (datafile start = #100) NO PADDING "
                     "style = 0x1, maxBB = #50 [IN BLOCK]\n"));
  EXPECT_TRUE(Logged(d,
                     "Partition#2: start = 0xC8, end = 0x12B, length = 0xA, (datafile start = #110) style = 0x1, "
                     "maxBB = #90 [IN BLOCK]\n"));
  EXPECT_EQ(d.Scheme()->BB_QueryStyle(), BadBlockMgr::BBMARK_DEFAULT);
  d.DeviceSet();
  const auto reports = d.host.MisCompares();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 1u << 1);
  EXPECT_EQ(reports[0].op, static_cast<uint32_t>(AlgorithmTypes::BAD_BLOCK_CHECK));
  EXPECT_TRUE(Logged(d, "There are too many bad blocks(4) in partition#0 on DUT1, only #3 BB allowed\n"));
  // Partition 3's data follows partition 2's in the image: image block 110 is block 200.
  uint32_t phys[4];
  d.host.HostOpSet(HOST_OP_READ);
  // The last data block of partition 1: DUT 2's three bad blocks fit, DUT 1's
  // four would push it past End, where it has no block.
  d.Scheme()->BlockNumTranslate(96, phys);
  EXPECT_EQ(phys[2], 99u);
  EXPECT_EQ(phys[1], 0xFFFFFFFFu);
  d.Scheme()->BlockNumTranslate(110, phys);
  EXPECT_EQ(phys[0], 200u);
  d.Scheme()->BlockNumTranslate(150, phys);
  EXPECT_EQ(phys[0], 0xFFFFFFFFu);  // in no partition
}

TEST(MixedStyleMpf, RefusedSetUps) {
  struct Case {
    const char* name;
    std::vector<Styled> parts;
    const char* text;
  };
  const Case cases[] = {
      {"style 7", {{0, 99, 50, 7}}, "Partition#0: style 0x7 is not supported."},
      {"end", {{0, kN + 1, 50, 1}}, "Partition End Address exceeds device size."},
      {"end at N", {{0, kN, 50, 1}}, nullptr},
      {"overlap",
       {{0, 99, 50, 1}, {90, 199, 10, 0}},
       "Partition table not supported: QMP Partition 2 overlaps QMP Partition 1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeDriver d(Part4k());
    Styles(d, c.parts);
    ExpectRefused(d, 156, 553, c.text);
  }
}

}  // namespace
