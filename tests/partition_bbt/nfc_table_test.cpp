// Schemes 234 and 318 on the contract driver: 234's table page read by the NFC-sector
// reader (the i.MX NFC Reed-Solomon code checked at its roots, pattern, version, map at
// t + 16 (t / 512)); 318's rows checked as code words of the GF(2^10) code at alpha^1 ..
// alpha^8 in the test's own arithmetic, its vectors, every other image byte unchanged;
// the placement of the table partition over bad-block sets at its top (no listed-bad
// target, no double program, the same arrays at every debug level); 234's read-back
// with a blank part and across device sets; the refused set-ups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/kernel/SimKernel.h"
#include "tests/controller/nfc_reader.h"
#include "tests/partition_bbt/BbtRig.h"
#include "tests/support/SchemeDriver.h"
#include "tests/support/gf2m.h"
#include "tests/support/host_error.h"

namespace {

using testsupport::Geometry;
using testsupport::SchemeDriver;
using namespace bbtrig;

constexpr uint32_t kN = 4096, kPages = 4, kPageBytes = 2112, kMain = 2048;
const Bytes kFfRow = {0x3F, 0x27, 0x56, 0xF5, 0x29, 0xD8, 0x61, 0xD9, 0x9D, 0x14};

Geometry Part4k(uint8_t width = 8) {
  Geometry g = width == 8 ? Geometry::Of(kN, kPages, 2048, 64) : Geometry::Of(kN, kPages, 1024, 32, 16);
  g.badMax = 40;
  return g;
}

// Partition 1: blocks 0-99 (50 data); the table partition 4088-4095 with 2 blocks.
const std::vector<Part> kParts = {{0, 99, 50}, {4088, 4095, 2}};

void Prepare(SchemeDriver& d, const std::vector<Part>& parts = kParts, uint32_t bbt = 0, uint32_t level = 1,
             bool erasedTop = true) {
  Configure(d, parts);
  d.host.SettingSet("BBT Enabled", bbt);
  d.host.SettingSet("Debug Messages in Eventlog", level);
  d.ImageFill([erasedTop](uint32_t blk, uint8_t* b) {
    if (blk >= 100 && (blk + 2 < kN || erasedTop)) return;
    for (uint32_t k = 0; k < kPages * kPageBytes; ++k) b[k] = static_cast<uint8_t>(k * 13 + blk);
    for (uint32_t p = 0; p < kPages; ++p) b[p * kPageBytes + kMain] = 0xFF;
  });
}

const gf2m::Field kGf10{10, 0x409};  // x^10 + x^3 + 1

// 512 data bytes (byte 0 the coefficient of x^519) and the ten parity bytes (P0 .. P7
// of x^0 .. x^7, stream bit 10i + b = bit b of P_i, bytes bit 0 first) vanish at
// alpha^1 .. alpha^8.
bool RowIsCodeWord(const uint8_t* data, const uint8_t* parity) {
  std::vector<unsigned> sym(data, data + 512);
  unsigned p[8] = {};
  for (unsigned i = 0; i < 80; ++i)
    if ((parity[i / 8] >> (i % 8)) & 1u) p[i / 10] |= 1u << (i % 10);
  for (int i = 7; i >= 0; --i) sym.push_back(p[i]);
  for (uint32_t root = 1; root <= 8; ++root)
    if (kGf10.Eval(sym, kGf10.Pow(root)) != 0) return false;
  return true;
}

const std::vector<std::vector<uint32_t>> kBad = {{}, {kN - 1, kN - 2}, {10}, {kN - 1}};

std::vector<std::string> Events(SchemeDriver& d) { return d.host.EventLog(); }
long Count(const std::vector<std::string>& events, const std::string& prefix) {
  return std::count_if(events.begin(), events.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
}

TEST(NfcTable, MeccTablePageOnEachSocketsTopGoodBlocks) {
  SchemeDriver d(Part4k());
  ProgramJob(d, 234, kBad, [&] { Prepare(d); });
  EXPECT_TRUE(d.TakeViolations().empty());
  for (uint32_t dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    for (uint32_t copy = 0; copy < 2; ++copy) {
      const uint32_t blk = TopGood(kBad[dut], copy, kN);
      if (dut == 1) {
        EXPECT_EQ(blk, copy == 0 ? 4093u : 4092u);  // the mirror moves off bad 4,094
      }
      const Bytes page = d.Page(dut, blk, 0);
      const nfcreader::Table t = nfcreader::Read(page.data(), kN);
      EXPECT_EQ(t.pattern, copy == 0 ? "Bbt0" : "1tbB");
      EXPECT_EQ(t.version, 1);
      EXPECT_TRUE(t.fill);
      EXPECT_TRUE(t.coded);
      std::vector<uint32_t> listed = kBad[dut];
      std::sort(listed.begin(), listed.end());
      EXPECT_EQ(std::vector<uint32_t>(t.bad.begin(), t.bad.end()), listed);
      EXPECT_TRUE(std::all_of(page.begin() + 1056, page.end(), [](uint8_t v) { return v == 0xFF; }));
      if (kBad[dut].empty()) {
        const Bytes want = copy == 0 ? Bytes{0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}
                                     : Bytes{0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};
        EXPECT_EQ(Bytes(page.begin() + 519, page.begin() + 528), want);
      }
    }
  }
  const auto events = Events(d);
  EXPECT_EQ(Count(events, "Mapped socket: 3  BB/PP-table blocks to: 4093 "), 1);
  EXPECT_EQ(Count(events, "Skt P StartB EndB Size BB"), 4);
  EXPECT_EQ(Count(events, "SKT:3, Blocks mapped 4094 --> 4092"), 1);
  EXPECT_EQ(d.Scheme()->GetNumBlocksPreProg(), 1);
}

// The table partition's placement over bad-block sets at its top: main on the highest
// good block, mirror on the next, data below; the same maps at every debug level.
TEST(NfcTable, TablePartitionPlacementAtEveryLevel) {
  constexpr uint32_t E = kN - 1;
  struct Case {
    std::vector<uint32_t> bad;
    uint32_t main, mirror;  // kNoBlock: the socket fails
  };
  const Case cases[] = {
      {{}, E, E - 1},
      {{E}, E - 1, E - 2},
      {{E, E - 1}, E - 2, E - 3},
      {{E - 1}, E, E - 2},
      {{E - 2}, E, E - 1},
      {{E, E - 1, E - 2, E - 3, E - 4, E - 5, E - 6}, kN - 8, BadBlockMgr::kNoBlock},
  };
  for (uint32_t id : {234u, 318u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(id) + " bad " + std::to_string(c.bad.size()));
      std::vector<uint32_t> maps[4];
      for (uint32_t level = 0; level < 4; ++level) {
        SchemeDriver d(Part4k());
        for (uint32_t b : c.bad) d.FactoryBad(2, b);
        d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
        Prepare(d, kParts, 0, level);
        ASSERT_NE(d.Start(id), nullptr);
        d.DeviceSet();
        for (uint32_t l = 0; l < kN; ++l) {
          uint32_t phys[4] = {};
          d.Scheme()->BlockNumTranslate(l, phys);
          maps[level].push_back(phys[2]);
        }
        EXPECT_EQ(maps[level][kN - 1], c.main);
        EXPECT_EQ(maps[level][kN - 2], c.mirror);
        const bool fails = c.mirror == BadBlockMgr::kNoBlock;
        EXPECT_EQ(d.host.MisCompares().size(), fails ? 1u : 0u);
        if (fails) continue;
        d.Program();
        EXPECT_TRUE(d.TakeViolations().empty());
      }
      for (uint32_t level = 1; level < 4; ++level) EXPECT_EQ(maps[level], maps[0]) << level;
    }
  }
}

TEST(NfcTable, MeccWithTheTableOffSkipsEveryPartitionAndStillReadsBack) {
  std::vector<Bytes> dumps[4];
  {
    SchemeDriver first(Part4k());
    ProgramJob(first, 234, kBad, [&] { Prepare(first); });
    for (uint32_t dut = 0; dut < 4; ++dut)
      for (uint32_t b = kN - 4; b < kN; ++b) dumps[dut].push_back(first.Page(dut, b, 0));
  }
  for (uint32_t bbt : {1u, 2u}) {
    SCOPED_TRACE(bbt);
    SchemeDriver d(Part4k());
    for (uint32_t dut = 0; dut < 3; ++dut)
      for (uint32_t b = 0; b < 4; ++b)
        if (!dumps[dut][b].empty()) d.RawWrite(dut, kN - 4 + b, 0, 0, dumps[dut][b]);
    d.host.SettingSet("bad block detection", 1);
    d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
    Prepare(d, kParts, bbt);
    ASSERT_NE(d.Start(234), nullptr);
    ASSERT_TRUE(d.DeviceSet());
    ExpectTablesTaken(d, kBad, kN);
    // The top partition skips from its Start; page 0 of the top blocks is the image's.
    uint32_t phys[4] = {};
    d.Scheme()->BlockNumTranslate(4088, phys);
    EXPECT_EQ(phys[0], 4088u);
    d.Program();
    EXPECT_EQ(Count(Events(d), "PageDataGet Blk:"), 0);
  }
}

// A socket counts as carrying a table only when one is found on it in that set.
TEST(NfcTable, MeccReadBackCountsOnlyThisSetsFinds) {
  SchemeDriver d(Part4k());
  // Detection 2: blank parts fall back to their marks, tables are taken where found.
  d.host.SettingSet("bad block detection", 2);
  d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  ProgramJob(d, 234, kBad, [&] { Prepare(d); });
  ASSERT_TRUE(d.DeviceSet());
  EXPECT_TRUE(d.host.MisCompares().empty());
  // Socket 3's main table loses its pattern.
  d.RawWrite(3, TopGood(kBad[3], 0, kN), 0, 512, Bytes(4, 0x00));
  ASSERT_TRUE(d.DeviceSet());
  const auto reports = d.host.MisCompares();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 1u << 3);
  EXPECT_EQ(reports[0].address, 0x4242u);
}

