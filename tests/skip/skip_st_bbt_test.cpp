// The ST skip scheme with its in-band table, at scheme level: placement of
// the two copies, the pages decoded by a reader of the format with parity
// from a bit-at-a-time encoder, the pre-programmed main block, the room
// below the tables and the read-back during the scan.
#include <cstring>

#include "bbm/skip/BBMgr_ST_SKIP_BBT.h"
#include "skip_fixture.h"
#include "st_bbt_reader.h"

namespace skiptest {
namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<uint8_t>;

Bytes Hex(const char* s) {
  Bytes out;
  unsigned v = 0, n = 0;
  for (; *s != '\0'; ++s) {
    if (*s == ' ') continue;
    v = v * 16 + static_cast<unsigned>(*s <= '9' ? *s - '0' : *s - 'a' + 10);
    if (++n == 2) {
      out.push_back(static_cast<uint8_t>(v));
      v = n = 0;
    }
  }
  return out;
}

class StSkip : public SkipRig {
 protected:
  // Page `page` of logical block `blk` for each socket, with its mode.
  std::pair<BadBlockMgr::DATA_MODE_E, std::array<Bytes, 4>> Fetch(BadBlockMgr* s, uint32_t blk, uint32_t page) {
    Bytes window(2112, 0x77);
    ImagePageInfo w{};
    w.beg_data_p = window.data();
    w.end_data_p = window.data() + window.size() - 1;
    w.beg_addr = (uint64_t{blk} * 64 + page) * 2112;
    w.num_sectors = 1;
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    uint8_t* ptr[4] = {};
    s->PageDataGet(blk, page, mode, ptr, w);
    std::array<Bytes, 4> out;
    for (unsigned i = 0; i < 4; ++i) {
      if (ptr[i] == nullptr) continue;
      EXPECT_NE(ptr[i], window.data());
      out[i].assign(ptr[i], ptr[i] + 2112);
    }
    return {mode, out};
  }
  // The engine's read-back of `pages` (one 16-bit item per byte on x8).
  static int Analyze(BadBlockMgr* s, int k, const std::array<Bytes, 4>& pages) {
    std::array<std::vector<uint16_t>, 4> items;
    uint16_t* ptr[4];
    for (unsigned i = 0; i < 4; ++i) {
      items[i].assign(2112, 0xFFFF);
      for (size_t b = 0; b < pages[i].size(); ++b) items[i][b] = static_cast<uint16_t>(0xA500 | pages[i][b]);
      ptr[i] = items[i].data();
    }
    return s->BB_TableAnalyzeResult(k, ptr);
  }
};

TEST_F(StSkip, TwoCopiesInTheTopGoodBlocksOfEachSocket) {
  BadBlockMgr* s = Build(285);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->NumBlocksProgGet(), 4018u);
  EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, 4016));
  EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, 4017));
  const std::vector<uint32_t> bad[4] = {{}, {7, 4095}, {4094, 4095}, {4092, 4093, 4095}};
  Report(s, {bad[0], bad[1], bad[2], bad[3]});
  Mark();
  EXPECT_FALSE(s->BadBlocksReadNotify());
  EXPECT_THAT(Events(), ElementsAre("Can't find the block for bad block table in the last 4 blocks on SKT 1. \n"));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].op, AlgorithmTypes::READ);
  EXPECT_EQ(Reports()[0].mask, 0x8);
  // DUT 3 (failed) has only 4094 good among them.
  EXPECT_EQ(Translate(s, 4017), (Phys{4095, 4094, 4093, 4094}));
  EXPECT_EQ(Translate(s, 4016), (Phys{4094, 4093, 4092, BadBlockMgr::kNoBlock}));
  EXPECT_EQ(Translate(s, 7), (Phys{7, 8, 7, 7}));

  const Bytes mainEcc =
      Hex("00 72 db 19 57 c4 5a ea 2c 4a 2d 64 f0 28 fa b5 1e 24 90 b6 57 51 f8 df 42 90 1a bb 5d 55 ab 59");
  const Bytes mirrorEcc =
      Hex("71 df 01 22 b0 e5 80 95 65 7b 4a 5a a8 9d 02 53 dd 5a af 70 c3 a5 35 3d 76 12 17 07 28 04 cd 05");
  const Bytes erasedEcc =
      Hex("4e 58 0c 7d 69 8f 04 46 3c 7c c2 8e 2a 3e e1 ba ef 92 dd ec e5 65 8c c8 8e f1 65 c0 03 33 d9 30");
  for (uint32_t blk : {4016u, 4017u}) {
    SCOPED_TRACE(blk);
    const auto [mapMode, maps] = Fetch(s, blk, 0);
    EXPECT_EQ(mapMode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (unsigned i = 0; i < 4; ++i) {
      const stbbt::MapPage m = stbbt::ReadMap(maps[i], 4096);
      EXPECT_EQ(m.bad, bad[i]) << i;
      EXPECT_TRUE(m.othersGood);
      EXPECT_TRUE(m.parityOk) << i;
    }
    const auto [infoMode, infos] = Fetch(s, blk, 63);
    EXPECT_EQ(infoMode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    const stbbt::InfoPage info = stbbt::ReadInfo(infos[2]);
    EXPECT_EQ(info.signature, blk == 4017 ? "Bbt0" : "1tbB");
    EXPECT_EQ(info.version, 1);
    EXPECT_EQ(info.text, "STMicroelectronics U-Boot (stm24_0120)");
    // The stored constants, not the code's parity.
    EXPECT_EQ(info.ecc0, blk == 4017 ? mainEcc : mirrorEcc);
    EXPECT_EQ(info.ecc1, erasedEcc);
    EXPECT_EQ(infos[0], infos[3]);
    // Pages between are not programmed.
    const auto [midMode, mid] = Fetch(s, blk, 5);
    EXPECT_EQ(midMode, BadBlockMgr::DATA_MODE_SHARED);
    EXPECT_TRUE(mid[0].empty());
  }
  // A clean map page is 0xFF before encoding.
  const Bytes clean = Fetch(s, 4017, 0).second[0];
  EXPECT_EQ(Bytes(clean.begin(), clean.begin() + 1024), Bytes(1024, 0xFF));

  // The main block is pre-programmed.
  EXPECT_EQ(s->GetNumBlocksPreProg(), 1);
  Phys phys{};
  Mark();
  EXPECT_EQ(s->GetPreProgBlock(0, phys.data()), 4017);
  EXPECT_EQ(phys, (Phys{4095, 4094, 4093, 4094}));
  EXPECT_THAT(Events(), ElementsAre("PreProgram (BB-table) Block # 4095 "));
  Release(s);
}

TEST_F(StSkip, DataBlocksStayBelowTheMirror) {
  std::vector<uint32_t> fewer, many;
  for (uint32_t b = 100; b < 178; ++b) fewer.push_back(b);  // 78
  for (uint32_t b = 100; b < 179; ++b) many.push_back(b);   // 79 = max - 1
  BadBlockMgr* s = Build(285);
  ASSERT_NE(s, nullptr);
  Report(s, {fewer, many});
  Mark();
  EXPECT_FALSE(s->BadBlocksReadNotify());
  EXPECT_THAT(Events(), ElementsAre("Not enough good blocks on Skt3: 4018 needed, 4017 good"));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].mask, 0x2);
  EXPECT_EQ(Translate(s, 4015), (Phys{4093, 4094, 4015, 4015}));
  EXPECT_EQ(Translate(s, 4016)[0], 4094u);
  Release(s);
}

