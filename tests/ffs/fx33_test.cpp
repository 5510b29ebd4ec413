// FlashFX Pro 3.3 scheme 206 on the contract driver: each socket's
// "dBBM5.00" header decoded by a reader written from the format's table with
// a bit-serial CRC-32, the replacements holding their blocks' image, the
// reserve, the lines and the refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/SchemeDriver.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ::testing::Contains;
using ::testing::HasSubstr;
using testsupport::Geometry;
using testsupport::SchemeDriver;

constexpr uint32_t kN = 4096;

uint32_t Le32(const Bytes& p, uint32_t at) {
  return p[at] | p[at + 1] << 8 | p[at + 2] << 16 | uint32_t(p[at + 3]) << 24;
}

uint32_t BitSerialCrc32(Bytes d) {
  uint32_t reg = 0xFFFFFFFF;
  for (uint8_t b : d)
    for (int k = 0; k < 8; ++k) {
      const uint32_t in = (b >> k) & 1u, out = reg & 1u;
      reg >>= 1;
      if (in ^ out) reg ^= 0xEDB88320u;
    }
  return ~reg;
}

struct Header {
  bool magic = false;
  uint32_t serial = 0, c12 = 0, pages = 0, exponent = 0, reserved = 0, first = 0, reserved2 = 0, one = 0, recorded = 0;
  bool crcOk = false;
  std::vector<uint32_t> entries;  // entry k at [k - 1]
};

Header Read(const Bytes& page) {
  Header h;
  h.magic = std::memcmp(page.data(), "dBBM5.00", 8) == 0;
  h.serial = Le32(page, 8);
  h.c12 = Le32(page, 12);
  h.pages = page[16] | page[17] << 8;
  h.exponent = page[18];
  h.reserved = page[20] | page[21] << 8;
  h.first = Le32(page, 24);
  h.reserved2 = Le32(page, 28);
  h.one = Le32(page, 32);
  h.recorded = Le32(page, 36);
  const uint32_t bytes = 4 * h.reserved + 48;
  Bytes body(page.begin(), page.begin() + bytes);
  std::memset(&body[44], 0, 4);
  h.crcOk = BitSerialCrc32(body) == Le32(page, 44);
  for (uint32_t k = 1; k <= h.reserved; ++k) h.entries.push_back(Le32(page, 48 + 4 * (k - 1)));
  return h;
}

std::vector<uint32_t> Phys(BadBlockMgr* s, uint32_t log) {
  std::vector<uint32_t> p(4);
  s->BlockNumTranslate(log, p.data());
  return p;
}