TEST(NfcTable, DaVinciRowsOverTheImagesPage) {
  for (uint8_t width : {8, 16}) {
    SCOPED_TRACE(width);
    SchemeDriver d(Part4k(width));
    const std::vector<std::vector<uint32_t>> bad = {{}, {5}, {kN - 1}, {5, 4000}};
    ProgramJob(d, 318, bad, [&] { Prepare(d); });
    EXPECT_TRUE(d.TakeViolations().empty());
    for (uint32_t dut = 0; dut < 4; ++dut) {
      SCOPED_TRACE(dut);
      const Bytes page = d.Page(dut, TopGood(bad[dut], 0, kN), 0);
      ASSERT_EQ(page.size(), kPageBytes);
      // As handed to the part: on x16 table byte t lies at t XOR 1, the parity over
      // the swapped bytes.
      const Bytes& coded = page;
      for (uint32_t r = 0; r < 4; ++r) {
        ASSERT_TRUE(RowIsCodeWord(&coded[512 * r], &coded[kMain + 16 * r + 6])) << r;
        const bool changed = r == 0 ? dut == 1 || dut == 3 : r == 1 && (dut == 2 || dut == 3);
        if (!changed && (width == 8 || dut == 0)) {
          EXPECT_EQ(Bytes(coded.begin() + kMain + 16 * r + 6, coded.begin() + kMain + 16 * r + 16), kFfRow) << r;
        }
      }
      const uint32_t x = width == 16 ? 1 : 0;
      // An erased page codes alike on both widths; the swap comes before the parity.
      if (dut == 0) {
        EXPECT_EQ(Bytes(coded.begin() + kMain + 6, coded.begin() + kMain + 16), kFfRow);
      }
      if (dut == 1 || dut == 3) {
        EXPECT_EQ(coded[1 ^ x], 0xF3);
        const Bytes row0(coded.begin() + kMain + 6, coded.begin() + kMain + 16);
        const Bytes x8 = {0x5B, 0x02, 0x1C, 0x80, 0x15, 0xC9, 0x49, 0xBE, 0xE9, 0x63};
        EXPECT_EQ(row0 == x8, width == 8);
      }
      if (dut == 2) {
        EXPECT_EQ(coded[1023 ^ x], 0x3F);
        EXPECT_NE(Bytes(coded.begin() + kMain + 22, coded.begin() + kMain + 32), kFfRow);
      }
      // Every other byte is the image's (all 0xFF).
      for (uint32_t k = 0; k < kPageBytes; ++k) {
        const bool parity = k >= kMain && (k - kMain) % 16 >= 6;
        const bool entry = k < kMain && coded[k] != 0xFF;
        if (!parity && !entry) {
          ASSERT_EQ(coded[k], 0xFF) << k;
        }
      }
    }
  }
}

