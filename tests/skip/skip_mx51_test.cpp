// Scheme 177 on the contract driver. This device's 2,048 + 64-byte part stops
// the job at Initialize; the formats are checked on a 4,096 + 224-byte
// geometry: the configuration image patched per socket and chunks 0-1
// re-sealed in pages 0-3 of the four highest good blocks, and the "BADT"
// page of the block the region table names last; read with readers of the
// formats written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/codec/mx51_bch_oracle.h"
#include "tests/skip/skip_readers.h"
#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"

namespace {

using skipread::Le32;
using skipread::PutLe32;
using testsupport::Geometry;
using testsupport::SchemeDriver;

constexpr uint32_t kN = 64, kPages = 4, kMax = 8, kPageBytes = 4320, kChunk = 538;
constexpr uint32_t kConfigBytes = 4 * kPageBytes;
constexpr uint32_t kBadtBlock = 40;

// Entry j's raw offset: past chunk 0's 26 spare bytes from entry 9 on.
size_t Entry(uint32_t j) { return j <= 8 ? 96 + 48 * j : 122 + 48 * j; }

// Entry 1 kept (flag FF 00 00 00); entry 9 is the last one before a zero
// block number, so block 40 carries the bad-block page.
struct Given {
  uint32_t j, flag, block;
};
const Given kEntries[] = {{0, 0, 10}, {1, 0xFF, 20}, {2, 0, 30}, {9, 0, kBadtBlock}};

Geometry Wide4k() {
  Geometry g = Geometry::Of(kN, kPages, 4096, 224);
  g.badMax = kMax;
  return g;
}

// The reserve (N - max - 3 .. N - 5) keeps no image data.
void FillImage(SchemeDriver& d, const char* badt = "BADT") {
  d.ImageFill([badt](uint32_t blk, uint8_t* b) {
    if (blk >= kN - kMax - 3 && blk < kN - 4) return;
    for (uint32_t k = 0; k < kPages * kPageBytes; ++k) b[k] = static_cast<uint8_t>(k * 7 + blk * 13);
    for (uint32_t p = 0; p < kPages; ++p) b[p * kPageBytes + 4096] = 0xFF;
    if (blk == kBadtBlock) std::copy_n(badt, 4, b);
    if (blk != kN - 4) return;
    b[0] = 0xB1, b[1] = 0xB1, b[2] = 0x0D, b[3] = 0x40;
    for (uint32_t j = 0; j < 16; ++j) PutLe32(b + Entry(j) + 8, 0);
    for (const Given& e : kEntries) {
      PutLe32(b + Entry(e.j) + 4, e.flag);
      PutLe32(b + Entry(e.j) + 8, e.block);
    }
  });
}

uint32_t Phys(const std::vector<uint32_t>& bad, uint32_t log) {
  return log >= kN - 4 ? skipread::FromTop(bad, kN, kN - log) : skipread::FromBottom(bad, log);
}

std::vector<uint8_t> Code(const std::vector<uint8_t>& page, size_t at) {
  return std::vector<uint8_t>(page.begin() + at + 524, page.begin() + at + 538);
}

// On 2,048-word pages the mark offsets of 4 KiB pages are refused at once.
TEST(SkipMx51, ThisDevicesPartStopsTheJob) {
  SchemeDriver d(Geometry::Of(256, 8, 2048, 64));
  const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(177); });
  EXPECT_EQ(e.code, 40u);
  EXPECT_EQ(e.file, "..\\BBMgr_Skip_MX51");
  SchemeDriver o(Geometry::Of(256, 8, 2048, 64));
  o.host.SettingSet("Bad Block Marker Offset", 2);
  const sim::HostError f = testsupport::HostErrorOf([&] { o.Start(177); });
  EXPECT_EQ(f.code, 553u);
  EXPECT_EQ(f.text, "Invalid setting for \"BB Marker Offset\"");
}

