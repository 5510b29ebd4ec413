// The NFC-table partition schemes at scheme level: partition checks, placement of the
// table and data blocks, the table pages decoded by a reader written from the page
// table (with the sector code checked at its roots), read-back and its mixed-socket
// rule.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "AlgImagePaging.h"
#include "AlgorithmTypes.h"
#include "bbm/controller/BBMgr_GMPF_NFC_IMX35_BBT.h"
#include "tests/partition/partition_fixture.h"
#include "tests/controller/nfc_reader.h"

namespace {

using bbmtest::HostErrorOf;
using nfcreader::Read;
using nfcreader::SectorIsCodeWord;
using ::testing::Contains;
using ::testing::Not;

using partitiontest::Bad;
using partitiontest::kN;
using partitiontest::kNo;
using partitiontest::Part;

// Two pages are enough for these tests: page 0 of a table block carries the table and page 1 shows
// how the block's remaining pages are treated.
constexpr uint32_t kPages = 2;  // short blocks keep the image window small
// 2048 main and 64 spare bytes, read here as four sectors of 528 bytes. In the table pages below,
// bytes 0 to 511 of a sector are data, 512 to 518 are the pattern and version area of sector 0,
// and 519 to 527 are the sector's code.
constexpr uint32_t kPageBytes = 2112;

// ---- fixture ---------------------------------------------------------------------

std::vector<uint8_t>& Image() {
  // Built once on first use and shared by the tests, since kN blocks of 4,224 bytes are costly to
  // refill. Tests compare pointers into this buffer, so it must never be resized or reallocated.
  static std::vector<uint8_t> image = [] {
    std::vector<uint8_t> v(size_t{kN} * kPages * kPageBytes);
    // The shifted term changes the pattern every 4,096 bytes; i * 7 alone would repeat every 256
    // bytes.
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
    return v;
  }();
  return image;
}

// Partition fixture with two-page blocks and an image window over the whole device, so a shared
// page can be recognised by its address inside Image().
class NfcBbt : public partitiontest::PartitionTest {
 protected:
  NfcBbt() { params.pages_per_blk = kPages; }

  // The four pointers of page `page` of logical block `blk`.
  static std::array<uint8_t*, 4> Page(BadBlockMgr* s, uint32_t blk, uint32_t page, BadBlockMgr::DATA_MODE_E* mode) {
    // The window starts at device address 0, and end_data_p is the last valid byte, not one past
    // it. The mode goes in by reference and comes back as the scheme left it. The result is SHARED
    // with a pointer into the image, or PER_SOCKET with one pointer for each socket, so check the
    // mode before reading entries 1 to 3.
    ImagePageInfo w{};
    std::vector<uint8_t>& image = Image();
    w.beg_data_p = image.data();
    w.end_data_p = image.data() + image.size() - 1;
    w.num_sectors = kN;
    uint8_t* ptr[4] = {};
    s->PageDataGet(blk, page, *mode, ptr, w);
    return {ptr[0], ptr[1], ptr[2], ptr[3]};
  }
  // One rejected set-up: the partitions to configure and the exact text expected from the host
  // error.
  struct Refusal {
    std::vector<Part> parts;
    const char* text;
  };
  // Each table is refused at Initialize with 553 and its text, under the file
  // whose check raises it.
  void ExpectRefusals(uint32_t id, const char* file, const std::vector<Refusal>& cases) {
    // Each case writes its whole partition table again through Table16, and the trace names the
    // failing case by its expected text.
    for (const Refusal& c : cases) {
      SCOPED_TRACE(c.text);
      Table16(c.parts);
      const sim::HostError e = BuildFails(id);
      EXPECT_EQ(e.code, 553u);
      EXPECT_EQ(e.file, file);
      EXPECT_EQ(e.text, c.text);
    }
  }
};

// Partition 1 uses 90 of its 100 blocks, leaving 10 spares. Partition 2 runs to the last block and
// uses 3000, which the scheme takes from the top: logical 1096 to 4095. Blocks 100 to 1095 stay
// unselected.
const std::vector<Part> kTwo = {{0, 99, 90}, {100, 4095, 3000}};

// Several cases break more than one rule, and the expected text fixes which check wins. For
// example, {0..9} with {9..20} shares block 9 and also ends short of block 4095, yet must be
// reported as an overlap. A used partition after an unused one is reported as an overlap too,
// although no blocks collide.
TEST_F(NfcBbt, PartitionChecksInTheirOrder) {
  ExpectRefusals(
      220, "..\\NfcBbtPartitionModel",
      {
          {{{0, 4096, 10}}, "Partition End Address exceeds device size."},
          {{{50, 40, 1}}, "Partition Start address exceeds end address."},
          {{{0, 9, 11}}, "Partition length exceeds partition size."},
          {{{0, 9, 5}, {9, 20, 5}}, "Partition overlap."},
          {{{0, 9, 5}, {kNo, kNo, 0}, {20, 4095, 5}}, "Partition overlap."},
          // The table partition must end at the device's last block with room for both tables.
          {{{0, 99, 5}, {100, 4094, 5}},
           "Partition table not supported: QMP Partition 2 must end at block 4095 and hold the two table blocks."},
          {{{0, 4095, 1}},
           "Partition table not supported: QMP Partition 1 must end at block 4095 and hold the two table blocks."},
          {{{0, 99, 5}, {100, kNo, 5}}, "Partition table not supported: QMP Partition 2 has no End."},
      });
  // A device larger than the map's room.
  params.dev_blocks = 16384;
  // The partition itself is valid for 16384 blocks, so the refusal can come from the size of the
  // map alone.
  Table16({{0, 16383, 10}});
  const sim::HostError big = BuildFails(220);
  EXPECT_EQ(big.code, 553u);
  EXPECT_EQ(big.text, "Bad block table does not fit: 16384 blocks, room for 8192.");
  // The device size is put back before the next build, which works on partitions of a kN-block
  // part.
  params.dev_blocks = kN;
  // Without the table the last partition may end anywhere.
  host.SettingSet("BBT Enabled", 1);
  // The same partitions were refused above for ending at 4094. With the key at 1 they are
  // accepted, and with no bad blocks logical 4094 maps to itself.
  Table16({{0, 99, 5}, {100, 4094, 5}});
  BadBlockMgr* s = Scan(220, {});
  EXPECT_EQ(Translate(s, 4094)[0], 4094u);
  Release(s);
  EXPECT_TRUE(host.MemViolations().empty());
}

// With the table on and no partition in use nothing places the tables (they would land
// on N - 1 and N - 2, bad or not): every member of the family refuses the job before
// any block is chosen.
TEST_F(NfcBbt, NoPartitionWithTheTableOnIsRefused) {
  for (uint32_t id : {220u, 252u, 289u, 304u, 318u}) {
    SCOPED_TRACE(id);
    // All 16 partitions are cleared, because one leftover partition in use would lead to a
    // different check and a different text.
    for (uint32_t n = 1; n <= 16; ++n) {
      for (const char* f : {" Start", " End", " Length"})
        host.SettingSet("QMP Partition " + std::to_string(n) + f, kNo);
    }
    // Clearing the call log here makes the count below cover this build alone, not the settings or
    // the previous id.
    host.CallsClear();
    const sim::HostError e = BuildFails(id);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.text, "Partition table not supported: no QMP Partition is used.");
    EXPECT_EQ(host.CallCount("SectorSelectSet"), 0u);
  }
}

