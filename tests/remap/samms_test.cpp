// Scheme 16 on the x16 stand-in (1,024 blocks, 1,024 + 32 words): the shifted image, the
// table block and its BBFI slot stream, read back by a reader of the slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/BBMgr_ECC.h"
#include "tests/remap/pool_rig.h"

namespace {

using bbmtest::HostErrorOf;
using Bytes = std::vector<uint8_t>;
constexpr uint32_t kPage = 2112;  // bytes

class SamMsTest : public pooltest::PoolRig {
 protected:
  SamMsTest() {
    params.dev_blocks = params.img_blocks = 1024;
    params.page_size = 1024;
    params.spare_size = 32;
    params.data_width = 16;
    params.blk_bad_max = 20;
    // Image byte o: (o / 7) & 0xFF up to page 0 of block 1,003 (the last the
    // shifted image programs), erased after it; the first page's spare a
    // marked template.
    ImageWithDataUpTo(kKeptFrom);
  }
  static constexpr uint64_t kKeptFrom = (uint64_t{1003} * 64 + 1) * kPage;  // block 1,003 page 1
  void ImageWithDataUpTo(uint64_t end, uint64_t extra = 0) {
    host.ImageSourceSet(uint64_t{1024} * 64 * kPage, [end, extra](uint64_t off, uint8_t* dst, uint32_t n) {
      for (uint32_t k = 0; k < n; ++k) {
        const uint64_t o = off + k;
        dst[k] = o < end || (extra != 0 && o == extra) ? static_cast<uint8_t>(o / 7) : 0xFF;
      }
    });
  }
  ~SamMsTest() override { host.ImageSourceSet(0, nullptr); }
  // Slot s of the table block's pages 1 ..: page 1 + s / 1,024, word s % 1,024.
  static uint16_t SlotOf(const std::vector<Bytes>& pages, uint32_t s) {
    const Bytes& p = pages[s / 1024];
    return static_cast<uint16_t>(p[2 * (s % 1024)] | p[2 * (s % 1024) + 1] << 8);
  }
  std::vector<Bytes> TablePages(BadBlockMgr* s, uint32_t dut) {
    std::vector<Bytes> out;
    for (uint32_t pg = 1; pg < 4; ++pg) {
      BadBlockMgr::DATA_MODE_E mode{};
      const uint8_t* p = Pages(s, 1003, pg, &mode)[dut];
      out.emplace_back(p, p + kPage);
    }
    return out;
  }
};

TEST_F(SamMsTest, TableBlockAndReplacements) {
  BadBlockMgr* s = Scan(16, {{}, {5, 1023}, {5, 1021, 1023}, {}});
  EXPECT_EQ(s->NumBlocksProgGet(), 1004u);
  EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, 1003));
  EXPECT_EQ(Phys(s, 1003), (std::vector<uint32_t>{1023, 1022, 1022, 1023}));
  EXPECT_EQ(Phys(s, 5), (std::vector<uint32_t>{5, 1021, 1020, 5}));
  struct Want {
    uint16_t used;
    std::vector<std::pair<uint32_t, uint16_t>> repl;
  };
  const Want want[4] = {{0, {}}, {3, {{5, 1021}, {1023, 1020}}}, {5, {{5, 1020}, {1021, 1019}, {1023, 1018}}}, {0, {}}};
  Bytes first(kPage);
  for (uint32_t k = 0; k < kPage; ++k) first[k] = static_cast<uint8_t>(k / 7);
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("DUT " + std::to_string(i));
    BadBlockMgr::DATA_MODE_E mode{};
    const uint8_t* p0 = Pages(s, 1003, 0, &mode)[i];
    EXPECT_EQ(Bytes(p0, p0 + kPage), first);  // the image's first page
    const std::vector<Bytes> pages = TablePages(s, i);
    EXPECT_EQ(SlotOf(pages, 0), want[i].used);
    for (uint32_t b = 0; b < 1024; ++b) {
      uint16_t v = 0xFFFF;
      for (const auto& r : want[i].repl)
        if (r.first == b) v = r.second;
      ASSERT_EQ(SlotOf(pages, 1 + b), v) << b;
    }
    // Page 1 is full: the first page's spare with the page's code at bytes 8..10.
    Bytes spare(first.begin() + 2048, first.end());
    make_ecc_512(pages[0].data());
    std::copy(ecc_gen, ecc_gen + 3, spare.begin() + 8);
    EXPECT_EQ(Bytes(pages[0].begin() + 2048, pages[0].end()), spare);
    // Block 1,023's slot opens page 2; the rest of that page, spare included, is 0xFF.
    EXPECT_EQ(Bytes(pages[1].begin() + 2, pages[1].end()), Bytes(kPage - 2, 0xFF));
    EXPECT_EQ(pages[2], Bytes(kPage, 0xFF));
  }
}

