// Scheme 323 on the contract driver: every logical block's placement against
// a reference mapper written from the scheme's rules, each block's pages as
// programmed (image with the marker words, marker page, table page, erased
// or nothing), the table pages decoded by the test's reader, the host's
// image untouched, a second job reading the tables back (blank part, the
// pattern offset setting, pairs 01/10 good) and the refused set-ups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/partition_bbt/BbtRig.h"
#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"

namespace {

using testsupport::Geometry;
using testsupport::SchemeDriver;
using namespace bbtrig;

constexpr uint32_t kN = 4096, kPages = 4, kPageBytes = 2112, kMain = 2048;
constexpr uint32_t kNone = 0xFFFFFFFF;
const Bytes kMarkers = {0x85, 0x19, 0x03, 0x20, 0x08, 0x00, 0x00, 0x00};

Geometry Part4k() {
  Geometry g = Geometry::Of(kN, kPages, 2048, 64);
  g.badMax = 40;
  return g;
}

const std::vector<Part> kParts = {{0, 99, 90}, {100, 199, 50}};
const std::vector<std::vector<uint32_t>> kBad = {{}, {kN - 1}, {5, 120, 3000}, {kN - 2, kN - 3}};

void Prepare(SchemeDriver& d, const std::vector<Part>& parts = kParts, uint32_t spareInFile = 12) {
  Configure(d, parts, 16, 0x200000);
  d.host.SettingSet("Spare area size in data file", spareInFile);
  d.ImageFill([](uint32_t blk, uint8_t* b) {
    for (uint32_t k = 0; k < kPages * kPageBytes; ++k) b[k] = static_cast<uint8_t>(k * 5 + blk);
    for (uint32_t p = 0; p < kPages; ++p) b[p * kPageBytes + kMain] = 0xFF;
  });
}

bool Bad(const std::vector<uint32_t>& bad, uint32_t b) { return std::find(bad.begin(), bad.end(), b) != bad.end(); }

// The placement rules: a partition skips its bad blocks up to End; above the
// last End up to N-5 each good block on itself; N-1 and N-2 on the two
// highest good blocks; N-3 and N-4 on themselves unless bad or a table block.
uint32_t Reference(const std::vector<uint32_t>& bad, const std::vector<Part>& parts, uint32_t l) {
  for (const Part& p : parts) {
    if (l < p.start || l > p.end) continue;
    uint32_t b = p.start;
    for (uint32_t k = 0;; ++b) {
      if (b > p.end) return kNone;
      if (Bad(bad, b)) continue;
      if (k++ == l - p.start) return b;
    }
  }
  const uint32_t main = TopGood(bad, 0, kN), mirror = TopGood(bad, 1, kN);
  if (l == kN - 1) return main;
  if (l == kN - 2) return mirror;
  if (l == kN - 3 || l == kN - 4) return l == main || l == mirror || Bad(bad, l) ? kNone : l;
  if (l > parts.back().end && l + 5 <= kN) return Bad(bad, l) ? kNone : l;
  return kNone;
}

bool IsData(const std::vector<Part>& parts, uint32_t l) {
  for (const Part& p : parts)
    if (l >= p.start && l < p.start + p.length) return true;
  return false;
}

void ExpectTablePage(const Bytes& page, const std::vector<uint32_t>& bad, bool mirror) {
  ASSERT_EQ(page.size(), kPageBytes);
  for (uint32_t b = 0; b < kN; ++b) ASSERT_EQ((page[b / 4] >> (2 * (b % 4))) & 3, Bad(bad, b) ? 0 : 3) << b;
  EXPECT_TRUE(std::all_of(page.begin() + kN / 4, page.begin() + kMain, [](uint8_t v) { return v == 0xFF; }));
  EXPECT_TRUE(std::all_of(page.begin() + kMain, page.begin() + kMain + 12, [](uint8_t v) { return v == 0xFF; }));
  EXPECT_EQ(std::string(page.begin() + kMain + 12, page.begin() + kMain + 16), mirror ? "1tbB" : "Bbt0");
  EXPECT_EQ(page[kMain + 16], 0x01);
  EXPECT_TRUE(std::all_of(page.begin() + kMain + 17, page.end(), [](uint8_t v) { return v == 0xFF; }));
}

void Programmed(SchemeDriver& d) {
  ProgramJob(d, 323, kBad, [&] { Prepare(d); });
}

TEST(HccBbt, EveryBlockPlacedAndProgrammedByItsRule) {
  SchemeDriver d(Part4k());
  Programmed(d);
  BadBlockMgr* s = d.Scheme();
  EXPECT_TRUE(d.TakeViolations().empty());
  for (uint32_t dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    const std::vector<uint32_t>& bad = kBad[dut];
    std::vector<bool> written(kN, false);
    for (uint32_t l = 0; l < kN; ++l) {
      uint32_t phys[4] = {};
      s->BlockNumTranslate(l, phys);
      ASSERT_EQ(phys[dut], Reference(bad, kParts, l)) << l;
      if (phys[dut] == kNone) continue;
      written[phys[dut]] = true;
      const Bytes image = d.ImageBlock(l);
      for (uint32_t p = 0; p < kPages; ++p) {
        const Bytes got = d.Page(dut, phys[dut], p);
        if (l + 2 >= kN) {
          if (p == 0) {
            ExpectTablePage(got, bad, l == kN - 2);
          } else {
            EXPECT_EQ(got, Bytes(kPageBytes, 0xFF)) << l;
          }
        } else if (IsData(kParts, l)) {
          Bytes want(image.begin() + p * kPageBytes, image.begin() + (p + 1) * kPageBytes);
          if (p == 0) std::copy(kMarkers.begin(), kMarkers.end(), want.begin() + kMain + 12);
          ASSERT_EQ(got, want) << l << " " << p;
        } else if (p == 0) {
          Bytes want(kPageBytes, 0xFF);
          std::copy(kMarkers.begin(), kMarkers.end(), want.begin() + kMain + 12);
          ASSERT_EQ(got, want) << l;
        } else {
          ASSERT_EQ(d.ProgramCount(dut, phys[dut], p), 0u) << l << " " << p;
        }
      }
    }
    for (uint32_t b = 0; b < kN; ++b) {
      if (!written[b]) {
        ASSERT_EQ(d.ProgramCount(dut, b, 0), 0u) << b;
      }
    }
  }
  // The chain of a bad top block, and the reserve on socket 2 past block 5.
  uint32_t phys[4] = {};
  s->BlockNumTranslate(kN - 3, phys);
  EXPECT_EQ(phys[1], kNone);
  s->BlockNumTranslate(kN - 4, phys);
  EXPECT_EQ(phys[1], kN - 4);
  s->BlockNumTranslate(98, phys);
  EXPECT_EQ(phys[2], 99u);
  s->BlockNumTranslate(99, phys);
  EXPECT_EQ(phys[2], kNone);
}

// The marker words go into a copy of the image's page, never into the host's window.
TEST(HccBbt, TheHostsImageStaysAsItIs) {
  SchemeDriver d(Part4k());
  Programmed(d);
  Bytes window = d.ImageBlock(0);
  const Bytes before = window;
  ImagePageInfo w;
  std::memset(&w, 0, sizeof w);
  w.beg_data_p = window.data();
  w.end_data_p = window.data() + window.size() - 1;
  w.num_sectors = 1;
  w.host_flag1 = w.host_flag2 = w.host_flag3 = 1;
  w.stream_pos = ImagePageInfo::STREAM_POS_NONE;
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
  uint8_t* ptr[4] = {};
  d.Scheme()->PageDataGet(0, 0, mode, ptr, w);
  EXPECT_EQ(window, before);
  ASSERT_NE(ptr[0], nullptr);
  EXPECT_TRUE(ptr[0] < window.data() || ptr[0] > w.end_data_p);
  EXPECT_EQ(Bytes(ptr[0] + kMain + 12, ptr[0] + kMain + 20), kMarkers);
}

// A second job on the first job's top four blocks: the programmed parts take
// their tables, a blank one among them fails with 0x4242; with the pattern
// looked for at another offset nothing is found.
TEST(HccBbt, ASecondJobReadsTheTablesBack) {
  std::vector<Bytes> dumps[4];
  {
    SchemeDriver first(Part4k());
    Programmed(first);
    for (uint32_t dut = 0; dut < 4; ++dut)
      for (uint32_t b = kN - 4; b < kN; ++b) dumps[dut].push_back(first.Page(dut, b, 0));
  }
  for (uint32_t spareInFile : {12u, 16u}) {
    SCOPED_TRACE(spareInFile);
    SchemeDriver d(Part4k());
    for (uint32_t dut = 0; dut < 3; ++dut)  // the fourth part is blank
      for (uint32_t b = 0; b < 4; ++b)
        if (!dumps[dut][b].empty()) d.RawWrite(dut, kN - 4 + b, 0, 0, dumps[dut][b]);
    d.FactoryBad(0, 77);
    d.host.SettingSet("bad block detection", 1);
    d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
    Prepare(d, kParts, spareInFile);
    ASSERT_NE(d.Start(323), nullptr);
    if (spareInFile != 12) {
      // No table anywhere: the engine's own reaction to a missing table.
      EXPECT_FALSE(d.DeviceSet());
      const auto events = d.host.EventLog();
      EXPECT_NE(std::find(events.begin(), events.end(), "BB mark style As error met\n"), events.end());
      for (const auto& r : d.host.MisCompares()) EXPECT_NE(r.address, 0x4242u);
      continue;
    }
    ASSERT_TRUE(d.DeviceSet());
    ExpectTablesTaken(d, kBad, kN);
  }
}

// Only 00 names a bad block: 0x3F marks block 3, 0x7F (pair 01) none.
TEST(HccBbt, OnlyZeroPairsAreBad) {
  SchemeDriver d(Part4k());
  Bytes page(kPageBytes, 0xFF);
  page[0] = 0x3F;
  page[1] = 0x7F;
  page[2] = 0xBF;  // pair 10
  std::copy_n("Bbt0", 4, page.begin() + kMain + 12);
  for (uint32_t dut = 0; dut < 4; ++dut) d.RawWrite(dut, kN - 1, 0, 0, page);
  d.host.SettingSet("bad block detection", 1);
  Prepare(d);
  ASSERT_NE(d.Start(323), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  for (uint32_t b = 0; b < 12; ++b) EXPECT_EQ(d.BadMask(b), b == 3 ? 0xF : 0) << b;
}

TEST(HccBbt, RefusedSetUps) {
  struct Case {
    std::vector<Part> parts;
    uint32_t work, imgBlocks;
    bool spareKey;
    uint32_t code;
    const char* text;
    const char* file = nullptr;  // the shared file that raises it (null: the scheme's)
  };
  const Case cases[] = {
      {{{0, 99, 90}, {100, 199, 0}},
       0x200000,
       0,
       true,
       553,
       "Partition table not supported: QMP Partition 2 holds no data.",
       "..\\MpfCore"},
      {{{kNone, kNone, 0}, {100, 199, 50}},
       0x200000,
       0,
       true,
       553,
       "Partition table not supported: QMP Partition 1 is unused.",
       "..\\MpfCore"},
      {{{0, 99, 90}, {90, 199, 50}},
       0x200000,
       0,
       true,
       553,
       "Partition table not supported: QMP Partition 2 does not start above the one before it.",
       "..\\MpfCore"},
      {{{0, 99, 101}},
       0x200000,
       0,
       true,
       553,
       "Partition table not supported: QMP Partition 1 holds more data than blocks.",
       "..\\MpfCore"},
      {{{0, 99, 90}}, 0x1FFFFF, 0, true, 545, "Work Space not large enough, check Database !!!"},
      {{{0, 99, 90}},
       0x200000,
       kN - 1,
       true,
       553,
       "The image must reach blocks 4094 and 4095, which hold the bad block tables.",
       "..\\ImageReach"},
      {{{0, 99, 90}}, 0x200000, 0, false, 553, "Missing parameter: Spare area size in data file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Geometry g = Part4k();
    g.imgBlocks = c.imgBlocks;
    SchemeDriver d(g);
    Prepare(d, c.parts);
    d.host.WorkSpaceSet(c.work);
    if (!c.spareKey) d.host.SettingErase("Spare area size in data file");
    const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(323); });
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.file, c.file != nullptr ? std::string(c.file) : std::string("..\\BBMgr_Skip_BBT_MPF_QW37ECC_HCC"));
  }
}

}  // namespace