TEST_F(NfcBbt, SelectionAndPlacementOfTheTablePartition) {
  // The table takes the two highest good blocks of each socket, main above mirror, so the bad
  // lists are chosen around the top of the device. Socket 1 has 4093 and 4095 bad, which leaves
  // 4094 for main and 4092 for mirror.
  Table16(kTwo);
  // DUT 0: E bad; DUT 1: E and E - 2; DUT 2: a bad data block; DUT 3: E - 1 and E - 3.
  const Bad bad{{4095}, {4093, 4095}, {5, 3000}, {4092, 4094}};
  BadBlockMgr* s = Scan(220, bad);
  ASSERT_NE(s, nullptr);
  for (uint32_t b : {0u, 89u, 100u, 1096u, 1095u, 4095u}) {
    // Partition 2 is filled downwards from its End: 4095 - 2999 = 1096 is the lowest selected
    // block, so 1096 is in and 1095 is out.
    const bool selected = b < 90 || b >= 4095 - 2999;
    EXPECT_EQ(host.SectorSelectedGet(SECTOR_MAP_PROG, b), selected) << b;
  }
  struct Top {
    uint32_t main, mirror;
  };
  // One row per socket, in the order of the bad lists above. Logical 4095 must reach main and
  // logical 4094 mirror.
  const Top tops[] = {{4094, 4093}, {4094, 4092}, {4095, 4094}, {4095, 4093}};
  for (unsigned d = 0; d < 4; ++d) {
    EXPECT_EQ(Translate(s, 4095)[d], tops[d].main) << d;
    EXPECT_EQ(Translate(s, 4094)[d], tops[d].mirror) << d;
  }
  // No selected block lands on a listed bad block, and no physical block twice.
  for (unsigned d = 0; d < 4; ++d) {
    // A repeated physical block makes insert return false, which would mean two logical blocks
    // programming the same place on that socket.
    std::set<uint32_t> used;
    for (uint32_t b = 0; b < kN; ++b) {
      // Translation is checked for selected blocks; the others are never programmed by the job.
      if (!host.SectorSelectedGet(SECTOR_MAP_PROG, b)) continue;
      const uint32_t p = Translate(s, b)[d];
      ASSERT_LT(p, kN) << d << " " << b;
      EXPECT_EQ(std::count(bad[d].begin(), bad[d].end(), p), 0) << d << " " << b;
      EXPECT_TRUE(used.insert(p).second) << d << " " << b;
    }
  }
  // Skipping inside partition 1: DUT 2's block 5 is passed over.
  EXPECT_EQ(Translate(s, 5)[2], 6u);
  // One bad block shifts all that follows it in the partition by one, so the last used block, 89,
  // moves to 90, the first of the spares.
  EXPECT_EQ(Translate(s, 89)[2], 90u);
  // The main table block is the single block programmed ahead. GetPreProgBlock returns its logical
  // number and fills the physical number for each socket: 4094 on socket 0, whose 4095 is bad.
  EXPECT_EQ(s->GetNumBlocksPreProg(), 1);
  std::array<uint32_t, 4> pre{};
  EXPECT_EQ(s->GetPreProgBlock(0, pre.data()), 4095);
  EXPECT_EQ(pre[0], 4094u);
  Release(s);
}

