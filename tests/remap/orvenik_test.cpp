// Scheme 222 on the contract driver: header and table pages in block 0 per
// socket, decoded by a reader written from the format with its own check-area
// oracle; the replacement chain; the settings and allowances; the table
// read-back (valid, unread, beyond the device).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bbm/remap/BBMgr_Orvenik_RBA.h"
#include "tests/remap/orvenik_reader.h"
#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testsupport::Geometry;
using testsupport::SchemeDriver;

constexpr uint32_t kMain = 2048;

std::vector<uint32_t> Phys(BadBlockMgr* s, uint32_t log) {
  std::vector<uint32_t> p(4);
  s->BlockNumTranslate(log, p.data());
  return p;
}

std::vector<uint8_t> Bytes(const std::vector<uint8_t>& p, uint32_t from, uint32_t n) {
  return std::vector<uint8_t>(p.begin() + from, p.begin() + from + n);
}

Geometry Part() {
  Geometry g;
  g.imgBlocks = 960;  // below the reserve 960 .. 1023 that "Next Block" 1024 gives
  return g;
}

void Settings(SchemeDriver& d, uint32_t mode) {
  d.host.SettingSet("Orv: Manufactory ID", 0x2C);
  d.host.SettingSet("Orv: Device ID", 0xDA);
  d.host.SettingSet("Orv: Number of Reserved blocks", 64);
  d.host.SettingSet("Orv: Next Block of Reserved Area", 1024);
  d.host.SettingSet("Orv: Data Swap Mode", mode);
}

// Image block 0 erased (a table page with no entries reads FF FF); the
// other blocks carry their number. Only blocks 0 .. 31 are programmed.
BBMgrOrvenikRBA* Start(SchemeDriver& d, const std::vector<std::vector<uint32_t>>& bad) {
  for (uint32_t dut = 0; dut < 4; ++dut)
    for (uint32_t b : bad[dut]) d.FactoryBad(dut, b);
  d.ImageFill([](uint32_t blk, uint8_t* block) {
    if (blk != 0) block[0] = uint8_t(blk);
  });
  auto* s = static_cast<BBMgrOrvenikRBA*>(d.Start(222));
  for (uint32_t b = 32; b < s->NumBlocksProgGet(); ++b) d.host.SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  d.host.SectorMapCommit();
  return s;
}

TEST(Orvenik, HeaderAndTablePagesInEachEncoding) {
  const std::vector<std::vector<uint32_t>> bad = {{}, {10, 20}, {10, 1023}, {5}};
  for (uint32_t mode : {2u, 1u, 3u}) {
    SCOPED_TRACE(mode);
    SchemeDriver d(Part());
    Settings(d, mode);
    BBMgrOrvenikRBA* s = Start(d, bad);
    EXPECT_EQ(s->NumBlocksProgGet(), 960u);
    EXPECT_FALSE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, 4032));
    ASSERT_TRUE(d.DeviceSet());
    EXPECT_EQ(Phys(s, 10), (std::vector<uint32_t>{10, 1023, 1022, 10}));  // DUT 2: 10 -> 1023 -> 1022
    EXPECT_EQ(Phys(s, 20)[1], 1022u);
    EXPECT_EQ(Phys(s, 5)[3], 1023u);
    d.Program();
    EXPECT_TRUE(d.Verify().empty());
    for (uint32_t dut = 0; dut < 4; ++dut) {
      SCOPED_TRACE(dut);
      const std::vector<uint8_t> hdr = d.Page(dut, 0, 0);
      EXPECT_EQ(orvtest::Field(&hdr[68], mode), 0xDA2Cu);
      EXPECT_EQ(orvtest::Field(&hdr[72], mode), 2048u * 64);
      EXPECT_EQ(orvtest::Field(&hdr[76], mode), 4096u * 2048 * 64);
      EXPECT_EQ(orvtest::Field(&hdr[104], mode), 80u);
      EXPECT_EQ(orvtest::Field(&hdr[108], mode), 130048u);
      EXPECT_EQ(orvtest::Field(&hdr[132], mode), 2048u);
      EXPECT_EQ(hdr[80], 0xFF);  // the image's bytes between the fields
      EXPECT_EQ(Bytes(hdr, kMain, 16), orvtest::CheckArea(hdr.data()));
      const std::vector<uint8_t> tbl = d.Page(dut, 0, 63);
      EXPECT_EQ(Bytes(tbl, kMain + 32, 16), orvtest::CheckArea(&tbl[1024]));
      std::vector<uint32_t> listed;
      for (uint32_t e = 0; e < 64; ++e) {
        const uint32_t v = orvtest::Field(&tbl[1024 + 4 * e], mode);
        if (v >> 16 == 0xFFFF) continue;
        listed.push_back(v >> 16);
        EXPECT_EQ(v & 0xFFFF, 1023 - (listed.size() - 1));
      }
      EXPECT_EQ(listed, bad[dut]);
    }
    if (mode == 2) {
      EXPECT_THAT(Bytes(d.Page(1, 0, 63), 1024, 8), ElementsAre(0xFF, 0x03, 0x0A, 0x00, 0xFE, 0x03, 0x14, 0x00));
    }
    if (mode == 3) {
      EXPECT_THAT(Bytes(d.Page(0, 0, 0), 68, 4), ElementsAre(0x00, 0x00, 0xDA, 0x2C));
    }
    EXPECT_EQ(d.Page(0, 1, 0)[0], 1u);  // other pages and blocks are the image's
  }
}

