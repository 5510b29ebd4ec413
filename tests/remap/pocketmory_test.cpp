// Scheme 111 on a geometry it serves (1,024 blocks of 128 pages, 2,048 + 64 bytes)
// through the contract driver: the maps (system block, pairs, pool replacements, the
// context block), the VFL-context and TOC-status pages read back with a reader written
// from the record's and the spare's descriptions and the parities from the division
// oracle; the socket failures and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/codec/gf2_oracle.h"
#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"

namespace {

using testsupport::Geometry;
using testsupport::SchemeDriver;
using Bytes = std::vector<uint8_t>;

const Geometry kGeo = Geometry::Of(1024, 128, 2048, 64);
constexpr uint32_t kPage = 2112;

// Start and end are both inclusive block numbers, while length counts image blocks. So {0, 9, 4}
// spans ten blocks, of which blocks 0 to 3 take the image when they are good.
struct Part {
  uint32_t start, end, length;
};
using Parts = std::vector<Part>;
// Data, system area, pairs, replaced, context candidates, pool, replaced to the end.
const Parts kParts = {{0, 9, 4},     {10, 13, 1},   {14, 31, 8},     {32, 99, 20},
                      {100, 107, 1}, {108, 199, 0}, {200, 1023, 100}};

// Writes the settings and the image that Start and the later calls work from, so a test calls it
// before Start. The defaults describe a layout the scheme serves; a test changes parts or option1
// to reach one particular rule.
void Table(SchemeDriver& d, const Parts& parts = kParts, uint32_t option1 = 0) {
  for (uint32_t n = 1; n <= 7; ++n) {
    const std::string k = "PocketMory " + std::to_string(n);
    d.host.SettingSet(k + " Start", parts[n - 1].start);
    d.host.SettingSet(k + " End", parts[n - 1].end);
    d.host.SettingSet(k + " Length", parts[n - 1].length);
    d.host.SettingSet(k + " Option", n == 1 ? option1 : 0x11110000u);
  }
  // Lets the set-up go on with the other sockets after one fails. The end of
  // SocketsThatCannotBeServed overrides it with kStop, after this call, to see the set-up end
  // instead.
  d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  d.ImageFill([](uint32_t blk, uint8_t* block) {
    // The pattern depends on block and offset, so data put in the wrong place shows up: block 40
    // starts at 120 and block 45 at 135. The start value repeats only after 256 blocks, and a page
    // advances it by about 301 steps, 45 modulo 256, so neighbouring pages differ too.
    for (uint64_t k = 0; k < uint64_t{128} * kPage; ++k) block[k] = static_cast<uint8_t>(blk * 3 + k / 7);
    if (blk == 2) std::fill(block + 5 * kPage, block + 6 * kPage, 0xFF);  // an erased image page
  });
}

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | static_cast<uint32_t>(Le16(p + 2)) << 16; }

// The mask's top bit is x^53, so the remainder has 53 bits and needs seven bytes. That is why
// CheckSpare sets the eighth byte of each parity field itself.
Bytes Parity(const uint8_t* data, size_t n) {
  static const std::vector<int> g = gf2::FromMask("3CF650C4FC8BFD");
  return gf2::Pack(gf2::Remainder(gf2::MsbFirst(Bytes(data, data + n)), g));
}

