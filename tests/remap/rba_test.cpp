// RBA table schemes 275 and 280 on the contract driver: each socket's table
// page decoded by a reader written from the table's layout, the spare code
// checked by polynomial division, the translation, the window and the
// refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "bbm/remap/BBMgr_RBA_TRQ25.h"
#include "tests/remap/rba_reader.h"
#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"

namespace {

using rbatest::kMain;
using rbatest::Pairs;
using rbatest::ReadTable;
using rbatest::SpareFault;
using rbatest::Table;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testsupport::Geometry;
using testsupport::SchemeDriver;

std::vector<uint32_t> Phys(BadBlockMgr* s, uint32_t log) {
  std::vector<uint32_t> p(4);
  s->BlockNumTranslate(log, p.data());
  return p;
}

// 275 on four sockets: DUT 0 clean, DUT 1 bad 5, 9 and 4095, DUT 2 only 4095
// bad, DUT 3 with the window's first block bad. Only the first 16 user
// blocks take part, so the parts stay small.
class Rba : public ::testing::Test {
 protected:
  void Start(uint32_t id, const std::vector<std::vector<uint32_t>>& bad) {
    for (uint32_t dut = 0; dut < 4; ++dut)
      for (uint32_t b : bad[dut]) d.FactoryBad(dut, b);
    // The table window and the RBA (1,976 on) keep no image data.
    d.ImageFill([](uint32_t blk, uint8_t* block) {
      if (blk >= 1976) return;
      for (uint32_t i = 0; i < 16; ++i) block[i] = uint8_t(blk + i);
    });
    s = static_cast<BBMgrRBATRQ25*>(d.Start(id));
    ASSERT_NE(s, nullptr);
    for (uint32_t b = 16; b < s->m_usUBASize; ++b) d.host.SectorSelectSet(SECTOR_MAP_PROG, b, 0);
    d.host.SectorMapCommit();
  }
  SchemeDriver d;
  BBMgrRBATRQ25* s = nullptr;
};

TEST_F(Rba, TablesReplacementsAndWindowPerSocket) {
  Start(275, {{}, {5, 9, 4095}, {4095}, {1976}});
  ASSERT_TRUE(d.DeviceSet());
  EXPECT_EQ(s->NumBlocksProgGet(), 1978u);
  EXPECT_EQ(Phys(s, 5), (std::vector<uint32_t>{5, 4094, 5, 5}));
  EXPECT_EQ(Phys(s, 9), (std::vector<uint32_t>{9, 4093, 9, 9}));
  EXPECT_EQ(Phys(s, 1976), (std::vector<uint32_t>{1976, 1976, 1976, 1977}));
  EXPECT_EQ(Phys(s, 1977), (std::vector<uint32_t>{1983, 1983, 1983, 1983}));
  d.Program();
  EXPECT_TRUE(d.Verify().empty());

  const struct {
    uint32_t dut, count, next;
    Pairs pairs;
  } want[] = {
      {0, 0, 4095, {}},
      {1, 3, 4092, {{5, 4094}, {9, 4093}}},  // 4095 passed over and counted
      {2, 0, 4095, {}},                      // next names the bad 4095: the format stores it so
      {3, 0, 4094, {{1976, 4095}}},          // a window block: replaced, not counted
  };
  for (const auto& w : want) {
    SCOPED_TRACE(w.dut);
    const uint32_t copy1 = w.dut == 3 ? 1977 : 1976;
    for (uint32_t block : {copy1, 1983u}) {
      const std::vector<uint8_t> page = d.Page(w.dut, block, 0);
      const Table t = ReadTable(page);
      EXPECT_EQ(t.signature, 0x8192A5A7u);
      EXPECT_EQ(t.count, w.count);
      EXPECT_EQ(t.next, w.next);
      EXPECT_EQ(t.pairs, w.pairs);
      EXPECT_TRUE(t.zeroAfter);
      EXPECT_EQ(SpareFault(page), "");
      // The filler: main zero, each chunk FF x 9 then its parity.
      const std::vector<uint8_t> fill = d.Page(w.dut, block, 63);
      EXPECT_TRUE(std::all_of(fill.begin(), fill.begin() + kMain, [](uint8_t b) { return b == 0; }));
      EXPECT_THAT(std::vector<uint8_t>(fill.begin() + kMain + 9, fill.begin() + kMain + 16),
                  ElementsAre(0xEE, 0x94, 0x23, 0x4B, 0xA3, 0x78, 0x19));
      EXPECT_EQ(SpareFault(fill), "");
    }
  }
  EXPECT_EQ(d.ProgramCount(3, 1976, 0), 0u);
  EXPECT_EQ(d.Page(1, 4094, 0)[0], 5u);  // logical 5's image on its replacement
  EXPECT_FALSE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, 1978));
  EXPECT_TRUE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, 1977));
}

