// The i.MX28 / i.MX6 boot schemes (281, 325, 326, 333) through the contract driver:
// each socket's DBBT decoded from the parts by a reader written from the structures'
// tables (fingerprint, checksum, counts, entries, the BCH parity of every chunk by long
// division), a second job that reads them back with a fresh part, the FCB check, the
// chip-ID page, set-up refusals, 326's starting page and 333's TAB keys and BCH-16
// pages on 4,096 + 224.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "AlgImagePaging.h"
#include "tests/codec/imx_bch_oracle.h"
#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::Geometry;
using testsupport::HostErrorOf;
using testsupport::SchemeDriver;

constexpr uint32_t kNo = 0xFFFFFFFFu;
constexpr uint32_t kPages = 8;
const Geometry kGeo = [] {
  Geometry g = Geometry::Of(1024, kPages, 2048, 64);
  g.imgBlocks = 64;
  return g;
}();

uint32_t Le32(const Bytes& p, size_t at) {
  return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
}
void Put32(uint8_t* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}
uint32_t NotSum(const uint8_t* p, size_t from, size_t count) {
  uint32_t s = 0;
  for (size_t i = from; i < from + count; ++i) s += p[i];
  return ~s;
}
uint8_t FcbParity(uint8_t d) {
  auto b = [d](int k) { return (d >> k) & 1; };
  return static_cast<uint8_t>((b(6) ^ b(5) ^ b(3) ^ b(2)) | (b(7) ^ b(5) ^ b(4) ^ b(2) ^ b(1)) << 1 |
                              (b(7) ^ b(6) ^ b(5) ^ b(1) ^ b(0)) << 2 | (b(7) ^ b(4) ^ b(3) ^ b(0)) << 3 |
                              (b(6) ^ b(4) ^ b(3) ^ b(2) ^ b(1) ^ b(0)) << 4);
}
// Every chunk's parity as the long division gives it (chunk 0 over raw 0 .. 521).
bool ChunksCoded(const Bytes& p, int t) {
  const size_t e = t == 8 ? 13 : 26;
  for (size_t j = 0; j < p.size() / 512; ++j) {
    const size_t at = 10 + (512 + e) * j;
    if (at + 512 + e > p.size()) return false;
    const Bytes msg = j == 0 ? Bytes(p.begin(), p.begin() + 522) : Bytes(p.begin() + at, p.begin() + at + 512);
    const Bytes par = imxbch::Oracle(msg, t);
    if (!std::equal(par.begin(), par.end(), p.begin() + at + 512)) return false;
  }
  return true;
}

// ---- the DBBT as the boot ROM reads it -------------------------------------------------

struct Dbbt {
  bool fingerprint = false;
  bool checksum = false;  // i.MX28: NOT sum of raw 14 .. 521 at raw 10; i.MX6: raw 10 = 0
  uint32_t headerCount = 0, headerPages = 0;
  bool tableFixed = false;  // i.MX28: 00 then FF x 9; i.MX6: 00, raw 10 = 0 (or all 0xFF for none)
  std::vector<uint32_t> entries;
  bool coded = false;  // header and table parity (an empty i.MX6 table has none)
};
Dbbt Decode(const Bytes& header, const Bytes& table, bool imx6, uint32_t mainWords, int t) {
  Dbbt d;
  d.fingerprint = std::equal(header.begin() + 14, header.begin() + 18, "DBBT");
  d.checksum = imx6 ? Le32(header, 10) == 0 && header[18] == 0 && header[21] == 1
                    : Le32(header, 10) == NotSum(header.data(), 14, 508);
  d.headerCount = Le32(header, 22);
  d.headerPages = Le32(header, 26);
  const bool empty = imx6 && std::all_of(table.begin(), table.end(), [](uint8_t v) { return v == 0xFF; });
  if (empty) {
    d.tableFixed = true;
    d.coded = ChunksCoded(header, t);
    return d;
  }
  d.tableFixed = table[0] == 0 && Le32(table, 10) == 0 && table[mainWords] == 0xFF &&
                 (imx6 || std::all_of(table.begin() + 1, table.begin() + 10, [](uint8_t v) { return v == 0xFF; }));
  const uint32_t n = Le32(table, 14);
  for (uint32_t k = 0; k < n && 18 + 4 * k + 4 <= table.size(); ++k) d.entries.push_back(Le32(table, 18 + 4 * k));
  d.coded = ChunksCoded(header, t) && ChunksCoded(table, t);
  return d;
}