// The spare of a generated page of 2,048 main bytes, from the layout's description.
void CheckSpare(const Bytes& page, uint8_t kind) {
  const uint8_t* spare = page.data() + 2048;
  // The expected spare is built whole and compared once, so a byte not set below is required to be
  // 0xFF.
  Bytes want(64, 0xFF);
  want[1] = 0x00;
  // Kind 1 is the context record's page and kind 0 the status page in block 0, whose byte 8 stays
  // 0xFF.
  if (kind == 1) want[8] = 0x00;
  for (int i = 0; i < 4; ++i) {
    const Bytes p = Parity(page.data() + 512 * i, 512);
    // Sector i has its parity at 16 + 8 * i: for i = 1, main bytes 512 to 1023 give spare bytes 24
    // to 30, and byte 31 is zero.
    std::copy(p.begin(), p.end(), want.begin() + 16 + 8 * i);
    want[23 + 8 * i] = 0x00;
  }
  // The second parity covers spare bytes 4 to 47, padded with 0xFF to 512 bytes. It has to come
  // after the loop, because those bytes include the kind byte and the four sector parities.
  Bytes block(want.begin() + 4, want.begin() + 48);
  block.resize(512, 0xFF);
  const Bytes p = Parity(block.data(), 512);
  std::copy(p.begin(), p.end(), want.begin() + 48);
  want[55] = 0x00;
  // The spare ends with two equal copies of the second parity, at 48 to 55 and 56 to 63.
  std::copy(want.begin() + 48, want.begin() + 56, want.begin() + 56);
  EXPECT_EQ(Bytes(spare, spare + 64), want);
}

struct Record {
  uint32_t index;
  uint16_t badCount, usable;
  std::vector<uint16_t> contextBlocks;  // the first ten
  std::vector<uint16_t> table;          // the pool's entries
  std::vector<uint32_t> bitmapBad;      // groups of 8 whose bit is cleared
  Bytes toc;
};
// Reads the main area field by field and ends with the spare check. Fields with one fixed value
// are checked here and the others returned. It uses EXPECT throughout because gtest's ASSERT
// macros need a function that returns void.
Record Decode(const Bytes& page, uint32_t poolBlocks) {
  const uint8_t* r = page.data();
  Record out{};
  EXPECT_EQ(Le32(r), 0u);  // bank
  // The list has 65 entries of 16 bits, bytes 4 to 133, and those after the tenth must be 0xFFFF.
  for (int k = 0; k < 65; ++k) {
    if (k < 10) {
      out.contextBlocks.push_back(Le16(r + 4 + 2 * k));
    } else {
      EXPECT_EQ(Le16(r + 4 + 2 * k), 0xFFFF) << k;
    }
  }
  EXPECT_EQ(Le16(r + 134), 0);
  EXPECT_EQ(Le32(r + 136), 0xFFFFFFFFu);
  out.index = Le32(r + 140);
  out.badCount = Le16(r + 144);
  EXPECT_EQ(Le32(r + 146), 0u);
  out.usable = Le16(r + 150);
  // The table has room for 800 entries, bytes 152 to 1751, which matches the pool limit tested in
  // Refusals. Entry u stands for pool block start + u, and entries past the pool must be zero.
  for (uint32_t u = 0; u < 800; ++u) {
    if (u < poolBlocks) {
      out.table.push_back(Le16(r + 152 + 2 * u));
    } else {
      EXPECT_EQ(Le16(r + 152 + 2 * u), 0) << u;
    }
  }
  // Bits run from the high end of each byte: block 50 is in group 6, bit 1 of byte 1752. The 2,048
  // groups cover 16,384 blocks, the largest device accepted. Groups past this device's 1,024
  // blocks are read as well, so a cleared bit there fails the comparison.
  for (uint32_t g = 0; g < 256 * 8; ++g) {
    if (((r[1752 + g / 8] >> (7 - g % 8)) & 1) == 0) out.bitmapBad.push_back(g);
  }
  out.toc.assign(r + 2008, r + 2012);
  EXPECT_TRUE(std::all_of(r + 2012, r + 2048, [](uint8_t b) { return b == 0x00; }));
  CheckSpare(page, 1);
  return out;
}

Bytes ImagePage(const SchemeDriver& d, uint32_t blk, uint32_t page) {
  const Bytes b = d.ImageBlock(blk);
  return Bytes(b.begin() + kPage * page, b.begin() + kPage * (page + 1));
}