// Flash page p of block b holds image page b x 64 + p + 1; the last page of the window's
// last block comes from the image past the window.
TEST_F(SamMsTest, ImageShiftedByOnePage) {
  BadBlockMgr* s = Scan(16, {{}, {}, {}, {}});
  Bytes window(2 * 64 * kPage);
  for (size_t k = 0; k < window.size(); ++k) window[k] = static_cast<uint8_t>(k * 3);
  ImagePageInfo ipi{};
  ipi.beg_data_p = window.data();
  ipi.end_data_p = window.data() + window.size() - 1;
  ipi.beg_addr = 0;
  ipi.beg_sector = 0;
  ipi.num_sectors = 2;
  uint8_t* ptr[4] = {};
  BadBlockMgr::DATA_MODE_E mode{};
  s->PageDataGet(0, 0, mode, ptr, ipi);
  EXPECT_EQ(ptr[0], window.data() + kPage);
  s->PageDataGet(0, 63, mode, ptr, ipi);
  EXPECT_EQ(ptr[0], window.data() + 64 * kPage);
  s->PageDataGet(1, 63, mode, ptr, ipi);
  Bytes next(kPage);
  for (uint32_t k = 0; k < kPage; ++k) next[k] = static_cast<uint8_t>((uint64_t{2} * 64 * kPage + k) / 7);
  EXPECT_EQ(Bytes(ptr[0], ptr[0] + kPage), next);
  // A short fetch leaves 0xFF, never stale bytes.
  host.ImageBufShortNth(1, 100);
  s->PageDataGet(1, 63, mode, ptr, ipi);
  EXPECT_EQ(Bytes(ptr[0], ptr[0] + 100), Bytes(next.begin(), next.begin() + 100));
  EXPECT_EQ(Bytes(ptr[0] + 100, ptr[0] + kPage), Bytes(kPage - 100, 0xFF));
}

// The shifted image ends with page 0 of the table's logical block 1,003: image
// data on its later pages or above it (the replacement pool) has no place on
// a part, and the job is refused.
TEST_F(SamMsTest, ImageDataPastTheLastProgrammedPageIsRefused) {
  struct Case {
    uint64_t byte;     // a data byte past the erased end, 0: none
    const char* text;  // nullptr: accepted
  };
  const uint64_t block = uint64_t{64} * kPage;
  for (const Case& c : {Case{0, nullptr}, Case{kKeptFrom - 1, nullptr},
                        Case{kKeptFrom + 5,
                             "Image data in block 1003, which is kept for the replacement table and its "
                             "pool (blocks 1003-1023)"},
                        Case{1010 * block + 2100,
                             "Image data in block 1010, which is kept for the replacement table "
                             "and its pool (blocks 1003-1023)"}}) {
    SCOPED_TRACE(c.byte);
    ImageWithDataUpTo(kKeptFrom - kPage, c.byte);
    if (c.text == nullptr) {
      BadBlockMgr* s = Scan(16, {{}, {}, {}, {}});
      EXPECT_EQ(s->NumBlocksProgGet(), 1004u);
      Release(s);
      continue;
    }
    const sim::HostError e = InitError(16);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.file, "..\\KeptBlocks");  // the kept-block check
  }
}

TEST_F(SamMsTest, RefusalsAndAnOverfullSocket) {
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  Mark();
  BadBlockMgr* s = Scan(16, {{}, {}, {1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014, 1015}, {}});
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Events().back(), "Number of bad blocks exceeds maximum on dut2");
  EXPECT_EQ(Phys(s, 5), (std::vector<uint32_t>{5, 5, 0xFFFFFFFFu, 5}));
  Release(s);
  struct Case {
    uint32_t width, imgBlocks;
    const char* text;
  };
  for (const Case& c : {Case{8, 1024, "The replacement table needs a 16-bit part"},
                        Case{16, 1000, "Image blks do not reach the table block"}}) {
    SCOPED_TRACE(c.text);
    params.data_width = static_cast<uint8_t>(c.width);
    params.page_size = c.width == 8 ? 2048 : 1024;
    params.spare_size = c.width == 8 ? 64 : 32;
    params.img_blocks = c.imgBlocks;
    const sim::HostError e = InitError(16);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
  }
}

}  // namespace