TEST(SkipMx51, TopBlocksCarryThePatchedImageAndTheBadtPageTheList) {
  SchemeDriver d(Wide4k());
  d.host.WorkSpaceSet(5 * kConfigBytes);
  const std::vector<std::vector<uint32_t>> bad = {{}, {kN - 1}, {3, 15}, {12, kN - 4}};
  for (uint32_t dut = 0; dut < 4; ++dut)
    for (uint32_t b : bad[dut]) d.FactoryBad(dut, b);
  FillImage(d);
  ASSERT_NE(d.Start(177), nullptr);
  // The reserve N - max - 3 .. N - 5 is switched off, the top blocks on.
  std::set<uint32_t> off, on;
  for (const auto& c : d.host.SectorChanges()) (c.select == 0 ? off : on).insert(c.block);
  std::set<uint32_t> reserve, top = {kN - 3, kN - 2, kN - 1};
  for (uint32_t b = kN - kMax - 3; b < kN - 4; ++b) reserve.insert(b);
  EXPECT_EQ(off, reserve);
  for (uint32_t b : top) EXPECT_EQ(on.count(b), 1u) << b;
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  const std::vector<uint8_t> image = d.ImageBlock(kN - 4);
  const std::vector<uint8_t> badtImage = d.ImageBlock(kBadtBlock);
  const std::vector<uint8_t> below = d.ImageBlock(kN - kMax - 4);
  for (uint32_t dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    // The block below the reserve, which the copies name at 52, holds its
    // image data.
    for (uint32_t p = 0; p < kPages; ++p) {
      const std::vector<uint8_t> page = d.Page(dut, Phys(bad[dut], kN - kMax - 4), p);
      EXPECT_TRUE(std::equal(page.begin(), page.end(), below.begin() + p * kPageBytes)) << "page " << p;
    }
    for (uint32_t log = kN - 4; log < kN; ++log) {
      std::vector<uint8_t> copy;
      for (uint32_t p = 0; p < kPages; ++p) {
        const std::vector<uint8_t> page = d.Page(dut, Phys(bad[dut], log), p);
        copy.insert(copy.end(), page.begin(), page.end());
      }
      ASSERT_EQ(copy.size(), kConfigBytes);
      EXPECT_EQ(Le32(copy, 40), 0xCB000002u);
      EXPECT_EQ(Le32(copy, 52), Phys(bad[dut], kN - kMax - 4));
      EXPECT_EQ(Le32(copy, 56), 1u);
      EXPECT_EQ(Le32(copy, 60), 1u);
      EXPECT_EQ(Le32(copy, 68), bad[dut].size());
      EXPECT_EQ(Le32(copy, Entry(0) + 8), Phys(bad[dut], 10));
      EXPECT_EQ(Le32(copy, Entry(1) + 8), 20u);
      EXPECT_EQ(Le32(copy, Entry(2) + 8), Phys(bad[dut], 30));
      EXPECT_EQ(Le32(copy, Entry(9) + 8), Phys(bad[dut], kBadtBlock));
      for (uint32_t c = 0; c < 2; ++c)
        EXPECT_EQ(Code(copy, c * kChunk), mx51bch::Parity14(copy.data() + c * kChunk)) << c;
      // Chunks 2 on keep the image's bytes.
      EXPECT_TRUE(std::equal(copy.begin() + 2 * kChunk, copy.end(), image.begin() + 2 * kChunk));
    }
    const std::vector<uint8_t> badt = d.Page(dut, Phys(bad[dut], kBadtBlock), 0);
    if (bad[dut].empty()) {
      EXPECT_TRUE(std::equal(badt.begin(), badt.end(), badtImage.begin()));
      continue;
    }
    EXPECT_EQ(std::string(badt.begin(), badt.begin() + 4), "BADT");
    EXPECT_EQ(Le32(badt, 4), bad[dut].size());
    std::vector<uint32_t> list;
    for (size_t k = 0; k < bad[dut].size(); ++k) list.push_back(Le32(badt, 8 + 4 * k));
    EXPECT_EQ(list, bad[dut]);
    const size_t end = 8 + 4 * bad[dut].size();
    EXPECT_TRUE(std::equal(badt.begin() + end, badt.begin() + 524, badtImage.begin() + end));
    EXPECT_EQ(Code(badt, 0), mx51bch::Parity14(badt.data()));
    EXPECT_TRUE(std::equal(badt.begin() + 538, badt.end(), badtImage.begin() + 538));
  }
  EXPECT_TRUE(d.host.MisCompares().empty());
}

// A bad-block page without its signature fails each socket that would get a
// list, and only those.
TEST(SkipMx51, BadtMismatchFailsTheSocketsWithALists) {
  SchemeDriver d(Wide4k());
  d.host.WorkSpaceSet(5 * kConfigBytes);
  d.FactoryBad(2, 5);
  FillImage(d, "BAxT");
  ASSERT_NE(d.Start(177), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  const auto reports = d.host.MisCompares();
  ASSERT_FALSE(reports.empty());
  for (const auto& r : reports) EXPECT_EQ(r.mask, 1u << 2);
  const auto events = d.host.EventLog();
  EXPECT_NE(std::find(events.begin(), events.end(), "BBT Signature is not correct in SKT2"), events.end());
}

TEST(SkipMx51, RefusedSetUps) {
  struct Case {
    const char* what;
    uint32_t workSpace;
    bool magic;
    uint32_t special, offset;
    uint32_t code;
    uint32_t shortImage = 0;
  };
  const Case cases[] = {
      {"work space below five copies", 5 * kConfigBytes - 1, true, 0, 0, 545},
      {"no magic", 5 * kConfigBytes, false, 0, 0, 40},
      {"special mark at the end code", 5 * kConfigBytes, true, 1, 199, 553},
      {"image short of the configuration image", 5 * kConfigBytes, true, 0, 0, 552, kConfigBytes - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeDriver d(Wide4k());
    d.host.WorkSpaceSet(c.workSpace);
    if (c.special != 0) {
      d.host.SettingSet("Special BB Mark Valid", c.special);
      d.host.SettingSet("Bad Block Marker Offset", c.offset);
    }
    FillImage(d);
    // The configuration image's read comes after one read per reserve block.
    if (c.shortImage != 0) d.host.ImageBufShortNth(1 + (kMax - 1), c.shortImage);
    if (!c.magic) d.ImageBlockSet(kN - 4, std::vector<uint8_t>(kPages * kPageBytes, 0xFF));
    const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(177); });
    EXPECT_EQ(e.code, c.code);
  }
}

// The mark table: byte 0 always, and the special offset when switched on.
TEST(SkipMx51, MarkTableNamesTheSpecialOffset) {
  SchemeDriver d(Wide4k());
  d.host.WorkSpaceSet(5 * kConfigBytes);
  d.host.SettingSet("Special BB Mark Valid", 1);
  d.host.SettingSet("Bad Block Marker Offset", 183);
  FillImage(d);
  BadBlockMgr* s = d.Start(177);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->HasSpecialBBmark(), 1);
  const BadBlockMgr::SpecialBBmark* t = s->GetSpecialBBmark();
  for (uint32_t k = 0; k < 200; ++k) {
    const int want = k == 199             ? BadBlockMgr::BBMARK_CODE_END
                     : k == 0 || k == 183 ? BadBlockMgr::BBMARK_CODE_LOW_GOOD
                                          : BadBlockMgr::BBMARK_CODE_SKIP;
    EXPECT_EQ(t[k], want) << k;
  }
}

}  // namespace