TEST(PocketMory, MapsRecordsAndPagesOnFourSockets) {
  SchemeDriver d(kGeo);
  for (uint32_t b : {40u, 45u, 50u, 110u, 250u}) d.FactoryBad(0, b);
  for (uint32_t b : {10u, 15u}) d.FactoryBad(1, b);
  d.FactoryBad(2, 2);  // a data block with no replacement rule
  Table(d);
  ASSERT_NE(d.Start(111), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  const auto reports = d.host.MisCompares();
  ASSERT_EQ(reports.size(), 1u);
  // The mask has bit n for socket index n, but the message counts the other way, as 4 minus the
  // index. Index 2 is DUT2 by coincidence; index 1 is printed as DUT3 in the tests below.
  EXPECT_EQ(reports[0].mask, 0x4);
  const std::vector<std::string> ev = d.host.EventLog();
  EXPECT_NE(std::find(ev.begin(), ev.end(), "No good block for logical block 2 on DUT2 \n"), ev.end());
  d.Erase();
  d.Program();
  EXPECT_TRUE(d.Verify().empty());

  // One entry for each pool block from 108 to 199. Zero means unused, 0xFFFF a bad pool block, and
  // another value the block replaced there. Entry 3 is therefore block 111, standing in for 50.
  std::vector<uint16_t> table0(92, 0);
  table0[0] = 40;
  table0[1] = 45;
  table0[2] = 0xFFFF;  // pool block 110
  table0[3] = 50;
  table0[4] = 250;
  // DUT 1 expects a table of zeros although blocks 10 and 15 are bad, since partitions 2 and 3
  // replace within their own range. DUT 2's row is empty because the loop skips that socket.
  const std::vector<uint16_t> tables[4] = {table0, std::vector<uint16_t>(92, 0), {}, std::vector<uint16_t>(92, 0)};
  const std::vector<uint16_t> ten = {200, 201, 202, 203, 204, 205, 206, 207, 208, 209};
  for (uint32_t dut : {0u, 1u, 3u}) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    const Record r = Decode(d.Page(dut, 100, 0), 92);
    EXPECT_EQ(r.index, 3u);
    EXPECT_EQ(r.contextBlocks, ten);
    EXPECT_EQ(r.table, tables[dut]);
    EXPECT_EQ(r.toc, Bytes(4, 0x00));
    // The five on DUT 0 include pool block 110. DUT 1's bad blocks 10 and 15 are not counted.
    EXPECT_EQ(r.badCount, dut == 0 ? 5 : 0);
    EXPECT_EQ(r.usable, r.badCount);
    // Bad pool block 110 is counted and marked in the table, but its group 13 stays set in the
    // bitmap.
    EXPECT_EQ(r.bitmapBad, dut == 0 ? (std::vector<uint32_t>{5, 6, 31}) : std::vector<uint32_t>{});  // 40, 45; 50; 250
    const Bytes toc = d.Page(dut, 0, 126);
    EXPECT_EQ(Bytes(toc.begin(), toc.begin() + 4), Bytes(4, 0x00));
    EXPECT_TRUE(std::all_of(toc.begin() + 4, toc.begin() + 2048, [](uint8_t b) { return b == 0xFF; }));
    CheckSpare(toc, 0);
    // The other pages carry the image; an erased image page is not programmed.
    EXPECT_EQ(d.Page(dut, 0, 125), ImagePage(d, 0, 125));
    EXPECT_EQ(d.ProgramCount(dut, 2, 5), 0u);
    // The record takes just page 0 of the context block; page 1 still comes from the image.
    EXPECT_EQ(d.ProgramCount(dut, 100, 1), 1u);
    // Gaps and the pool carry no image.
    for (uint32_t b : {4u, 12u, 24u, 52u, 54u, 101u, 150u, 300u}) EXPECT_EQ(d.ProgramCount(dut, b, 0), 0u) << b;
  }
  // DUT 0: partition 4's bad blocks on the free pool blocks, partition 7's too.
  const std::pair<uint32_t, uint32_t> moved0[] = {{40, 108}, {45, 109}, {50, 111}, {250, 112}};
  for (auto [log, phys] : moved0) EXPECT_EQ(d.Page(0, phys, 3), ImagePage(d, log, 3)) << log;
  // DUT 1: the system area's next good block; the pairs past the bad pair.
  EXPECT_EQ(d.Page(1, 11, 0), ImagePage(d, 10, 0));
  // Bad block 15 rules out its partner 14 as well, so each pair moves up by two: 14 goes to 16 and
  // 21 to 23. Block 14 is good but stays unprogrammed.
  EXPECT_EQ(d.Page(1, 16, 0), ImagePage(d, 14, 0));
  EXPECT_EQ(d.Page(1, 23, 0), ImagePage(d, 21, 0));
  EXPECT_EQ(d.ProgramCount(1, 14, 0), 0u);
  // The failed socket is left alone.
  for (uint32_t b : {0u, 3u, 100u}) EXPECT_EQ(d.ProgramCount(2, b, 0), 0u);
}

