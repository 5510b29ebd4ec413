// Scheme 302 on the geometry it serves (2,048 + 128 bytes x8; 1,024 blocks here, P 51)
// through the contract driver: four sockets (a bad pool block and a bad partition-4
// block, a bad table block, bad skipped and pair blocks and partition-4 blocks, a clean
// socket), the raw table pages read back with a reader written from the format and the
// parities from the division oracle; a second job scanning the first job's pages; the
// socket failures and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/codec/gf2_oracle.h"
#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"

namespace {

using testsupport::Geometry;
using testsupport::SchemeDriver;
using Bytes = std::vector<uint8_t>;

const Geometry kGeo = Geometry::Of(1024, 64, 2048, 128);

struct Part {
  uint32_t start, end, length;
};
// Partitions 2, 3 and 4 (records 1 and 5 are not read).
const Part kParts[3] = {{3, 20, 16}, {20, 100, 60}, {100, 900, 700}};

void Table(SchemeDriver& d, const Part (&parts)[3] = kParts, uint32_t total = 5) {
  d.host.SettingSet("MP BBT Totoal Partition:", total);
  for (uint32_t k = 2; k <= 4; ++k) {
    const std::string n = "MP BBT Partition " + std::to_string(k);
    d.host.SettingSet(n + " Attribute", k);
    d.host.SettingSet(n + " Start", parts[k - 2].start);
    d.host.SettingSet(n + " End", parts[k - 2].end);
    d.host.SettingSet(n + " Length", parts[k - 2].length);
  }
  // The host selects a few blocks of each data run.
  for (uint32_t b = 0; b < 1024; ++b) d.host.SectorSelectSet(SECTOR_MAP_PROG, b, b < 40 || (b >= 100 && b < 110));
  d.host.SectorMapCommit();
  d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  // Page byte 512 never reads 0x00 (the second job's scan takes it as a mark).
  d.ImageFill([](uint32_t blk, uint8_t* block) {
    for (uint64_t k = 0; k < 64 * 2176; ++k) block[k] = k % 2176 == 512 ? 0xFF : static_cast<uint8_t>(blk * 7 + k / 3);
  });
}

struct Entry {
  uint16_t f0, f1, f2, f3;
  bool operator==(const Entry& o) const { return f0 == o.f0 && f1 == o.f1 && f2 == o.f2 && f3 == o.f3; }
};
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The entries of a raw table page, its markers, parities and tail checked.
std::vector<Entry> Decode(const Bytes& page) {
  static const std::vector<int> g = gf2::FromMask("1E4873256115A56784A6940A4C6E6D7E1205E051");
  Bytes image;
  for (int q = 0; q < 4; ++q) {
    const uint8_t* s = page.data() + 538 * q;
    image.insert(image.end(), s, s + 512);
    const Bytes marks(s + 512, s + 518);
    EXPECT_EQ(marks, q == 0 ? (Bytes{0xBB, 0xBB, 0xFF, 0xFF, 0xFF, 0xFF}) : Bytes(6, 0xFF)) << q;
    EXPECT_EQ(Bytes(s + 518, s + 538), gf2::Pack(gf2::Remainder(gf2::MsbFirst(Bytes(s, s + 518)), g))) << q;
  }
  EXPECT_EQ(Bytes(page.begin() + 2152, page.end()), Bytes(24, 0xFF));
  std::vector<Entry> out;
  size_t k = 0;
  for (; k < 256 && Le16(image.data() + 8 * k) != 0xFFFF; ++k) {
    const uint8_t* e = image.data() + 8 * k;
    out.push_back({Le16(e), Le16(e + 2), Le16(e + 4), Le16(e + 6)});
  }
  EXPECT_TRUE(std::all_of(image.begin() + static_cast<long>(8 * k), image.end(), [](uint8_t b) { return b == 0xFF; }));
  return out;
}

std::vector<Entry> Want(std::vector<std::pair<uint16_t, uint16_t>> used, std::vector<uint16_t> badPool) {
  std::vector<Entry> out;
  std::vector<uint16_t> pool;
  for (uint16_t b = 1023; b >= 973; --b) {
    if (std::find(badPool.begin(), badPool.end(), b) == badPool.end()) pool.push_back(b);
  }
  size_t k = 0;
  for (auto [bad, r] : used) {
    EXPECT_EQ(pool[k++], r);
    out.push_back({0, bad, 0, r});
  }
  for (; k < pool.size(); ++k) out.push_back({0xEEEE, 0xFFFE, 0, pool[k]});
  return out;
}

Bytes PageOf(const SchemeDriver& d, uint32_t blk, uint32_t page) {
  const Bytes b = d.ImageBlock(blk);
  return Bytes(b.begin() + 2176 * page, b.begin() + 2176 * (page + 1));
}

struct Dump {
  uint32_t dut, block, page;
  Bytes bytes;
};

TEST(MpBbt, TablesPairsAndPoolOnFourSocketsThenTheirScan) {
  std::vector<Dump> dumps;
  {
    SchemeDriver d(kGeo);
    for (uint32_t b : {105u, 1020u}) d.FactoryBad(0, b);
    d.FactoryBad(1, 2);
    for (uint32_t b : {8u, 30u, 200u, 300u}) d.FactoryBad(2, b);
    Table(d);
    BadBlockMgr* s = d.Start(302);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->NumBlocksProgGet(), 973u);
    ASSERT_TRUE(d.DeviceSet());
    // The bad table block: a report without a line.
    const auto reports = d.host.MisCompares();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mask, 0x2);
    EXPECT_EQ(reports[0].address, 0u);
    EXPECT_EQ(reports[0].data, 1u);
    d.Erase();
    d.Program();
    EXPECT_TRUE(d.Verify().empty());

