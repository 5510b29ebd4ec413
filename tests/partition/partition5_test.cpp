// The 16- and 256-partition skip family on the partition core: 256
// partitions, the UBI area's drop, attributes (on-chip ECC, IGNORE in place),
// the boot block list of block 0, the sixteen-partition variants' tables and
// the KD model with the top-two rule; refused settings and host memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "AlgorithmTypes.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/codec/HammingCodes.h"
#include "tests/partition/partition_fixture.h"

namespace {

using bbmtest::HostErrorOf;
using partitiontest::Bad;
using partitiontest::kN;
using partitiontest::kNo;
using partitiontest::Part;
using ::testing::ElementsAre;

// Runs thirteen skip-type ids through one set of checks: where data lands, which blocks are
// programmed, which sockets fail, and what is refused. TableOf writes the keys an id reads and
// resets the program map and work space, so it must come before a build and before any change that
// is meant to break the table. Build, Scan or TryBuild then sets up a manager, and Row reads one
// logical block across the four sockets. Settings, memory counters and params are shared within a
// test, so later steps see what earlier ones left behind.
class Family : public partitiontest::PartitionTest {
 protected:
  // "<prefix> Partition N Start/End/Length" for N = 1 .. count, with an
  // Attribute key after Length when `attrs` is given (0xFFFFFFFF past it).
  void Keys(const std::vector<Part>& parts, uint32_t count, const std::vector<uint32_t>* attrs = nullptr,
            const std::string& prefix = "QMP") {
    for (uint32_t n = 0; n < count; ++n) {
      // Unused slots are still written, with Start and End of 0xFFFFFFFF and a Length of 0,
      // because a key that is absent altogether is refused as a missing parameter.
      const Part p = n < parts.size() ? parts[n] : Part{kNo, kNo, 0};
      const std::string k = prefix + " Partition " + std::to_string(n + 1);
      host.SettingSet(k + " Start", p.start);
      host.SettingSet(k + " End", p.end);
      host.SettingSet(k + " Length", p.length);
      if (attrs != nullptr) host.SettingSet(k + " Attribute", n < attrs->size() ? (*attrs)[n] : kNo);
    }
  }
  // The keys each id reads, on a program map the host selects whole again.
  void TableOf(uint32_t id, const std::vector<Part>& parts, std::vector<uint32_t> attrs = {}) {
    // Deselections from an earlier build would otherwise show up in the next Committed() result.
    for (uint32_t b = 0; b < kN; ++b) host.SectorSelectSet(SECTOR_MAP_PROG, b, 1);
    host.SectorMapCommit();
    // These four ids read 256 partitions and the others 16.
    const bool wide = id == 265 || id == 276 || id == 334 || id == 339;
    const bool attributed = id == 334 || id == 339 || id == 314 || id == 309;
    while (attributed && attrs.size() < parts.size()) attrs.push_back(kNo);
    Keys(parts, wide ? 256 : 16, attributed ? &attrs : nullptr, id == 283 ? "MMP" : "QMP");
    // The smallest work space used with success for id 309; one less, 0x83FF, is refused in its
    // own test. Set that lower value after calling TableOf, or it is overwritten here.
    host.WorkSpaceSet(0x8400);
  }
  // BuildFails that also answers a set-up without an error (code 0).
  sim::HostError TryBuild(uint32_t id) {
    host.SettingSet("Bad block handling type", id);
    BadBlockMgr* s = nullptr;
    // Code 0 stands for a set-up that threw nothing.
    sim::HostError e(0, 0, "", "");
    try {
      s = BadBlockMgr::Construct(&params, nullptr);
      s->Initialize();
    } catch (const sim::HostError& x) {
      e = x;
    }
    // If Construct throws there is no object to delete, but if Initialize throws the object exists
    // and still has to go, or the leak checks built on this helper would count its memory.
    if (s != nullptr) s->DeleteObj();
    return e;
  }
  static std::vector<uint32_t> Row(BadBlockMgr* s, uint32_t log) {
    uint32_t phys[4];
    s->BlockNumTranslate(log, phys);
    // Two pointers pick the vector's range constructor, so this copies the four entries rather
    // than making a list of two.
    return {phys, phys + 4};
  }
};

constexpr uint32_t kFamily[] = {265, 276, 334, 339, 259, 261, 327, 154, 295, 311, 283, 314, 309};

// ------------------------------------------------------------ 256 partitions

TEST_F(Family, Carreth256PlacesDeselectsAndFailsOnlyTheOverflowingSocket) {
  TableOf(265, {{0, 99, 90}});
  BadBlockMgr* s = Build(265);
  EXPECT_THAT(Committed().front(), 90u);
  EXPECT_EQ(Committed().size(), kN - 90);
  // The partition has 100 blocks for 90 of data, so a reserve of ten. DUT 1 gets eleven bad blocks
  // and fails; DUT 2 gets the first ten, fills the reserve exactly and passes.
  std::vector<uint32_t> eleven = {1, 2, 4, 10, 20, 30, 40, 50, 60, 70, 80};
  Report(s, {{3, 95}, eleven, std::vector<uint32_t>(eleven.begin(), eleven.end() - 1), {}});
  Mark();
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  EXPECT_FALSE(s->BadBlocksReadNotify());
  // The number in the line is 4 minus the socket's index, so index 1 prints as SKT 3 while its
  // mask is 0x2.
  EXPECT_EQ(Events(), std::vector<std::string>{"Not enough blocks in partition 0 on SKT 3 \n"});
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].op, AlgorithmTypes::READ);
  EXPECT_EQ(Reports()[0].mask, 0x2);
  EXPECT_EQ(Reports()[0].address, 0u);
  EXPECT_EQ(Reports()[0].data, 1u);
  // Bad 3 and 95 on DUT 0: 3 -> 4, 89 -> 90, 97 -> 99; 98 and 99 would lie past End.
  EXPECT_EQ(Row(s, 3)[0], 4u);
  EXPECT_EQ(Row(s, 89)[0], 90u);
  EXPECT_EQ(Row(s, 97)[0], 99u);
  EXPECT_EQ(Row(s, 98)[0], kNo);
  EXPECT_EQ(Row(s, 99)[0], kNo);
  // Block 100 belongs to no partition and has no place on any socket, bad blocks or not.
  EXPECT_THAT(Row(s, 100), ElementsAre(kNo, kNo, kNo, kNo));
  // A second device set rebuilds every map from its own list.
  s->NewDevicesNotify();
  Report(s, {{}, {}, {}, {5}});
  Mark();
  EXPECT_FALSE(s->BadBlocksReadNotify());
  EXPECT_TRUE(Reports().empty());
  EXPECT_THAT(Row(s, 3), ElementsAre(3u, 3u, 3u, 3u));
  EXPECT_THAT(Row(s, 5), ElementsAre(5u, 5u, 5u, 6u));
}

