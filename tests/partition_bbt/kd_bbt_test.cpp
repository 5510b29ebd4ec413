// Schemes 272 and 303 on the contract driver: each socket's table pages read
// back from its two highest good blocks in the raw layout (two 1,024-byte
// halves, each followed by its 32-byte BCH-18 code), the header and the
// 2-bit map decoded, every code checked as a code word of the BCH-18 code
// (roots alpha^1 .. alpha^36 in the test's own GF(2^14) arithmetic) and the
// erased half's code against the format's vector; a second job reading the
// tables back, with a blank part among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"
#include "tests/partition_bbt/BbtRig.h"

namespace {

using testsupport::Geometry;
using testsupport::SchemeDriver;
using namespace bbtrig;

constexpr uint32_t kN = 4096, kPages = 4, kPageBytes = 2112;

Geometry Part4k() {
  Geometry g = Geometry::Of(kN, kPages, 2048, 64);
  g.badMax = 40;
  g.markOffset = 48;
  return g;
}

void FillImage(SchemeDriver& d) {
  d.ImageFill([](uint32_t blk, uint8_t* b) {
    if (blk >= 200 && blk + 2 < kN) return;  // erased
    for (uint32_t k = 0; k < kPages * kPageBytes; ++k) b[k] = static_cast<uint8_t>(k * 3 + blk);
    for (uint32_t p = 0; p < kPages; ++p) b[p * kPageBytes + 2048 + 48] = 0xFF;
  });
}

uint32_t Top(const std::vector<uint32_t>& bad, uint32_t k) {
  uint32_t b = kN;
  for (uint32_t left = k + 1; left > 0;)
    if (std::find(bad.begin(), bad.end(), --b) == bad.end()) --left;
  return b;
}

const std::vector<std::vector<uint32_t>> kBad = {{}, {kN - 1}, {10, 150}, {kN - 2, kN - 3}};

// The first job: partition 1 = blocks 0-199 with 100 data blocks, so the
// gap rule leaves the top blocks out and the scheme selects them again.
void Programmed(SchemeDriver& d, uint32_t id) {
  ProgramJob(d, id, kBad, [&] {
    Configure(d, {{0, 199, 100}});
    FillImage(d);
  });
}

TEST(KdHeaderedBbt, EachSocketsTopBlocksCarryItsSealedTable) {
  for (uint32_t id : {272u, 303u}) {
    SCOPED_TRACE(id);
    SchemeDriver d(Part4k());
    Programmed(d, id);
    for (uint32_t dut = 0; dut < 4; ++dut) {
      SCOPED_TRACE("DUT " + std::to_string(dut));
      const std::vector<uint32_t>& bad = kBad[dut];
      for (uint32_t copy = 0; copy < 2; ++copy) {
        const uint32_t blk = Top(bad, copy);
        if (dut == 1) {
          EXPECT_EQ(blk, copy == 0 ? 4094u : 4093u);
        }
        for (uint32_t page = 0; page < 2; ++page) {
          const Bytes raw = d.Page(dut, blk, page);
          ASSERT_EQ(raw.size(), kPageBytes);
          for (uint32_t h = 0; h < 2; ++h) EXPECT_TRUE(CodeWord(&raw[1056 * h], &raw[1056 * h + 1024])) << page << h;
          // The second half is erased in both pages.
          EXPECT_TRUE(std::all_of(raw.begin() + 1056, raw.begin() + 2080, [](uint8_t v) { return v == 0xFF; }));
          EXPECT_EQ(Bytes(raw.begin() + 2080, raw.end()), kErasedHalfCode);
          if (page == 0) {
            EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 4), (Bytes{0x42, 0x42, 0x54, 0x00}));
            EXPECT_EQ(Le32(raw, 4), 0u);
            EXPECT_EQ(Le32(raw, 8), copy);
            EXPECT_EQ(Le32(raw, 12), kN / 4);
            EXPECT_EQ(Le32(raw, 16), bad.size());
            EXPECT_TRUE(std::all_of(raw.begin() + 20, raw.begin() + 64, [](uint8_t v) { return v == 0; }));
            EXPECT_TRUE(std::all_of(raw.begin() + 64, raw.begin() + 1024, [](uint8_t v) { return v == 0xFF; }));
          } else {
            for (uint32_t b = 0; b < kN; ++b) {
              const bool isBad = std::find(bad.begin(), bad.end(), b) != bad.end();
              ASSERT_EQ((raw[b / 4] >> (2 * (b % 4))) & 3, isBad ? 0 : 3) << b;
            }
            if (bad.empty()) {
              EXPECT_EQ(Bytes(raw.begin() + 1024, raw.begin() + 1056), kErasedHalfCode);
            }
          }
        }
        // Pages 2-3: the table again (272) or the image's (303).
        const Bytes image = d.ImageBlock(kN - 1 - copy);
        for (uint32_t page = 2; page < 4; ++page) {
          const Bytes got = d.Page(dut, blk, page);
          if (id == 272) {
            EXPECT_EQ(got, d.Page(dut, blk, page - 2)) << page;
          } else {
            EXPECT_EQ(got, Bytes(image.begin() + page * kPageBytes, image.begin() + (page + 1) * kPageBytes)) << page;
          }
        }
      }
    }
  }
}