TEST_F(NfcBbt, TablePagesDecodeToEachSocketsBadBlocks) {
  Table16(kTwo);
  // The lists hold physical numbers, including bad blocks in the table area itself. Block 2048
  // tests the step to the second sector, and the empty list a clean socket.
  const Bad bad{{7, 2048}, {4095}, {}, {1, 2, 3, 4094}};
  BadBlockMgr* s = Scan(220, bad);
  ASSERT_NE(s, nullptr);
  for (uint32_t blk : {4095u, 4094u}) {
    SCOPED_TRACE(blk);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    // The mode starts as SHARED, so the next check proves that the scheme changed it.
    const auto ptr = Page(s, blk, 0, &mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (unsigned d = 0; d < 4; ++d) {
      ASSERT_NE(ptr[d], nullptr);
      const nfcreader::Table t = Read(ptr[d], kN);
      EXPECT_EQ(t.pattern, blk == 4095 ? "Bbt0" : "1tbB");
      EXPECT_EQ(t.version, 1);
      EXPECT_TRUE(t.fill);
      EXPECT_TRUE(t.coded);
      EXPECT_EQ(t.bad, std::set<uint32_t>(bad[d].begin(), bad[d].end())) << d;
      // Bytes outside the map, the pattern and the codes stay erased.
      for (uint32_t k = 1024 + 32; k < 2112; ++k) {
        if (k % 528 >= 519) continue;
        ASSERT_EQ(ptr[d][k], 0xFF) << k;
      }
    }
    // Block 2,048 is table byte 512, the first byte of sector 1.
    EXPECT_EQ(ptr[0][528], 0xFC);
    // Page 1 of a table block is image data, shared.
    const auto data = Page(s, blk, 1, &mode);
    // Comparing addresses rather than bytes shows that the scheme hands out the image page itself
    // and not a copy.
    EXPECT_EQ(data[0], Image().data() + (size_t{blk} * kPages + 1) * kPageBytes);
  }
  Release(s);
}

TEST_F(NfcBbt, CleanTableSectorCodesAndWrongEncoder) {
  Table16(kTwo);
  BadBlockMgr* s = Scan(220, {});
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
  // Codes of sector 0 when no block is bad. The map bytes are then all 0xFF in both copies, so the
  // two codes differ because of the pattern alone.
  const uint8_t mainCode[9] = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
  const uint8_t mirrorCode[9] = {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};
  // Socket 1 stands in for all four, as none has a bad block; offset 519 is where sector 0's code
  // begins.
  EXPECT_TRUE(std::equal(mainCode, mainCode + 9, Page(s, 4095, 0, &mode)[1] + 519));
  EXPECT_TRUE(std::equal(mirrorCode, mirrorCode + 9, Page(s, 4094, 0, &mode)[1] + 519));
  Release(s);

  // An encoder that disagrees with the fixed codes stops the first table page.
  static NfcBbtPolicy broken = BBMgr_GMPF_NFC_IMX35_BBT::kPolicy;
  // The policy is a copy, so the family's own kPolicy stays intact. It is static because the local
  // struct below names it, and a local class cannot use an automatic variable of the enclosing
  // function.
  broken.sectorCode = [](const uint8_t* page, uint8_t* code, int offset) {
    BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35(page, code, offset);
    // Flips one bit of byte 4, turning the expected F5 into F4. The event line checked below shows
    // the index, the expected byte and the computed one: 4 F5 F4.
    code[4] ^= 1;
  };
  struct Broken : BBMgr_GMPF_NFC_IMX35_BBT {
    explicit Broken(const BB_SCHEME_PARAMS& p) : BBMgr_GMPF_NFC_IMX35_BBT(p, BBM_SRC_FILE("Broken"), broken) {}
  };
  // The scheme is created directly by type, so the test runs the steps itself: Initialize, then
  // NewDevicesNotify, then BadBlocksReadNotify, and only then are pages asked for.
  BadBlockMgr* b = BadBlockMgr::New<Broken>(&params);
  b->Initialize();
  b->NewDevicesNotify();
  b->BadBlocksReadNotify();
  Mark();
  // Set-up succeeds even with the wrong encoder; the mismatch surfaces when the first table page
  // is built.
  const sim::HostError e = HostErrorOf([&] { Page(b, 4095, 0, &mode); });
  EXPECT_EQ(e.code, 552u);
  EXPECT_EQ(e.text, "Bbt0 Signature has wrong ECC value.");
  EXPECT_THAT(Events(), Contains("BB-TABLE ECC Calculation Error! 4 F5 F4 "));
  // The object outlives the host error and must still be deleted here.
  b->DeleteObj();
}

TEST_F(NfcBbt, DebugLevelGatesTheLines) {
  Table16(kTwo);
  const uint32_t levels[] = {0, 1, 2, 3};
  for (uint32_t level : levels) {
    SCOPED_TRACE(level);
    host.SettingSet("Debug Messages in Eventlog", level);
    // Block 6 on socket index 1 is table byte 1, bits 4 and 5, so the byte becomes CF. The line
    // calls this socket 3 because these messages count sockets down from 4.
    BadBlockMgr* s = Scan(220, {{}, {6}});
    Mark();
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    Page(s, 4095, 0, &mode);
    const std::vector<std::string> ev = Events();
    // True if some line starts with the prefix; rfind with position 0 can match at the start and
    // nowhere else.
    auto has = [&](const std::string& prefix) {
      return std::any_of(ev.begin(), ev.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    // These three lines are expected at every level tested, 0 included. The tbl1Check and Adding
    // lines need level 2, and tbl3Check needs level 3.
    EXPECT_TRUE(has("ecc-SanityChk blk:4095  "));
    EXPECT_TRUE(has("ecc-tbl0Check blk:4095  "));
    EXPECT_TRUE(has("Added BB-TABLE in image.bin 4095 0 42 62"));
    EXPECT_EQ(has("ecc-tbl1Check"), level >= 2);
    EXPECT_EQ(has("Dut: 3 Tbl:1: Adding B.Blk#    6 loc:   1 dat:cf  2"), level >= 2);
    EXPECT_EQ(has("ecc-tbl3Check"), level >= 3);
    Release(s);
  }
}

TEST_F(NfcBbt, OverflowFailsThatSocketAlone) {
  // Partition 1 needs 8 of its 10 blocks. Socket 0 has 3 bad and so 7 good, one too few. Socket 1
  // has 1 bad and still fits.
  Table16({{0, 9, 8}, {10, 4095, 100}});
  Mark();
  BadBlockMgr* s = Scan(220, {{1, 2, 3}, {4}});
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].op, AlgorithmTypes::READ);
  // Only bit 0 is set, so the other sockets carry on. The message counts partitions from 0 and
  // sockets down from 4, which makes this partition 0 on DUT4.
  EXPECT_EQ(reports[0].mask, 0x1);
  EXPECT_THAT(Events(), Contains("Not enough blocks in partition 0 on DUT4 \n"));
  // With block 4 bad, logical 0 to 7 land on 0, 1, 2, 3, 5, 6, 7 and 8.
  EXPECT_EQ(Translate(s, 7)[1], 8u);
  Release(s);
}

// A host whose hardware swaps the bytes of 16-bit parts (or not).
class SwapHost : public sim::SimHost {
 public:
  uint32_t swap = 0;
  // Answers for the byte-swap feature alone and returns 0 for every other id, so the scheme sees
  // no other hardware feature.
  uint32_t HWFeatureGet(uint32_t id) override { return id == HWFEATURE_BYTE_SWAP ? swap : 0; }
};

TEST_F(NfcBbt, SixteenBitPartsSwapThePageUnlessTheHardwareDoes) {
  for (uint32_t hwSwap : {0u, 1u}) {
    SCOPED_TRACE(hwSwap);
    SwapHost h;
    h.swap = hwSwap;
    BadBlockMgr::BB_SCHEME_PARAMS p = params;
    // The scheme must ask this host, not the fixture's, for its features and settings. That is
    // also why the partitions are written into h by hand below.
    p.flashapi_p = &h;
    p.data_width = 16;
    // Sizes are in 16-bit words here: 1024 + 32 words are the same 2112 bytes as the 8-bit page.
    p.page_size = 1024;
    p.spare_size = 32;
    for (uint32_t n = 0; n < 16; ++n) {
      // Partitions beyond those of kTwo are written as unused, so that no setting is left unset.
      const Part q = n < kTwo.size() ? kTwo[n] : Part{kNo, kNo, 0};
      const std::string k = "QMP Partition " + std::to_string(n + 1);
      h.SettingSet(k + " Start", q.start);
      h.SettingSet(k + " End", q.end);
      h.SettingSet(k + " Length", q.length);
    }
    BadBlockMgr* s = BadBlockMgr::New<BBMgr_GMPF_NFC_IMX35_BBT>(&p);
    s->Initialize();
    s->NewDevicesNotify();
    // The bad block is reported between the two notifications, as a mask of sockets and a physical
    // block number.
    s->ReportBadBlock(0x1, 9);
    s->BadBlocksReadNotify();
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    const uint8_t* pg = Page(s, 4095, 0, &mode)[0];
    std::vector<uint8_t> bytes(pg, pg + kPageBytes);
    // Without the hardware swap the scheme has swapped the page, so the test swaps it back. In
    // both cases the code must then hold, which shows that this member computes it on the
    // unswapped bytes.
    if (hwSwap == 0) BBMgr_GMPF_NFC_IMX35_BBT::SwapEndianBuff(bytes.data(), kPageBytes);
    const nfcreader::Table t = Read(bytes.data(), kN);
    EXPECT_EQ(t.pattern, "Bbt0");
    EXPECT_TRUE(t.coded);
    EXPECT_EQ(t.bad, std::set<uint32_t>{9});
    s->DeleteObj();
  }
}

// ---- 252: the i.MX25 member ------------------------------------------------------

TEST_F(NfcBbt, Imx25ChecksAndRoom) {
  // This member looks at the partition's span, not its Length. {4094, 4095} ends in the right
  // place but covers two blocks where four are needed. The room is also smaller, 4096 blocks
  // against 8192 for member 220.
  ExpectRefusals(
      252, "..\\NfcBbtPartitionModel",
      {
          {{{0, 9, 11}}, "Partition length exceeds part size."},
          {{{0, 99, 5}, {kNo, kNo, 0}, {200, 4095, 5}}, "Partition overlap."},
          {{{0, 99, 5}, {100, 4094, 4}},
           "Partition table not supported: QMP Partition 2 must end at block 4095 and span the four table blocks."},
          {{{0, 4093, 5}, {4094, 4095, 1}},
           "Partition table not supported: QMP Partition 2 must end at block 4095 and span the four table blocks."},
      });
  params.dev_blocks = 8192;
  Table16({{0, 8191, 10}});
  EXPECT_EQ(BuildFails(252).text, "Bad block table does not fit: 8192 blocks, room for 4096.");
  params.dev_blocks = kN;
}

TEST_F(NfcBbt, Imx25PlacesFourBlocksFromTheEnd) {
  // A Length of 1 shows that the four table blocks are selected regardless of it.
  Table16({{0, 99, 90}, {100, 4095, 1}});
  Mark();
  // This member writes its mapping line to the kernel debug output, so that buffer is cleared as
  // well as the host's events.
  sim::kernel::DebugClear();
  const Bad bad{{}, {4095}, {4091, 4092, 4093, 4094, 4095}, {4000}};
  BadBlockMgr* s = Scan(252, bad);
  // End .. End - 3 are selected whatever the Length.
  for (uint32_t b = 4090; b < kN; ++b) EXPECT_EQ(host.SectorSelectedGet(SECTOR_MAP_PROG, b), b >= 4092) << b;
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Translate(s, 4095 - i)[0], 4095 - i);
    EXPECT_EQ(Translate(s, 4095 - i)[1], 4094 - i);
    // Socket 2 has its top five blocks bad, so its table blocks slide to 4090 down to 4087. The
    // mapping is still made although the socket is failed below.
    EXPECT_EQ(Translate(s, 4095 - i)[2], 4090 - i);
  }
  EXPECT_THAT(sim::kernel::DebugOutput(),
              ::testing::HasSubstr("Mapped socket: 3  BB/PP-table 4095 blocks to: 4094 \n"));
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 0x4);
  // The report's address carries the number of bad blocks counted, here 5.
  EXPECT_EQ(reports[0].address, 5u);
  EXPECT_EQ(reports[0].data, 0x4444);
  EXPECT_THAT(Events(), Contains("Too many bad (5) blocks in part 1 on DUT2"));
  EXPECT_EQ(s->GetNumBlocksPreProg(), 0);
  Release(s);
}