TEST_F(Family, Carreth256NeedsEveryKeyAndUsesPartition256) {
  std::vector<Part> parts(256);
  // 256 partitions of 16 blocks fill the 4096-block device, each with one block in reserve. The
  // last starts at 4080, so its fifteenth data block is logical 4094, which moves to 4095 when
  // 4081 is bad.
  for (uint32_t n = 0; n < 256; ++n) parts[n] = {n * 16, n * 16 + 15, 15};
  TableOf(265, parts);
  BadBlockMgr* s = Scan(265, {{}, {}, {4081}, {}});
  // Partition 256's reserve and the last block of each data run left out.
  EXPECT_EQ(Committed().size(), 256u);
  EXPECT_EQ(Committed().back(), 4095u);
  EXPECT_EQ(Row(s, 4094)[2], 4095u);
  Release(s);
  host.SettingErase("QMP Partition 256 Length");
  sim::HostError e = BuildFails(265);
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "Missing parameter: QMP Partition 256 Length");
  EXPECT_EQ(e.file, "..\\MpfCore");
}

TEST_F(Family, UbiAreaDropsWhatDoesNotFitWithoutALine) {
  // Seven bad blocks exceed the reserve in both layouts: blocks 100 to 199 with 95 of data spare
  // five, and 99 to 199 spare six.
  const Bad bad = {{}, {}, {101, 110, 120, 130, 140, 150, 160}, {}};
  struct Case {
    uint32_t mtd1;  // kNo: the setting is missing
    uint32_t start;
    bool fails;
  };
  // A partition that starts on the MTD1 block drops the data that does not fit, with no line and
  // no report. One that starts a block earlier, at 99, fails its socket. With the setting missing,
  // the same partition at 99 drops quietly too.
  for (const Case& c : {Case{100, 100, false}, Case{100, 99, true}, Case{kNo, 99, false}}) {
    SCOPED_TRACE(c.start);
    TableOf(276, {{0, c.start - 1, 90}, {c.start, 199, 95}});
    if (c.mtd1 != kNo) host.SettingSet("MTD1 Start block", c.mtd1);
    host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
    Mark();
    BadBlockMgr* s = Scan(276, bad);
    const std::vector<std::string> line = {"Not enough blocks in partition 1 on SKT 2 \n"};
    // The scheme's name is logged first, so a failure line needs at least two events. The size
    // test also keeps back() from being compared when there is just that one.
    EXPECT_EQ(Events().size() > 1 && Events().back() == line[0], c.fails);
    EXPECT_EQ(Reports().size(), c.fails ? 1u : 0u);
    // Socket 2's good blocks run out before the data does.
    const std::vector<uint32_t> want = partitiontest::Reference({{0, c.start - 1, 90}, {c.start, 199, 95}}, bad[2], 0);
    std::vector<uint8_t> image(2 * 64 * 2112, 0x5A);
    for (uint32_t log = c.start; log <= 199; ++log) EXPECT_EQ(Row(s, log)[2], want[log]) << log;
    // The last of the 95 data blocks: socket 2 has run out of good blocks by then, while socket 1
    // still holds it in place.
    const uint32_t last = c.start + 94;
    EXPECT_EQ(Row(s, last)[2], kNo);
    EXPECT_EQ(Row(s, last)[1], last);
    ImagePageInfo w{};
    w.beg_data_p = image.data();
    w.end_data_p = image.data() + image.size() - 1;
    // The window begins at this block's first byte, at 64 pages of 2112 bytes a block, so the page
    // asked for lies inside the small image buffer.
    w.beg_addr = last * 64 * 2112;
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    uint8_t* ptr[4] = {};
    s->PageDataGet(last, 3, mode, ptr, w);
    if ((s->LeftOut() & 0x4) != 0) {
      // Failed and off until power-down: the page stays shared, the engine leaves it out.
      EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
    } else {
      EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
      // A null pointer for one socket means it gets no data for this page, which requires
      // per-socket mode; the other sockets still point into the image.
      EXPECT_EQ(ptr[2], nullptr);
    }
    EXPECT_NE(ptr[1], nullptr);
    // The first block number past the device raises error 40 instead of returning pointers.
    EXPECT_EQ(HostErrorOf([&] { s->PageDataGet(kN, 0, mode, ptr, w); }).code, 40u);
    Release(s);
    host.SettingErase("MTD1 Start block");
  }
}

