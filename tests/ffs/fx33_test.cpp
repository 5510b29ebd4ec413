// FlashFX Pro 3.3 schemes 206 and 208 and FlashFX Tera 263 on the contract
// driver: each socket's "dBBM5.00" header decoded by a reader written from the
// format's table with a bit-serial CRC-32, the replacements holding their
// blocks' image, the reserve, the lines and the refusals; the BcmSpareTag of
// 208 and 263 against NANDCalcSwEcc written from its table; 16-bit parts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bbm/codec/HammingCodes.h"
#include "tests/ffs/fx33_reader.h"
#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ::testing::Contains;
using ::testing::HasSubstr;
using testsupport::Geometry;
using testsupport::SchemeDriver;

constexpr uint32_t kN = 4096;

using ffstest::Header;
using ffstest::ReadHeader;
using ffstest::Slice;
using ffstest::UsedEntries;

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
    const Header h = ReadHeader(page);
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
    EXPECT_EQ(UsedEntries(h), w.entries);
    // The rest of the main area is erased, the spare is the image's.
    EXPECT_TRUE(std::all_of(page.begin() + 440, page.begin() + 2048, [](uint8_t v) { return v == 0xFF; }));
    EXPECT_EQ(page[2048], 0u);
    // The header block's other pages carry the image's block.
    EXPECT_EQ(d.Page(w.dut, w.at, 1)[0], uint8_t(4094));
  }
  EXPECT_EQ(d.Page(0, 4092, 5)[0], 100u);  // the replacement holds its block's image
  EXPECT_EQ(d.Page(1, 4093, 5)[0], 30u);
}

Geometry ImageOf(uint32_t blocks) {
  Geometry g;
  g.imgBlocks = blocks;
  return g;
}