// ---- the job ---------------------------------------------------------------------------

struct Part {
  uint32_t start, end, length;
};
const std::vector<Part> kParts = {{0, 7, 8}, {8, 15, 6}, {16, 1023, 40}};

void Settings(SchemeDriver& d, uint32_t id, const std::vector<Part>& parts, bool attributes = false) {
  d.host.SettingSet("Bad block handling type", id);
  for (uint32_t n = 0; n < 16; ++n) {
    const Part p = n < parts.size() ? parts[n] : Part{kNo, kNo, 0};
    const std::string k = "QMP Partition " + std::to_string(n + 1);
    d.host.SettingSet(k + " Start", p.start);
    d.host.SettingSet(k + " End", p.end);
    d.host.SettingSet(k + " Length", p.length);
    if (attributes) d.host.SettingSet(k + " Attribute", 0);
  }
}

// An image with a sound FCB in page 0 of blocks 0 .. fcbBlocks - 1 and the DBBT page at `dbbtPage` (an image
// page number); everything else random.
void BootImage(SchemeDriver& d, uint32_t dbbtPage, bool fcbParityOff = false, uint32_t fcbBlocks = 1) {
  const Geometry g = d.geo;
  d.ImageFill([g, dbbtPage, fcbParityOff, fcbBlocks](uint32_t blk, uint8_t* b) {
    std::mt19937 rng(blk * 977 + 5);
    for (uint64_t k = 0; k < g.BlockBytes(); ++k) b[k] = static_cast<uint8_t>(rng());
    if (blk < fcbBlocks) {
      Put32(b + 12, NotSum(b, 16, 508));
      for (uint32_t i = 0; i < 512; ++i) b[524 + i] = FcbParity(b[12 + i]);
      if (fcbParityOff) b[524 + 9] ^= 0x01;
    }
    if (blk == dbbtPage / g.pages) std::copy_n("DBBT", 4, b + uint64_t(dbbtPage % g.pages) * g.PageBytes() + 14);
  });
}