// ------------------------------------------------------------ attributes

TEST_F(Family, AttributesMarkOnChipEccOrPlaceInPlace) {
  const std::vector<Part> parts = {{0, 39, 30}, {40, 59, 15}, {60, 99, 30}};
  TableOf(334, parts, {3, 4, kNo});
  BadBlockMgr* omap = Scan(334, {{}, {}, {}, {}});
  EXPECT_EQ(omap->HasSpecialBBmark(), 0);
  for (uint32_t b : {0u, 39u, 60u, 99u, 100u, 4095u})
    EXPECT_EQ(omap->QueryExpOnChipECCState(static_cast<int>(b)), 0) << b;
  // Attribute 4 marks the whole partition, not just its data: blocks 40 to 54 hold the data, yet
  // 59 in the reserve answers 15 as well.
  for (uint32_t b : {40u, 50u, 59u}) EXPECT_EQ(omap->QueryExpOnChipECCState(static_cast<int>(b)), 15) << b;
  EXPECT_EQ(omap->BBMDisturbBlankCheck(), 0);
  Release(omap);

  // IGNORE keeps block 7 in place and off socket 1; SKIP moves it on.
  std::vector<uint8_t> image(8 * 64 * 2112, 0x5A);
  // An unset attribute of 0xFFFFFFFF behaves like 2, SKIP: bad block 7 moves to 8. With 1, logical
  // 7 has no block on socket 3 and logical 8 stays on 8.
  for (uint32_t attribute : {1u, 2u, kNo}) {
    SCOPED_TRACE(attribute);
    TableOf(339, {{0, 99, 90}}, {attribute});
    BadBlockMgr* s = Scan(339, {{}, {}, {}, {7}});
    EXPECT_EQ(s->BBMDisturbBlankCheck(), 1);
    EXPECT_EQ(s->HasSpecialBBmark(), 0);
    EXPECT_THAT(Row(s, 7), ElementsAre(7u, 7u, 7u, attribute == 1 ? kNo : 8u));
    EXPECT_THAT(Row(s, 8), ElementsAre(8u, 8u, 8u, attribute == 1 ? 8u : 9u));
    const auto pages = Pages(s, image, 7, 0);
    // Under IGNORE socket 3 must get no data for block 7, so the page turns per-socket. Under SKIP
    // the sockets write different blocks but the same bytes, so the page stays shared.
    EXPECT_EQ(pages.first, attribute == 1 ? BadBlockMgr::DATA_MODE_PER_SOCKET : BadBlockMgr::DATA_MODE_SHARED);
    EXPECT_EQ(pages.second[3] == -1, attribute == 1);
    Release(s);
  }
  // Too many bad blocks for an IGNORE partition still fail the socket.
  TableOf(339, {{0, 9, 8}}, {1});
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  Mark();
  BadBlockMgr* s = Scan(339, {{}, {2, 3, 4}, {}, {}});
  EXPECT_EQ(Events().back(), "Not enough blocks in partition 0 on SKT 3 \n");
  EXPECT_EQ(Reports().size(), 1u);
  EXPECT_THAT(Row(s, 2), ElementsAre(2u, kNo, 2u, 2u));
}

TEST_F(Family, MixedEccStartsAtPartitionTwo) {
  for (uint32_t start2 : {128u, kNo}) {
    TableOf(259, {{0, 99, 90}, {start2, start2 == kNo ? kNo : 199, start2 == kNo ? 0u : 50u}});
    BadBlockMgr* s = Scan(259, {{}, {}, {}, {}});
    EXPECT_EQ(s->HasSpecialBBmark(), 0);
    for (int b : {0, 127, 128, 200, 4095}) {
      // The switch follows the start of the second partition up to the device's end, not the
      // partition's: blocks 200 and 4095 lie past its End of 199 and still answer 15. An unused
      // second partition leaves every block tested at 0.
      EXPECT_EQ(s->QueryExpOnChipECCState(b), start2 != kNo && b >= 128 ? 15 : 0) << b;
    }
    Release(s);
  }
}

// ------------------------------------------------------------ block 0's list