TEST(Orvenik, SettingsLinesAndAllowances) {
  SchemeDriver d(Part());
  Settings(d, 2);
  d.host.SettingSet("Max Error Bits Per Block", 7);
  d.host.SettingSet("No Error Bits Area: Start Block", 3);
  d.host.SettingSet("No Error Bits Area: Num Blocks", 2);
  BadBlockMgr* s = d.Start(222);
  EXPECT_THAT(d.host.EventLog(), Contains("Only #7 error-bits allowed at maximum per block\n"));
  EXPECT_THAT(d.host.EventLog(), Contains("#2 Block(s) from #3 DO NOT allow error-bits\n"));
  EXPECT_EQ(s->ErrorBitsAllowedPerSector(3), 0);
  EXPECT_EQ(s->ErrorBitsAllowedPerSector(4), 0);
  EXPECT_EQ(s->ErrorBitsAllowedPerSector(5), s->ErrorBitsAllowedPerPage(5));
  EXPECT_EQ(s->TotallyErrorBitsAllowedInBlock(0), 7);
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
}

TEST(Orvenik, SettingsRefused) {
  const struct {
    const char* what;
    std::vector<std::pair<const char*, uint32_t>> set;
    const char* text;
  } refused[] = {
      {"no maker", {{"Orv: Manufactory ID", ~0u}}, "Missed Special Feature 'Orv: Manufactory ID'"},
      {"no device", {{"Orv: Device ID", ~0u}}, "Missed Special Feature 'Orv: Device ID'"},
      {"no reserve",
       {{"Orv: Number of Reserved blocks", ~0u}},
       "Missed Special Feature 'Orv: Number of Reserved blocks'"},
      {"reserve over", {{"Orv: Number of Reserved blocks", 4097}}, "'Orv: Number of Reserved blocks' is over range!"},
      {"next past the device",
       {{"Orv: Next Block of Reserved Area", 4097}},
       "'Orv: Next Block of Reserved Area' is over range!"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    SchemeDriver r(Part());
    Settings(r, 2);
    for (const auto& [k, v] : c.set) {
      if (v == ~0u)
        r.host.SettingErase(k);
      else
        r.host.SettingSet(k, v);
    }
    const sim::HostError e = testsupport::HostErrorOf([&] { r.Start(222); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_THAT(e.text, HasSubstr(c.text));
    EXPECT_EQ(e.file, "..\\BBMgr_Orvenik_RBA");
  }
}

// A socket listing more than the reserve (or the 64 entries the read-back
// scans) fails alone and gets no table.
TEST(Orvenik, TooManyBadBlocksFailTheSocketAlone) {
  SchemeDriver d(Part());
  Settings(d, 2);
  d.host.SettingSet("Orv: Number of Reserved blocks", 70);
  d.host.SettingSet("Orv: Next Block of Reserved Area", 1030);
  std::vector<uint32_t> many;
  for (uint32_t b = 100; b < 165; ++b) many.push_back(b);
  Start(d, {{}, many, {}, {}});
  ASSERT_TRUE(d.DeviceSet());
  EXPECT_THAT(d.host.EventLog(), Contains("Found too many bad blocks: 65, on DUT3, max allowed is 64 \n"));
  EXPECT_EQ(d.Active(), 0xD);
  d.Program();
  EXPECT_EQ(d.ProgramCount(1, 0, 0), 0u);
  EXPECT_EQ(d.ProgramCount(0, 0, 63), 1u);
}

// "Next Block" below the device: each socket's replacements V - 1 - k are
// judged on its own list; only a socket whose lowest one would land on a
// programmed block fails, alone, and gets nothing. Image data in the reserve
// at the top refuses the job.
TEST(Orvenik, NextBlockBelowTheDeviceJudgedOnEachSocket) {
  Geometry g;  // the whole part: blocks 0 .. 4031 programmed
  SchemeDriver d(g);
  Settings(d, 2);
  d.host.SettingSet("Orv: Next Block of Reserved Area", 4095);
  std::vector<uint32_t> sixtyTwo, sixtyFour;
  for (uint32_t b = 100; b < 162; ++b) sixtyTwo.push_back(b);
  for (uint32_t b = 200; b < 264; ++b) sixtyFour.push_back(b);
  const std::vector<uint32_t> bad[4] = {sixtyTwo, sixtyFour, {7}, {}};
  for (uint32_t dut = 0; dut < 4; ++dut)
    for (uint32_t b : bad[dut]) d.FactoryBad(dut, b);
  d.ImageFill([](uint32_t blk, uint8_t* block) {
    if (blk != 0 && blk < 4032) block[0] = uint8_t(blk);
  });
  BadBlockMgr* s = d.Start(222);
  for (uint32_t b = 300; b < s->NumBlocksProgGet(); ++b) d.host.SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  d.host.SectorMapCommit();
  ASSERT_TRUE(d.DeviceSet());
  EXPECT_THAT(d.host.EventLog(), Contains("Bad block 263 on DUT3 would be replaced by a programmed block \n"));
  EXPECT_EQ(d.Active(), 0xD);
  EXPECT_EQ(Phys(s, 100)[0], 4094u);
  EXPECT_EQ(Phys(s, 161)[0], 4033u);
  EXPECT_EQ(Phys(s, 7)[2], 4094u);
  d.Program();
  EXPECT_TRUE(d.Verify().empty());
  for (uint32_t b : {0u, 5u, 200u, 4094u}) EXPECT_EQ(d.ProgramCount(1, b, 0), 0u) << b;
  EXPECT_EQ(d.ProgramCount(0, 4033, 0), 1u);
  EXPECT_EQ(d.Page(0, 4033, 0)[0], uint8_t(161));
  // The entries of the served socket with 62 bad blocks, read from its table page.
  const std::vector<uint8_t> t = d.Page(0, 0, 63);
  for (uint32_t k = 0; k < 62; ++k) {
    const uint8_t* e = t.data() + 1024 + 4 * k;  // mode 2: little-endian words, replacement first
    EXPECT_EQ(e[0] | e[1] << 8, 4094 - k) << k;
    EXPECT_EQ(e[2] | e[3] << 8, 100 + k) << k;
  }

  SchemeDriver r(g);
  Settings(r, 2);
  r.ImageFill([](uint32_t blk, uint8_t* block) { block[0] = uint8_t(blk); });
  const sim::HostError e = testsupport::HostErrorOf([&] { r.Start(222); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "Image data in block 4032, which is kept for the reserved block area (blocks 4032-4095)");
}

// The tables of a first set read back into parts without factory marks.
TEST(Orvenik, ReadBackTakesEachSocketsTable) {
  std::vector<std::vector<uint8_t>> tables(4);
  {
    SchemeDriver d(Part());
    Settings(d, 2);
    Start(d, {{7}, {10, 20}, {}, {5, 900}});
    ASSERT_TRUE(d.DeviceSet());
    d.Program();
    for (uint32_t dut = 0; dut < 4; ++dut) tables[dut] = d.Page(dut, 0, 63);
  }
  struct Case {
    const char* what;
    uint32_t detection;
    int blank;        // DUT whose table page is left erased, or -1
    int beyond;       // DUT whose first entry is rewritten to name block 4096, or -1
    bool tablesUsed;  // the bad blocks come from the tables
  };
  const Case cases[] = {
      {"all tables", 1, -1, -1, true},
      {"a blank part, detection 2", 2, 3, -1, false},
      {"an entry past the device", 1, -1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeDriver d(Part());
    Settings(d, 2);
    d.host.SettingSet("bad block detection", c.detection);
    for (uint32_t dut = 0; dut < 4; ++dut) {
      if (static_cast<int>(dut) == c.blank) continue;
      std::vector<uint8_t> page = tables[dut];
      if (static_cast<int>(dut) == c.beyond) {
        page[1026] = 0x00;
        page[1027] = 0x10;
        const std::vector<uint8_t> area = orvtest::CheckArea(&page[1024]);
        std::copy(area.begin(), area.end(), page.begin() + kMain + 32);
      }
      d.RawWrite(dut, 0, 63, 0, page);
    }
    BadBlockMgr* s = d.Start(222);
    d.DeviceSet();
    if (c.tablesUsed) {
      EXPECT_EQ(d.BadMask(10), 0x2);
      EXPECT_EQ(d.BadMask(20), 0x2);
      EXPECT_EQ(d.BadMask(5), 0x8);
      EXPECT_EQ(d.BadMask(900), 0x8);
      EXPECT_EQ(d.BadMask(7), c.beyond == 0 ? 0 : 0x1);
    } else {
      for (uint32_t b : {5u, 7u, 10u, 20u, 900u}) EXPECT_EQ(d.BadMask(b), 0) << b;  // the marks: none
    }
    if (c.beyond == 0) {
      EXPECT_THAT(d.host.EventLog(), Contains("Table entry names block 4096 beyond the device on DUT4"));
      ASSERT_FALSE(d.host.MisCompares().empty());
      EXPECT_EQ(d.host.MisCompares()[0].mask, 0x1);
      EXPECT_EQ(d.host.MisCompares()[0].op, AlgorithmTypes::PROGRAM);
    }
    // An unread socket makes the answer 0.
    if (c.blank >= 0) {
      uint8_t map[4096];
      EXPECT_EQ(s->BB_GetBadBlockInfo(map), 0);
    }
  }
}

TEST(Orvenik, OtherPageSizesLeaveBlockZeroAlone) {
  Geometry g = Geometry::Of(4096, 64, 4096, 128);
  g.imgBlocks = 960;
  SchemeDriver d(g);
  Settings(d, 2);
  d.FactoryBad(1, 10);
  d.ImageFill([](uint32_t blk, uint8_t* block) { block[0] = uint8_t(blk + 1); });
  BadBlockMgr* s = d.Start(222);
  for (uint32_t b = 4; b < 960; ++b) d.host.SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  d.host.SectorMapCommit();
  EXPECT_EQ(s->BB_TableGetNumPages(), 0);
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  const std::vector<uint8_t> img = d.ImageBlock(0);
  const uint32_t pageBytes = 4096 + 128;
  EXPECT_EQ(d.Page(1, 0, 0), std::vector<uint8_t>(img.begin(), img.begin() + pageBytes));
  EXPECT_EQ(d.Page(1, 0, 63), std::vector<uint8_t>(img.begin() + 63 * pageBytes, img.begin() + 64 * pageBytes));
  EXPECT_EQ(Phys(s, 10)[1], 1023u);
}

}  // namespace