bool Has(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

struct Form {
  uint32_t id;
  bool imx6;
};

TEST(ImxBootDriver, DbbtOnEverySocketThenReadBackWithAFreshPart) {
  // DUT 0: a bad DBBT block; DUT 1: a bad FCB block and a bad block of partition 2 past
  // the firmware start; DUT 2: two in partition 3; DUT 3: none.
  const std::vector<uint32_t> bad[4] = {{5}, {2, 9}, {20, 30}, {}};
  for (const Form& f : {Form{281, false}, Form{325, true}}) {
    SCOPED_TRACE(f.id);
    std::vector<Bytes> dumps[4];  // pages 0 .. 4 of blocks 4 .. 10
    {
      SchemeDriver d(kGeo);
      Settings(d, f.id, kParts, f.imx6);
      d.host.SettingSet("iMX DBBT Create?", 1);
      BootImage(d, 4 * kPages);
      for (uint32_t dut = 0; dut < 4; ++dut) {
        for (uint32_t b : bad[dut]) d.FactoryBad(dut, b);
      }
      ASSERT_NE(d.Start(f.id), nullptr);
      ASSERT_TRUE(d.DeviceSet());
      d.Erase();
      d.Program();
      EXPECT_TRUE(d.Verify().empty());
      EXPECT_TRUE(d.host.MisCompares().empty());
      EXPECT_TRUE(Has(d.host.EventLog(), "ECC-SED: recalculated & Verified with image."));
      for (uint32_t dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        for (uint32_t blk = 4; blk < 8; ++blk) {
          const bool listed = std::count(bad[dut].begin(), bad[dut].end(), blk) != 0;
          if (listed) {
            EXPECT_EQ(d.ProgramCount(dut, blk, 0), 0u) << blk;
            continue;
          }
          const Dbbt t = Decode(d.Page(dut, blk, 0), d.Page(dut, blk, 4), f.imx6, 2048, 8);
          EXPECT_TRUE(t.fingerprint) << blk;
          EXPECT_TRUE(t.checksum) << blk;
          EXPECT_TRUE(t.tableFixed) << blk;
          EXPECT_TRUE(t.coded) << blk;
          const uint32_t n = static_cast<uint32_t>(bad[dut].size());
          EXPECT_EQ(t.headerPages, f.imx6 ? (n == 0 ? 0u : 1u) : 1u);
          if (!f.imx6) {
            EXPECT_EQ(t.headerCount, n);
          }
          EXPECT_EQ(t.entries, bad[dut]);
          // Pages other than 0 and 4 are the image's.
          const Bytes img = d.ImageBlock(blk);
          EXPECT_TRUE(std::equal(img.begin() + kGeo.PageBytes(), img.begin() + 2 * kGeo.PageBytes(),
                                 d.Page(dut, blk, 1).begin()));
        }
        // Boot-area and block-for-block blocks bad on the socket are left alone.
        for (uint32_t b : bad[dut]) {
          if (b < 16) {
            EXPECT_EQ(d.ProgramCount(dut, b, 0), 0u) << b;
          }
        }
        // Block 0 page 0 is the image's FCB; partition 3 skips.
        const Bytes fcb = d.ImageBlock(0);
        EXPECT_EQ(d.Page(dut, 0, 0), Bytes(fcb.begin(), fcb.begin() + kGeo.PageBytes()));
        const uint32_t phys = dut == 2 ? 42 : 40;
        const Bytes img = d.ImageBlock(40);
        EXPECT_EQ(d.Page(dut, phys, 3), Bytes(img.begin() + 3 * kGeo.PageBytes(), img.begin() + 4 * kGeo.PageBytes()));
        // Partition 3's blocks past its data are not programmed.
        EXPECT_EQ(d.ProgramCount(dut, 60, 0), 0u);
        for (uint32_t blk = 4; blk <= 10; ++blk) {
          for (uint32_t page = 0; page <= 4; ++page) dumps[dut].push_back(d.Page(dut, blk, page));
        }
      }
    }
    // The same parts without factory marks; one of them replaced by a fresh part (for
    // the i.MX6 form the clean socket keeps its table of no entries).
    const uint32_t fresh = f.imx6 ? 2 : 3;
    SchemeDriver d(kGeo);
    Settings(d, f.id, kParts, f.imx6);
    d.host.SettingSet("iMX DBBT Create?", 1);
    d.host.SettingSet("bad block detection", 1);
    BootImage(d, 4 * kPages);
    for (uint32_t dut = 0; dut < 4; ++dut) {
      if (dut == fresh) continue;
      size_t i = 0;
      for (uint32_t blk = 4; blk <= 10; ++blk) {
        for (uint32_t page = 0; page <= 4; ++page) d.RawWrite(dut, blk, page, 0, dumps[dut][i++]);
      }
    }
    ASSERT_NE(d.Start(f.id), nullptr);
    ASSERT_TRUE(d.DeviceSet());
    for (uint32_t dut = 0; dut < 4; ++dut) {
      if (dut == fresh) continue;
      for (uint32_t b = 0; b < kGeo.blocks; ++b) {
        const bool listed = std::count(bad[dut].begin(), bad[dut].end(), b) != 0;
        ASSERT_EQ((d.BadMask(b) >> dut) & 1u, listed ? 1u : 0u) << "DUT " << dut << " block " << b;
      }
    }
    const auto reports = d.host.MisCompares();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mask, 1u << fresh);
    EXPECT_EQ(reports[0].address, 0x4242u);
    d.Erase();
    d.Program();
    EXPECT_TRUE(d.Verify().empty());
  }
}