TEST(SmartMedia, GoldenCodesAndEverySingleBitFlipNamesItsBit) {
  std::vector<uint8_t> chunk(256, 0xFF);
  uint8_t code[3];
  SmartMediaEcc21(chunk.data(), code);
  EXPECT_THAT(code, ElementsAre(0xFF, 0xFF, 0xFF));
  std::fill(chunk.begin(), chunk.end(), 0x00);
  SmartMediaEcc21(chunk.data(), code);
  EXPECT_THAT(code, ElementsAre(0xFF, 0xFF, 0xFF));
  // Bit 0 of byte 0 flips the lower line of each parity pair: 0xFF becomes 0xAA in c0 and c1, and
  // 0xAB in c2, whose two lowest bits stay 1.
  chunk[0] = 0x01;
  SmartMediaEcc21(chunk.data(), code);
  EXPECT_THAT(code, ElementsAre(0xAA, 0xAA, 0xAB));
  // One flipped bit changes one bit of each of the eleven parity pairs: the
  // A bits of c0 and c1 spell its byte, the odd column bits its bit.
  for (uint32_t k = 0; k < 256; ++k) chunk[k] = static_cast<uint8_t>(k * 37 + 11);
  uint8_t base[3];
  SmartMediaEcc21(chunk.data(), base);
  for (uint32_t at = 0; at < 256; ++at) {
    for (uint32_t bit = 0; bit < 8; ++bit) {
      chunk[at] ^= static_cast<uint8_t>(1u << bit);
      SmartMediaEcc21(chunk.data(), code);
      // The flip is undone at once, so each round differs from the base code by a single bit.
      chunk[at] ^= static_cast<uint8_t>(1u << bit);
      const uint32_t d = static_cast<uint32_t>(code[0] ^ base[0]) << 16 |
                         static_cast<uint32_t>(code[1] ^ base[1]) << 8 | static_cast<uint32_t>(code[2] ^ base[2]);
      // Eight pairs for the byte address and three for the bit. One change in each makes eleven.
      ASSERT_EQ(__builtin_popcount(d), 11) << at << "." << bit;
      uint32_t byte = 0;
      // Reads bits 23, 21 and so on down to 9 of the difference, highest address bit first. For
      // byte 5 the difference is 0x55 in c0 and 0x66 in c1, which gives 00000101.
      for (int k = 7; k >= 0; --k) byte = byte << 1 | ((d >> (8 + 2 * k + 1)) & 1u);
      // The two fixed low bits of c2 are dropped first. For bit 3 the remaining six are 011010,
      // and positions 1, 3 and 5 read 1, 1, 0, which is 3.
      const uint32_t col = (d >> 2) & 0x3F;
      const uint32_t bitNo = ((col >> 1) & 1u) | ((col >> 3) & 1u) << 1 | ((col >> 5) & 1u) << 2;
      ASSERT_EQ(byte, at);
      ASSERT_EQ(bitNo, bit);
    }
  }
}

TEST_F(Family, BootBlockListInBlock0PerSocket) {
  TableOf(261, {{0, 99, 90}});
  BadBlockMgr* s = Scan(261, {{}, {}, {3}, {}});
  EXPECT_EQ(s->HasSpecialBBmark(), 0);
  std::vector<uint8_t> image(2 * 64 * 2112);
  for (size_t k = 0; k < image.size(); ++k) image[k] = static_cast<uint8_t>(k * 7 + 1);
  ImagePageInfo w = Window(image);
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
  uint8_t* ptr[4] = {};
  s->PageDataGet(0, 0, mode, ptr, w);
  // The list differs from socket to socket, so the four cannot share one copy of page 0.
  ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  for (uint32_t d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    ASSERT_NE(ptr[d], nullptr);
    const uint8_t* p = ptr[d];
    EXPECT_TRUE(std::equal(p, p + 8, image.data()));
    // Bytes 8 to 39 hold the physical blocks of logical 1 to 32. On socket 2 block 3 is bad, so
    // entries from logical 3 on are one higher: n = 2 reads 4 there and 3 elsewhere.
    for (uint32_t n = 0; n < 32; ++n) EXPECT_EQ(p[8 + n], d == 2 && n + 1 >= 3 ? n + 2 : n + 1) << n;
    EXPECT_TRUE(std::equal(p + 40, p + 2048, image.data() + 40));
    for (uint32_t j = 0; j < 8; ++j) {
      uint8_t code[3];
      // The code is computed over the page with the list already in it, for eight chunks of 256
      // bytes. It is stored with its first two bytes swapped and an 0xFF after the third.
      SmartMediaEcc21(p + 256 * j, code);
      EXPECT_THAT(std::vector<uint8_t>(p + 2048 + 4 * j, p + 2052 + 4 * j),
                  ElementsAre(code[1], code[0], code[2], 0xFF));
    }
    // The second half of the spare area is filled with 0xFF and does not come from the image.
    EXPECT_TRUE(std::all_of(p + 2080, p + 2112, [](uint8_t b) { return b == 0xFF; }));
  }
  // Page 1 carries no list, so the sockets go back to sharing the image's own bytes.
  EXPECT_EQ(Pages(s, image, 0, 1), (std::make_pair(BadBlockMgr::DATA_MODE_SHARED,
                                                   std::array<long, 4>{At(0, 1), At(0, 1), At(0, 1), At(0, 1)})));
}