// An image page that is not erased: the entries cleared, the other bytes kept.
TEST(NfcTable, DaVinciKeepsTheImagesBytes) {
  SchemeDriver d(Part4k());
  ProgramJob(d, 318, {{5}}, [&] { Prepare(d, kParts, 0, 1, false); });
  const Bytes image = d.ImageBlock(kN - 1);
  const Bytes page = d.Page(0, kN - 1, 0);
  for (uint32_t k = 0; k < kPageBytes; ++k) {
    if (k >= kMain && (k - kMain) % 16 >= 6) continue;
    const uint8_t want = k == 1 ? static_cast<uint8_t>(image[k] & 0xF3) : image[k];
    ASSERT_EQ(page[k], want) << k;
  }
  for (uint32_t r = 0; r < 4; ++r) EXPECT_TRUE(RowIsCodeWord(&page[512 * r], &page[kMain + 16 * r + 6])) << r;
  EXPECT_EQ(d.Page(0, kN - 1, 1), Bytes(image.begin() + kPageBytes, image.begin() + 2 * kPageBytes));
}

TEST(NfcTable, DaVinciLinesByLevelTableOffAndNoReadBack) {
  for (uint32_t level : {0u, 1u}) {
    SCOPED_TRACE(level);
    sim::kernel::BuildStampSet("Jan 26 2018", "09:11:17");
    SchemeDriver d(Part4k());
    ProgramJob(d, 318, kBad, [&] { Prepare(d, kParts, 0, level); });
    const auto events = Events(d);
    EXPECT_EQ(Count(events, "BBMgr_MPF_DaVinci_BBT was built on Jan 26 2018 09:11:17    Bbt-P?:0 dbg:"), 1);
    EXPECT_GE(Count(events, "PageDataGet Blk:4095 P:0 S:2112 BBT-enabled? 0"), 1);
    EXPECT_EQ(Count(events, "Mapped socket: 3  BB/PP-table blocks to: 4093 "), 1);
    const long on = level == 0 ? 0 : 1;
    EXPECT_EQ(Count(events, "Skt P StartB EndB Size BB") > 0, on == 1);
    EXPECT_EQ(Count(events, "Dut: ") > 0, on == 1);
    EXPECT_EQ(Count(events, "ecc-tbl0 Check Dut: ") > 0, on == 1);
    EXPECT_EQ(Count(events, "Added BB-TABLE in image.bin ") > 0, on == 1);
    EXPECT_EQ(d.Scheme()->GetNumBlocksPreProg(), 0);
    sim::kernel::BuildStampReset();
  }
  {
    // The top partition's Length reaches the table blocks, so they are programmed.
    SchemeDriver d(Part4k());
    ProgramJob(d, 318, kBad, [&] { Prepare(d, {{0, 99, 50}, {4088, 4095, 8}}, 1, 1, false); });
    const Bytes image = d.ImageBlock(kN - 1);
    EXPECT_EQ(d.Page(0, kN - 1, 0), Bytes(image.begin(), image.begin() + kPageBytes));
    EXPECT_GE(Count(Events(d), "PageDataGet Blk:4095 P:0 S:2112 BBT-enabled? 1"), 1);
  }
  {
    // Nothing is read back: a table-style job gets the engine's missing-table reaction.
    SchemeDriver d(Part4k());
    d.host.SettingSet("bad block detection", 1);
    Prepare(d);
    ASSERT_NE(d.Start(318), nullptr);
    EXPECT_FALSE(d.DeviceSet());
    EXPECT_EQ(Count(Events(d), "BB mark style As error met\n"), 1);
  }
}