struct Refusal {
  const char* what;
  uint32_t id;
  std::vector<Part> parts;
  std::vector<std::pair<std::string, uint32_t>> settings;
  bool dbbtImage;
  uint32_t code;
  std::string text;
  const char* line;  // posted before, or null
};

TEST(ImxBootDriver, SetUpRefusals) {
  const std::vector<Part> endN = {{0, 7, 8}, {8, 1024, 6}};
  // Partition 16 with a Start and its End left unused.
  std::vector<Part> noEnd = kParts;
  noEnd.resize(16, Part{kNo, kNo, 0});
  noEnd[15] = {0, kNo, 0};
  const Refusal cases[] = {
      {"281 Start without End", 281, noEnd, {}, true, 553, "Partition 16 End unused while its Start is 0.", nullptr},
      {"325 Start without End", 325, noEnd, {}, true, 553, "Partition 16 End unused while its Start is 0.", nullptr},
      {"326 Start without End", 326, noEnd, {}, true, 553, "Partition 16 End unused while its Start is 0.", nullptr},
      {"DBBT last partition past 16",
       281,
       kParts,
       {{"iMX DBBT Create?", 1}, {"iMX DBBT last partition included in DBBT", 17}},
       true,
       553,
       "iMX DBBT last partition included in DBBT 17 not supported: partitions 1 .. 16.",
       nullptr},
      {"End = N",
       281,
       endN,
       {},
       true,
       553,
       "Partition End Address exceeds device size.",
       "Partition Table Error: Partition End Address exceeds device size 1  1024 1024 "},
      {"no DBBT", 281, kParts, {{"iMX DBBT Create?", 1}}, false, 553, "Image: DBBT signature incorrect", nullptr},
      {"chip-ID block beyond the device",
       281,
       kParts,
       {{"ChipID-Programming", 1}},
       true,
       552,
       "Wrong Block # Passed In",
       nullptr},
      {"326 default starting page",
       326,
       kParts,
       {{"iMX DBBT Create?", 1}},
       true,
       553,
       "DBBT starting page not supported: 256, pages 1 .. 3.",
       nullptr},
      {"326 starting page 0",
       326,
       kParts,
       {{"iMX DBBT Create?", 1}, {"iMX DBBT Starting Page #", 0}},
       true,
       553,
       "DBBT starting page not supported: 0, pages 1 .. 3.",
       nullptr},
      {"333 on 2,048 + 64",
       333,
       kParts,
       {},
       true,
       553,
       "Page layout does not fit: needs 2168 bytes, page has 2112.",
       nullptr},
      {"333 End = N", 333, endN, {}, true, 553, "Partition End Address exceeds device size.", nullptr},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    Geometry g = kGeo;
    if (c.id == 333 && c.parts.size() == 2) g = Geometry::Of(1024, kPages, 4096, 224);
    SchemeDriver d(g);
    Settings(d, c.id, c.parts, c.id == 325);
    for (const auto& [k, v] : c.settings) d.host.SettingSet(k, v);
    BootImage(d, c.dbbtImage ? 4 * kPages : 1);
    const sim::HostError e = HostErrorOf([&] { d.Start(c.id); });
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.text, c.text);
    // Refused before any block is chosen: the job programs nothing.
    EXPECT_EQ(d.host.CallCount("SectorSelectSet"), 0u);
    const auto log = d.host.EventLog();
    if (c.line != nullptr) {
      EXPECT_TRUE(Has(log, c.line));
    }
    if (c.id == 333) {
      EXPECT_FALSE(Has(log, "Partition Table Error"));
    }
  }
  // 325 wants the attribute keys.
  SchemeDriver d(kGeo);
  Settings(d, 325, kParts, true);
  d.host.SettingErase("QMP Partition 5 Attribute");
  const sim::HostError e = HostErrorOf([&] { d.Start(325); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "Missing parameter: QMP Partition 5 Attribute");
}