TEST_F(Family, BootBlockListBeyondOneByteFailsThatSocket) {
  // 240 bad blocks put logical 16 and up above block 255 on DUT 1.
  params.blk_bad_max = 300;
  TableOf(261, {{0, 4095, 3000}});
  std::vector<uint32_t> many;
  // With blocks 1 to 240 bad, logical n lands on 240 + n: 15 still fits a byte as 255, and 16
  // becomes 256, the first that does not.
  for (uint32_t b = 1; b <= 240; ++b) many.push_back(b);
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  Mark();
  BadBlockMgr* s = Scan(261, {{}, many, {}, {}});
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].mask, 0x2);
  EXPECT_EQ(Reports()[0].op, AlgorithmTypes::READ);
  EXPECT_EQ(Events().back(), "Boot block list cannot hold block 256 of logical block 16 on SKT 3 \n");
  std::vector<uint8_t> image(64 * 2112, 0x00);
  ImagePageInfo w = Window(image);
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
  uint8_t* ptr[4] = {};
  s->PageDataGet(0, 0, mode, ptr, w);
  // Entry 19 belongs to logical 20 on block 260, which is 0x104 and keeps 0x04. The failed
  // socket's page is still filled in, and DUT 0 holds a plain 20.
  EXPECT_EQ(ptr[1][8 + 19], 0x04) << "block 260 by its low byte";
  EXPECT_EQ(ptr[0][8 + 19], 20u);
}

// ------------------------------------------------------------ mark tables

TEST_F(Family, EachClassesMarkTable) {
  struct Case {
    uint32_t id;
    uint32_t page, spare, width;
    uint32_t entries;               // 0: no table
    std::map<uint32_t, int> codes;  // besides the end code at entries - 1
    const char* refusal;            // 553 text, or null
  };
  host.SettingSet("Special BB Mark Valid", 1);
  host.SettingSet("Bad Block Marker Offset", 2);
  // An x8 part carries code 3 and an x16 part code 1. Id 283 has its own fixed table and ignores
  // the offset of 2: 225 entries with a mark at 90, or on x16 113 entries with the mark at 45. Id
  // 265 adds a mark at 5 for 512-byte pages. The same page size can be refused by one id and
  // accepted by another, as 8192 is by 265 and 276.
  const Case cases[] = {
      {265, 2048, 64, 8, 64, {{0, 3}, {2, 3}}, nullptr},
      {265, 512, 16, 8, 16, {{0, 3}, {2, 3}, {5, 3}}, nullptr},
      {265, 8192, 256, 8, 0, {}, "Page Size is not supported"},
      {276, 8192, 256, 8, 256, {{0, 3}, {2, 3}}, nullptr},
      {327, 8192, 256, 8, 256, {{0, 3}, {2, 3}}, nullptr},
      {327, 1024, 32, 8, 0, {}, "Page Size is not supported"},
      {154, 4096, 128, 8, 128, {{0, 3}, {2, 3}}, nullptr},
      {154, 8192, 256, 8, 0, {}, "Page Size is not supported"},
      {295, 8192, 256, 8, 0, {}, "Page Size is not supported"},
      {295, 1024, 32, 16, 64, {{0, 1}, {2, 1}}, nullptr},
      {311, 2048, 64, 8, 0, {}, nullptr},
      {283, 2048, 64, 8, 225, {{0, 3}, {90, 3}}, nullptr},
      {283, 8192, 256, 8, 225, {{0, 3}, {90, 3}}, nullptr},
      {283, 1024, 32, 16, 113, {{0, 1}, {45, 1}}, nullptr},
      {259, 2048, 64, 8, 0, {}, nullptr},
      {261, 2048, 64, 8, 0, {}, nullptr},
      {334, 2048, 64, 8, 0, {}, nullptr},
      {339, 2048, 64, 8, 0, {}, nullptr},
      {314, 2048, 64, 8, 0, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " at " + std::to_string(c.page));
    params.page_size = c.page;
    params.spare_size = c.spare;
    params.data_width = static_cast<uint8_t>(c.width);
    TableOf(c.id, {{0, 9, 8}});
    if (c.refusal != nullptr) {
      sim::HostError e = BuildFails(c.id);
      EXPECT_EQ(e.code, 553u);
      EXPECT_EQ(e.text, c.refusal);
      continue;
    }
    BadBlockMgr* s = Build(c.id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->HasSpecialBBmark(), c.entries != 0 ? 1 : 0);
    if (c.entries != 0) {
      uint32_t endAt = 0;
      EXPECT_EQ(Codes(s->GetSpecialBBmark(), &endAt), c.codes);
      // The end code sits in the last entry, so an offset that points there cannot be a mark.
      EXPECT_EQ(endAt, c.entries - 1);
    }
    Release(s);
  }
}