TEST_F(NfcBbt, Imx25TablePage) {
  Table16({{0, 99, 90}, {100, 4095, 8}});
  const Bad bad{{2048, 7}, {}, {}, {4095}};
  BadBlockMgr* s = Scan(252, bad);
  Mark();
  sim::kernel::DebugClear();
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
  const auto ptr = Page(s, 4095, 0, &mode);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  for (unsigned d = 0; d < 4; ++d) {
    const nfcreader::Table t = Read(ptr[d], kN);
    EXPECT_EQ(t.pattern, "Bbt0");
    EXPECT_EQ(t.bad, std::set<uint32_t>(bad[d].begin(), bad[d].end())) << d;
    EXPECT_TRUE(SectorIsCodeWord(ptr[d]));
    EXPECT_TRUE(SectorIsCodeWord(ptr[d] + 528));
    for (uint32_t k = 1056; k < kPageBytes; ++k) ASSERT_EQ(ptr[d][k], 0xFF) << k;  // sectors 2, 3
  }
  // Block 2048 is table byte 512, which lies at page offset 528 because 16 bytes of sector 0 come
  // between. The debug line prints that offset in hex as 210.
  EXPECT_EQ(ptr[0][528], 0xFC);
  const std::string out = sim::kernel::DebugOutput();
  EXPECT_THAT(out, ::testing::HasSubstr("PageDataGet Blk:4095 P:0 S:2112\n"));
  EXPECT_THAT(out, ::testing::HasSubstr("ECC : C8 7C A1 AC F5 D9 62 B7 EB \n"));
  EXPECT_THAT(out, ::testing::HasSubstr("skt: 4 Tbl:1: Adding B.Blk# 2048 loc: 210 dat:fc  0\n"));
  EXPECT_THAT(out, ::testing::HasSubstr("Added BB-TABLE in image.bin 4095 0 42 62\n"));
  // The lines above went to the kernel debug output; nothing of the page build reaches the event
  // log.
  EXPECT_TRUE(Events().empty());
  // The other pages of the table blocks stay erased.
  const auto rest = Page(s, 4094, 1, &mode);
  ASSERT_NE(rest[0], nullptr);
  EXPECT_TRUE(std::all_of(rest[0], rest[0] + kPageBytes, [](uint8_t v) { return v == 0xFF; }));
  Release(s);
}

