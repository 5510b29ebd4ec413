// Schemes 319 and 335 on the contract driver: each socket's two highest good
// blocks read back page by page and decoded by the test's own reader (the
// map page and the information page in the raw layout, every 1,024-byte half
// a BCH-18 code word), 319's acceptance checks, 335's kept image page, its
// lines, pre-program block and 256-partition keys, and a second job reading
// the tables back with a blank part among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/kernel/SimKernel.h"
#include "tests/partition_bbt/BbtRig.h"
#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"

namespace {

using testsupport::Geometry;
using testsupport::SchemeDriver;
using namespace bbtrig;

constexpr uint32_t kN = 4096, kPages = 64, kPageBytes = 2112;

struct Scheme {
  uint32_t id;
  uint32_t partitions;
  uint32_t work;
  uint32_t search;  // blocks the read-back looks at
  const char* text;
  bool erasedBetween;
};
const Scheme k319{319, 16, 0x110000, 4, "    STM NAND Tools (0.6.0)", true};
const Scheme k335{335, 256, 0x8400, 10, "    STM NAND Tools (0.6.2)", false};

// 335 reads the factory marks at spare byte 48, 319 where the job puts them.
Geometry StPart(uint32_t id = 319) {
  Geometry g = Geometry::Of(kN, kPages, 2048, 64);
  g.badMax = 40;
  g.markOffset = id == 335 ? 48 : 0;
  return g;
}

void FillImage(SchemeDriver& d) {
  d.ImageFill([](uint32_t blk, uint8_t* b) {
    if (blk >= 200 && blk + 2 < kN) return;  // erased
    for (uint32_t k = 0; k < kPages * kPageBytes; ++k) b[k] = static_cast<uint8_t>(k * 7 + blk);
    for (uint32_t p = 0; p < kPages; ++p) b[p * kPageBytes + 2048] = b[p * kPageBytes + 2048 + 48] = 0xFF;
  });
}

const std::vector<std::vector<uint32_t>> kBad = {{}, {kN - 1}, {10, 150}, {kN - 2, kN - 3}};

void Programmed(SchemeDriver& d, const Scheme& s) {
  ProgramJob(d, s.id, kBad, [&] {
    Configure(d, {{0, 199, 100}}, s.partitions, s.work);
    FillImage(d);
  });
}

bool All(const Bytes& b, size_t from, size_t to, uint8_t v) {
  return std::all_of(b.begin() + from, b.begin() + to, [v](uint8_t x) { return x == v; });
}

// Both halves code words; the second half erased, with the erased code.
void ExpectRawSealed(const Bytes& raw) {
  ASSERT_EQ(raw.size(), kPageBytes);
  for (uint32_t h = 0; h < 2; ++h) EXPECT_TRUE(CodeWord(&raw[1056 * h], &raw[1056 * h + 1024])) << h;
  EXPECT_TRUE(All(raw, 1056, 2080, 0xFF));
  EXPECT_EQ(Bytes(raw.begin() + 2080, raw.end()), kErasedHalfCode);
}

void ExpectInfoPage(const Bytes& raw, bool mirror, const std::string& text) {
  ExpectRawSealed(raw);
  EXPECT_EQ(std::string(raw.begin(), raw.begin() + 4), mirror ? "1tbB" : "Bbt0");
  EXPECT_EQ(Le32(raw, 4), 1u);
  EXPECT_TRUE(All(raw, 8, 16, 0x10));
  EXPECT_EQ(std::string(raw.begin() + 16, raw.begin() + 42), text);
  EXPECT_TRUE(All(raw, 42, 84, 0x00));
  EXPECT_TRUE(All(raw, 84, 1024, 0xFF));
}

void ExpectMapPage(const Bytes& raw, const std::vector<uint32_t>& bad) {
  ExpectRawSealed(raw);
  for (uint32_t b = 0; b < kN; ++b) {
    const bool isBad = std::find(bad.begin(), bad.end(), b) != bad.end();
    ASSERT_EQ((RawMapByte(raw, b / 4) >> (2 * (b % 4))) & 3, isBad ? 0 : 3) << b;
  }
  if (bad.empty()) {
    EXPECT_EQ(Bytes(raw.begin() + 1024, raw.begin() + 1056), kErasedHalfCode);
  }
}

Bytes ImagePage(const SchemeDriver& d, uint32_t blk, uint32_t page) {
  const Bytes image = d.ImageBlock(blk);
  return Bytes(image.begin() + page * kPageBytes, image.begin() + (page + 1) * kPageBytes);
}

TEST(StBbt, EachSocketsTopBlocksCarryMapAndInformationPage) {
  for (const Scheme* s : {&k319, &k335}) {
    SCOPED_TRACE(s->id);
    SchemeDriver d(StPart(s->id));
    Programmed(d, *s);
    for (uint32_t dut = 0; dut < 4; ++dut) {
      SCOPED_TRACE("DUT " + std::to_string(dut));
      for (uint32_t copy = 0; copy < 2; ++copy) {
        const uint32_t blk = TopGood(kBad[dut], copy, kN);
        if (dut == 1) {
          EXPECT_EQ(blk, copy == 0 ? 4094u : 4093u);
        }
        ExpectMapPage(d.Page(dut, blk, 0), kBad[dut]);
        ExpectInfoPage(d.Page(dut, blk, kPages - 1), copy == 1, s->text);
        for (uint32_t page = 1; page + 1 < kPages; page += 15) {
          EXPECT_EQ(d.Page(dut, blk, page),
                    s->erasedBetween ? Bytes(kPageBytes, 0xFF) : ImagePage(d, kN - 1 - copy, page))
              << page;
        }
      }
    }
    EXPECT_TRUE(d.TakeViolations().empty());
  }
}

TEST(StBbt, ASecondJobTakesTheTablesAndFailsABlankPart) {
  for (const Scheme* s : {&k319, &k335}) {
    SCOPED_TRACE(s->id);
    std::vector<Bytes> dumps[4];
    {
      SchemeDriver first(StPart(s->id));
      Programmed(first, *s);
      for (uint32_t dut = 0; dut < 4; ++dut)
        for (uint32_t b = kN - s->search; b < kN; ++b)
          for (uint32_t p : {0u, kPages - 1}) dumps[dut].push_back(first.Page(dut, b, p));
    }
    SchemeDriver d(StPart(s->id));
    for (uint32_t dut = 0; dut < 3; ++dut) {  // the fourth part is blank
      for (uint32_t b = 0; b < s->search; ++b)
        for (uint32_t k = 0; k < 2; ++k) {
          const Bytes& page = dumps[dut][2 * b + k];
          if (!page.empty()) d.RawWrite(dut, kN - s->search + b, k == 0 ? 0 : kPages - 1, 0, page);
        }
    }
    d.FactoryBad(0, 77);  // a mark the table does not know is not read
    d.host.SettingSet("bad block detection", 1);
    d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
    Configure(d, {{0, 199, 100}}, s->partitions, s->work);
    FillImage(d);
    sim::kernel::DebugClear();
    ASSERT_NE(d.Start(s->id), nullptr);
    ASSERT_TRUE(d.DeviceSet());
    ExpectTablesTaken(d, kBad, kN);  // 4,095 stays bad on socket 1's part
    const auto events = d.host.EventLog();
    const std::string debug = sim::kernel::DebugOutput();
    if (s->id == 319) {
      EXPECT_NE(debug.find("dut#1 found bb at block = #4095\n"), std::string::npos);
    } else {
      // Socket 1's main table lies in 4,094, the second block searched: its
      // map page is index 3.
      EXPECT_NE(std::find(events.begin(), events.end(),
                          "BB-Header & Signature was found in device: 3  block: 4094  index: 3, using it..."),
                events.end());
      EXPECT_NE(std::find(events.begin(), events.end(), "- Searching BBTABLE pageindex:  9 800"), events.end());
      EXPECT_EQ(std::find(events.begin(), events.end(), "- Searching BBTABLE pageindex:  10 800"), events.end());
    }
  }
}

// Partition 1 must hold six good blocks in a row, and at most two of the
// four top blocks may be bad; either failure fails that socket alone.
TEST(StBbt, AcceptanceChecksFailTheirSocket) {
  SchemeDriver d(StPart());
  const std::vector<std::vector<uint32_t>> bad = {{3, 9}, {4, 10, 16}, {kN - 3, kN - 2, kN - 1}, {}};
  for (uint32_t dut = 0; dut < 4; ++dut)
    for (uint32_t b : bad[dut]) d.FactoryBad(dut, b);
  d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  Configure(d, {{0, 19, 10}}, 16, k319.work);
  FillImage(d);
  ASSERT_NE(d.Start(319), nullptr);
  d.DeviceSet();
  const auto reports = d.host.MisCompares();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].mask, 1u << 1);
  EXPECT_EQ(reports[1].mask, 1u << 2);
  for (const auto& r : reports) EXPECT_EQ(r.address, 0u);
  const auto events = d.host.EventLog();
  EXPECT_EQ(std::count(events.begin(), events.end(), "Bootloader partition don't have six contiguous good blocks!"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(),
                       "Reject NAND as more than 2 blocks are bad among blocks 4092-4095, for BBT!"),
            1);
}