TEST(KdHeaderedBbt, ASecondJobTakesTheTablesAndFailsABlankPart) {
  std::vector<Bytes> dumps[4];
  {
    SchemeDriver first(Part4k());
    Programmed(first, 272);
    for (uint32_t dut = 0; dut < 4; ++dut)
      for (uint32_t b = kN - 10; b < kN; ++b)
        for (uint32_t p = 0; p < kPages; ++p) dumps[dut].push_back(first.Page(dut, b, p));
  }
  SchemeDriver d(Part4k());
  for (uint32_t dut = 0; dut < 3; ++dut) {  // the fourth part is blank
    for (uint32_t b = 0; b < 10; ++b)
      for (uint32_t p = 0; p < kPages; ++p) {
        const Bytes& page = dumps[dut][b * kPages + p];
        if (!page.empty()) d.RawWrite(dut, kN - 10 + b, p, 0, page);
      }
  }
  d.FactoryBad(0, 77);  // a mark the table does not know is not read
  d.host.SettingSet("bad block detection", 1);
  d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  Configure(d, {{0, 199, 100}});
  FillImage(d);
  ASSERT_NE(d.Start(272), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  ExpectTablesTaken(d, kBad, kN);  // 4,095 stays bad on socket 1's part
}

// The writer puts a socket's tables on its two highest good blocks, which for
// a socket within "BB: max allowed" (40 here) lie in the top 42 blocks: the
// read-back looks at exactly those, so tables below twelve bad top blocks
// are found, and nothing below the 42 is read.
TEST(KdHeaderedBbt, ReadBackSearchesAsDeepAsTheWriterReaches) {
  std::vector<std::vector<uint32_t>> bad = kBad;
  bad[1].clear();
  for (uint32_t b = kN - 12; b < kN; ++b) bad[1].push_back(b);
  const struct { uint32_t id, partitions; } schemes[] = {{272, 16}, {303, 16}, {335, 256}};
  for (const auto& sc : schemes) {
    SCOPED_TRACE(sc.id);
    std::vector<Bytes> dumps[4];
    {
      SchemeDriver first(Part4k());
      ProgramJob(first, sc.id, bad, [&] {
        Configure(first, {{0, 199, 100}}, sc.partitions);
        FillImage(first);
      });
      EXPECT_TRUE(first.host.MisCompares().empty());
      for (uint32_t dut = 0; dut < 4; ++dut)
        for (uint32_t b = kN - 42; b < kN; ++b)
          for (uint32_t p = 0; p < kPages; ++p) dumps[dut].push_back(first.Page(dut, b, p));
    }
    SchemeDriver d(Part4k());
    for (uint32_t dut = 0; dut < 3; ++dut)  // the fourth part is blank
      for (uint32_t b = 0; b < 42; ++b)
        for (uint32_t p = 0; p < kPages; ++p)
          if (!dumps[dut][b * kPages + p].empty()) d.RawWrite(dut, kN - 42 + b, p, 0, dumps[dut][b * kPages + p]);
    d.host.SettingSet("bad block detection", 1);
    d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
    Configure(d, {{0, 199, 100}}, sc.partitions);
    FillImage(d);
    BadBlockMgr* s = d.Start(sc.id);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(d.DeviceSet());
    ExpectTablesTaken(d, bad, kN);
    // Two pages of each of the 42 blocks from N-1 down, and no further.
    EXPECT_EQ(s->BB_TableGetNumPages(), 84);
    int blk = 0, page = 0;
    EXPECT_EQ(s->BB_TableQueryPage(83, blk, page), 1);
    EXPECT_EQ(blk, static_cast<int>(kN - 42));
    EXPECT_EQ(s->BB_TableQueryPage(84, blk, page), 0);
  }
}

TEST(KdHeaderedBbt, RefusedSetUps) {
  {
    Geometry g = Part4k();
    g.imgBlocks = kN - 1;
    SchemeDriver d(g);
    Configure(d, {{0, 199, 100}});
    const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(272); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "The image must reach blocks 4094 and 4095, which hold the bad block tables.");
  }
  {
    SchemeDriver d(Part4k());
    Configure(d, {{0, 199, 100}});
    d.host.WorkSpaceSet(0x83FF);
    const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(303); });
    EXPECT_EQ(e.code, 545u);
    EXPECT_EQ(e.file, "..\\KdTableBbt");  // the shape's work-space check
  }
}