TEST(Datalight33, SettingsAndRefusals) {
  // Accepted: "BB: max allowed" at the device size is ignored, at D - 2 the
  // announced reserve just fits; a short image warns with its header block;
  // 208's positions past the spare warn and keep the default.
  const struct {
    uint32_t id;
    Geometry g;
    std::vector<std::pair<const char*, uint32_t>> set;
    uint32_t reserve;
    std::vector<std::string> lines;
  } accepted[] = {
      {206,
       ImageOf(3000),
       {{"BB: max allowed", 4096}},
       96,
       {"WARNNING!!!!Only #3000 blocks had been supported by the algo while this chips has #4096 blocks, Please note "
        "the "
        "block#2998th within your data file have to be empty, otherwise this BBM CANNOT work properly!\n"}},
      {263,
       ImageOf(3000),
       {{"BB: max allowed", 4096}, {"ECC store from", 32}},
       80,
       {"WARNNING!!!!Only #3000 blocks had been supported by the algo while this chips has #4096 blocks, Please note "
        "the "
        "block#2999th within your data file have to be empty, otherwise this BBM CANNOT work properly!\n"}},
      {263, Geometry(), {{"BB: max allowed", 4094}, {"ECC store from", 32}}, 4094, {}},
      {208, Geometry(), {{"BB: max allowed", 4094}}, 4094, {}},
      {208, Geometry(), {{"ECC store from", 50}}, 96, {"ECC result store from #50 byte of spare area, 0 based.\n"}},
      {263, Geometry(), {{"ECC store from", 50}}, 80, {}},
      {263, Geometry(), {{"ECC store from", 51}}, 80, {}},
      {263, Geometry(), {{"ECC store from", 52}}, 80, {}},
      {208,
       Geometry(),
       {{"ECC store from", 51}},
       96,
       {"WARNNING! The value 51 of [ECC store from] is invalid, max #50 allowed\n",
        "ECC result store from #32 byte of spare area, 0 based.\n"}},
      {208,
       Geometry(),
       {{"ECC store from", 60}},
       96,
       {"WARNNING! The value 60 of [ECC store from] is invalid, max #50 allowed\n"}},
      {208,
       Geometry(),
       {{"ECC store from", 0xFFFFFFFF}},
       96,
       {"WARNNING! The value -1 of [ECC store from] is invalid, max #50 allowed\n",
        "ECC result store from #32 byte of spare area, 0 based.\n"}},
  };
  for (const auto& c : accepted) {
    SCOPED_TRACE(c.id);
    SchemeDriver d(c.g);
    for (const auto& [k, v] : c.set) d.host.SettingSet(k, v);
    BadBlockMgr* s = d.Start(c.id);
    EXPECT_EQ(s->m_blk_bad_max, c.reserve);
    for (const std::string& line : c.lines) EXPECT_THAT(d.host.EventLog(), Contains(line));
    const uint32_t header = c.g.ImageBlocks() - (c.id == 263 ? 1 : 2);
    EXPECT_TRUE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, header));
  }
  // Refused at set-up, before anything is programmed.
  const struct {
    uint32_t id;
    Geometry g;
    std::vector<std::pair<const char*, uint32_t>> set;
    uint32_t code;
    const char* text;
  } refused[] = {
      {206, Geometry(), {{"BB: max allowed", 4095}}, 553, "passes the device"},
      {208, Geometry(), {{"BB: max allowed", 4095}}, 553, "passes the device"},
      {263, Geometry(), {{"BB: max allowed", 4095}, {"ECC store from", 32}}, 553, "passes the device"},
      {206, ImageOf(1), {}, 553, "has no header block"},
      {263, ImageOf(1), {{"ECC store from", 32}}, 553, "has no header block"},
      {206, Geometry::Of(4096, 1, 256, 8), {{"BB: max allowed", 100}}, 553, "does not fit a block"},
      {263, Geometry(), {}, 545, "<<ECC store from>> missed, check Database !!!"},
      {263,
       Geometry(),
       {{"ECC store from", 53}},
       553,
       "WARNNING! The value 53 of [ECC store from] is invalid, max #52 allowed\n"},
      {263,
       Geometry(),
       {{"ECC store from", 60}},
       553,
       "WARNNING! The value 60 of [ECC store from] is invalid, max #52 allowed\n"},
      {263,
       Geometry(),
       {{"ECC store from", 0xFFFFFFFF}},
       553,
       "WARNNING! The value -1 of [ECC store from] is invalid, max #52 allowed\n"},
      {263,
       Geometry::Of(4096, 32, 512, 16),
       {{"ECC store from", 14}},
       553,
       "WARNNING! The value 14 of [ECC store from] is invalid, max #13 allowed\n"},
      {263, Geometry::Of(4096, 64, 4096, 128), {{"ECC store from", 32}}, 545, ""},
      {208, Geometry::Of(4096, 64, 4096, 128), {}, 553, "Page size note supported yet!\n"},
      {208, Geometry::Of(4096, 64, 2048, 16), {}, 553, "Page size note supported yet!\n"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
    SchemeDriver d(c.g);
    for (const auto& [k, v] : c.set) d.host.SettingSet(k, v);
    const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(c.id); });
    EXPECT_EQ(e.code, c.code);
    EXPECT_THAT(e.text, HasSubstr(c.text));
    if (c.text[0] == '\0') {
      EXPECT_EQ(e.text, "");
    }
    EXPECT_EQ(e.file, c.id == 206   ? "..\\BBMgr_Datalight_v33"
                      : c.id == 208 ? "..\\BBMgr_Datalight_v33_BCM5892"
                                    : "..\\BBMgr_Datalight_FlashFX_Tera");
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

// The header search runs from the top: the upper header block must lie above
// the reserve's lowest block, the lower one may be that block. A reserve whose
// only good block is its lowest fails the first search, one with two good
// blocks only at its bottom fails the second; the socket fails alone.
TEST(Datalight33, HeaderSearchFailuresNameTheSearchThatFailed) {
  struct Case {
    uint32_t id;
    std::vector<uint32_t> good;  // the reserve's good blocks (R = 8: 4088 .. 4095)
    const char* line;
  };
  const Case cases[] = {
      {206, {4088}, "FAILED to found m_HeaderPhyBlockNext at dut2"},
      {263, {4088}, "FAILED to found m_HeaderPhyBlockNext at dut2"},
      {206, {4089}, "FAILED to found m_HeaderPhyBlock at dut2"},
      {263, {4089}, "FAILED to found m_HeaderPhyBlock at dut2"},
      {206, {4088, 4089}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.id << " good " << c.good.front());
    Geometry g;
    g.badMax = 96;
    SchemeDriver d(g);
    d.host.SettingSet("BB: max allowed", 8);
    d.host.SettingSet("ECC store from", 32);
    for (uint32_t b = 4088; b < kN; ++b) {
      if (std::find(c.good.begin(), c.good.end(), b) == c.good.end()) d.FactoryBad(2, b);
    }
    d.Start(c.id);
    d.DeviceSet();
    if (c.line == nullptr) {
      EXPECT_EQ(d.Active(), 0xF);
      continue;
    }
    EXPECT_THAT(d.host.EventLog(), Contains(c.line));
    EXPECT_EQ(d.Active(), 0xB);
  }
}