TEST(NfcTable, RefusedSetUps) {
  struct Case {
    uint32_t id;
    std::vector<Part> parts;
    uint32_t imgBlocks;
    const char* text;
  };
  const Case cases[] = {
      {234,
       {{0, 99, 50}, {4088, 4090, 2}},
       0,
       "Partition table not supported: QMP Partition 2 must end at block 4095 and hold the two table blocks."},
      {318,
       {{0, 99, 50}, {4088, 4090, 2}},
       0,
       "Partition table not supported: QMP Partition 2 must end at block 4095 and hold the two table blocks."},
      {234, {}, 0, "Partition table not supported: no QMP Partition is used."},
      {318, {}, 0, "Partition table not supported: no QMP Partition is used."},
      {234, {{0xFFFFFFFF, 0xFFFFFFFF, 0}, {4088, 4095, 2}}, 0, "Partition overlap."},
      {234, kParts, kN - 1, "The image must reach blocks 4094 and 4095, which hold the bad block tables."},
      {318, kParts, kN - 1, "The image must reach blocks 4094 and 4095, which hold the bad block tables."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
    Geometry g = Part4k();
    g.imgBlocks = c.imgBlocks;
    SchemeDriver d(g);
    Prepare(d, c.parts);
    const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(c.id); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
  }
}

}  // namespace
