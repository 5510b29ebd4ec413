// Scheme 11: the pool replacements and block 0's map page, read back by a reader of its
// {bad, replacement} pairs.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "tests/remap/pool_rig.h"

namespace {

using bbmtest::HostErrorOf;
using Bytes = std::vector<uint8_t>;
constexpr uint32_t kNo = 0xFFFFFFFFu;

class FsTest : public pooltest::PoolRig {
 protected:
  void Small() {
    params.dev_blocks = params.img_blocks = 1024;
    params.blk_bad_max = 20;
  }
  // The pairs from byte 8 up to the first FF FF FF FF, and whether only 0xFF follows.
  static std::vector<std::pair<uint16_t, uint16_t>> Pairs(const uint8_t* p, size_t bytes, bool msbFirst, bool* clean) {
    std::vector<std::pair<uint16_t, uint16_t>> out;
    size_t at = 8;
    const auto u16 = [&](size_t o) {
      return static_cast<uint16_t>(msbFirst ? p[o] << 8 | p[o + 1] : p[o] | p[o + 1] << 8);
    };
    for (; at + 4 <= bytes && !(u16(at) == 0xFFFF && u16(at + 2) == 0xFFFF); at += 4)
      out.push_back({u16(at), u16(at + 2)});
    *clean = true;
    for (; at < bytes; ++at) *clean &= p[at] == 0xFF;
    return out;
  }
};

TEST_F(FsTest, PoolAndMapPage) {
  Small();
  Mark();
  BadBlockMgr* s = Scan(11, {{}, {7, 1004}, {3, 500, 1023}, {}});
  const auto posted = [&] {
    const std::vector<std::string> ev = Events();
    return std::find(ev.begin(), ev.end(), "No image page get.\n") != ev.end();
  };
  EXPECT_TRUE(posted());
  EXPECT_EQ(s->NumBlocksProgGet(), 1004u);
  EXPECT_EQ(Phys(s, 7), (std::vector<uint32_t>{7, 1005, 7, 7}));
  EXPECT_EQ(Phys(s, 3), (std::vector<uint32_t>{3, 3, 1004, 3}));
  EXPECT_EQ(Phys(s, 500), (std::vector<uint32_t>{500, 500, 1005, 500}));
  BadBlockMgr::DATA_MODE_E mode{};
  const auto pages = Pages(s, 0, 0, &mode);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  const size_t bytes = s->m_page_sz_bytes;
  const std::vector<std::pair<uint16_t, uint16_t>> want[4] = {
      {}, {{7, 1005}, {1004, 1006}}, {{3, 1004}, {500, 1005}, {1023, 1006}}, {}};
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("DUT " + std::to_string(i));
    EXPECT_EQ(Bytes(pages[i], pages[i] + 8), Bytes(8, 0x5A));  // the image's first 8 bytes
    bool clean = false;
    EXPECT_EQ(Pairs(pages[i], bytes, false, &clean), want[i]);
    EXPECT_TRUE(clean);
  }
  EXPECT_EQ(Bytes(pages[1] + 8, pages[1] + 16), (Bytes{0x07, 0x00, 0xED, 0x03, 0xEC, 0x03, 0xEE, 0x03}));
  EXPECT_EQ(Pages(s, 0, 1, &mode)[1], m_window.data());
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
  Release(s);
  // "No image page get.\n" at every Initialize.
  Mark();
  s = Build(11);
  EXPECT_TRUE(posted());
}

// A pool whose good blocks run out: the bad pool blocks, last in the list, get 0xFFFF,
// never a block past the device (within the framework's limit the data blocks are
// always served).
TEST_F(FsTest, PoolShortfall) {
  Small();
  params.blk_bad_max = 4;  // pool 1020 .. 1023
  Mark();
  BadBlockMgr* s = Scan(11, {{10, 1020, 1021}, {10, 11, 1022, 1023}, {}, {}});
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(Phys(s, 10), (std::vector<uint32_t>{1022, 1020, 10, 10}));
  EXPECT_EQ(Phys(s, 11), (std::vector<uint32_t>{11, 1021, 11, 11}));
  BadBlockMgr::DATA_MODE_E mode{};
  const auto pages = Pages(s, 0, 0, &mode);
  using Pairs_ = std::vector<std::pair<uint16_t, uint16_t>>;
  bool clean = false;
  EXPECT_EQ(Pairs(pages[0], s->m_page_sz_bytes, false, &clean), (Pairs_{{10, 1022}, {1020, 1023}, {1021, 0xFFFF}}));
  EXPECT_EQ(Pairs(pages[1], s->m_page_sz_bytes, false, &clean),
            (Pairs_{{10, 1020}, {11, 1021}, {1022, 0xFFFF}, {1023, 0xFFFF}}));
}