// The x16 page is swapped before its code, whatever the hardware does: the stored
// sector is the code word.
TEST_F(NfcBbt, Imx25SixteenBitPageIsSwappedBeforeItsCode) {
  params.data_width = 16;
  params.page_size = 1024;
  params.spare_size = 32;
  Table16({{0, 99, 90}, {100, 4095, 8}});
  BadBlockMgr* s = Scan(252, {{9}});
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
  const uint8_t* pg = Page(s, 4095, 0, &mode)[0];
  // The unswapped bytes are 42 62 74 30 01 FF, and each pair is exchanged in the stored page.
  EXPECT_TRUE(std::equal(pg + 512, pg + 518, std::vector<uint8_t>{0x62, 0x42, 0x30, 0x74, 0xFF, 0x01}.begin()));
  // Block 9 is table byte 2, bits 2 and 3, giving F3. The swap of bytes 2 and 3 moves it to offset
  // 3 and leaves an erased FF at offset 2.
  EXPECT_EQ(pg[3], 0xF3);  // table byte 2, block 9
  EXPECT_EQ(pg[2], 0xFF);
  EXPECT_TRUE(SectorIsCodeWord(pg));
  EXPECT_TRUE(SectorIsCodeWord(pg + 528));
  Release(s);
}

// ---- 184: U-Boot table on the generic partitions ---------------------------------

const std::vector<Part> kUboot = {{0, 99, 90}, {100, 4091, 3000}};