// The DBBT's room (126 entries) is judged on each socket's own list, and only on the
// bad blocks the DBBT lists: a setting above it refuses nothing.
TEST(ImxBootDriver, DbbtRoomJudgedPerSocket) {
  struct Case {
    const char* what;
    uint32_t lastPart;  // "iMX DBBT last partition included in DBBT"
    bool dut0Fails;
  };
  const Case cases[] = {{"every bad block listed", 0, true}, {"listed up to partition 2", 2, false}};
  // DUT 0: 127 bad blocks in partition 3 and one in partition 2; the others 0 .. 2.
  std::vector<uint32_t> bad[4] = {{9}, {9}, {20, 30}, {}};
  for (uint32_t b = 100; b < 227; ++b) bad[0].push_back(b);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Geometry g = kGeo;
    g.badMax = 200;  // "BB: max allowed"
    SchemeDriver d(g);
    Settings(d, 281, kParts);
    d.host.SettingSet("iMX DBBT Create?", 1);
    if (c.lastPart != 0) d.host.SettingSet("iMX DBBT last partition included in DBBT", c.lastPart);
    BootImage(d, 4 * kPages);
    for (uint32_t dut = 0; dut < 4; ++dut) {
      for (uint32_t b : bad[dut]) d.FactoryBad(dut, b);
    }
    ASSERT_NE(d.Start(281), nullptr);
    ASSERT_TRUE(d.DeviceSet());
    const auto reports = d.host.MisCompares();
    ASSERT_EQ(reports.size(), c.dut0Fails ? 1u : 0u);
    if (c.dut0Fails) {
      EXPECT_EQ(reports[0].mask, 0x1u);
      EXPECT_TRUE(Has(d.host.EventLog(), "Bad block table does not fit on DUT4: 128 bad blocks, room for 126."));
    }
    d.Erase();
    d.Program();
    for (uint32_t dut = 0; dut < 4; ++dut) {
      SCOPED_TRACE(dut);
      if (dut == 0 && c.dut0Fails) {
        for (uint32_t blk = 4; blk < 8; ++blk) EXPECT_EQ(d.ProgramCount(0, blk, 0), 0u) << blk;
        continue;
      }
      std::vector<uint32_t> want;
      for (uint32_t b : bad[dut]) {
        if (c.lastPart == 0 || b <= 15) want.push_back(b);
      }
      const Dbbt t = Decode(d.Page(dut, 4, 0), d.Page(dut, 4, 4), false, 2048, 8);
      EXPECT_TRUE(t.fingerprint && t.checksum && t.tableFixed && t.coded);
      EXPECT_EQ(t.headerCount, want.size());
      EXPECT_EQ(t.entries, want);
    }
  }
}

TEST(ImxBootDriver, PartitionOverflowFailsThatSocketAlone) {
  SchemeDriver d(kGeo);
  Settings(d, 281, {{0, 7, 8}, {8, 15, 6}, {16, 25, 8}});
  BootImage(d, 4 * kPages);
  for (uint32_t b : {17u, 19u, 23u}) d.FactoryBad(1, b);
  ASSERT_NE(d.Start(281), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  EXPECT_TRUE(Has(d.host.EventLog(), "Not enough blocks in partition 2 on DUT3 \n"));
  const auto reports = d.host.MisCompares();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 0x2);
  EXPECT_EQ(reports[0].address, 0u);
  // The partition's blocks past its data stay out of the program map.
  EXPECT_FALSE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, 24));
  EXPECT_TRUE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, 23));
}