TEST(PocketMory, TwoPlanesContextChoiceAndCounts) {
  SchemeDriver d(kGeo);
  d.FactoryBad(0, 100);  // candidate 0 bad: the context goes to S_5 + 1
  for (uint32_t b : {40u, 41u}) d.FactoryBad(1, b);
  Table(d, kParts, 0x00010000);
  ASSERT_NE(d.Start(111), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  EXPECT_TRUE(d.host.MisCompares().empty());
  d.Erase();
  d.Program();
  EXPECT_TRUE(d.Verify().empty());
  const Record r0 = Decode(d.Page(0, 101, 0), 92);
  // These four bytes hold the position of the chosen context block within partition 5: 0 for block
  // 100, 1 for block 101.
  EXPECT_EQ(r0.toc, (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(r0.index, 0u);
  EXPECT_EQ(r0.badCount, 1);
  EXPECT_EQ(r0.usable, 1);
  EXPECT_EQ(r0.contextBlocks[0], 100);  // 200 / 2
  const Record r1 = Decode(d.Page(1, 100, 0), 92);
  // Blocks 40 and 41 are two bad blocks but share one two-plane unit, 40 / 2 = 41 / 2 = 20, so
  // badCount is 2 and usable 1. The table still lists them one by one.
  EXPECT_EQ(r1.badCount, 2);
  EXPECT_EQ(r1.usable, 1);
  EXPECT_EQ(r1.table[0], 40);
  EXPECT_EQ(r1.table[1], 41);
}

TEST(PocketMory, SocketsThatCannotBeServed) {
  Parts smallPool = kParts;
  // Four pool blocks against five bad blocks in partition 4. Partition 7 is moved down to 112 so
  // that the ranges stay in order without a gap.
  smallPool[5] = {108, 111, 0};
  smallPool[6] = {112, 1023, 100};
  struct Case {
    const char* what;
    Parts parts;
    std::vector<uint32_t> bad;  // on DUT 1
    const char* line;
  };
  // In the pairs case, bad blocks 15 and 17 spoil two pairs. The expected line names block 20, the
  // first of the fourth pair, although the partition runs to block 31.
  const Case cases[] = {
      {"pool", smallPool, {40, 41, 42, 43, 44}, "Not enough blocks in VFS reserved area on DUT3 \n"},
      {"system area", kParts, {10, 11, 12, 13}, "Not enough blocks in TOC on DUT3 \n"},
      {"pairs", kParts, {15, 17}, "No good block for logical block 20 on DUT3 \n"},
      {"system block", kParts, {0}, "System block is bad, 0 bad block in socket 3 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeDriver d(kGeo);
    for (uint32_t b : c.bad) d.FactoryBad(1, b);
    Table(d, c.parts);
    ASSERT_NE(d.Start(111), nullptr);
    ASSERT_TRUE(d.DeviceSet());
    const std::vector<std::string> ev = d.host.EventLog();
    EXPECT_NE(std::find(ev.begin(), ev.end(), c.line), ev.end());
    ASSERT_FALSE(d.host.MisCompares().empty());
    for (const auto& r : d.host.MisCompares()) EXPECT_EQ(r.mask, 0x2);
    // The failed socket keeps no block; the others are served.
    uint32_t phys[4] = {};
    d.Scheme()->BlockNumTranslate(100, phys);
    EXPECT_EQ(phys[0], 100u);
    EXPECT_EQ(phys[1], SchemeDriver::kNoBlock);
  }
  // A report answered 0 ends the set-up.
  SchemeDriver d(kGeo);
  for (uint32_t b : {40u, 41u, 42u, 43u, 44u}) d.FactoryBad(1, b);
  Table(d, smallPool);
  d.host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kStop);
  ASSERT_NE(d.Start(111), nullptr);
  EXPECT_FALSE(d.DeviceSet());
}

TEST(PocketMory, Refusals) {
  struct Case {
    const char* what;
    Geometry geo;
    Parts parts;
    uint32_t option1;
    const char* text;
  };
  // Replaces one partition of the served layout, numbered from 1 as in the settings, so that a
  // case breaks one rule at a time.
  const auto with = [](uint32_t n, Part p) {
    Parts parts = kParts;
    parts[n - 1] = p;
    return parts;
  };
  // Blocks 108 to 908 make 801, one above the limit. Partition 7 has to start at 909, or the
  // overlap rule would be broken as well.
  Parts bigPool = with(7, {909, 1023, 10});
  bigPool[5] = {108, 908, 0};
  // Blocks 100 to 108 make nine candidates, so the pool starts one block later to stay clear of
  // them.
  Parts wideContext = with(5, {100, 108, 1});
  wideContext[5] = {109, 199, 0};
  const Case cases[] = {
      {"this part", Geometry(), kParts, 0, "Page 126 needs 127 pages per block."},
      {"End at the device's end", kGeo, with(7, {200, 1024, 100}), 0, "Partition End Address exceeds device size."},
      {"overlap", kGeo, with(3, {13, 31, 8}), 0, "PocketMory partition 3 is out of order or overlaps."},
      {"more data than blocks", kGeo, with(1, {0, 9, 11}), 0, "PocketMory partition 1 is out of order or overlaps."},
      {"pool above 800", kGeo, bigPool, 0, "The PocketMory pool exceeds 800 blocks."},
      {"context area above 8", kGeo, wideContext, 0, "The PocketMory context area exceeds 8 blocks."},
      {"two banks", kGeo, kParts, 0x01000000, "Only one PocketMory bank is supported."},
      {"two system blocks", kGeo, with(2, {10, 13, 2}), 0,
       "PocketMory partitions 2 and 5 hold at most one image block, 6 none."},
      {"data in the pool", kGeo, with(6, {108, 199, 1}), 0,
       "PocketMory partitions 2 and 5 hold at most one image block, 6 none."},
      {"above 16,384 blocks", Geometry::Of(16416, 128, 2048, 64), kParts, 0,
       "PocketMory devices above 16,384 blocks are not supported."},
      {"short spare", Geometry::Of(1024, 128, 2048, 32), kParts, 0, "The PocketMory pages do not fit this page size."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeDriver d(c.geo);
    Table(d, c.parts, c.option1);
    // The refusal comes out of Start itself, before any DeviceSet call.
    const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(111); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, c.text);
  }
  SchemeDriver d(kGeo);
  Table(d);
  // Erased after Table has written it, so this one key is absent while the rest of the layout is
  // valid.
  d.host.SettingErase("PocketMory 4 Option");
  EXPECT_EQ(testsupport::HostErrorOf([&] { d.Start(111); }).text, "Missing parameter: PocketMory 4 Option");
}

}  // namespace