TEST_F(Family, MarvellWithoutTableMemoryOffersNone) {
  TableOf(283, {{0, 9, 8}});
  // The fifth allocation, after the four maps, is the table's.
  host.MemFailNth(5);
  // The build goes through without the table, whereas ids that insist on one refuse with an error
  // when its memory is missing.
  BadBlockMgr* s = Build(283);
  host.MemFailClear();
  EXPECT_EQ(s->HasSpecialBBmark(), 0);
  EXPECT_EQ(s->GetSpecialBBmark(), nullptr);
  Release(s);
  // With a valid QMP key in place of the erased MMP one, the build must still fail, which shows
  // that 283 does not fall back to the other prefix.
  host.SettingErase("MMP Partition 1 Start");
  host.SettingSet("QMP Partition 1 Start", 0);
  sim::HostError e = BuildFails(283);
  EXPECT_EQ(e.text, "Missing parameter: MMP Partition 1 Start");
  EXPECT_EQ(e.file, "..\\MpfCore");
}

// ------------------------------------------------------------ KD model

TEST_F(Family, KdModelPlacesDeselectsAndChecksItsPage) {
  for (uint32_t id : {314u, 309u}) {
    SCOPED_TRACE(id);
    TableOf(id, {{8, 107, 90}});
    BadBlockMgr* s = Build(id);
    std::vector<uint32_t> off = Committed();
    // Data fills blocks 8 to 97, so 0 to 7 and 98 to 4095 are off. Entry 7 is the last block
    // before the partition and entry 8 the first after the data.
    EXPECT_EQ(off.size(), 8u + (kN - 98));
    EXPECT_EQ(off[7], 7u);
    EXPECT_EQ(off[8], 98u);
    std::vector<uint32_t> eleven = {8, 9, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    // DUT 0 gets ten of the eleven bad blocks, as many as the reserve holds, so logical 97 ends on
    // 107, the partition's last block. DUT 1 gets all eleven and fails.
    Report(s, {std::vector<uint32_t>(eleven.begin() + 1, eleven.end()), eleven, {}, {}});
    host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
    Mark();
    EXPECT_FALSE(s->BadBlocksReadNotify());
    EXPECT_EQ(Events(), std::vector<std::string>{"Not enough blocks in partition 0 on DUT3 \n"});
    EXPECT_EQ(Row(s, 97)[0], 107u);
    EXPECT_EQ(s->HasSpecialBBmark(), 0);
    EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_DEFAULT);
    EXPECT_EQ(s->GetBadBlockMarkOffset(), id == 309 ? 48u : 0u);
    const size_t live = host.MemLiveCount();
    sim::kernel::DebugClear();
    Release(s);
    // Destructors run from the derived class to the base, so the text gives the whole chain.
    // Neither KD class has the BBMgr_Qualcomm step between itself and BBMgr_Skip.
    EXPECT_EQ(sim::kernel::DebugOutput(),
              std::string(id == 309 ? "BBMgr_Skip_KD_BBT_MPF_BCH4" : "BBMgr_Skip_KD_BBT_MPF_BCH8") +
                  ": dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(host.MemLiveCount(), live - 4) << "the four maps go back to the host";
  }
  // A 2-bit map of every block must fit one main area.
  params.page_size = 512;
  params.spare_size = 16;
  TableOf(314, {{8, 107, 90}});
  Mark();
  sim::HostError e = BuildFails(314);
  const std::string text = "Current only support BBT 1 page,Device block is 4096, page main area size is 512\n";
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, text);
  EXPECT_EQ(Events().back(), text);
}

TEST_F(Family, Kd309GeometryWorkSpaceAndTopTwo) {
  // Its geometry is refused at construction; the aligned heap stays clean
  // (checked when the fixture ends).
  params.page_size = 512;
  params.spare_size = 16;
  TableOf(309, {{8, 107, 90}});
  sim::HostError e = BuildFails(309);
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "Not supported NAND GEOMETRY ");
  // The geometry must be valid again, or the work space check that follows would never be reached.
  params = bbmtest::PartParams(&host);

  host.WorkSpaceSet(0x83FF);
  e = BuildFails(309);
  EXPECT_EQ(e.code, 545u);
  EXPECT_EQ(e.text, "Work Space not large enough, check Database !!!");

  // N-1 and N-2 on each socket's two highest good blocks.
  TableOf(309, {{0, 99, 90}, {4000, 4095, 95}});
  // Logical 4095 takes the highest good block and 4094 the next one down. DUT 0 has 4095 bad and
  // uses 4094 and 4093; DUT 3 has 4094 and 4093 bad and uses 4095 and 4092.
  BadBlockMgr* s = Scan(309, {{4095}, {4050}, {}, {4094, 4093}});
  EXPECT_THAT(Row(s, 4095), ElementsAre(4094u, 4095u, 4095u, 4095u));
  EXPECT_THAT(Row(s, 4094), ElementsAre(4093u, 4094u, 4094u, 4092u));
  Release(s);

  // N-2 is data here: where the partition puts image block 4093 on block
  // 4094 too, that socket fails rather than program it twice.
  TableOf(309, {{0, 99, 90}, {4000, 4095, 95}});
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  Mark();
  // On DUT 2 bad block 4050 pushes image block 4093 onto 4094, which is also the second-highest
  // good block, so two logical blocks share one physical block. The map keeps both entries, and it
  // is the failure report that stops the socket.
  s = Scan(309, {{}, {}, {4050}, {}});
  EXPECT_EQ(Events().back(), "Partition 1 on SKT 2: a data block would land on table block 4094 \n");
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].mask, 0x4);
  EXPECT_EQ(Row(s, 4093)[2], 4094u);
  EXPECT_EQ(Row(s, 4094)[2], 4094u);
}