TEST(ImxBootDriver, FcbCheckOutcomes) {
  // A parity byte off: the pair is posted and programming stops.
  {
    SchemeDriver d(kGeo);
    Settings(d, 281, kParts);
    BootImage(d, 4 * kPages, true);
    ASSERT_NE(d.Start(281), nullptr);
    ASSERT_TRUE(d.DeviceSet());
    const sim::HostError e = HostErrorOf([&] { d.Program(); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.text, "FCB ECC error in Image!");
    EXPECT_TRUE(Has(d.host.EventLog(), "does not match image!"));
    EXPECT_TRUE(Has(d.host.EventLog(), "recalculated & matched image."));
    d.TakeViolations();
  }
  // A checksum off: nothing posted, the page programmed as it is.
  SchemeDriver d(kGeo);
  Settings(d, 281, kParts);
  d.ImageFill([](uint32_t blk, uint8_t* b) { b[0] = static_cast<uint8_t>(blk); });
  ASSERT_NE(d.Start(281), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  EXPECT_TRUE(d.Verify().empty());
  EXPECT_FALSE(Has(d.host.EventLog(), "FCB "));
}

TEST(ImxBootDriver, Imx6StartingPageInEveryBootBlock) {
  SchemeDriver d(kGeo);
  Settings(d, 326, kParts);
  d.host.SettingSet("iMX DBBT Create?", 1);
  d.host.SettingSet("iMX DBBT Starting Page #", 2);
  BootImage(d, 2, false, 4);  // image page 2: block 0, page 2
  d.FactoryBad(0, 30);
  ASSERT_NE(d.Start(326), nullptr);
  EXPECT_TRUE(Has(d.host.EventLog(), "GMPF_NFC_IMX6_BBT: ctor\n"));
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  // Page 0 of every FCB block is checked.
  const auto log = d.host.EventLog();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) { return l.find("ECC-SED") != std::string::npos; }),
            4);
  EXPECT_TRUE(d.Verify().empty());
  for (uint32_t blk = 0; blk < 8; ++blk) {
    SCOPED_TRACE(blk);
    const Dbbt t = Decode(d.Page(0, blk, 2), d.Page(0, blk, 6), false, 2048, 8);
    EXPECT_TRUE(t.fingerprint);
    EXPECT_TRUE(t.checksum);
    EXPECT_TRUE(t.coded);
    EXPECT_EQ(t.headerCount, 1u);
    EXPECT_EQ(t.entries, std::vector<uint32_t>{30});
    // The FCB blocks' page 0 stays the image's.
    const Bytes img = d.ImageBlock(blk);
    EXPECT_EQ(d.Page(0, blk, 0), Bytes(img.begin(), img.begin() + kGeo.PageBytes()));
  }
}

TEST(ImxBootDriver, ChipIdPage) {
  SchemeDriver d(kGeo);
  // The chip-ID block outside the partitions.
  Settings(d, 281, {{0, 7, 8}, {8, 15, 6}, {16, 99, 40}});
  d.host.SettingSet("ChipID-Programming", 1);
  d.host.SettingSet("ChipID-Sector", 100);
  d.host.SettingSet("SIGNATURE", std::string("chip-identity-of-this-board!"));
  BootImage(d, 4 * kPages);
  d.FactoryBad(0, 100);
  BadBlockMgr* s = d.Start(281);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(d.DeviceSet());
  // The socket whose chip-ID block is bad fails alone.
  const auto reports = d.host.MisCompares();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 0x1);
  // The FCB page sets programming on; then the chip-ID block's one-page window.
  Bytes fcb = d.ImageBlock(0);
  ImagePageInfo w{};
  w.beg_data_p = fcb.data();
  w.end_data_p = fcb.data() + fcb.size() - 1;
  w.num_sectors = kPages;
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
  uint8_t* ptr[4] = {};
  s->PageDataGet(0, 0, mode, ptr, w);
  Bytes page(kGeo.PageBytes());
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 3);
  ImagePageInfo one{};
  one.beg_data_p = page.data();
  one.end_data_p = page.data() + page.size() - 1;
  one.num_sectors = 1;
  s->PageDataGet(100, 0, mode, ptr, one);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  EXPECT_EQ(ptr[0], nullptr);
  Bytes want = page;
  std::fill(want.begin(), want.begin() + 10, 0xFF);
  const std::string sig = "chip-identity-of-this-board!";
  std::copy(sig.begin(), sig.end(), want.begin() + 10);
  std::fill(want.begin() + 10 + sig.size(), want.begin() + 42, 0xFF);
  for (unsigned dut : {1u, 2u, 3u}) {
    ASSERT_NE(ptr[dut], nullptr);
    const Bytes got(ptr[dut], ptr[dut] + page.size());
    EXPECT_TRUE(std::equal(want.begin(), want.begin() + 42, got.begin())) << dut;
    EXPECT_TRUE(std::equal(want.begin() + 42, want.begin() + 522, got.begin() + 42)) << dut;
    EXPECT_TRUE(ChunksCoded(got, 8)) << dut;
  }
  // The second value is "ChipID-Programming" as the signature left it (2), not the block.
  EXPECT_TRUE(Has(d.host.EventLog(), "CHIP-ID - blk: 100 2 63 68 69"));
  // Other pages of the block get the window's page.
  s->PageDataGet(100, 3, mode, ptr, one);
  EXPECT_EQ(ptr[1], page.data());
  d.TakeViolations();
}

