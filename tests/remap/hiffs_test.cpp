// Scheme 214's reserve pool and BBM map pages, read back by a reader written from the
// map page's format (magic, sequence, page index, entries, zeros, sum).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/remap/pool_rig.h"

namespace {

using bbmtest::HostErrorOf;
using pooltest::Le32;
using Bytes = std::vector<uint8_t>;
constexpr uint32_t kNo = 0xFFFFFFFFu;

struct MapPage {
  uint32_t sequence, index, sum;
  std::vector<uint32_t> entries;
  bool valid;  // magic, zeros and sum as the format has them
};
MapPage ReadMap(const uint8_t* p) {
  MapPage m{Le32(p + 4), Le32(p + 8), Le32(p + 508), {}, true};
  m.valid = Bytes(p, p + 4) == (Bytes{0x0E, 0xC7, 0xB3, 0x5D}) && Bytes(p + 492, p + 508) == Bytes(16, 0);
  uint32_t sum = 0;
  for (int k = 0; k < 127; ++k) sum += Le32(p + 4 * k);
  m.valid &= sum == m.sum;
  for (int k = 0; k < 120; ++k) m.entries.push_back(Le32(p + 12 + 4 * k));
  return m;
}

class HiffsTest : public pooltest::PoolRig {
 protected:
  BadBlockMgr* Scan(const std::vector<std::vector<uint32_t>>& bad) { return PoolRig::Scan(214, bad); }
  std::vector<const uint8_t*> Page(BadBlockMgr* s, uint32_t blk, uint32_t page, BadBlockMgr::DATA_MODE_E* mode) {
    return Pages(s, blk, page, mode);
  }
};

// N 1,024, max 20 (P 1,002): DUT 0 clean; DUT 1 a bad P; DUT 2 the Part's 5, 9 and 1,023;
// DUT 3 bad pool and data blocks mixed.
TEST_F(HiffsTest, PoolMapsAndTranslation) {
  params.dev_blocks = params.img_blocks = 1024;
  params.blk_bad_max = 20;
  host.SectorMapCommit();
  Mark();
  BadBlockMgr* s = Scan({{}, {1002}, {5, 9, 1023}, {3, 1005, 1010, 1011, 1012}});
  const std::vector<std::string> ev = Events();
  EXPECT_NE(std::find(ev.begin(), ev.end(),
                      "The two sectors(#1003, #1002) of sector table are reserved as 'BBM map blocks' and there "
                      "should be empty in your data file\n"),
            ev.end());
  const uint32_t p = 1002;
  EXPECT_EQ(Phys(s, 1003), (std::vector<uint32_t>{1003, 1004, 1003, 1003}));  // L1: second good at or above P
  EXPECT_EQ(Phys(s, 1002), (std::vector<uint32_t>{1002, 1003, 1002, 1002}));  // L2: first
  EXPECT_EQ(Phys(s, 5), (std::vector<uint32_t>{5, 5, 1022, 5}));
  EXPECT_EQ(Phys(s, 9), (std::vector<uint32_t>{9, 9, 1021, 9}));
  EXPECT_EQ(Phys(s, 3), (std::vector<uint32_t>{3, 3, 3, 1023}));
  // The pool blocks other than the map blocks' logical numbers are left out.
  for (uint32_t b : {1001u, 1002u, 1003u, 1004u, 1023u})
    EXPECT_EQ(host.SectorSelectedGet(SECTOR_MAP_PROG, b), b < 1004) << b;

  std::vector<uint32_t> want[4];
  for (auto& w : want) {
    w.assign(120, kNo);
    for (uint32_t k = 0; k < 22; ++k) w[k] = 0x00FFFFFF;
  }
  want[0][0] = want[0][1] = 0x00FFFFFC;
  want[1][0] = 0x00FFFFF9;
  want[1][1] = want[1][2] = 0x00FFFFFC;
  want[2][0] = want[2][1] = 0x00FFFFFC;
  want[2][1023 - p] = 0x00FFFFF9;
  want[2][1022 - p] = 5;
  want[2][1021 - p] = 9;
  want[3][0] = want[3][1] = 0x00FFFFFC;
  for (uint32_t b : {1005u, 1010u, 1011u, 1012u}) want[3][b - p] = 0x00FFFFF9;
  want[3][1023 - p] = 3;
  BadBlockMgr::DATA_MODE_E mode{};
  const auto m1 = Page(s, 1003, 0, &mode);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  const auto m2 = Page(s, 1002, 0, &mode);
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("DUT " + std::to_string(i));
    const MapPage a = ReadMap(m1[i]), b = ReadMap(m2[i]);
    EXPECT_TRUE(a.valid);
    EXPECT_TRUE(b.valid);
    EXPECT_EQ(a.sequence, 0u);
    EXPECT_EQ(b.sequence, 1u);
    EXPECT_EQ(a.index, 0u);
    EXPECT_EQ(a.entries, want[i]);
    EXPECT_EQ(b.entries, want[i]);
    EXPECT_EQ(a.sum, b.sum - 1);
    EXPECT_EQ(Bytes(m1[i] + 512, m1[i] + s->m_page_sz_bytes), Bytes(s->m_page_sz_bytes - 512, 0xFF));
  }
  // Other pages of the map blocks, and reads, carry the image's data.
  EXPECT_EQ(Page(s, 1003, 1, &mode)[0], m_window.data());
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
  uint8_t* read = nullptr;
  ImagePageInfo ipi{};
  ipi.beg_data_p = m_window.data();
  ipi.end_data_p = m_window.data() + m_window.size() - 1;
  ipi.beg_addr = 1003u * 64 * s->m_page_sz_bytes;
  s->PageDataGetRead(1003, 0, read, ipi);
  EXPECT_EQ(read, m_window.data());
}

