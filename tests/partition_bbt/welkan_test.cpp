// Scheme 308 on the contract driver: each socket's two tables decoded from
// its two highest good blocks as 540-byte sectors (map, code, version and
// pattern, code), every code checked as a Reed-Solomon code word by the
// test's own GF(2^10) arithmetic (roots alpha^1 .. alpha^8 over the
// complemented bytes) and the fixed spare codes against their values.
#include "tests/partition_bbt/bbt3_fixture.h"
#include "tests/support/gf2m.h"

namespace {

using namespace bbt3;

constexpr uint32_t kN = 4096, kPages = 4, kSector = 540;

Geometry Part4k() { return PartOf(kN, kPages, 40); }

const gf2m::Field kGf10{10, 0x409};  // x^10 + x^3 + 1

// The k bytes at `data` and the 10 stored bytes at `code` form a code word:
// symbols byte XOR 0xFF (byte 0 highest), the parity unpacked from the
// inverted bytes as P7 (stream bits 0-9) .. P0 (bits 70-79), P_i of x^i.
bool WelkanWord(const uint8_t* data, uint32_t k, const uint8_t* code) {
  uint32_t p[8] = {};
  for (uint32_t bit = 0; bit < 80; ++bit) {
    const uint32_t v = ((code[bit / 8] ^ 0xFF) >> (bit % 8)) & 1;
    p[7 - bit / 10] |= v << (bit % 10);
  }
  uint32_t x = 1;
  for (uint32_t root = 1; root <= 8; ++root) {
    x = kGf10.Mul(x, 2);
    uint32_t r = 0;
    for (uint32_t j = 0; j < k; ++j) r = kGf10.Mul(r, x) ^ (data[j] ^ 0xFFu);
    for (int i = 7; i >= 0; --i) r = kGf10.Mul(r, x) ^ p[i];
    if (r != 0) return false;
  }
  return true;
}

const std::vector<std::vector<uint32_t>> kBad = {{}, {4095, 4094}, {4094}, {8, 9, 11, 2048, 150}};

void FillImage(SchemeDriver& d) {
  d.ImageFill([](uint32_t blk, uint8_t* b) {
    if (blk >= 200 && blk < 3000) return;  // erased
    for (uint32_t k = 0; k < kPages * 2112; ++k) b[k] = static_cast<uint8_t>(k * 7 + blk);
  });
}

void Programmed(SchemeDriver& d, const std::vector<Part>& parts) {
  for (uint32_t dut = 0; dut < 4; ++dut)
    for (uint32_t b : kBad[dut]) d.FactoryBad(dut, b);
  Partitions(d, parts);
  FillImage(d);
  ASSERT_NE(d.Start(308), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
}

TEST(WelkanMpfBbt2, EachSocketsTopGoodBlocksCarryItsSectorTables) {
  SchemeDriver d(Part4k());
  Programmed(d, {{0, 199, 100}, {3000, 3099, 60}});
  EXPECT_TRUE(d.Verify().empty());
  const uint32_t want[4][2] = {{4095, 4094}, {4093, 4092}, {4095, 4093}, {4095, 4094}};
  for (uint32_t dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    const std::vector<uint32_t>& bad = kBad[dut];
    for (uint32_t copy = 0; copy < 2; ++copy) {
      const uint32_t blk = Top(bad, copy, kN);
      EXPECT_EQ(blk, want[dut][copy]);
      const Bytes page = d.Page(dut, blk, 0);
      ASSERT_EQ(page.size(), 2112u);
      for (uint32_t b = 0; b < kN; ++b) {
        const uint32_t at = (b / 2048) * kSector + (b % 2048) / 4;
        ASSERT_EQ((page[at] >> (2 * (b % 4))) & 3, Has(bad, b) ? 0 : 3) << b;
      }
      for (uint32_t s = 0; s < 2; ++s) {
        EXPECT_TRUE(WelkanWord(&page[s * kSector], 512, &page[s * kSector + 512])) << s;
        if (s > 0) {
          EXPECT_TRUE(AllAre(page, s * kSector + 522, s * kSector + 540, 0xFF));
        }
      }
      const Bytes spare(page.begin() + 522, page.begin() + 530);
      EXPECT_EQ(spare, copy == 0 ? Hex("01 42 62 74 30 FF FF FF") : Hex("01 31 74 62 42 FF FF FF"));
      EXPECT_EQ(Bytes(page.begin() + 530, page.begin() + 540),
                copy == 0 ? Hex("75 C9 E0 4D CA B4 EB 39 17 93") : Hex("1A BA 08 2F E9 8E 15 84 5E BD"));
      EXPECT_TRUE(WelkanWord(&page[522], 8, &page[530]));
      EXPECT_TRUE(AllAre(page, 2 * kSector, page.size(), 0xFF));  // sector 2 holds no block, then the tail
      if (dut == 3) {
        EXPECT_EQ(page[2], 0x30);
        EXPECT_EQ(page[540], 252);
      }
      for (uint32_t p = 1; p < kPages; ++p) EXPECT_EQ(d.ProgramCount(dut, blk, p), 0u) << p;
    }
  }
}

// A last partition reaching the top: on DUT 1 (4095 and 4094 bad) its data
// would run onto the table blocks, and that socket alone fails.
TEST(WelkanMpfBbt2, DataRunningOntoATableBlockFailsThatSocket) {
  SchemeDriver d(Part4k());
  d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  for (uint32_t dut = 0; dut < 4; ++dut)
    for (uint32_t b : kBad[dut]) d.FactoryBad(dut, b);
  Partitions(d, {{0, 199, 100}, {4000, 4095, 93}});
  FillImage(d);
  ASSERT_NE(d.Start(308), nullptr);
  d.DeviceSet();
  const auto reports = d.host.MisCompares();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 1u << 1);
  EXPECT_TRUE(Logged(d, "Partition 1 on SKT 3: a data block would land on table block 4092 \n"));
  for (const std::string& e : d.host.EventLog()) EXPECT_EQ(e.find("Not enough blocks"), std::string::npos) << e;
}

TEST(WelkanMpfBbt2, RefusedSetUps) {
  struct Case {
    const char* name;
    std::vector<Part> parts;
    uint32_t imgBlocks;
    const char* text;
  };
  const Case cases[] = {
      {"short image",
       {{0, 199, 100}},
       kN - 1,
       "The image must reach blocks 4094 and 4095, which hold the bad block tables."},
      {"hole", {{0xFFFFFFFF, 0xFFFFFFFF, 0}, {10, 20, 5}}, 0, nullptr},
      {"overlap", {{0, 199, 100}, {150, 300, 10}}, 0, nullptr},
      {"end", {{0, kN, 100}}, 0, "Partition End Address exceeds device size."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Geometry g = Part4k();
    g.imgBlocks = c.imgBlocks;
    SchemeDriver d(g);
    Partitions(d, c.parts);
    ExpectRefused(d, 308, 553, c.text);
  }
}

}  // namespace