    const std::vector<Entry> want[4] = {
        Want({{105, 1023}}, {1020}), {}, Want({{200, 1023}, {300, 1022}}, {}), Want({}, {})};
    for (uint32_t dut : {0u, 2u, 3u}) {
      SCOPED_TRACE("DUT " + std::to_string(dut));
      for (uint32_t blk : {1u, 2u}) {
        EXPECT_EQ(Decode(d.Page(dut, blk, 0)), want[dut]);
        for (uint32_t page = 1; page < 64; ++page) ASSERT_EQ(d.ProgramCount(dut, blk, page), 0u) << page;
      }
    }
    // DUT 2: logical 7 and 8 together past bad 8, the skip past 30, 200 on the pool's top.
    EXPECT_EQ(d.Page(2, 9, 0), PageOf(d, 7, 0));
    EXPECT_EQ(d.Page(2, 10, 5), PageOf(d, 8, 5));
    EXPECT_EQ(d.ProgramCount(2, 7, 0), 0u);
    EXPECT_EQ(d.Page(2, 31, 0), PageOf(d, 28, 0));
    EXPECT_EQ(d.Page(0, 1023, 0), PageOf(d, 105, 0));
    // The socket with the bad table block is left alone.
    for (uint32_t b : {0u, 1u, 100u}) EXPECT_EQ(d.ProgramCount(1, b, 0), 0u);

    for (uint32_t dut = 0; dut < 4; ++dut)
      for (uint32_t b = 0; b < 1024; ++b)
        for (uint32_t page : {0u, 1u}) {
          Bytes p = d.Page(dut, b, page);
          if (std::any_of(p.begin(), p.end(), [](uint8_t v) { return v != 0xFF; })) dumps.push_back({dut, b, page, p});
        }
  }

  // A second job on these parts with the scan of the tables: accepted where both
  // tables carry their marks, a mark at byte 512 of page 1 taken; a socket without
  // tables ends the set-up.
  for (uint8_t sockets : {uint8_t{0xD}, uint8_t{0xF}}) {
    SCOPED_TRACE(sockets);
    SchemeDriver again(kGeo);
    for (const Dump& p : dumps) again.RawWrite(p.dut, p.block, p.page, 0, p.bytes);
    again.RawWrite(3, 500, 1, 512, {0x00});
    again.SocketsSet(sockets);
    again.host.SettingSet("bad block detection", 1);
    Table(again);
    ASSERT_NE(again.Start(302), nullptr);
    EXPECT_EQ(again.Style(), BadBlockMgr::BBMARK_PAGECHECK);
    const bool set = again.DeviceSet();
    EXPECT_EQ(set, sockets == 0xD);
    if (set) {
      EXPECT_EQ(again.BadMask(500), 0x8);
      for (uint32_t b : {1u, 2u, 105u, 8u}) EXPECT_EQ(again.BadMask(b), 0) << b;
    }
  }
}