TEST_F(NfcBbt, UbootTablePages) {
  Table16(kUboot);
  const Bad bad{{}, {5}, {}, {}};
  BadBlockMgr* s = Scan(184, bad);
  // The table blocks are fixed at 4095 and 4094 on every socket; they lie above the partitions and
  // are not moved around bad blocks.
  EXPECT_EQ(Translate(s, 4095), (std::array<uint32_t, 4>{4095, 4095, 4095, 4095}));
  EXPECT_EQ(Translate(s, 4094), (std::array<uint32_t, 4>{4094, 4094, 4094, 4094}));
  EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, 4094));
  EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, 4095));
  const uint8_t mainCode[9] = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
  const uint8_t mirrorCode[9] = {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};
  for (uint32_t blk : {4095u, 4094u}) {
    SCOPED_TRACE(blk);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    const auto ptr = Page(s, blk, 0, &mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (unsigned d = 0; d < 4; ++d) {
      const nfcreader::Table t = Read(ptr[d], kN);
      EXPECT_EQ(t.pattern, blk == 4095 ? "Bbt0" : "1tbB");
      EXPECT_EQ(t.version, 1);
      EXPECT_TRUE(t.fill);
      EXPECT_TRUE(t.coded);
      EXPECT_EQ(t.bad, std::set<uint32_t>(bad[d].begin(), bad[d].end())) << d;
    }
    // A clean page: erased but for the pattern and the codes; sectors 1 .. 3 all 0xFF.
    const uint8_t* clean = ptr[0];
    EXPECT_TRUE(std::equal(clean + 519, clean + 528, blk == 4095 ? mainCode : mirrorCode));
    for (uint32_t k = 0; k < kPageBytes; ++k) {
      // Bytes 512 to 527 hold the pattern, version and code of sector 0. Everything else must read
      // 0xFF, the code bytes of sectors 1 to 3 included.
      if (k >= 512 && k < 528) continue;
      ASSERT_EQ(clean[k], 0xFF) << k;
    }
    // Bad block 5 on DUT 1 only: table byte 1, bits 2..3.
    EXPECT_EQ(ptr[1][1], 0xF3);
    EXPECT_EQ(ptr[0][1], 0xFF);
    const auto rest = Page(s, blk, 1, &mode);
    // The mode still held PER_SOCKET from page 0, so this proves that the scheme sets it back for
    // a shared page.
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
    EXPECT_TRUE(std::all_of(rest[0], rest[0] + kPageBytes, [](uint8_t v) { return v == 0xFF; }));
  }
  Release(s);
}

TEST_F(NfcBbt, UbootPageCheckAndTableArea) {
  Table16(kUboot);
  BadBlockMgr* s = Build(184);
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_PAGECHECK);
  EXPECT_EQ(s->BB_InitialHandleBBMark(), 1);
  EXPECT_EQ(s->BB_MarkGetNumPages(7), 1);
  // Both buffers start with values the scheme must overwrite, so an item it leaves untouched fails
  // the checks below.
  std::vector<uint16_t> data(kPageBytes, 0), mask(kPageBytes, 0xAAAA);
  int page = -1;
  EXPECT_EQ(s->BB_MarkQueryPage(0, 7, page, data.data(), mask.data()), 1);
  EXPECT_EQ(page, 0);
  for (uint32_t k = 0; k < kPageBytes; ++k) {
    ASSERT_EQ(data[k], 0x00FF) << k;
    // A mask of 0 compares the item and 0x00FF ignores it, so only bytes 512, 517 and 2048 decide.
    ASSERT_EQ(mask[k], (k == 512 || k == 517 || k == 2048) ? 0 : 0x00FF) << k;
  }
  // Mismatch bits per socket: bad only where all three bytes differ.
  std::vector<uint16_t> r(kPageBytes, 0);
  r[512] = 0x3;
  r[517] = 0x3;
  // Byte 2048 still matches on every socket, so 3 & 3 & 0 = 0 and block 7 stays good.
  EXPECT_EQ(s->BB_MarkAnalyzePageResult(0, 7, r.data()), 0);
  // Now 3 & 3 & 6 = 2, so block 9 is bad on socket 1 alone.
  r[2048] = 0x6;
  EXPECT_EQ(s->BB_MarkAnalyzePageResult(0, 9, r.data()), 0);
  // The 0xEE fill exposes entries the scheme does not write; the count below requires every entry
  // but block 9 to be 0.
  std::vector<uint8_t> info(kN, 0xEE);
  EXPECT_EQ(s->BB_GetBadBlockInfo(info.data()), 1);
  EXPECT_EQ(info[7], 0);
  EXPECT_EQ(info[9], 0x2);
  EXPECT_EQ(std::count(info.begin(), info.end(), 0), static_cast<long>(kN) - 1);

  // A bad block among the four top blocks fails that socket alone.
  Mark();
  Report(s, {{}, {}, {4092}, {}});
  s->BadBlocksReadNotify();
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].op, AlgorithmTypes::BAD_BLOCK_CHECK);
  EXPECT_EQ(reports[0].mask, 0x4);
  EXPECT_THAT(Events(), Contains("Device failed due to bad block in table area: skt:2 blkNum:4092"));
  Release(s);

  // Partitions may not reach the table blocks.
  Table16({{0, 4094, 10}});
  // The top four blocks are reserved, so a partition may end at 4091 at most in kUboot's manner;
  // this one runs to 4094.
  const sim::HostError e = BuildFails(184);
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.file, "..\\BBMgr_MPF_Uboot");
  EXPECT_EQ(e.text, "Partition table not supported: QMP Partition 1 reaches the table blocks.");
}

// ---- 160: one-sector table in every block of the last partition ------------------

class LinBbt : public NfcBbt {
 protected:
  // This member's table must fit one sector: 1024 blocks need 256 of its 512 bytes.
  LinBbt() {
    params.dev_blocks = 1024;
    params.img_blocks = 1024;
  }
};

// A table page read from its layout: "Bbt0" 01 FF FF at 512, the sector's
// code, 2 bits per block from byte 0 (00 bad) giving the socket's list.
void ExpectLinTablePage(const uint8_t* pg, const std::vector<uint32_t>& bad) {
  // The assertion leaves this helper alone on a null page; the calling test goes on.
  ASSERT_NE(pg, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pg + 512), 4), "Bbt0");
  EXPECT_EQ(pg[516], 0x01);
  EXPECT_EQ(pg[517], 0xFF);
  EXPECT_EQ(pg[518], 0xFF);
  EXPECT_TRUE(SectorIsCodeWord(pg));
  std::set<uint32_t> listed;
  for (uint32_t b = 0; b < 1024; ++b)
    if (((pg[b / 4] >> (2 * (b % 4))) & 3u) == 0) listed.insert(b);
  // Comparing whole sets catches both a bad block that is missing and a good one wrongly listed.
  EXPECT_EQ(listed, std::set<uint32_t>(bad.begin(), bad.end()));
}

