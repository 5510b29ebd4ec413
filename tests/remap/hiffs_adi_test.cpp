// Scheme 163: the boot area, the reserve pool and the map blocks' pages, read back by a
// reader of the map page and the HiFFS page code written from its table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/remap/pool_rig.h"

namespace {

using bbmtest::HostErrorOf;
using pooltest::Le32;
using Bytes = std::vector<uint8_t>;
// Stands for two things below: the physical number a failed socket gets for a block, and an
// all-0xFF word read back from a page.
constexpr uint32_t kNo = 0xFFFFFFFFu;

// The code of 512 bytes on an 8-bit device, from its table: with a = 8 x offset + bit,
// bits 7..0 of byte 0 a8=1 a8=0 a7=1 a7=0 a6=1 a6=0 a5=1 a5=0, byte 1 a0 a11 a10 a9,
// byte 2 a4 a3 a2 a1 (each =1 then =0); every bit the complement of its parity.
Bytes HiffsCode(const uint8_t* d) {
  // Row is the code byte, column the address bit whose two parities share a bit pair, highest pair
  // first.
  const int order[3][4] = {{8, 7, 6, 5}, {0, 11, 10, 9}, {4, 3, 2, 1}};
  unsigned c[3] = {};
  for (unsigned off = 0; off < 512; ++off)
    for (unsigned bit = 0; bit < 8; ++bit) {
      if (((d[off] >> bit) & 1) == 0) continue;
      const unsigned a = 8 * off + bit;
      // Each set data bit toggles one bit in each of the 12 pairs: the upper if its address bit is
      // 1, the lower if 0. With only bit 0 of byte 0 set, a = 0, so each c[b] is 0x55 and the
      // result AA AA AA. An all-0xFF sector has even parities and gives FF FF FF.
      for (int b = 0; b < 3; ++b)
        for (int q = 0; q < 4; ++q) c[b] ^= 1u << (7 - 2 * q - (((a >> order[b][q]) & 1) ? 0 : 1));
    }
  return {static_cast<uint8_t>(~c[0]), static_cast<uint8_t>(~c[1]), static_cast<uint8_t>(~c[2])};
}

class HiffsAdiTest : public pooltest::PoolRig {
 protected:
  // Called before each Scan or InitError that depends on the two values.
  void Settings(uint32_t version, uint32_t boot) {
    host.SettingSet("HiFFS Version", version);
    host.SettingSet("BootCode SizeBlock", boot);
  }
};

TEST_F(HiffsAdiTest, BootAreaPoolAndMapPages) {
  params.blk_bad_max = 118;  // N 120: one map page
  Settings(0, 6);
  // DUT 0 a data block; DUT 1 boot blocks 2 and 5; DUT 2 a bad P; DUT 3 a bad top block.
  BadBlockMgr* s = Scan(163, {{100}, {2, 5}, {3976}, {4095, 300}});
  // 120 is the 118 reserve blocks plus two map blocks, so p is 3976, the block marked bad on DUT
  // 2.
  const uint32_t p = 4096 - 120;
  EXPECT_EQ(s->NumBlocksProgGet(), 4096u - 118);
  // The boot area spans 8 blocks whatever its used size: with 6 used, blocks 6 and 7 are padding
  // and stay unselected, and 8 is selected again.
  for (uint32_t b : {5u, 6u, 7u, 8u}) EXPECT_EQ(host.SectorSelectedGet(SECTOR_MAP_PROG, b), b < 6 || b > 7) << b;
  const uint32_t boot[6] = {0, 1, 3, 4, 6, 7};
  for (uint32_t log = 0; log < 6; ++log) EXPECT_EQ(Phys(s, log)[1], boot[log]);
  // Replacements are taken from the top of the device downwards; on DUT 3 block 4095 is bad, so
  // block 300 goes to 4094.
  EXPECT_EQ(Phys(s, 100), (std::vector<uint32_t>{4095, 100, 100, 100}));
  EXPECT_EQ(Phys(s, 300)[3], 4094u);
  EXPECT_EQ(Phys(s, p), (std::vector<uint32_t>{p, p, p + 1, p}));
  EXPECT_EQ(Phys(s, p + 1), (std::vector<uint32_t>{p + 1, p + 1, p + 2, p + 1}));
  for (uint32_t m = 0; m < 2; ++m) {
    BadBlockMgr::DATA_MODE_E mode{};
    const auto pages = Pages(s, p + m, 0, &mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (uint32_t i = 0; i < 4; ++i) {
      SCOPED_TRACE("map block " + std::to_string(m) + " DUT " + std::to_string(i));
      const uint8_t* pg = pages[i];
      EXPECT_EQ(Bytes(pg, pg + 4), (Bytes{0x0E, 0xC7, 0xB3, 0x5D}));
      EXPECT_EQ(Le32(pg + 4), m);  // sequence: page + block index x 1
      EXPECT_EQ(Le32(pg + 8), 0u);
      uint32_t sum = 0;
      // The sum covers words 0 to 126 modulo 2^32 and is stored in word 127, so the page code
      // below must be taken with it in place.
      for (int k = 0; k < 127; ++k) sum += Le32(pg + 4 * k);
      EXPECT_EQ(Le32(pg + 508), sum);
      // Entry k describes block p + k: 0x00FFFFFF is unused, 0x00FFFFFC a map block, 0x00FFFFF9 a
      // bad block, anything else the block replaced there. Entry 119 is block 4095, hence 100 on
      // DUT 0. DUT 1 keeps the plain table, as bad boot blocks are skipped, not replaced.
      std::vector<uint32_t> want(120, 0x00FFFFFF);
      want[i == 2 ? 1 : 0] = want[i == 2 ? 2 : 1] = 0x00FFFFFC;
      if (i == 0) want[119] = 100;
      if (i == 2) want[0] = 0x00FFFFF9;
      // The comma keeps both assignments under the if.
      if (i == 3) want[119] = 0x00FFFFF9, want[118] = 300;
      for (uint32_t k = 0; k < 120; ++k) ASSERT_EQ(Le32(pg + 12 + 4 * k), want[k]) << k;
      const uint8_t* sp = pg + 2048;
      Bytes spare = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
      for (uint8_t b : HiffsCode(pg)) spare.push_back(b);
      for (uint8_t b : {0xFF, 0xFF, 0xFF, 0x00, 0xFF}) spare.push_back(b);
      EXPECT_EQ(Bytes(sp, sp + 16), spare);
      EXPECT_EQ(Bytes(sp + 16, sp + 64), Bytes(48, 0xFF));
    }
    BadBlockMgr::DATA_MODE_E mode1{};
    const auto blank = Pages(s, p + m, 1, &mode1);
    EXPECT_EQ(mode1, BadBlockMgr::DATA_MODE_SHARED);
    EXPECT_EQ(Bytes(blank[0], blank[0] + 2112), Bytes(2112, 0xFF));
  }
  EXPECT_EQ(s->NumWordsProgPerPageGet(p, 0), 2048u + 64u);
}

TEST_F(HiffsAdiTest, ThreeMapBlocksAndTwoPages) {
  // Version 3 has three map blocks, so N is 119 + 3 = 122, two entries more than the 120 a page
  // holds.
  params.blk_bad_max = 119;  // N 122: two map pages
  Settings(3, 8);
  BadBlockMgr* s = Scan(163, {{}, {}, {}, {}});
  const uint32_t p = 4096 - 122;
  for (uint32_t m = 0; m < 3; ++m)
    for (uint32_t page = 0; page < 2; ++page) {
      BadBlockMgr::DATA_MODE_E mode{};
      const uint8_t* pg = Pages(s, p + m, page, &mode)[0];
      // The sequence runs on across the copies: page 1 of the third block is 1 + 2 * 2 = 5.
      EXPECT_EQ(Le32(pg + 4), page + 2 * m);
      EXPECT_EQ(Le32(pg + 8), page);
      if (page == 1) {
        EXPECT_EQ(Le32(pg + 12), 0x00FFFFFFu);  // entry 120
        EXPECT_EQ(Le32(pg + 12 + 4), 0x00FFFFFFu);
        // Only entries 120 and 121 exist on this page; the slot after them is plain 0xFF fill, not
        // the unused-entry value.
        EXPECT_EQ(Le32(pg + 12 + 8), kNo);
      } else {
        EXPECT_EQ(Le32(pg + 12 + 4 * m), 0x00FFFFFCu);
      }
    }
}

TEST_F(HiffsAdiTest, BootAreaOverflowFailsOneSocket) {
  Settings(0, 6);
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  Mark();
  // Three bad blocks among the first 8 leave 5 good ones for 6 boot blocks.
  BadBlockMgr* s = Scan(163, {{}, {}, {1, 3, 7}, {}});
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].mask, 4u);
  EXPECT_EQ(Events().back(),
            "There are too many bad blocks in boot partition on the device need:2 blocks of padding on DUT2 \n");
  EXPECT_EQ(Phys(s, 0), (std::vector<uint32_t>{0, 0, kNo, 0}));
  BadBlockMgr::DATA_MODE_E mode{};
  // blk_bad_max is not set in this test, so the 82 depends on the rig's default.
  EXPECT_EQ(Pages(s, 4096 - 82, 0, &mode)[2], nullptr);
}