// ---- 208 and 263: the BcmSpareTag ------------------------------------------

TEST(Bcm5892, SwEccVectorsAndSingleFlips) {
  const struct {
    uint32_t at;
    uint8_t v;
    uint32_t code;
  } vectors[] = {{0, 0x00, 0}, {0, 0x01, 0xFFF000}, {1, 0x80, 0xFF000F}};
  for (const auto& c : vectors) {
    Bytes d(512, 0);
    d[c.at] = c.v;
    EXPECT_EQ(NANDCalcSwEcc(d.data(), 512), c.code) << c.at;
  }
  Bytes d(512);
  uint32_t x = 7;
  for (uint8_t& b : d) b = uint8_t((x = x * 1103515245u + 12345u) >> 16);
  const uint32_t base = NANDCalcSwEcc(d.data(), 512);
  EXPECT_EQ(base, ffstest::SwEccReference(d.data(), 512));
  for (uint32_t at : {0u, 1u, 77u, 255u, 256u, 511u})
    for (int bit = 0; bit < 8; ++bit) {
      d[at] ^= uint8_t(1 << bit);
      const uint32_t flipped = NANDCalcSwEcc(d.data(), 512);
      EXPECT_EQ(flipped, ffstest::SwEccReference(d.data(), 512)) << at << " " << bit;
      // One column parity of each pair and one line parity of each address bit.
      EXPECT_EQ(ffstest::Ones(base ^ flipped), 12) << at << " " << bit;
      d[at] ^= uint8_t(1 << bit);
    }
}

// Image blocks with a pattern in the main area and an erased spare but for
// byte 0 of the header page's spare; only the header block and blocks 5 and
// 100 in the program map (call after Start).
void PatternImage(SchemeDriver& d, uint32_t headerLog, uint8_t spareByte0) {
  const Geometry g = d.geo;
  d.ImageFill([g, headerLog, spareByte0](uint32_t blk, uint8_t* block) {
    if (blk != 5 && blk != 100 && blk != headerLog) return;  // erased outside the map
    for (uint32_t p = 0; p < g.pages; ++p) {
      uint8_t* page = block + uint64_t(p) * g.PageBytes();
      for (uint32_t k = 0; k < g.MainBytes(); ++k) page[k] = uint8_t(blk * 7 + p * 3 + k);
      if (blk == headerLog && p == 0) page[g.MainBytes()] = spareByte0;
    }
  });
  for (uint32_t b = 0; b < g.blocks; ++b)
    d.host.SectorSelectSet(SECTOR_MAP_PROG, b, b == 5 || b == 100 || b == headerLog);
  d.host.SectorMapCommit();
}