TEST(ImxBootDriver, BchSixteenPagesOnTheirOwnPageSizeWithTabKeys) {
  Geometry g = Geometry::Of(1024, kPages, 4096, 224);
  g.imgBlocks = 64;
  SchemeDriver d(g);
  Settings(d, 333, kParts);
  d.host.SettingSet("iMX DBBT Create?", 1);
  // The ordinary spelling is not this scheme's key: the firmware start stays 8.
  d.host.SettingSet("iMX FW Starting Block #", 2);
  d.host.SettingSet("Debug Messages\tin Eventlog", 0);
  BootImage(d, 4 * kPages);
  d.FactoryBad(1, 50);
  ASSERT_NE(d.Start(333), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  EXPECT_TRUE(d.Verify().empty());
  EXPECT_TRUE(Has(d.host.EventLog(), "BBMgr_IMX28_BBT built\ton "));
  for (uint32_t dut = 0; dut < 2; ++dut) {
    SCOPED_TRACE(dut);
    for (uint32_t blk = 4; blk < 8; ++blk) {
      const Bytes header = d.Page(dut, blk, 0), table = d.Page(dut, blk, 4);
      const Dbbt t = Decode(header, table, true, 4096, 16);
      EXPECT_TRUE(t.fingerprint);
      EXPECT_TRUE(t.coded);
      EXPECT_EQ(t.headerPages, dut == 0 ? 0u : 1u);
      EXPECT_EQ(t.entries, dut == 0 ? std::vector<uint32_t>{} : std::vector<uint32_t>{50});
      EXPECT_TRUE(std::all_of(header.begin() + 4314, header.end(), [](uint8_t v) { return v == 0; }));
      if (dut == 1) {
        EXPECT_TRUE(std::all_of(table.begin() + 4314, table.end(), [](uint8_t v) { return v == 0; }));
      }
    }
  }
}

TEST(ImxBootDriver, ReadBackEntriesAndCounts) {
  SchemeDriver d(kGeo);
  Settings(d, 281, kParts);
  d.host.SettingSet("bad block detection", 1);
  const auto header = [](uint32_t n) {
    Bytes p(kGeo.PageBytes(), 0xFF);
    std::copy_n("DBBT", 4, p.begin() + 14);
    Put32(p.data() + 22, n);
    return p;
  };
  const auto table = [](const std::vector<uint32_t>& entries) {
    Bytes p(kGeo.PageBytes(), 0x00);
    Put32(p.data() + 14, static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) Put32(p.data() + 18 + 4 * i, entries[i]);
    return p;
  };
  // DUT 0: an entry beyond the device is passed over; DUT 1: a header of no bad
  // blocks; DUT 2: a header whose table page never matches; DUT 3: blank.
  d.RawWrite(0, 4, 0, 0, header(2));
  d.RawWrite(0, 5, 4, 0, table({7, 5000}));
  d.RawWrite(1, 4, 0, 0, header(0));
  d.RawWrite(2, 4, 0, 0, header(3));
  d.RawWrite(2, 5, 4, 0, table({8, 9}));
  ASSERT_NE(d.Start(281), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  EXPECT_EQ(d.BadMask(7), 0x1);
  for (uint32_t b = 0; b < kGeo.blocks; ++b) {
    if (b != 7) {
      ASSERT_EQ(d.BadMask(b), 0) << b;
    }
  }
  const auto reports = d.host.MisCompares();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 0x8);
  EXPECT_EQ(reports[0].address, 0x4242u);
}

}  // namespace