// The 2-byte code of 256 bytes as the table format gives it: bits 0-2 CP1 CP3
// CP5, bits 3-10 LP1 LP3 .. LP15, bit 12 CP0, bit 13 CP2, bit 15 the parity
// of bits 1-10 and 13.
uint16_t Q(const uint8_t* d) {
  uint8_t x = 0;
  uint32_t lp = 0;  // bit a: parity of the bytes whose index has bit a set
  for (uint32_t i = 0; i < 256; ++i) {
    x ^= d[i];
    int par = 0;
    for (int k = 0; k < 8; ++k) par ^= (d[i] >> k) & 1;
    for (uint32_t a = 0; a < 8; ++a)
      if ((i >> a) & 1) lp ^= static_cast<uint32_t>(par) << a;
  }
  auto cols = [&](uint8_t mask) {
    int p = 0;
    for (int k = 0; k < 8; ++k)
      if ((mask >> k) & 1) p ^= (x >> k) & 1;
    return static_cast<uint32_t>(p);
  };
  uint32_t q = cols(0xAA) | cols(0xCC) << 1 | cols(0xF0) << 2 | lp << 3 | cols(0x55) << 12 | cols(0x33) << 13;
  uint32_t par = 0;
  for (int b : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13}) par ^= (q >> b) & 1;
  return static_cast<uint16_t>(q | par << 15);
}

