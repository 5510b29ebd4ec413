// Scheme 118 on the contract driver: each socket's three areas, and its
// system block read back from block 0 and decoded by the test: every 528-byte
// unit's 4-byte groups put back in order, its 8 parity bytes checked as a code
// word of the Reed-Solomon code (roots alpha^0 .. alpha^5 over the test's own
// GF(2^10) arithmetic), the parameter area rebuilt and its lists read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/SchemeDriver.h"
#include "tests/support/gf2m.h"
#include "tests/support/host_error.h"

namespace {

using testsupport::SchemeDriver;
using Bytes = std::vector<uint8_t>;
constexpr uint32_t kNo = 0xFFFFFFFFu;

uint32_t Le32(const uint8_t* b) { return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24; }

const gf2m::Field kGf10{10, 0x409};  // x^10 + x^3 + 1

// A unit as stored: 520 bytes with each 4-byte group reversed, then R0 (x^5)
// .. R5 (x^0) of 10 bits each after 4 zero bits, bytes filled bit 7 first;
// a data byte's bit i is its symbol's bit 9 - i. True when the code word
// vanishes at alpha^0 .. alpha^5; `source` gets the 520 bytes in order.
bool DecodeUnit(const uint8_t* unit, uint8_t* source) {
  std::vector<uint32_t> c;
  for (uint32_t i = 0; i < 520; ++i) {
    source[i] = unit[4 * (i / 4) + 3 - i % 4];
    uint32_t v = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (unit[i] & (1u << bit)) v |= 1u << (9 - bit);
    c.push_back(v);
  }
  auto streamBit = [&](int pos) { return (unit[520 + pos / 8] >> (7 - pos % 8)) & 1u; };
  for (int pos = 0; pos < 4; ++pos)
    if (streamBit(pos)) return false;
  for (int r = 0; r < 6; ++r) {
    uint32_t v = 0;
    for (int b = 0; b < 10; ++b) v |= streamBit(4 + 10 * r + b) << b;
    c.push_back(v);
  }
  for (uint32_t root = 0; root <= 5; ++root)
    if (kGf10.Eval(c, kGf10.Pow(root)) != 0) return false;
  return true;
}

// The parameter area from the socket's block 0 (pages 0 .. 7).
Bytes Area(const SchemeDriver& d, uint32_t dut) {
  Bytes area(16384, 0);
  for (uint32_t p = 0; p < 8; ++p) {
    Bytes extra;
    const Bytes page = d.Page(dut, 0, p);
    for (uint32_t u = 0; u < 4; ++u) {
      uint8_t src[520];
      EXPECT_TRUE(DecodeUnit(page.data() + 528 * u, src)) << "page " << p << " unit " << u;
      std::memcpy(area.data() + 2048 * p + 512 * u, src, 512);
      if (p < 2 && u == 0) {
        extra = Bytes(src + 512, src + 516);
        EXPECT_EQ(Bytes(src + 516, src + 520), Bytes(4, 0xFF));
      } else {
        EXPECT_EQ(Bytes(src + 512, src + 520), Bytes(8, 0xFF)) << "page " << p << " unit " << u;
      }
    }
    if (p < 2) {
      EXPECT_EQ(extra, Bytes(area.begin() + 2048 * p + 2000, area.begin() + 2048 * p + 2004)) << p;
    }
  }
  return area;
}

std::vector<uint32_t> List(const Bytes& area, uint32_t m) {
  const uint8_t* at = area.data() + 0xA00 + 0x800 * m;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(at), 8), "OKNFS1S0");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(area.data()) + 0x11F8 + 0x800 * m, 8), "OKNFS1S0");
  std::vector<uint32_t> blocks;
  for (uint32_t k = 0; k < Le32(at + 8); ++k) blocks.push_back(Le32(at + 12 + 4 * k));
  return blocks;
}

void Sizes(SchemeDriver& d, uint32_t boot, uint32_t d1, uint32_t d2) {
  d.host.SettingSet("Strellan_Skip: Boot and DMSS Size (in blocks)", boot);
  d.host.SettingSet("Strellan_Skip: Data 1 Size (in blocks)", d1);
  d.host.SettingSet("Strellan_Skip: Data 2 Size (in blocks)", d2);
}

uint32_t Phys(SchemeDriver& d, uint32_t dut, uint32_t log) {
  uint32_t p[4];
  d.Scheme()->BlockNumTranslate(log, p);
  return p[dut];
}