TEST_F(LinBbt, TablePagesOfTheLastPartition) {
  // The last partition uses 400 blocks from its Start upwards, so 500 and 899 are the first and
  // last blocks that carry a table.
  Table16({{0, 99, 90}, {100, 499, 300}, {500, 1023, 400}});
  const uint32_t commits = host.SectorCommitCount();
  const Bad bad{{}, {6, 9}, {}, {1000}};
  BadBlockMgr* s = Scan(160, bad);
  EXPECT_GT(host.SectorCommitCount(), commits);
  EXPECT_EQ(s->FillBadBlocksWithZeros(), 1);
  for (uint32_t blk : {500u, 899u}) {
    SCOPED_TRACE(blk);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    const auto ptr = Page(s, blk, 0, &mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (unsigned d = 0; d < 4; ++d) {
      SCOPED_TRACE(d);
      ExpectLinTablePage(ptr[d], bad[d]);
      for (uint32_t k = 528; k < kPageBytes; ++k) ASSERT_EQ(ptr[d][k], 0xFF) << k;
    }
    // Blocks 6 and 9 lie in partition 1 but are listed all the same, since the table covers the
    // whole device. Block 6 clears bits 4 and 5 of byte 1 (CF), and block 9 clears bits 2 and 3 of
    // byte 2 (F3).
    EXPECT_EQ(ptr[1][1], 0xCF);
    EXPECT_EQ(ptr[1][2], 0xF3);
    const auto data = Page(s, blk, 1, &mode);
    EXPECT_EQ(data[0], Image().data() + (size_t{blk} * kPages + 1) * kPageBytes);
  }
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
  // Block 499 is just below the last partition, so its page 0 is plain image data.
  EXPECT_EQ(Page(s, 499, 0, &mode)[0], Image().data() + size_t{499} * kPages * kPageBytes);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
  // Marks at spare bytes 0 and 53.
  const BadBlockMgr::SpecialBBmark* t = s->GetSpecialBBmark();
  ASSERT_NE(t, nullptr);
  for (int k = 0; k < 54; ++k) EXPECT_EQ(t[k], (k == 0 || k == 53) ? 3 : 0) << k;
  EXPECT_EQ(t[54], 15);
  Release(s);

  // Only partition 1: no block carries a table.
  Table16({{0, 99, 90}});
  s = Scan(160, bad);
  EXPECT_EQ(Page(s, 50, 0, &mode)[0], Image().data() + size_t{50} * kPages * kPageBytes);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
  Release(s);
}

// With partition 1 unused the last used partition still carries the table.
TEST_F(LinBbt, UnusedFirstPartitionKeepsTheTable) {
  // Two partitions remain in use, so this differs from the single-partition case, where no block
  // carries a table.
  Table16({{kNo, kNo, 0}, {100, 499, 300}, {500, 1023, 400}});
  const Bad bad{{7}, {}, {600}, {}};
  BadBlockMgr* s = Scan(160, bad);
  ASSERT_NE(s, nullptr);
  for (uint32_t blk : {500u, 899u}) {
    SCOPED_TRACE(blk);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    const auto ptr = Page(s, blk, 0, &mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (unsigned d = 0; d < 4; ++d) {
      SCOPED_TRACE(d);
      ExpectLinTablePage(ptr[d], bad[d]);
    }
  }
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
  EXPECT_EQ(Page(s, 100, 0, &mode)[0], Image().data() + size_t{100} * kPages * kPageBytes);
  Release(s);
}

TEST_F(LinBbt, EachDeviceSetGetsItsOwnTables) {
  Table16({{0, 99, 90}, {100, 1023, 300}});
  BadBlockMgr* s = Scan(160, {{}, {6}});
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
  EXPECT_EQ(Page(s, 100, 0, &mode)[1][1], 0xCF);
  // A new device set must drop the first set's list: socket 1 goes back to FF. Block 7 on socket 2
  // then clears bits 6 and 7 of byte 1, giving 3F.
  s->NewDevicesNotify();
  Report(s, {{}, {}, {7}});
  EXPECT_FALSE(s->BadBlocksReadNotify());
  const auto ptr = Page(s, 100, 0, &mode);
  EXPECT_EQ(ptr[1][1], 0xFF);
  EXPECT_EQ(ptr[2][1], 0x3F);
  Release(s);
}

TEST_F(NfcBbt, LinBbtRefusesATableBeyondOneSector) {
  Table16({{0, 99, 90}, {100, 4095, 300}});
  const sim::HostError e = BuildFails(160);
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.file, "..\\BBMgr_NFC_GMPF_LinBBT");
  // One sector holds 512 bytes of 4 blocks each, hence room for 2048.
  EXPECT_EQ(e.text, "Bad block table does not fit: 4096 blocks, room for 2048.");
  // An unused partition 1 keeps the table, which does not fit either.
  Table16({{kNo, kNo, 0}, {100, 4095, 300}});
  EXPECT_EQ(BuildFails(160).text, "Bad block table does not fit: 4096 blocks, room for 2048.");
  // Without a table partition the device size does not matter.
  Table16({{0, 4095, 300}});
  BadBlockMgr* s = Scan(160, {});
  EXPECT_EQ(Translate(s, 10)[0], 10u);
  Release(s);
}

// Read-back: page 0 of blocks N - 4 .. N - 1 as the engine hands it over, one 16-bit
// item per byte.
class NfcBbtReadBack : public NfcBbt {
 protected:
  std::vector<uint16_t> Items(const uint8_t* page) {
    // Each byte is widened to its own 16-bit item with a zero high byte.
    std::vector<uint16_t> v(kPageBytes);
    for (uint32_t k = 0; k < kPageBytes; ++k) v[k] = page[k];
    return v;
  }
  // Tables of a first job per DUT (null: blank part), read back in a new device set.
  void ReadBack(BadBlockMgr* s, const std::array<const uint8_t*, 4>& tables, uint32_t tableBlock) {
    // The calls follow the engine's order: style, initial handling, page count, then query and
    // analyse for each index. The index runs upwards, so block N - 1 comes last as index 3.
    EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
    EXPECT_EQ(s->BB_InitialHandleBBMark(), 1);
    ASSERT_EQ(s->BB_TableGetNumPages(), 4);
    const std::vector<uint16_t> blank(kPageBytes, 0xFF);
    for (int index = 0; index < 4; ++index) {
      int blk = -1, page = -1;
      ASSERT_EQ(s->BB_TableQueryPage(index, blk, page), 1);
      EXPECT_EQ(blk, static_cast<int>(kN) - 4 + index);
      EXPECT_EQ(page, 0);
      std::vector<uint16_t> items[4];
      uint16_t* buffers[4];
      for (unsigned d = 0; d < 4; ++d) {
        // A socket sees its table in tableBlock alone; its other blocks, and all blocks of a
        // socket without a table, read as erased.
        items[d] = tables[d] != nullptr && static_cast<uint32_t>(blk) == tableBlock ? Items(tables[d]) : blank;
        buffers[d] = items[d].data();
      }
      EXPECT_EQ(s->BB_TableAnalyzeResult(index, buffers), 1);
    }
    int blk = 0, page = 0;
    // The index after the last page is refused with 0.
    EXPECT_EQ(s->BB_TableQueryPage(4, blk, page), 0);
  }
};

TEST_F(NfcBbtReadBack, ABlankPartAmongTablesFailsAndTheOthersTakeTheirTables) {
  Table16(kTwo);
  const Bad first{{7, 2048}, {33}, {4095}, {}};
  BadBlockMgr* s = Scan(220, first);
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
  const auto ptr = Page(s, 4095, 0, &mode);
  std::vector<uint8_t> pages[4];
  // The pages are copied out because the scheme that supplied them is released before the second
  // job reads them.
  for (unsigned d = 0; d < 4; ++d) pages[d].assign(ptr[d], ptr[d] + kPageBytes);
  Release(s);

  // Second job: DUT 3's part is fresh. DUT 2's table lists the main block, which it
  // then reopens for erase and program.
  host.SettingSet("Debug Messages in Eventlog", 2);
  // Build is used instead of Scan, so no bad blocks are reported and the list can come from the
  // tables alone.
  s = Build(220);
  Mark();
  ReadBack(s, {pages[0].data(), pages[1].data(), nullptr, pages[3].data()}, 4095);
  std::vector<uint8_t> info(kN, 0xEE);
  // The return value 1 says that a list was found in the tables, although one socket had none.
  EXPECT_EQ(s->BB_GetBadBlockInfo(info.data()), 1);
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].op, AlgorithmTypes::READ);
  // Socket 3 has an empty list but does hold a table, so it counts as reprogrammed; the blank
  // socket 2 is the one that fails.
  EXPECT_EQ(reports[0].mask, 0x4);
  EXPECT_EQ(reports[0].address, 0x4242u);
  EXPECT_THAT(Events(), Contains("Fresh and Reprogram devices are mixed 3"));
  EXPECT_EQ(info[7], 0x1);
  EXPECT_EQ(info[2048], 0x1);
  EXPECT_EQ(info[33], 0x2);
  EXPECT_EQ(info[4095], 0x0);  // DUT 2 has no table; its own block is not merged
  EXPECT_EQ(std::count(info.begin(), info.end(), 0), static_cast<long>(kN) - 3);

  // A later device set with no table anywhere leaves the engine to the factory marks.
  EXPECT_EQ(s->BB_InitialHandleBBMark(), 1);
  ReadBack(s, {nullptr, nullptr, nullptr, nullptr}, 4095);
  // A return of 0 also shows that the tables of the previous device set were forgotten.
  EXPECT_EQ(s->BB_GetBadBlockInfo(info.data()), 0);
  Release(s);
}