TEST_F(Rba, ASecondSetKeepsNoPairsOfTheFirst) {
  Start(275, {{5, 9}, {}, {}, {}});
  ASSERT_TRUE(d.DeviceSet());
  // New parts in the sockets: DUT 0 now clean.
  for (uint32_t b : {5u, 9u})
    for (uint32_t p = 0; p < 2; ++p) d.RawWrite(0, b, p, kMain, {0xFF});
  ASSERT_TRUE(d.DeviceSet());
  d.Erase();
  d.Program();
  const Table t = ReadTable(d.Page(0, 1976, 0));
  EXPECT_EQ(t.count, 0u);
  EXPECT_TRUE(t.pairs.empty());
  EXPECT_TRUE(t.zeroAfter);
}

TEST_F(Rba, BlockZeroBadIsReportedOnceAndStillReplaced) {
  Start(275, {{}, {}, {0}, {}});
  ASSERT_TRUE(d.DeviceSet());
  EXPECT_THAT(d.host.EventLog(), ::testing::Contains("0 block is bad block on DUT2 \n"));
  ASSERT_EQ(d.host.MisCompares().size(), 1u);  // the framework's; the socket is off since
  EXPECT_EQ(d.host.MisCompares()[0].mask, 0x4);
  EXPECT_EQ(Phys(s, 0)[2], 4095u);
}

TEST_F(Rba, ASocketWithoutTwoGoodWindowBlocksFailsAlone) {
  Start(275, {{}, {1976, 1977, 1978, 1979, 1980, 1981, 1982}, {}, {}});
  ASSERT_TRUE(d.DeviceSet());
  ASSERT_EQ(d.host.MisCompares().size(), 1u);
  EXPECT_EQ(d.host.MisCompares()[0].mask, 0x2);
  EXPECT_THAT(d.host.EventLog(), ::testing::Contains("Not enough good blocks for both BBT copies on Skt3"));
  EXPECT_EQ(Phys(s, 1976)[1], SchemeDriver::kNoBlock);
  EXPECT_EQ(d.Active(), 0xD);
  d.Program();
  EXPECT_EQ(d.ProgramCount(0, 1976, 0), 1u);
  EXPECT_EQ(d.ProgramCount(1, 1983, 0), 0u);
}

TEST(RbaTrq22, LayoutAndTheLoweredMaximum) {
  Geometry g;
  g.badMax = 200;
  SchemeDriver d(g);
  auto* s = static_cast<BBMgrRBATRQ25*>(d.Start(280));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->m_blk_bad_max, 128u);  // the RBA's size
  EXPECT_EQ(s->NumBlocksProgGet(), 3954u);
  for (uint32_t b = 0; b < 3952; ++b) d.host.SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  d.host.SectorMapCommit();
  d.FactoryBad(0, 3952);
  ASSERT_TRUE(d.DeviceSet());
  EXPECT_EQ(Phys(s, 3952), (std::vector<uint32_t>{3953, 3952, 3952, 3952}));
  EXPECT_EQ(Phys(s, 3953), (std::vector<uint32_t>{3967, 3967, 3967, 3967}));
  d.Program();
  EXPECT_EQ(ReadTable(d.Page(0, 3953, 0)).pairs, (Pairs{{3952, 4095}}));
}

// Layouts the table cannot serve are refused at set-up.
TEST(RbaRefused, DevicesWithoutAnRbaAndPagesTheCodeCannotServe) {
  const struct {
    Geometry g;
    uint32_t code;
    const char* text;
  } cases[] = {
      {Geometry::Of(1024, 64, 2048, 64), 553, "no reserved block area"},
      {Geometry::Of(4096, 64, 2048, 32), 553, "does not fit the table's spare code"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SchemeDriver d(c.g);
    const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(275); });
    EXPECT_EQ(e.code, c.code);
    EXPECT_THAT(e.text, HasSubstr(c.text));
    EXPECT_EQ(e.file, "..\\BBMgr_RBA_TRQ25");
  }
}

}  // namespace