// ------------------------------------------------------------ refusals

TEST_F(Family, SettingsTheFamilyCannotServeAreRefusedQuickly) {
  struct Case {
    uint32_t id;
    std::vector<Part> parts;
    std::vector<uint32_t> attrs;
    uint32_t valid, offset;
    uint32_t code;
    const char* text;
    const char* file = nullptr;  // the shared file that raises it (null: the scheme's)
  };
  // A null text with code 0 marks a table that must be accepted. Offset 64 passes on 265 while the
  // mark is switched off, since the offset is then not checked; switched on, 63 and 64 both fail.
  // Attributes 2 and 3 are refused by 339 but fine for 334. IGNORE does not lift the length limit:
  // 4000 to 4095 is 96 blocks, and 100 is refused.
  const Case cases[] = {
      {265,
       {{0, 9, 8}, {kNo, kNo, 0}, {20, 29, 8}},
       {},
       0,
       0,
       553,
       "Partition table not supported: QMP Partition 3 follows an unused partition.",
       "..\\MpfCore"},
      {265,
       {{kNo, kNo, 0}, {20, 29, 8}},
       {},
       0,
       0,
       553,
       "Partition table not supported: QMP Partition 1 is unused.",
       "..\\MpfCore"},
      {265,
       {{20, 29, 8}, {0, 9, 8}},
       {},
       0,
       0,
       553,
       "Partition table not supported: QMP Partition 2 does not start above the one before it.",
       "..\\MpfCore"},
      {276,
       {{0, 19, 8}, {10, 29, 8}},
       {},
       0,
       0,
       553,
       "Partition table not supported: QMP Partition 2 does not start above the one before it.",
       "..\\MpfCore"},
      {265,
       {{0, 9, 11}},
       {},
       0,
       0,
       553,
       "Partition table not supported: QMP Partition 1 holds more data than blocks.",
       "..\\MpfCore"},
      {265, {{0, 4096, 8}}, {}, 0, 0, 553, "Partition End Address exceeds device size.", "..\\MpfCore"},
      {265, {{0, 9, 8}}, {}, 1, 63, 553, "Bad Block Marker Offset outside the mark table.", "..\\MarkTable"},
      {265, {{0, 9, 8}}, {}, 1, 64, 553, "Bad Block Marker Offset outside the mark table.", "..\\MarkTable"},
      {265, {{0, 9, 8}}, {}, 0, 64, 0, nullptr},
      {327, {{0, 9, 8}}, {}, 1, 64, 553, "Bad Block Marker Offset outside the mark table.", "..\\MarkTable"},
      {154, {{0, 9, 8}}, {}, 1, 63, 553, "Bad Block Marker Offset outside the mark table.", "..\\MarkTable"},
      {295, {{0, 9, 8}}, {}, 1, 100, 553, "Bad Block Marker Offset outside the mark table.", "..\\MarkTable"},
      {339,
       {{0, 9, 8}, {10, 19, 8}},
       {2, 3},
       0,
       0,
       553,
       "Bad Block Handling Type is not Supported, only support IGNORE, SKIP.\n",
       "..\\MpfAttributes"},
      {334, {{0, 9, 8}, {10, 19, 8}}, {2, 3}, 0, 0, 0, nullptr},
      {334,
       {{0, 9, 8}, {5, 19, 8}},
       {},
       0,
       0,
       553,
       "Partition table not supported: QMP Partition 2 does not start above the one before it.",
       "..\\MpfCore"},
      {339,
       {{4000, 4095, 100}},
       {1},
       0,
       0,
       553,
       "Partition table not supported: QMP Partition 1 holds more data than blocks.",
       "..\\MpfCore"},
      {314,
       {{8, 107, 90}, {kNo, kNo, 0}, {200, 299, 90}},
       {},
       0,
       0,
       553,
       "Partition table not supported: QMP Partition 3 follows an unused partition.",
       "..\\MpfCore"},
      {309, {{8, 4096, 90}}, {}, 0, 0, 553, "Partition End Address exceeds device size.", "..\\MpfCore"},
      {283,
       {{0, 9, 8}, {9, 19, 8}},
       {},
       0,
       0,
       553,
       "Partition table not supported: MMP Partition 2 does not start above the one before it.",
       "..\\MpfCore"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + ": " + (c.text != nullptr ? c.text : "accepted"));
    TableOf(c.id, c.parts, c.attrs);
    host.SettingSet("Special BB Mark Valid", c.valid);
    host.SettingSet("Bad Block Marker Offset", c.offset);
    // TableOf selects every block itself, so the counters are cleared after it, or the check for
    // no selections could not hold.
    host.CallsClear();
    const auto t0 = std::chrono::steady_clock::now();
    sim::HostError e = TryBuild(c.id);
    // Bounds the time of each set-up, so a bad table that is refused after a very long loop fails
    // here too.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(e.code, c.code);
    if (c.text != nullptr) {
      EXPECT_EQ(e.text, c.text);
      EXPECT_EQ(e.file, c.file != nullptr ? std::string(c.file) : FileOf(c.id));
    }
    // Only the partition table texts are held to this; a refused mark offset or End address is not
    // checked for selections.
    if (c.text != nullptr && std::string(c.text).rfind("Partition table", 0) == 0) {
      EXPECT_EQ(host.CallCount("SectorSelectSet"), 0u) << "refused before any selection";
    }
  }
  // The first missing key, in reading order.
  for (uint32_t id : {314u, 334u}) {
    TableOf(id, {{8, 107, 90}});
    // Partition 3 is unused in this table, yet its attribute must be present, because the keys are
    // read before it is known which partitions matter.
    host.SettingErase("QMP Partition 3 Attribute");
    EXPECT_EQ(BuildFails(id).text, "Missing parameter: QMP Partition 3 Attribute");
  }
}