// An image shorter than the device: L1, L2 below the pool, their own blocks unused.
TEST_F(HiffsTest, ShortImageAndLimits) {
  params.img_blocks = 2000;
  BadBlockMgr* s = Scan({{}, {}, {}, {}});
  EXPECT_EQ(s->NumBlocksProgGet(), 2000u);
  EXPECT_EQ(Phys(s, 2000 - 81), (std::vector<uint32_t>{4015, 4015, 4015, 4015}));
  EXPECT_EQ(Phys(s, 2000 - 82), (std::vector<uint32_t>{4014, 4014, 4014, 4014}));
  Release(s);
  struct Case {
    uint32_t max;
    bool refused;
  };
  for (const Case c : {Case{118, false}, Case{119, true}, Case{120, true}, Case{121, true}}) {
    SCOPED_TRACE(c.max);
    params.img_blocks = 4096;
    params.blk_bad_max = c.max;
    host.SettingSet("Bad block handling type", 214);
    BadBlockMgr* r = BadBlockMgr::Construct(&params, nullptr);
    ASSERT_NE(r, nullptr);
    Mark();
    if (c.refused) {
      const sim::HostError e = HostErrorOf([&] { r->Initialize(); });
      EXPECT_EQ(e.code, 553u);
      EXPECT_EQ(e.text, "Too many bad block allowed");
      // Past 120 the line of the map's own limit; 119 and 120 say why the pool does not fit.
      const std::string line =
          c.max > 120 ? "ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #"
                      : "ERROR: ONLY 118 bad blocks at maximum supported (the map page's 120 entries hold the pool of "
                        "m_blk_bad_max + 2 blocks), but currently m_blk_bad_max = #";
      EXPECT_EQ(Events().back(), line + std::to_string(c.max) + "\n");
    } else {
      EXPECT_EQ(r->Initialize(), 0);
    }
    r->DeleteObj();
  }
}

// A socket the framework fails for too many bad blocks gets no block and no data.
TEST_F(HiffsTest, SocketOverTheMaximumIsLeftOut) {
  params.blk_bad_max = 4;
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  BadBlockMgr* s = Scan({{}, {10, 11, 12, 13, 14}, {}, {}});
  EXPECT_EQ(Phys(s, 10), (std::vector<uint32_t>{10, kNo, 10, 10}));
  BadBlockMgr::DATA_MODE_E mode{};
  EXPECT_EQ(Page(s, 10, 0, &mode)[1], nullptr);
  EXPECT_EQ(Page(s, 4096 - 5, 0, &mode)[1], nullptr);
}

}  // namespace
