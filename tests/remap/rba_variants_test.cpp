// The RBA table variants on the contract driver: 277 (table in block 0 over
// 528-byte Reed-Solomon sectors), 193 (table copies at the top of the image's
// range, 52-bit BCH spare code) and 218 (16-bit information pages in the last
// two blocks). Each socket's table is decoded by a reader written from the
// format, each code checked by its own oracle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/remap/rba_reader.h"
#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"

namespace {

using rbatest::kMain;
using rbatest::Pairs;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testsupport::Geometry;
using testsupport::SchemeDriver;

constexpr uint32_t kPageBytes = 2112;

std::vector<uint32_t> Phys(BadBlockMgr* s, uint32_t log) {
  std::vector<uint32_t> p(4);
  s->BlockNumTranslate(log, p.data());
  return p;
}

std::vector<uint8_t> Bytes(const std::vector<uint8_t>& p, uint32_t from, uint32_t n) {
  return std::vector<uint8_t>(p.begin() + from, p.begin() + from + n);
}

// Four sockets with the given bad blocks (2,048 + 64-byte pages); only the
// first 16 user blocks (and the scheme's own) are programmed, so the parts
// stay small. Each image block starts with its number in every page, but
// for the blocks the scheme keeps for itself (`kept`, ranges with their end
// excluded): they stay erased.
using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;
BadBlockMgr* StartOn(SchemeDriver& d, uint32_t id, const std::vector<std::vector<uint32_t>>& bad, uint32_t userTop,
                     const Ranges& kept = {}) {
  for (uint32_t dut = 0; dut < 4; ++dut)
    for (uint32_t b : bad[dut]) d.FactoryBad(dut, b);
  d.ImageFill([kept](uint32_t blk, uint8_t* block) {
    for (const auto& [first, end] : kept)
      if (blk >= first && blk < end) return;
    for (uint32_t i = 0; i < 16; ++i) block[i] = uint8_t(blk + i);
    for (uint32_t p = 1; p < 64; ++p) block[p * kPageBytes] = uint8_t(blk);
  });
  BadBlockMgr* s = d.Start(id);
  for (uint32_t b = 16; b < userTop; ++b) d.host.SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  d.host.SectorMapCommit();
  return s;
}

std::vector<uint32_t> Range(uint32_t from, uint32_t to) {
  std::vector<uint32_t> v;
  for (uint32_t b = from; b < to; ++b) v.push_back(b);
  return v;
}

// ---- 277 -------------------------------------------------------------------

TEST(RbaTrq14, StreamOverSectorsPerSocket) {
  SchemeDriver d;
  // DUT 1: bad 0 and 7; DUT 2: 63 bad user blocks; DUT 3: 5 and the top block.
  std::vector<uint32_t> many = Range(1, 64);
  BadBlockMgr* s = StartOn(d, 277, {{}, {0, 7}, many, {5, 4095}}, 960, {{0, 1}, {960, 4096}});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->NumBlocksProgGet(), 960u);
  ASSERT_TRUE(d.DeviceSet());
  // Block 0 holds the table even when bad: the socket is reported alone
  // (the framework's own block-0 line does not come first).
  EXPECT_THAT(d.host.EventLog(), Contains("0 block is bad block on DUT3 \n"));
  EXPECT_THAT(d.host.EventLog(), ::testing::Not(Contains(HasSubstr("Block 0 is bad"))));
  ASSERT_EQ(d.host.MisCompares().size(), 1u);
  EXPECT_EQ(d.host.MisCompares()[0].mask, 0x2);
  EXPECT_EQ(Phys(s, 0), (std::vector<uint32_t>{0, SchemeDriver::kNoBlock, 0, 0}));
  // The failed socket gets no block at all.
  EXPECT_EQ(Phys(s, 7), (std::vector<uint32_t>{7, SchemeDriver::kNoBlock, 4089, 7}));
  EXPECT_EQ(Phys(s, 5), (std::vector<uint32_t>{5, SchemeDriver::kNoBlock, 4091, 4094}));
  d.Program();
  EXPECT_TRUE(d.Verify().empty());