// The map page's pairs stay in the main area, off the factory mark at spare
// byte 0: 510 pairs fit on a 2,048-byte page, a socket listing 511 fails alone
// and is handed no page, though the maximum admits 526.
TEST_F(FsTest, PairsStayBelowTheMark) {
  params.blk_bad_max = 526;
  std::vector<uint32_t> fit, over;
  for (uint32_t b = 1; b <= 510; ++b) fit.push_back(b);
  over = fit;
  over.push_back(511);
  Mark();
  BadBlockMgr* s = Scan(11, {fit, over, {}, {}});
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].mask, 0x2);
  const std::vector<std::string> ev = Events();
  EXPECT_NE(std::find(ev.begin(), ev.end(), "Too many bad blocks for the map page on DUT2: 511, at most 510 \n"),
            ev.end());
  BadBlockMgr::DATA_MODE_E mode{};
  const auto pages = Pages(s, 0, 0, &mode);
  EXPECT_EQ(pages[1], nullptr);
  bool clean = false;
  const auto pairs = Pairs(pages[0], s->m_page_sz_bytes, false, &clean);
  ASSERT_EQ(pairs.size(), 510u);
  EXPECT_EQ(pairs.back(), (std::pair<uint16_t, uint16_t>{510, 3570 + 509}));
  EXPECT_TRUE(clean);  // 0xFF from byte 2,048 on, the mark included
  EXPECT_EQ(Pages(s, 5, 0, &mode)[1], nullptr);
  EXPECT_EQ(Phys(s, 5)[1], kNo);
}

TEST_F(FsTest, BlockZeroWidePagesAndLimits) {
  Small();
  params.page_size = 1024;
  params.spare_size = 32;
  params.data_width = 16;
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  Mark();
  BadBlockMgr* s = Build(11);
  Report(s, {{}, {}, {0, 9}, {}});
  s->BadBlocksReadNotify();
  const std::vector<std::string> ev = Events();
  EXPECT_NE(std::find(ev.begin(), ev.end(), "Block 0 for map table is bad on DUT3."), ev.end());
  BadBlockMgr::DATA_MODE_E mode{};
  const uint8_t* p = Pages(s, 0, 0, &mode)[2];
  bool clean = false;
  // Most significant byte first: the bus writes the word little-endian.
  EXPECT_EQ(Pairs(p, s->m_page_sz_bytes, true, &clean),
            (std::vector<std::pair<uint16_t, uint16_t>>{{0, 1004}, {9, 1005}}));
  Release(s);

  params.page_size = 512;
  params.spare_size = 16;
  params.data_width = 8;
  struct Case {
    uint32_t max;
    uint64_t image;
    uint32_t code;
    const char* text;
  };
  const uint64_t user = uint64_t{528} * 32 * (1024 - 20);
  params.pages_per_blk = 32;
  for (const Case& c : {Case{131, 0, 553, "Too many bad blocks for the map page"}, Case{20, user + 1, 41, nullptr}}) {
    SCOPED_TRACE(c.max);
    params.blk_bad_max = c.max;
    host.ImageSourceSet(c.image, [](uint64_t, uint8_t* dst, uint32_t n) { std::memset(dst, 0xFF, n); });
    const sim::HostError e = InitError(11);
    EXPECT_EQ(e.code, c.code);
    if (c.text != nullptr) {
      EXPECT_EQ(e.text, c.text);
    }
  }
  host.ImageSourceSet(0, nullptr);
}

}  // namespace
