// Scheme 174's tables (three BBT and two BBM copies) and its mark table, read back with
// a reader and a sector code written from the tables' and the code's descriptions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/remap/pool_rig.h"

namespace {

using bbmtest::HostErrorOf;
using Bytes = std::vector<uint8_t>;

// The 3-byte code of a sector, not complemented: with a = 8 x offset + bit, byte 0 bit
// k the parity of the bits with a_k = 0, byte 1 bit k of those with a_k = 1 (k < 8),
// byte 2 bits 0..3 a8..a11 = 0 and bits 4..7 a8..a11 = 1.
Bytes Code(const uint8_t* d) {
  unsigned c[3] = {};
  for (unsigned off = 0; off < 512; ++off)
    for (unsigned bit = 0; bit < 8; ++bit) {
      if (((d[off] >> bit) & 1) == 0) continue;
      const unsigned a = 8 * off + bit;
      for (unsigned k = 0; k < 8; ++k) c[(a >> k) & 1] ^= 1u << k;
      for (unsigned k = 8; k < 12; ++k) c[2] ^= 1u << ((k - 8) + ((a >> k) & 1 ? 4 : 0));
    }
  return {static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2])};
}

class BremmickTest : public pooltest::PoolRig {
 protected:
  BadBlockMgr* Scan(const std::vector<std::vector<uint32_t>>& bad) { return PoolRig::Scan(174, bad); }
  Bytes Page(BadBlockMgr* s, uint32_t dut, uint32_t blk, uint32_t page) {
    BadBlockMgr::DATA_MODE_E mode{};
    const uint8_t* p = Pages(s, blk, page, &mode)[dut];
    return p == nullptr ? Bytes() : Bytes(p, p + s->m_page_sz_bytes);
  }
};

TEST_F(BremmickTest, TablesOnThisPart) {
  BadBlockMgr* s = Scan({{}, {100, 4011}, {4095}, {}});
  EXPECT_EQ(s->NumBlocksProgGet(), 4016u);
  const std::vector<uint32_t> tables[3] = {
      {4095, 4094, 4093, 4092, 4091}, {4095, 4094, 4093, 4092, 4091}, {4094, 4093, 4092, 4091, 4090}};
  for (uint32_t k = 0; k < 5; ++k)
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Phys(s, 4011 + k)[i], tables[i][k]) << k;
  EXPECT_EQ(Phys(s, 100), (std::vector<uint32_t>{100, 4012, 100, 100}));
  for (uint32_t b : {4010u, 4011u, 4015u, 4016u}) EXPECT_EQ(host.SectorSelectedGet(SECTOR_MAP_PROG, b), b < 4016) << b;
  EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_ERASE, 4020));

  const char* markers[5] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};
  for (uint32_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(markers[k]);
    const uint32_t pages = k < 3 ? 1 : 5;
    for (uint32_t page = 0; page < pages; ++page) {
      const Bytes p = Page(s, 1, 4011 + k, page);
      for (int sec = 0; sec < 4; ++sec) {
        const Bytes c = Code(p.data() + 512 * sec);
        EXPECT_EQ(Bytes(p.begin() + 2048 + 40 + 3 * sec, p.begin() + 2048 + 43 + 3 * sec), c) << page << " " << sec;
      }
      EXPECT_EQ(p[2048 + 1], page == 0 ? 0x00 : 0xFF);
      EXPECT_EQ(std::string(p.end() - 4, p.end()), page == 0 ? markers[k] : "\xFF\xFF\xFF\xFF");
      if (k < 3) {
        EXPECT_EQ(p[25], 252);     // block 100
        EXPECT_EQ(p[1002], 0x3F);  // block 4,011
        EXPECT_EQ(p[24], 0xFF);
      } else {
        // Block 100's slot: pool index 1, little-endian; every other slot 0xFFFF.
        for (uint32_t b = 1024 * page; b < 1024 * (page + 1); ++b) {
          const uint16_t slot = static_cast<uint16_t>(p[(2 * b) % 2048] | p[(2 * b) % 2048 + 1] << 8);
          ASSERT_EQ(slot, b == 100 ? 1 : 0xFFFF) << b;
        }
      }
    }
    EXPECT_EQ(Page(s, 1, 4011 + k, pages), Bytes(2112, 0xFF));
  }
  // The clean socket's BBT: every block good.
  const Bytes clean = Page(s, 0, 4011, 0);
  EXPECT_EQ(Bytes(clean.begin(), clean.begin() + 1024), Bytes(1024, 0xFF));
  // Data pages are the image's.
  EXPECT_EQ(Page(s, 0, 100, 3), Bytes(2112, 0x5A));
}

// The mark table: codes by width and page size, the operator's offset, its bounds.
TEST_F(BremmickTest, MarkTable) {
  struct Case {
    const char* what;
    uint32_t pageSize, spareSize, width, valid, offset, masks;
    std::vector<std::pair<int, int16_t>> codes;  // entry, code; the rest 0, entry 63 15
  };
  const Case cases[] = {
      {"x8 2048", 2048, 64, 8, 0, 0, 0, {{0, 3}}},
      {"x8 with offset", 2048, 64, 8, 1, 10, 0, {{0, 3}, {10, 3}}},
      {"x16 256 words", 256, 32, 16, 0, 0, 0, {{0, 1}, {5, 1}}},
      {"x16 masks 2", 256, 32, 16, 1, 12, 2, {{0, 5}, {5, 5}, {12, 5}}},
      {"x16 masks 1", 1024, 64, 16, 1, 7, 1, {{0, 3}, {7, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    params.page_size = c.pageSize;
    params.spare_size = c.spareSize;
    params.data_width = static_cast<uint8_t>(c.width);
    host.SettingSet("Special BB Mark Valid", c.valid);
    host.SettingSet("Bad Block Marker Offset", c.offset);
    host.SettingSet("Bad Block Mark Masks", c.masks);
    BadBlockMgr* s = Build(174);
    ASSERT_EQ(s->HasSpecialBBmark(), 1);
    std::vector<int16_t> want(64, 0);
    want[63] = 15;
    for (const auto& e : c.codes) want[e.first] = e.second;
    EXPECT_EQ(std::vector<int16_t>(s->GetSpecialBBmark(), s->GetSpecialBBmark() + 64), want);
    Release(s);
  }
  host.SettingSet("Special BB Mark Valid", 1);
  host.SettingSet("Bad Block Marker Offset", 63);
  params.page_size = 2048;
  params.spare_size = 64;
  params.data_width = 8;
  const sim::HostError e = InitError(174);
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "Bad Block Marker Offset outside the mark table.");
}

TEST_F(BremmickTest, Refusals) {
  struct Case {
    uint32_t pageSize, spareSize, imgBlocks;
    const char* text;
  };
  const Case cases[] = {
      {512, 16, 4096, "Spare area too small for the table codes"},
      {2048, 64, 84, "Image blks do not reach the five table blocks"},
      {2048, 64, 4097, "Image blks exceed device blks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    params.page_size = c.pageSize;
    params.spare_size = c.spareSize;
    params.img_blocks = c.imgBlocks;
    const sim::HostError e = InitError(174);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
  }
}

}  // namespace