  Pairs pairs63;
  for (uint32_t b = 1; b < 64; ++b) pairs63.emplace_back(b, 4096 - b);
  const struct {
    uint32_t dut, count, next;
    Pairs pairs;
  } want[] = {
      {0, 0, 4095, {}}, {2, 63, 4032, pairs63}, {3, 2, 4093, {{5, 4094}}},  // 4095 passed over and counted
  };
  for (const auto& w : want) {
    SCOPED_TRACE(w.dut);
    const std::vector<uint8_t> page = d.Page(w.dut, 0, 0);
    const rbatest::Table t = rbatest::ReadSectorTable(page);
    EXPECT_EQ(t.signature, 0x8192A5A6u);
    EXPECT_EQ(t.count, w.count);
    EXPECT_EQ(t.next, w.next);
    EXPECT_EQ(t.pairs, w.pairs);
    EXPECT_TRUE(t.zeroAfter);
    EXPECT_EQ(rbatest::RsSectorFault(page), "");
    const std::vector<uint8_t> fill = d.Page(w.dut, 0, 1);
    EXPECT_EQ(rbatest::RsSectorFault(fill), "");
    EXPECT_THAT(Bytes(fill, 528 * 3 + 518, 10),
                ElementsAre(0x83, 0x5D, 0x1B, 0xFB, 0xF9, 0xE3, 0xC5, 0x0A, 0xD1, 0xCA));
  }
  // A clean socket's page starts A6 A5 92 81, 0, FF 0F 00 00.
  EXPECT_THAT(Bytes(d.Page(0, 0, 0), 0, 12), ElementsAre(0xA6, 0xA5, 0x92, 0x81, 0, 0, 0, 0, 0xFF, 0x0F, 0, 0));
  // 63 pairs: 516 bytes, the last pair's replacement in sector 1's data bytes 0 .. 3.
  EXPECT_THAT(Bytes(d.Page(2, 0, 0), 528, 4), ElementsAre(0xC1, 0x0F, 0, 0));
  EXPECT_EQ(d.ProgramCount(1, 0, 0), 0u);  // the bad block 0 is never programmed
  EXPECT_EQ(d.Page(2, 4095, 0)[0], 1u);    // logical 1's image on its replacement
  EXPECT_FALSE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, 960));
}

// ---- 193 -------------------------------------------------------------------

TEST(Rba4Bcm, CopiesInTheImagesTopWithThe52BitCode) {
  SchemeDriver d;
  BadBlockMgr* s = StartOn(d, 193, {{}, {5, 9, 4095}, {3936}, {3950}}, 3936, {{3937, 3967}, {3968, 4096}});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->NumBlocksProgGet(), 3970u);
  ASSERT_TRUE(d.DeviceSet());
  EXPECT_EQ(Phys(s, 3936), (std::vector<uint32_t>{3936, 3936, 3937, 3936}));
  EXPECT_EQ(Phys(s, 3967), (std::vector<uint32_t>{3967, 3967, 3967, 3967}));
  // The window between the copies and the RBA's logical blocks are reserved.
  for (uint32_t b : {3937u, 3950u, 3966u, 3968u, 3969u})
    EXPECT_FALSE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, b)) << b;
  EXPECT_TRUE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, 3936));
  EXPECT_TRUE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, 3967));
  d.Program();
  EXPECT_TRUE(d.Verify().empty());
  const struct {
    uint32_t dut, copy1, count, next;
    Pairs pairs;
  } want[] = {
      {0, 3936, 0, 4095, {}},
      {1, 3936, 3, 4092, {{5, 4094}, {9, 4093}}},
      {2, 3937, 1, 4094, {}},  // 3936 replaced and counted, no pair
      {3, 3936, 0, 4095, {}},  // a window block keeps its number
  };
  for (const auto& w : want) {
    SCOPED_TRACE(w.dut);
    for (uint32_t block : {w.copy1, 3967u}) {
      const std::vector<uint8_t> page = d.Page(w.dut, block, 0);
      const rbatest::Table t = rbatest::ReadTable(page);
      EXPECT_EQ(t.signature, 0x8192A5A7u);
      EXPECT_EQ(t.count, w.count);
      EXPECT_EQ(t.next, w.next);
      EXPECT_EQ(t.pairs, w.pairs);
      EXPECT_TRUE(t.zeroAfter);
      EXPECT_EQ(rbatest::Spare52Fault(page), "");
      // Pages 1 and up carry the image's logical block.
      EXPECT_EQ(d.Page(w.dut, block, 1)[0], uint8_t(block == 3967u ? 3967 : 3936));
    }
  }
  // A zero sector (sector 1 of a clean table) gives the code's check value.
  EXPECT_THAT(Bytes(d.Page(0, 3936, 0), kMain + 16 + 9, 7), ElementsAre(0x09, 0x2F, 0x23, 0xD9, 0x17, 0xCE, 0xF6));
  EXPECT_EQ(Phys(s, 3950)[3], 3950u);
}