TEST(StrellanK4, AreasSkipFromTheirStartsAndTheSystemBlockListsWhatEachPassed) {
  SchemeDriver d;
  Sizes(d, 100, 10, 20);
  const std::vector<std::vector<uint32_t>> bad = {{}, {50}, {200, 384, 500}, {1030, 1031, 3000}};
  for (uint32_t dut = 0; dut < 4; ++dut)
    for (uint32_t b : bad[dut]) d.FactoryBad(dut, b);
  d.ImageFill([](uint32_t blk, uint8_t* b) {
    if (blk < 120 || (blk >= 384 && blk < 400) || (blk >= 1024 && blk < 1050)) std::memset(b, blk & 0x7F, 64 * 2112);
  });
  ASSERT_NE(d.Start(118), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  EXPECT_TRUE(d.Verify().empty());

  const struct {
    uint32_t dut, log, phys;
  } cases[] = {{0, 0, 0},       {0, 99, 99},     {0, 100, kNo},   {0, 383, kNo},   {0, 384, 384},   {0, 1023, kNo},
               {0, 1024, 1024}, {1, 49, 49},     {1, 50, 51},     {1, 99, 100},    {2, 384, 385},   {2, 393, 394},
               {2, 1024, 1024}, {3, 1029, 1029}, {3, 1030, 1032}, {3, 2997, 2999}, {3, 2998, 3001}, {2, 100, kNo}};
  for (const auto& c : cases) EXPECT_EQ(Phys(d, c.dut, c.log), c.phys) << c.dut << " " << c.log;

  const std::vector<std::vector<std::vector<uint32_t>>> lists = {
      {{}, {}, {}},
      {{50 * 16}, {}, {}},
      {{384 * 16}, {}, {}},  // 384 passed over in area 1 but counted to area 0; 200 and 500 never met
      {{}, {}, {1030 * 16, 1031 * 16, 3000 * 16}}};
  for (uint32_t dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const Bytes area = Area(d, dut);
    EXPECT_STREQ(reinterpret_cast<const char*>(area.data()), "OKNFS_SYS_FAT_100S");
    EXPECT_STREQ(reinterpret_cast<const char*>(area.data()) + 0x3E00, "OKNFS_SYS_FAT_100S");
    const uint32_t words[][2] = {{0x200, 3},     {0x204, 13},      {0x208, 11},      {0x210, 0x10001},
                                 {0x214, 16},    {0x218, 6128},    {0x2B4, 0x10001}, {0x2B8, 6144},
                                 {0x2BC, 10240}, {0x358, 0x10001}, {0x35C, 16384},   {0x360, 16384}};
    for (const auto& w : words) EXPECT_EQ(Le32(area.data() + w[0]), w[1]) << std::hex << w[0];
    for (uint32_t m = 0; m < 3; ++m) EXPECT_EQ(List(area, m), lists[dut][m]) << "area " << m;
  }
  // 50 << 4 = 800 as stored: 20 03 00 00.
  const Bytes area1 = Area(d, 1);
  EXPECT_EQ(Bytes(area1.begin() + 0xA0C, area1.begin() + 0xA10), (Bytes{0x20, 0x03, 0x00, 0x00}));
  // Padding blocks are left out of the program map.
  EXPECT_EQ(d.ProgramCount(0, 100, 0), 0u);
  EXPECT_EQ(d.ProgramCount(0, 384 + 10, 0), 0u);
}

// The all-0xFF unit's parity, as the code's definition gives it.
TEST(StrellanK4, ErasedUnitCarriesTheCodesParity) {
  uint8_t unit[528];
  uint8_t src[520];
  std::memset(unit, 0xFF, 520);
  const uint8_t parity[] = {0x0A, 0xDD, 0xC5, 0xF4, 0x61, 0x41, 0xF2, 0xCB};
  std::memcpy(unit + 520, parity, 8);
  EXPECT_TRUE(DecodeUnit(unit, src));
  unit[527] ^= 1;
  EXPECT_FALSE(DecodeUnit(unit, src));
}

// An area that runs past the next one fails that socket alone.
TEST(StrellanK4, AnAreaRunningPastItsEndFailsThatSocketOnly) {
  SchemeDriver d;
  Sizes(d, 384, 640, 0);
  d.FactoryBad(1, 10);   // area 0 full: 384 blocks and one bad
  d.FactoryBad(2, 700);  // area 1 full: 640 blocks from 384 and one bad
  ASSERT_NE(d.Start(118), nullptr);
  EXPECT_TRUE(d.DeviceSet());
  const auto mc = d.host.MisCompares();
  ASSERT_EQ(mc.size(), 2u);
  EXPECT_EQ(mc[0].mask, 0x2);
  EXPECT_EQ(mc[1].mask, 0x4);
  for (const auto& m : mc) EXPECT_EQ(m.address, 0u);
  const auto log = d.host.EventLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), std::string("Device Block in block map exceeds device FS start.")), 2);
  d.Program();
  EXPECT_EQ(Phys(d, 0, 383), 383u);
  EXPECT_EQ(Phys(d, 1, 383), kNo);
  EXPECT_EQ(d.ProgramCount(1, 0, 0), 0u);
  EXPECT_EQ(d.ProgramCount(0, 0, 0), 1u);
}

}  // namespace