// Scheme 244: the table without read-back, size word 0x200, header zeros to
// byte 30, the spare codes only when "Hardware ECC" is 0; the data runs are
// selected whatever the job left out.
TEST(KdHeaderedBbt, OldestSchemeWritesSpareCodesOnlyWithoutHardwareEcc) {
  for (uint32_t hw : {0u, 1u}) {
    SCOPED_TRACE(hw);
    SchemeDriver d(Part4k());
    for (uint32_t dut = 0; dut < 4; ++dut)
      for (uint32_t b : kBad[dut]) d.FactoryBad(dut, b);
    Configure(d, {{0, 199, 100}});
    d.host.SettingSet("Hardware ECC", hw);
    d.host.SectorSelectSet(SECTOR_MAP_PROG, 50, 0);
    d.host.SectorMapCommit();
    FillImage(d);
    BadBlockMgr* s = d.Start(244);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_DEFAULT);
    EXPECT_TRUE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, 50));
    EXPECT_FALSE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, 150));
    const auto events = d.host.EventLog();
    EXPECT_NE(std::find(events.begin(), events.end(), "ECC config for BBT " + std::to_string(hw) + " \n"),
              events.end());
    ASSERT_TRUE(d.DeviceSet());
    d.Program();
    for (uint32_t dut = 0; dut < 4; ++dut) {
      SCOPED_TRACE("DUT " + std::to_string(dut));
      for (uint32_t copy = 0; copy < 2; ++copy) {
        const uint32_t blk = Top(kBad[dut], copy);
        const Bytes header = d.Page(dut, blk, 0), map = d.Page(dut, blk, 1);
        EXPECT_EQ(Le32(header, 8), copy);
        EXPECT_EQ(Le32(header, 12), 0x200u);
        EXPECT_EQ(Le32(header, 16), kBad[dut].size());
        EXPECT_TRUE(std::all_of(header.begin() + 20, header.begin() + 31, [](uint8_t v) { return v == 0; }));
        EXPECT_EQ(header[31], 0xFF);
        for (uint32_t b : kBad[dut]) EXPECT_EQ((map[b / 4] >> (2 * (b % 4))) & 3, 0) << b;
        for (const Bytes* page : {&header, &map}) {
          for (uint32_t k = 0; k < 8; ++k) {
            const uint16_t want = hw == 0 ? Q(page->data() + 256 * k) : 0xFFFF;
            EXPECT_EQ((*page)[2048 + 2 * k] | (*page)[2049 + 2 * k] << 8, want) << k;
          }
          EXPECT_TRUE(std::all_of(page->begin() + 2064, page->end(), [](uint8_t v) { return v == 0xFF; }));
        }
        if (hw == 0 && kBad[dut].empty()) {
          EXPECT_TRUE(std::all_of(map.begin() + 2048, map.begin() + 2064, [](uint8_t v) { return v == 0; }));
        }
        const Bytes image = d.ImageBlock(kN - 1 - copy);
        EXPECT_EQ(d.Page(dut, blk, 2), Bytes(image.begin() + 2 * kPageBytes, image.begin() + 3 * kPageBytes));
      }
    }
  }
}

TEST(KdHeaderedBbt, OldestSchemeRefusals) {
  {
    SchemeDriver d(Part4k());
    Configure(d, {{0, 199, 100}});
    const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(244); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Missing parameter: Hardware ECC");
  }
  {
    SchemeDriver d(Part4k());
    Configure(d, {{0, 199, 100}});
    d.host.SettingSet("Hardware ECC", 0);
    d.host.WorkSpaceSet(0x83FF);
    const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(244); });
    EXPECT_EQ(e.code, 545u);
    EXPECT_EQ(e.text, "ECC config for BBT 0 \nWork Space not large enough, check Database !!!");
    EXPECT_EQ(e.file, "..\\KdTableBbt");
  }
  // A refused map: the KD family's memory text.
  bool named = false;
  for (uint32_t nth = 1; nth < 8 && !named; ++nth) {
    SchemeDriver d(Part4k());
    Configure(d, {{0, 199, 100}});
    d.host.SettingSet("Hardware ECC", 0);
    d.host.MemFailNth(nth);
    const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(244); });
    d.host.MemFailClear();
    if (e.text.find("m_dwBlockMap") == std::string::npos) continue;
    named = true;
    EXPECT_EQ(e.code, 545u);
    EXPECT_EQ(e.text, "No engoht memory for m_dwBlockMap\n");
  }
  EXPECT_TRUE(named);
}

}  // namespace