// Scheme 335: an image page 63 that already carries "Bbt0" is programmed as
// it is, the mirror's is generated; two lines per access of page 0 of the
// main block; the main block is the pre-program block.
TEST(StBbt, NewestSchemeKeepsAnImageSignatureAndLogsItsPages) {
  sim::kernel::BuildStampSet("Jan 26 2018", "09:09:03");
  SchemeDriver d(StPart(335));
  for (uint32_t dut = 0; dut < 4; ++dut)
    for (uint32_t b : kBad[dut]) d.FactoryBad(dut, b);
  Configure(d, {{0, 199, 100}}, 256, 0x8400);
  FillImage(d);
  Bytes top = d.ImageBlock(kN - 1);
  std::copy_n("Bbt0", 4, top.begin() + (kPages - 1) * kPageBytes);
  d.ImageBlockSet(kN - 1, top);
  BadBlockMgr* s = d.Start(335);
  ASSERT_NE(s, nullptr);
  auto events = d.host.EventLog();
  EXPECT_NE(
      std::find(events.begin(), events.end(), "Generic MPF256 BCH18 BBT was built on Jan 26 2018 09:09:03    dbg:1"),
      events.end());
  ASSERT_TRUE(d.DeviceSet());
  EXPECT_EQ(s->GetNumBlocksPreProg(), 1);
  uint32_t phys[4] = {};
  EXPECT_EQ(s->GetPreProgBlock(0, phys), static_cast<int>(kN - 1));
  for (uint32_t dut = 0; dut < 4; ++dut) EXPECT_EQ(phys[dut], TopGood(kBad[dut], 0, kN));
  const size_t before = d.host.EventLog().size();
  d.Program();
  events = d.host.EventLog();
  std::vector<std::string> lines(events.begin() + static_cast<long>(before), events.end());
  const auto starting = [&](const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
  };
  // The main block is programmed and verified in the pre-program pass, the
  // mirror in the program pass; the mirror's image page is not erased (so
  // "Pre-exiting") but carries no "1tbB" (so generated).
  EXPECT_EQ(starting("PageDataGet->Adding  Bbt table  "), 4);
  EXPECT_EQ(starting("PageDataGet->Adding  tbB table  "), 2);
  EXPECT_EQ(starting("PageDataGet->Pre-exiting 1-Signature table "), 2);
  EXPECT_EQ(starting("PageDataGet-Pre-exiting 2-Signature table "), 1);
  // The second line shows DUT 0's map bytes (no bad block among the first).
  const auto second = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& e) {
    return e.rfind("PageDataGet->Adding  Bbt table  ", 0) == 0;
  });
  ASSERT_NE(second, lines.rend());
  EXPECT_NE(second->find(" 4095 0   ff ff ff ff \n"), std::string::npos) << *second;
  for (uint32_t dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    EXPECT_EQ(d.Page(dut, TopGood(kBad[dut], 0, kN), kPages - 1), ImagePage(d, kN - 1, kPages - 1));
    ExpectInfoPage(d.Page(dut, TopGood(kBad[dut], 1, kN), kPages - 1), true, k335.text);
  }
  sim::kernel::BuildStampReset();
}