TEST_F(NfcBbtReadBack, ATableListingItsOwnBlockReopensIt) {
  Table16(kTwo);
  BadBlockMgr* s = Scan(220, {{4095}});
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
  // The range is valid only if both calls return the same buffer for socket 0.
  std::vector<uint8_t> own(Page(s, 4095, 0, &mode)[0], Page(s, 4095, 0, &mode)[0] + kPageBytes);
  Release(s);
  for (uint32_t level : {1u, 2u}) {
    host.SettingSet("Debug Messages in Eventlog", level);
    s = Build(220);
    // The block is deselected in both maps first, so finding it selected afterwards can only be
    // the work of the read-back.
    host.SectorSelectSet(SECTOR_MAP_ERASE, 4095, 0);
    host.SectorSelectSet(SECTOR_MAP_PROG, 4095, 0);
    Mark();
    ReadBack(s, {own.data(), nullptr, nullptr, nullptr}, 4095);
    EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_ERASE, 4095));
    EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, 4095));
    const std::string line = "BBmark found: s:4 b:4095 i:3 ofst:10, Enabling Erase & Program for BBTABLE block.";
    // The level controls the message, not the reopening: both selections above are required at
    // level 1 as well.
    if (level >= 2) {
      EXPECT_THAT(Events(), Contains(line));
    } else {
      EXPECT_THAT(Events(), Not(Contains(line)));
    }
    Release(s);
  }
}

}  // namespace