TEST_F(HiffsAdiTest, WidePagesSwapAndRefusals) {
  params.page_size = 1024;
  params.spare_size = 32;
  params.data_width = 16;
  Settings(0, 8);
  BadBlockMgr* s = Scan(163, {{}, {}, {}, {}});
  BadBlockMgr::DATA_MODE_E mode{};
  const uint8_t* pg = Pages(s, 4096 - 82, 0, &mode)[0];
  // The same four bytes as on the 8-bit part, swapped within each 16-bit word.
  EXPECT_EQ(Bytes(pg, pg + 4), (Bytes{0xC7, 0x0E, 0x5D, 0xB3}));
  Release(s);
  // Back to the 8-bit part, so that each refusal has a single cause.
  params.page_size = 2048;
  params.spare_size = 64;
  params.data_width = 8;
  struct Case {
    uint32_t boot, imgBlocks;
    const char* text;
  };
  for (const Case& c :
       {Case{9, 4096, "BootCode SizeBlock is above 8"}, Case{8, 4000, "Image blks do not cover the device"}}) {
    SCOPED_TRACE(c.text);
    Settings(0, c.boot);
    params.img_blocks = c.imgBlocks;
    const sim::HostError e = InitError(163);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
  }
  host.SettingErase("HiFFS Version");
  // Undoes the last case's 4000, leaving the erased setting as the only fault.
  params.img_blocks = 4096;
  EXPECT_EQ(InitError(163).text, "Missing parameter: HiFFS Version");
}

}  // namespace