// 256 partitions: partition 200's keys are read, its overflow names
// partition 199 and reports 0x55AA.
TEST(StBbt, NewestSchemeServesTwoHundredPartitions) {
  std::vector<Part> parts;
  for (uint32_t i = 0; i < 200; ++i) parts.push_back({20 * i, 20 * i + 19, 10});
  {
    SchemeDriver d(StPart(335));
    Configure(d, parts, 256, 0x8400);
    d.host.SettingErase("QMP Partition 200 Attribute");
    const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(335); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Missing parameter: QMP Partition 200 Attribute");
  }
  SchemeDriver d(StPart(335));
  for (uint32_t b = 3980; b <= 3990; ++b) d.FactoryBad(2, b);
  d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  Configure(d, parts, 256, 0x8400);
  FillImage(d);
  ASSERT_NE(d.Start(335), nullptr);
  d.DeviceSet();
  const auto reports = d.host.MisCompares();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 1u << 2);
  EXPECT_EQ(reports[0].address, 0x55AAu);
  const auto events = d.host.EventLog();
  EXPECT_NE(std::find(events.begin(), events.end(), "Not enough blocks in partition 199 on DUT2 \n"), events.end());
}

TEST(StBbt, RefusedSetUps) {
  sim::kernel::BuildStampSet("Jan 26 2018", "09:09:03");
  struct Case {
    uint32_t id, work, imgBlocks, mainWords;
    uint32_t code;
    const char* text;
  };
  const Case cases[] = {
      {319, 0x10FFFF, 0, 2048, 545, "Work Space not large enough, check Database !!!"},
      {335, 0x83FF, 0, 2048, 545,
       "Generic MPF256 BCH18 BBT was built on Jan 26 2018 09:09:03    dbg:1Work Space not large enough, check Database "
       "!!!"},
      {319, 0x110000, kN - 1, 2048, 553, "The image must reach blocks 4094 and 4095, which hold the bad block tables."},
      {319, 0x110000, 0, 512, 553, "The bad block table pages need at least 2112 bytes per page."},
      {335, 0x8400, 0, 1024, 553, "Not supported NAND GEOMETRY "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Geometry g = Geometry::Of(c.mainWords == 512 ? 1024 : kN, kPages, c.mainWords, c.mainWords / 32);
    g.imgBlocks = c.imgBlocks;
    SchemeDriver d(g);
    Configure(d, {{0, 199, 100}}, c.id == 335 ? 256 : 16, c.work);
    const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(c.id); });
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.text, c.text);
  }
  sim::kernel::BuildStampReset();
}

}  // namespace