TEST(Datalight33, HeadersReplacementsAndReserve) {
  SchemeDriver d;
  d.host.SettingSet("Serial Number", 0x12345678);
  // DUT 0: the top block and user block 100; DUT 1: block 3999 (announced
  // reserve, below R); DUT 2: clean; DUT 3: a bad reserved block in the middle.
  for (const auto& [dut, b] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 4095}, {0, 100}, {1, 30}, {3, 4050}})
    d.FactoryBad(dut, b);
  const uint32_t pageBytes = d.geo.PageBytes();
  d.ImageFill([pageBytes](uint32_t blk, uint8_t* block) {
    for (uint32_t p = 0; p < 64; ++p) block[p * pageBytes] = uint8_t(blk), block[p * pageBytes + 2048] = uint8_t(p);
  });
  BadBlockMgr* s = d.Start(206);
  EXPECT_EQ(s->m_blk_bad_max, 96u);
  EXPECT_THAT(d.host.EventLog(),
              Contains("Please note the blocks from #4000 to #4095 of data file will be truncated as "
                       "this is bad block reserved area!\n"));
  for (uint32_t b : {4000u, 4050u, 4093u, 4095u}) EXPECT_FALSE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, b)) << b;
  EXPECT_TRUE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, 4094));
  EXPECT_TRUE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, 3999));
  for (uint32_t b = 200; b < 4000; ++b) d.host.SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  d.host.SectorMapCommit();
  ASSERT_TRUE(d.DeviceSet());
  EXPECT_EQ(Phys(s, 4094), (std::vector<uint32_t>{4093, 4094, 4094, 4094}));
  EXPECT_EQ(Phys(s, 100), (std::vector<uint32_t>{4092, 100, 100, 100}));
  EXPECT_EQ(Phys(s, 30)[1], 4093u);
  d.Program();
  EXPECT_TRUE(d.Verify().empty());

  const struct {
    uint32_t dut, at, recorded;
    std::vector<std::pair<uint32_t, uint32_t>> entries;  // k, value (the rest free)
  } want[] = {
      {0, 4093, 4094, {{1, 0x00000FFF}, {2, 0x10000FFE}, {3, 0x10000FFD}, {4, 100}}},
      {1, 4094, 4095, {{1, 0x10000FFF}, {2, 0x10000FFE}, {3, 30}}},
      {2, 4094, 4095, {{1, 0x10000FFF}, {2, 0x10000FFE}}},
      {3, 4094, 4095, {{1, 0x10000FFF}, {2, 0x10000FFE}, {46, 4050}}},
  };
  for (const auto& w : want) {
    SCOPED_TRACE(w.dut);
    const Bytes page = d.Page(w.dut, w.at, 0);
    const Header h = Read(page);
    EXPECT_TRUE(h.magic);
    EXPECT_EQ(h.serial, 0x12345678u);
    EXPECT_EQ(h.c12, 12u);
    EXPECT_EQ(h.pages, 64u);
    EXPECT_EQ(h.exponent, 11u);
    EXPECT_EQ(h.reserved, 98u);
    EXPECT_EQ(h.first, 3998u);
    EXPECT_EQ(h.reserved2, 98u);
    EXPECT_EQ(h.one, 1u);
    EXPECT_EQ(h.recorded, w.recorded);
    EXPECT_TRUE(h.crcOk);
    std::vector<std::pair<uint32_t, uint32_t>> used;
    for (uint32_t k = 1; k <= h.entries.size(); ++k)
      if (h.entries[k - 1] != 0xFFFFFFFF) used.emplace_back(k, h.entries[k - 1]);
    EXPECT_EQ(used, w.entries);
    // The rest of the main area is erased, the spare is the image's.
    EXPECT_TRUE(std::all_of(page.begin() + 440, page.begin() + 2048, [](uint8_t v) { return v == 0xFF; }));
    EXPECT_EQ(page[2048], 0u);
    // The header block's other pages carry the image's block.
    EXPECT_EQ(d.Page(w.dut, w.at, 1)[0], uint8_t(4094));
  }
  EXPECT_EQ(d.Page(0, 4092, 5)[0], 100u);  // the replacement holds its block's image
  EXPECT_EQ(d.Page(1, 4093, 5)[0], 30u);
}

TEST(Datalight33, SettingsAndRefusals) {
  {
    Geometry g;
    g.imgBlocks = 3000;
    SchemeDriver d(g);
    d.host.SettingSet("BB: max allowed", 4096);  // not below the device: ignored
    BadBlockMgr* s = d.Start(206);
    EXPECT_EQ(s->m_blk_bad_max, 96u);
    EXPECT_THAT(d.host.EventLog(), Contains(HasSubstr("WARNNING!!!!Only #3000 blocks had been supported")));
    EXPECT_TRUE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, 2998));
  }
  const struct {
    const char* what;
    Geometry g;
    uint32_t max;
    const char* text;
  } cases[] = {
      {"announced reserve past the device", Geometry(), 4095, "passes the device"},
      {"image of one block",
       [] {
         Geometry g;
         g.imgBlocks = 1;
         return g;
       }(),
       0, "has no header block"},
      {"header beyond its block", Geometry::Of(4096, 1, 256, 8), 100, "does not fit a block"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeDriver d(c.g);
    if (c.max != 0) d.host.SettingSet("BB: max allowed", c.max);
    try {
      d.Start(206);
      ADD_FAILURE() << "accepted";
    } catch (const sim::HostError& e) {
      EXPECT_EQ(e.code, 553u);
      EXPECT_THAT(e.text, HasSubstr(c.text));
      EXPECT_EQ(e.file, "..\\BBMgr_Datalight_v33");
    }
  }
}

// A socket whose replacements would pass below the reserve fails alone.
TEST(Datalight33, ASocketOutOfReserveFailsAlone) {
  Geometry g;
  g.badMax = 96;
  SchemeDriver d(g);
  d.host.SettingSet("BB: max allowed", 8);
  for (uint32_t b = 10; b < 17; ++b) d.FactoryBad(2, b);
  d.FactoryBad(2, 4095);
  BadBlockMgr* s = d.Start(206);
  ASSERT_TRUE(d.DeviceSet());
  EXPECT_THAT(d.host.EventLog(), Contains("Not enough reserved blocks on DUT2: 2 bad blocks unreplaced"));
  EXPECT_EQ(d.Active(), 0xB);
  EXPECT_EQ(Phys(s, 10)[2], SchemeDriver::kNoBlock);
  EXPECT_EQ(Phys(s, 4094)[2], SchemeDriver::kNoBlock);
  EXPECT_EQ(Phys(s, 4094)[1], 4094u);
}

}  // namespace