// ------------------------------------------------------------ the family

TEST_F(Family, EachIdBuildsItsClassAndReturnsEveryBlockOfMemory) {
  // The first name is the one logged when the scheme is chosen, the second the one its destructor
  // prints. They differ for every id, so both are listed.
  const std::map<uint32_t, std::pair<const char*, const char*>> names = {
      {265, {"BBM_Carreth", "BBMgr_Carreth"}},
      {276, {"BBM_Carreth_UBI", "BBMgr_Carreth_UBI"}},
      {334, {"SKIP MPF OMAP V3", "BBMgr_Skip_MPF_OMAP_V3"}},
      {339, {"BBM Mixed MPF Trevast", "BBMgr_Mixed_MPF_Trevast"}},
      {259, {"Skip with mixed ECC", "BBMgr_Skip_MixedECC"}},
      {261, {"Skip ECC BL", "BBMgr_Skip_ECC_BL"}},
      {327, {"Skip MPF unlimit BLK", "BBMgr_SkipMPFUnLimitBLK"}},
      {154, {"Solvane Multiple Partition style", "BBMgr_SolvaneHDRMPF"}},
      {295, {"Skip With 3ByteSAMECC", "BBMgr_Skip_With_3ByteSAMECC"}},
      {311, {"Skip BCH4", "BBMgr_Skip_BCH4"}},
      {283, {"Marvell Multiple Partition style", "MarvellMPF"}},
      {314, {"Skip KD BBT MPF BCH8", "BBMgr_Skip_KD_BBT_MPF_BCH8"}},
      {309, {"Skip KD BBT MPF BCH4", "BBMgr_Skip_KD_BBT_MPF_BCH4"}},
  };
  for (uint32_t id : kFamily) {
    SCOPED_TRACE(id);
    TableOf(id, {{0, 9, 8}, {10, 19, 8}});
    const size_t live = host.MemLiveCount();
    Mark();
    // One bad block in each partition, on different sockets: logical 3 moves to 4 on DUT 0 and
    // logical 12 to 13 on DUT 2.
    BadBlockMgr* s = Scan(id, {{3}, {}, {12}, {}});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Events().at(0), std::string("Bad blocking scheme = ") + names.at(id).first);
    EXPECT_EQ(dynamic_cast<BBMgr_Skip*>(s) != nullptr, true);
    EXPECT_EQ(Row(s, 3)[0], 4u);
    EXPECT_EQ(Row(s, 12)[2], 13u);
    EXPECT_EQ(s->NumBlocksProgGet(), kN);
    EXPECT_EQ(s->NumBlocksReadGet(), kN);
    sim::kernel::DebugClear();
    Release(s);
    const std::string base = id == 314 || id == 309 ? "" : "BBMgr_Qualcomm: dtor\n";
    // A match at position 0 is required, so the class's own destructor must be the first to print.
    EXPECT_EQ(sim::kernel::DebugOutput().rfind(std::string(names.at(id).second) + ": dtor\n" + base, 0), 0u)
        << sim::kernel::DebugOutput();
    EXPECT_EQ(host.MemLiveCount(), live);
  }
  EXPECT_EQ(host.MemViolations(), std::vector<std::string>{});
}

TEST_F(Family, EveryRefusedAllocationIsNamedAndNothingLeaks) {
  for (uint32_t id : kFamily) {
    SCOPED_TRACE(id);
    TableOf(id, {{0, 9, 8}});
    const size_t live = host.MemLiveCount();
    // Fail each host allocation of Initialize in turn until one set-up passes.
    for (uint32_t nth = 1; nth < 20; ++nth) {
      host.MemFailNth(nth);
      sim::HostError e = TryBuild(id);
      // The failure is lifted before the next round, so it cannot hit an allocation outside the
      // build under test.
      host.MemFailClear();
      // Checked before the loop can end, so the final set-up that passes must give its memory back
      // as well.
      EXPECT_EQ(host.MemLiveCount(), live) << "allocation " << nth;
      if (e.code == 0) break;
      SCOPED_TRACE(e.text);
      EXPECT_TRUE(e.code == 545u || (e.code == 553u && e.text == "Not enough memory for the bad block mark table"));
      // The error has to say which memory was refused, by a member name with "m_" or by naming the
      // mark table.
      EXPECT_TRUE(e.text.find("m_") != std::string::npos || e.text.find("mark table") != std::string::npos);
    }
  }
  EXPECT_EQ(host.MemViolations(), std::vector<std::string>{});
}

}  // namespace