TEST_F(StSkip, ReadBackDecidesBetweenMarksAndTables) {
  BadBlockMgr* s = Build(285);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
  EXPECT_EQ(s->BB_TableGetNumPages(), 8);
  for (int k = 0; k < 8; ++k) {
    int blk = 0, page = 0;
    EXPECT_EQ(s->BB_TableQueryPage(k, blk, page), 1);
    EXPECT_EQ(blk, 4095 - k / 2);
    EXPECT_EQ(page, k % 2 == 0 ? 0 : 63);
  }
  // Tables as a first job wrote them, from its own pages.
  Report(s, {{5}, {6, 4095}, {}, {}});
  s->BadBlocksReadNotify();
  const Bytes map0 = Fetch(s, 4017, 0).second[0], map1 = Fetch(s, 4017, 0).second[1];
  const Bytes mainInfo = Fetch(s, 4017, 63).second[0], mirrorInfo = Fetch(s, 4016, 63).second[0];
  const Bytes erased(2112, 0xFF);

  struct Case {
    const char* name;
    // Per socket, what blocks 4095 .. 4092 hold: map and information pages.
    std::array<std::array<std::pair<Bytes, Bytes>, 4>, 4> parts;
    int info;                  // BB_GetBadBlockInfo
    std::vector<uint8_t> map;  // per block 5, 6, 4095: the sockets marked bad
    std::vector<std::string> events;
    uint16_t programFails;
  };
  const std::pair<Bytes, Bytes> none{erased, erased};
  const std::array<std::pair<Bytes, Bytes>, 4> fresh{none, none, none, none};
  const std::array<std::pair<Bytes, Bytes>, 4> t0{std::pair<Bytes, Bytes>{map0, mainInfo},
                                                  std::pair<Bytes, Bytes>{map0, mirrorInfo}, none, none};
  // Socket 1's main lies in 4094 under a bad 4095 (read erased).
  const std::array<std::pair<Bytes, Bytes>, 4> t1{none, std::pair<Bytes, Bytes>{map1, mainInfo},
                                                  std::pair<Bytes, Bytes>{map1, mirrorInfo}, none};
  // Only a mirror: not a table.
  const std::array<std::pair<Bytes, Bytes>, 4> mirrorOnly{std::pair<Bytes, Bytes>{map0, mirrorInfo}, none, none, none};
  const Case cases[] = {
      {"all new", {fresh, fresh, fresh, fresh}, 0, {0, 0, 0}, {}, 0},
      {"all re-programmed", {t0, t1, t0, t0}, 1, {0xD, 0x2, 0x2}, {}, 0},
      {"one new", {t0, t1, fresh, t0}, 0, {}, {"BYTE 11 will to disable re-program ones\n"}, 0xB},
      {"mirror only", {mirrorOnly, fresh, fresh, fresh}, 0, {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    board.ActiveMaskSet(0xF);
    EXPECT_EQ(s->BB_InitialHandleBBMark(), 1);
    Mark();
    for (int k = 0; k < 8; ++k) {
      std::array<Bytes, 4> pages;
      for (unsigned i = 0; i < 4; ++i) pages[i] = k % 2 == 0 ? c.parts[i][k / 2].first : c.parts[i][k / 2].second;
      EXPECT_EQ(Analyze(s, k, pages), 1);
    }
    std::vector<uint8_t> info(4096, 0x77);
    EXPECT_EQ(s->BB_GetBadBlockInfo(info.data()), c.info);
    EXPECT_EQ(Events(), c.events);
    if (c.programFails != 0) {
      ASSERT_EQ(Reports().size(), 1u);
      EXPECT_EQ(Reports()[0].op, AlgorithmTypes::PROGRAM);
      EXPECT_EQ(Reports()[0].mask, c.programFails);
    } else {
      EXPECT_TRUE(Reports().empty());
    }
    if (c.info == 1) {
      EXPECT_EQ(info[5], c.map[0]);
      EXPECT_EQ(info[6], c.map[1]);
      EXPECT_EQ(info[4095], c.map[2]);
      EXPECT_EQ(std::count(info.begin(), info.end(), 0), 4093);
    } else {
      EXPECT_EQ(info, std::vector<uint8_t>(4096, 0x77));
    }
  }
  Release(s);
}

TEST_F(StSkip, SetUpErrors) {
  struct Case {
    uint32_t image;      // blocks of the job's data file
    uint32_t imgBlocks;  // the part's image, which the host holds
    const char* text;
  };
  const Case cases[] = {
      {4017, 4096, nullptr},
      {16, 4096, nullptr},
      {16, 4017, "The image must reach blocks 4016 and 4017, which hold the bad block tables."},
      {4096, 4017, "The image must reach blocks 4016 and 4017, which hold the bad block tables."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "accepted" : c.text);
    params.img_blocks = c.imgBlocks;
    host.ImageSourceSet(uint64_t{c.image} * 64 * 2112,
                        [](uint64_t, uint8_t* dst, uint32_t n) { std::memset(dst, 0xFF, n); });
    host.SettingSet("Bad block handling type", 285);
    BadBlockMgr* m = BadBlockMgr::Construct(&params, nullptr);
    ASSERT_NE(m, nullptr);
    if (c.text == nullptr) {
      EXPECT_EQ(m->Initialize(), 0);
      auto* st = static_cast<BBMgr_ST_SKIP_BBT*>(m);
      uint16_t words[2112] = {};
      uint8_t out[2112];
      const sim::HostError e = HostErrorOf([&] { st->Flexmemcpy(out, words, 0, 4); });
      EXPECT_EQ(e.text, "Flexmemcpy Error\n");
    } else {
      const sim::HostError e = HostErrorOf([&] { m->Initialize(); });
      EXPECT_EQ(e.code, 553u);
      EXPECT_EQ(e.text, c.text);
      EXPECT_EQ(e.file, "..\\BBMgr_ST_SKIP_BBT");
    }
    m->DeleteObj();
    EXPECT_EQ(host.MemLiveCount(), 0u);
  }
  // A refused allocation of the table info.
  params.img_blocks = 4096;
  host.MemFailNth(3);
  BadBlockMgr* f = BadBlockMgr::Construct(&params, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(HostErrorOf([&] { f->Initialize(); }).text, "Malloc is not successful.");
  f->DeleteObj();
  EXPECT_EQ(host.MemLiveCount(), 0u);
}

}  // namespace
}  // namespace skiptest