TEST(Rba4Bcm, LargePagesWindowAndTheShortPool) {
  {
    SchemeDriver d(Geometry::Of(4096, 64, 4096, 128));
    auto* s = d.Start(193);
    ASSERT_TRUE(d.DeviceSet());
    EXPECT_EQ(Phys(s, 3952)[0], 3952u);  // copy 1 at RBA - 16
    EXPECT_TRUE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, 3952));
  }
  // The pool holds one block fewer than the maximum of 128 it is clipped to:
  // the socket that needs all 128 fails alone.
  Geometry g;
  g.badMax = 128;
  SchemeDriver d(g);
  auto* s = StartOn(d, 193, {{}, Range(16, 144), {}, {}}, 3936, {{3937, 3967}, {3968, 4096}});
  ASSERT_TRUE(d.DeviceSet());
  ASSERT_EQ(d.host.MisCompares().size(), 1u);
  EXPECT_EQ(d.host.MisCompares()[0].mask, 0x2);
  EXPECT_THAT(d.host.EventLog(), Contains("Not enough reserved blocks on Skt3: 1 bad blocks unreplaced"));
  EXPECT_EQ(Phys(s, 143)[1], SchemeDriver::kNoBlock);
  EXPECT_EQ(Phys(s, 142)[1], SchemeDriver::kNoBlock);  // the failed socket gets no block at all
  EXPECT_EQ(d.Active(), 0xD);
}

// ---- 218 -------------------------------------------------------------------

TEST(Murovay, InformationPagesInTheLastTwoBlocks) {
  SchemeDriver d;
  // DUT 2: 44 bad user blocks carry the allocation past the bad pool block 4050.
  std::vector<uint32_t> dut2 = Range(100, 144);
  dut2.push_back(4050);
  BadBlockMgr* s = StartOn(d, 218, {{}, {5}, dut2, {4014}}, 4094, {{4014, 4094}});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->NumBlocksProgGet(), 4096u);
  ASSERT_TRUE(d.DeviceSet());
  EXPECT_EQ(Phys(s, 5), (std::vector<uint32_t>{5, 4093, 5, 5}));
  EXPECT_EQ(Phys(s, 4014), (std::vector<uint32_t>{4014, 4014, 4014, 4093}));
  EXPECT_EQ(Phys(s, 143)[2], 4049u);  // 4050 passed over
  EXPECT_EQ(Phys(s, 4050)[2], 4050u);
  for (uint32_t b : {4014u, 4015u, 4093u}) EXPECT_FALSE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, b)) << b;
  d.Program();
  EXPECT_TRUE(d.Verify().empty());

  Pairs entries2;
  for (uint32_t b = 100; b < 144; ++b) entries2.emplace_back(b, b < 143 ? 4093 - (b - 100) : 4049);
  entries2.emplace_back(4050, 0);
  const struct {
    uint32_t dut, count;
    Pairs entries;
  } want[] = {
      {0, 0, {}},
      {1, 1, {{5, 4093}}},
      {2, 45, entries2},
      {3, 1, {{4014, 4093}}},
  };
  for (const auto& w : want) {
    SCOPED_TRACE(w.dut);
    for (uint32_t block : {4094u, 4095u}) {
      const std::vector<uint8_t> page = d.Page(w.dut, block, 0);
      const rbatest::InfoTable t = rbatest::ReadInfoTable(page);
      EXPECT_TRUE(t.signature);
      EXPECT_EQ(t.count, w.count);
      EXPECT_EQ(t.entries, w.entries);
      EXPECT_TRUE(t.erasedAfter);
      const std::vector<uint8_t> code = rbatest::Hamming3(page.data());
      for (uint32_t k = 0; k < 64; ++k)
        EXPECT_EQ(page[kMain + k], k >= 6 && k < 9 ? code[k - 6] : 0xFF) << "spare " << k;
      EXPECT_EQ(d.Page(w.dut, block, 1)[0], uint8_t(block));  // the image's page
    }
  }
  const std::vector<uint8_t> clean = d.Page(0, 4094, 0);
  EXPECT_THAT(Bytes(clean, 0, 5), ElementsAre(0x81, 0x7E, 0, 0, 0xFF));
  EXPECT_THAT(Bytes(clean, kMain + 6, 3), ElementsAre(0xFF, 0xFF, 0xFF));
  const std::vector<uint8_t> one = d.Page(1, 4095, 0);
  EXPECT_THAT(Bytes(one, 0, 9), ElementsAre(0x81, 0x7E, 0x01, 0x00, 0x05, 0x00, 0xFD, 0x0F, 0xFF));
  EXPECT_THAT(Bytes(one, kMain + 6, 3), ElementsAre(0xCF, 0xFF, 0xC3));
  EXPECT_THAT(Bytes(d.Page(2, 4094, 0), 4 + 4 * 44, 4), ElementsAre(0xD2, 0x0F, 0x00, 0x00));
}