TEST(MpBbt, SocketsThatCannotBeServedFailAlone) {
  struct Case {
    const char* what;
    std::vector<uint32_t> bad;  // on DUT 1
    Part parts[3];
    const char* line;
  };
  std::vector<uint32_t> many, over3, alternate;
  for (uint32_t b = 200; b < 252; ++b) many.push_back(b);
  for (uint32_t b = 40; b < 62; ++b) over3.push_back(b);
  for (uint32_t b = 8; b < 30; b += 2) alternate.push_back(b);
  const Case cases[] = {
      {"more than the pool",
       many,
       {kParts[0], kParts[1], kParts[2]},
       "Found too many bad blocks: 52, on DUT3, max allowed is 51 \n"},
      {"partition 3 over its reserve",
       over3,
       {kParts[0], kParts[1], kParts[2]},
       "Not enough blocks in partition 3 on DUT3 \n"},
      {"no good pair",
       alternate,
       {{3, 5, 2}, {5, 10, 4}, {10, 900, 700}},
       "No two good blocks in a row for the pairs on DUT3 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeDriver d(kGeo);
    for (uint32_t b : c.bad) d.FactoryBad(1, b);
    Table(d, c.parts);
    ASSERT_NE(d.Start(302), nullptr);
    ASSERT_TRUE(d.DeviceSet());
    const std::vector<std::string> ev = d.host.EventLog();
    EXPECT_NE(std::find(ev.begin(), ev.end(), c.line), ev.end());
    ASSERT_EQ(d.host.MisCompares().size(), 1u);
    EXPECT_EQ(d.host.MisCompares()[0].mask, 0x2);
    // The failed socket keeps no block; the others are served.
    uint32_t phys[4] = {};
    d.Scheme()->BlockNumTranslate(1, phys);
    EXPECT_EQ(phys[0], 1u);
    EXPECT_EQ(phys[1], SchemeDriver::kNoBlock);
  }
  // A report answered 0 ends the set-up.
  SchemeDriver d(kGeo);
  for (uint32_t b : over3) d.FactoryBad(1, b);
  Table(d);
  d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  ASSERT_NE(d.Start(302), nullptr);
  EXPECT_FALSE(d.DeviceSet());
}

TEST(MpBbt, Refusals) {
  struct Case {
    const char* what;
    Geometry geo;
    Part parts[3];
    uint32_t total;
    uint32_t selected;  // a block the host selects too (0: none)
    std::string text;
  };
  const Case cases[] = {
      {"this part", Geometry(), {kParts[0], kParts[1], kParts[2]}, 5, 0, "Current only support 2048+128 8bit."},
      {"16-bit",
       Geometry::Of(1024, 64, 2048, 128, 16),
       {kParts[0], kParts[1], kParts[2]},
       5,
       0,
       "Current only support 8 bit device."},
      {"8,192 blocks",
       Geometry::Of(8192, 64, 2048, 128),
       {kParts[0], kParts[1], kParts[2]},
       5,
       0,
       "Unsupport dev_block.currently only support <= 4096: page buff should change in SW"},
      {"four partitions",
       kGeo,
       {kParts[0], kParts[1], kParts[2]},
       4,
       0,
       "Partition table not supported: MP BBT Totoal Partition: must be 5 to 1024."},
      {"partition 4 inside 3",
       kGeo,
       {kParts[0], kParts[1], {90, 900, 700}},
       5,
       0,
       "Partition table not supported: MP BBT Partitions 3 and 4 must lie in order below the pool."},
      {"partition 4 into the pool",
       kGeo,
       {kParts[0], kParts[1], {100, 990, 700}},
       5,
       0,
       "Partition table not supported: MP BBT Partitions 3 and 4 must lie in order below the pool."},
      {"a block without a map",
       kGeo,
       {kParts[0], kParts[1], kParts[2]},
       5,
       950,
       "Logical block 950 is selected outside the mapped partitions."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeDriver d(c.geo);
    Table(d, c.parts, c.total);
    if (c.selected != 0) {
      d.host.SectorSelectSet(SECTOR_MAP_PROG, c.selected, 1);
      d.host.SectorMapCommit();
    }
    const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(302); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
  }
  SchemeDriver d(kGeo);
  Table(d);
  d.host.SettingErase("MP BBT Partition 3 Length");
  const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(302); });
  EXPECT_EQ(e.text, "Missing parameter: MP BBT Partition 3 Length");
}

}  // namespace