TEST(Bcm5892, HeaderPageSpares) {
  const struct {
    const char* what;
    uint32_t id;
    Geometry g;
    int64_t from;        // "ECC store from"; < 0: none
    uint32_t s;          // where the codes go
    uint32_t max;        // "BB: max allowed"; 0: none
    uint8_t spareByte0;  // the image's, on the header page
  } cases[] = {
      {"2,048 + 64, defaults", 208, Geometry(), -1, 32, 0, 0xFF},
      {"512 + 16, defaults", 208, Geometry::Of(4096, 32, 512, 16), -1, 8, 0, 0xFF},
      {"40", 208, Geometry(), 40, 40, 0, 0xFF},
      {"50, the tag code in the last two bytes", 208, Geometry(), 50, 50, 0, 0xFF},
      {"60 refused", 208, Geometry(), 60, 32, 0, 0xFF},
      {"image spare byte 0 of 00", 208, Geometry(), -1, 32, 0, 0x00},
      {"image spare byte 0 of FE", 208, Geometry(), -1, 32, 0, 0xFE},
      {"a two-page header", 208, Geometry(), -1, 32, 1000, 0xFF},
      {"16-bit part", 208, Geometry::Of(4096, 64, 1024, 32, 16), -1, 32, 0, 0xFF},
      {"Tera, 32", 263, Geometry(), 32, 32, 0, 0xFF},
      {"Tera, 512 + 16 at 8", 263, Geometry::Of(4096, 32, 512, 16), 8, 8, 0, 0xFF},
      {"Tera, 52: codes at 52-63", 263, Geometry(), 52, 52, 0, 0xFF},
      {"Tera, 16-bit part", 263, Geometry::Of(4096, 64, 1024, 32, 16), 32, 32, 0, 0xFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeDriver d(c.g);
    if (c.from >= 0) d.host.SettingSet("ECC store from", uint32_t(c.from));
    if (c.max != 0) d.host.SettingSet("BB: max allowed", c.max);
    const bool tera = c.id == 263;
    const uint32_t headerLog = 4096 - (tera ? 1 : 2), main = c.g.MainBytes();
    d.Start(c.id);
    PatternImage(d, headerLog, c.spareByte0);
    if (!tera) {
      EXPECT_THAT(d.host.EventLog(), Contains(HasSubstr("ECC result store from #" + std::to_string(c.s))));
    }
    ASSERT_TRUE(d.DeviceSet());
    d.Program();
    EXPECT_TRUE(d.Verify().empty());
    const bool wide = c.g.width == 16;
    const uint32_t reserve = c.max != 0 ? c.max : tera ? 80 : 96;
    const uint32_t headerPages = (4 * (reserve + 2) + 48) / main + 1;
    for (uint32_t dut = 0; dut < 4; ++dut) {
      SCOPED_TRACE(dut);
      const Bytes page = wide ? ffstest::Swapped(d.Page(dut, headerLog, 0)) : d.Page(dut, headerLog, 0);
      EXPECT_TRUE(ReadHeader(page).magic);
      EXPECT_EQ(ffstest::TagFault(page, main, c.s, !tera), "");
      // Bytes the tag does not write are the image's own.
      const uint8_t* spare = page.data() + main;
      EXPECT_EQ(spare[main == 512 ? 7 : 31], 0xFF);
      if (!tera && main == 2048) {
        EXPECT_EQ(spare[0], c.spareByte0);
      }
      for (uint32_t p = 1; p < headerPages; ++p) {
        const Bytes next = wide ? ffstest::Swapped(d.Page(dut, headerLog, p)) : d.Page(dut, headerLog, p);
        EXPECT_EQ(ffstest::TagFault(next, main, c.s, !tera), "") << p;
      }
      // The header block's other pages are the image's, untagged.
      EXPECT_EQ(d.Page(dut, headerLog, headerPages),
                Slice(d.ImageBlock(headerLog), headerPages * c.g.PageBytes(), c.g.PageBytes()));
    }
    const Bytes spare = Slice(wide ? ffstest::Swapped(d.Page(2, headerLog, 0)) : d.Page(2, headerLog, 0), main,
                              c.g.spareWords * c.g.WordBytes());
    if (std::string(c.what) == "2,048 + 64, defaults" || std::string(c.what) == "Tera, 32") {
      Bytes want(64, 0xFF);
      const uint8_t tag[6] = {0xFF, 0x0F, 0x42, 0x64, 0xD9, 0x12};
      std::copy(tag, tag + 6, want.begin());
      std::copy(spare.begin() + 32, spare.begin() + 44, want.begin() + 32);
      want[44] = want[45] = 0xC2;
      EXPECT_EQ(spare, want);
    }
    if (std::string(c.what) == "512 + 16, defaults") {
      EXPECT_EQ(Slice(spare, 0, 8), (Bytes{0x42, 0x64, 0xD9, 0x12, 0x0F, 0xFF, 0xFF, 0xFF}));
      EXPECT_EQ(Slice(spare, 11, 5), (Bytes{0xE2, 0xE2, 0xFF, 0xFF, 0xFF}));
    }
    // The tag block's byte 0: FF to 00 flips four bits of every column
    // parity's mask and keeps every byte's parity, so the code stays C2 C2;
    // FE changes it.
    if (c.spareByte0 != 0xFF) {
      EXPECT_EQ(Slice(spare, 44, 2) == (Bytes{0xC2, 0xC2}), c.spareByte0 == 0x00);
    }
  }
}

TEST(DatalightTera, HeaderOnTheTopBlockRecordingTheNext) {
  SchemeDriver d;
  d.host.SettingSet("ECC store from", 32);
  // DUT 0: the top block; DUT 1: user block 100; DUT 2: a run at the top
  // (the header search stays inside the reserve); DUT 3 clean.
  for (const auto& [dut, b] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 4095}, {1, 100}, {2, 4095}, {2, 4094}})
    d.FactoryBad(dut, b);
  BadBlockMgr* s = d.Start(263);
  EXPECT_EQ(s->m_blk_bad_max, 80u);
  for (uint32_t b : {4016u, 4050u, 4094u}) EXPECT_FALSE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, b)) << b;
  for (uint32_t b : {4014u, 4015u, 4095u}) EXPECT_TRUE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, b)) << b;
  PatternImage(d, 4095, 0xFF);
  EXPECT_THAT(d.host.EventLog(),
              Contains("Please note the blocks from #4016 to #4095 of data file will be truncated as "
                       "this is bad block reserved area!\n"));
  ASSERT_TRUE(d.DeviceSet());
  EXPECT_EQ(Phys(s, 4095), (std::vector<uint32_t>{4094, 4095, 4093, 4095}));
  EXPECT_EQ(Phys(s, 100), (std::vector<uint32_t>{100, 4093, 100, 100}));
  d.Program();
  EXPECT_TRUE(d.Verify().empty());
  const struct {
    uint32_t dut, at, recorded;
    std::vector<std::pair<uint32_t, uint32_t>> entries;
  } want[] = {
      {0, 4094, 4093, {{1, 0x00000FFF}, {2, 0x10000FFE}, {3, 0x10000FFD}}},
      {1, 4095, 4094, {{1, 0x10000FFF}, {2, 0x10000FFE}, {3, 100}}},
      {2, 4093, 4092, {{1, 0x00000FFF}, {2, 0x00000FFE}, {3, 0x10000FFD}, {4, 0x10000FFC}}},
      {3, 4095, 4094, {{1, 0x10000FFF}, {2, 0x10000FFE}}},
  };
  for (const auto& w : want) {
    SCOPED_TRACE(w.dut);
    const Bytes page = d.Page(w.dut, w.at, 0);
    const Header h = ReadHeader(page);
    EXPECT_TRUE(h.magic);
    EXPECT_TRUE(h.crcOk);
    EXPECT_EQ(h.reserved, 82u);
    EXPECT_EQ(h.first, 4014u);
    EXPECT_EQ(h.recorded, w.recorded);
    EXPECT_EQ(UsedEntries(h), w.entries);
    EXPECT_TRUE(std::all_of(page.begin() + 376, page.begin() + 2048, [](uint8_t v) { return v == 0xFF; }));
    EXPECT_EQ(ffstest::TagFault(page, 2048, 32, false), "");
  }
  EXPECT_EQ(Slice(d.Page(1, 4093, 3), 0, 2048), Slice(d.ImageBlock(100), 3 * 2112, 2048));
}

TEST(Datalight33, SixteenBitHeaderInExchangedPairs) {
  SchemeDriver d(Geometry::Of(4096, 64, 1024, 32, 16));
  d.FactoryBad(1, 4095);
  d.Start(206);
  PatternImage(d, 4094, 0xFF);
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  EXPECT_TRUE(d.Verify().empty());
  const Bytes stored = d.Page(0, 4094, 0);
  EXPECT_EQ(Slice(stored, 0, 8), (Bytes{'B', 'd', 'M', 'B', '.', '5', '0', '0'}));
  for (const auto& [dut, at] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 4094}, {1, 4093}}) {
    const Header h = ReadHeader(ffstest::Swapped(d.Page(dut, at, 0)));
    EXPECT_TRUE(h.magic);
    EXPECT_TRUE(h.crcOk);
    EXPECT_EQ(h.pages, 64u);
    EXPECT_EQ(h.exponent, 11u);
    EXPECT_EQ(h.recorded, at + 1);
    EXPECT_EQ(h.entries[0], dut == 0 ? 0x10000FFFu : 0x00000FFFu);
  }
}

}  // namespace