// A bad table block and a pool one block short each fail their socket alone,
// under either policy of the host: the failed sockets get no block and no
// page, the others are served.
TEST(Murovay, BadTableBlockAndShortPoolFailTheirSocket) {
  for (const auto policy :
       {sim::SimHost::MisComparePolicy::kSwitchOffFailed, sim::SimHost::MisComparePolicy::kContinue}) {
    SCOPED_TRACE(static_cast<int>(policy));
    SchemeDriver d;
    d.host.MisComparePolicySet(policy);
    auto* s = StartOn(d, 218, {{}, {4094}, Range(16, 96), {}}, 4094, {{4014, 4094}});
    ASSERT_TRUE(d.DeviceSet());
    EXPECT_THAT(d.host.EventLog(), Contains("BBT block is bad block on DUT3 \n"));
    EXPECT_THAT(d.host.EventLog(), Contains("Not enough reserved blocks on Skt2: 1 bad blocks unreplaced"));
    ASSERT_EQ(d.host.MisCompares().size(), 2u);
    for (uint32_t log : {0u, 5u, 4094u, 4095u})
      EXPECT_EQ(Phys(s, log), (std::vector<uint32_t>{log, SchemeDriver::kNoBlock, SchemeDriver::kNoBlock, log}));
    d.Program();
    EXPECT_TRUE(d.Verify().empty());
    for (uint32_t dut : {1u, 2u})
      for (uint32_t b : {0u, 5u, 4094u, 4095u}) EXPECT_EQ(d.ProgramCount(dut, b, 0), 0u) << dut << " " << b;
    for (uint32_t dut : {0u, 3u}) {
      EXPECT_EQ(d.Page(dut, 5, 1)[0], 5u);
      EXPECT_EQ(d.Page(dut, 4095, 0)[0], 0x81u);
    }
  }
}

// ---- refusals --------------------------------------------------------------

TEST(RbaVariantsRefused, LayoutsTheTablesCannotServe) {
  const struct {
    uint32_t id;
    Geometry g;
    const char* text;
    const char* file;
  } cases[] = {
      {277, Geometry::Of(960, 64, 2048, 64), "no reserved block area", "..\\BBMgr_RBA_TRQ14"},
      {277, Geometry::Of(4096, 64, 2048, 32), "528-byte sectors", "..\\BBMgr_RBA_TRQ14"},
      {193, Geometry::Of(512, 64, 2048, 64), "no reserved block area", "..\\BBMgr_RBA4BCM"},
      {193, Geometry::Of(4096, 64, 2048, 48), "spare code", "..\\BBMgr_RBA4BCM"},
      {218, Geometry::Of(3072, 64, 2048, 64), "not served", "..\\BBMgr_MurovayTelecom"},
      {218, Geometry::Of(4096, 64, 256, 8), "table's code", "..\\BBMgr_MurovayTelecom"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SchemeDriver d(c.g);
    const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(c.id); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_THAT(e.text, HasSubstr(c.text));
    EXPECT_EQ(e.file, c.file);
  }
  // The maximum is lowered to the RBA's size and the table's room.
  const struct { uint32_t id, max; } lowered[] = {{277, 254}, {193, 128}, {218, 80}};
  for (const auto& l : lowered) {
    Geometry g;
    g.badMax = 400;
    SchemeDriver d(g);
    EXPECT_EQ(d.Start(l.id)->m_blk_bad_max, l.max) << l.id;
  }
}

}  // namespace
