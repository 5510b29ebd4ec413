// The i.MX NFC Hamming members of the NFC-table family (173: the image's placeholder
// table in N - 1; 270: main and mirror in four reserved top blocks). Table pages are
// decoded by a reader written from the page table, with both codes computed here from
// their parity definitions; set-up refusals, placement, lines by debug level, read-back;
// 270 end to end on the 1,024-block stand-in with a second job on the parts it left.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "AlgImagePaging.h"
#include "tests/partition/partition_fixture.h"
#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"

namespace {

using partitiontest::Bad;
using partitiontest::kNo;
using partitiontest::Part;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// ---- the controller's software Hamming code, from its parity definitions ------------

// Every parity starts at 1. col: P1', P1, P2', P2, P4', P4 (bit positions even / odd,
// bit 1 clear / set, bit 2 clear / set); line[k][v]: the bits of the bytes whose index
// has bit k = v.
struct Parities {
  int col[6];
  int line[9][2];
};
Parities ParitiesOf(const uint8_t* d, uint32_t n) {
  Parities p{};
  std::fill(std::begin(p.col), std::end(p.col), 1);
  for (auto& l : p.line) l[0] = l[1] = 1;
  for (uint32_t i = 0; i < n; ++i) {
    for (int b = 0; b < 8; ++b) {
      const int v = (d[i] >> b) & 1;
      p.col[(b & 1) ? 1 : 0] ^= v;
      p.col[(b & 2) ? 3 : 2] ^= v;
      p.col[(b & 4) ? 5 : 4] ^= v;
      for (int k = 0; k < 9; ++k) p.line[k][(i >> k) & 1] ^= v;
    }
  }
  return p;
}
// Bits 0-15 P16' P16 .. P2048' P2048, 16-21 P1' .. P4, 22-23 P8' P8; stored low byte first.
std::array<uint8_t, 3> DataCode(const uint8_t* d) {
  const Parities p = ParitiesOf(d, 512);
  uint32_t r = 0;
  for (int k = 1; k <= 8; ++k) r |= uint32_t(p.line[k][0]) << (2 * (k - 1)) | uint32_t(p.line[k][1]) << (2 * k - 1);
  for (int c = 0; c < 6; ++c) r |= uint32_t(p.col[c]) << (16 + c);
  r |= uint32_t(p.line[0][0]) << 22 | uint32_t(p.line[0][1]) << 23;
  return {uint8_t(r), uint8_t(r >> 8), uint8_t(r >> 16)};
}
// Bit 0 P16', 1 P16, 2-7 P1' .. P4, 8 P8', 9 P8.
std::array<uint8_t, 2> HeadCode(const uint8_t* d) {
  const Parities p = ParitiesOf(d, 3);
  uint32_t r = uint32_t(p.line[1][0]) | uint32_t(p.line[1][1]) << 1;
  for (int c = 0; c < 6; ++c) r |= uint32_t(p.col[c]) << (2 + c);
  r |= uint32_t(p.line[0][0]) << 8 | uint32_t(p.line[0][1]) << 9;
  return {uint8_t(r), uint8_t(r >> 8)};
}

TEST(NfcHammingCode, DefinitionsGiveTheWorkedValues) {
  using C3 = std::array<uint8_t, 3>;
  std::vector<uint8_t> chunk(512, 0xFF);
  EXPECT_EQ(DataCode(chunk.data()), (C3{0xFF, 0xFF, 0xFF}));
  chunk[0] = 0xFE;
  EXPECT_EQ(DataCode(chunk.data()), (C3{0xAA, 0xAA, 0xAA}));
  chunk[0] = 'A', chunk[1] = 'B', chunk[2] = 'C';
  EXPECT_EQ(DataCode(chunk.data()), (C3{0xA9, 0xAA, 0x96}));
  const uint8_t bbt[3] = {0x42, 0x62, 0x74}, tbb[3] = {0x31, 0x74, 0x62};
  EXPECT_EQ(HeadCode(bbt), (std::array<uint8_t, 2>{0xAA, 0x01}));
  EXPECT_EQ(HeadCode(tbb), (std::array<uint8_t, 2>{0x0C, 0x03}));
}

// ---- the table page, read as its layout describes it ----------------------------------

struct HamTable {
  std::string pattern;
  int version = -1;
  bool fill = false;          // byte Q + 5 is 0xFF
  bool fieldsErased = false;  // every field beyond the device's blocks reads 11
  std::set<uint32_t> bad;     // blocks whose field reads 00
  bool coded = false;         // both codes as their definitions give them
};
HamTable ReadTable(const uint8_t* pg, uint32_t blocks, uint32_t q) {
  HamTable t;
  t.pattern.assign(reinterpret_cast<const char*>(pg + q), 4);
  t.version = pg[q + 4];
  t.fill = pg[q + 5] == 0xFF;
  t.fieldsErased = true;
  for (uint32_t b = 0; b < 4 * q; ++b) {
    const uint32_t field = (pg[b / 4] >> (2 * (b % 4))) & 3u;
    if (b >= blocks) {
      t.fieldsErased = t.fieldsErased && field == 3;
    } else if (field == 0) {
      t.bad.insert(b);
    }
  }
  const auto data = DataCode(pg);
  const auto head = HeadCode(pg + q);
  t.coded = std::equal(data.begin(), data.end(), pg + q + 6) && std::equal(head.begin(), head.end(), pg + q + 9);
  return t;
}

// ---- scheme level ---------------------------------------------------------------------

constexpr uint32_t kPages = 2;
constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kQ = 512;

class NfcHamming : public partitiontest::PartitionTest {
 protected:
  explicit NfcHamming(uint32_t blocks = 2048) {
    params.pages_per_blk = kPages;
    params.dev_blocks = blocks;
    params.img_blocks = blocks;
    // The image window holds the two top blocks; page 0 of the top one begins with
    // the placeholder.
    m_image.resize(size_t{2} * kPages * kPageBytes);
    for (size_t i = 0; i < m_image.size(); ++i) m_image[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    const uint8_t placeholder[6] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};
    std::copy(placeholder, placeholder + 6, TopImagePage());
  }
  uint8_t* TopImagePage() { return m_image.data() + size_t{kPages} * kPageBytes; }
  // The pointers the scheme hands out for page `page` of block `blk` (one of the two
  // top blocks).
  std::array<const uint8_t*, 4> Page(BadBlockMgr* s, uint32_t blk, uint32_t page, BadBlockMgr::DATA_MODE_E* mode) {
    ImagePageInfo w{};
    w.beg_data_p = m_image.data();
    w.end_data_p = m_image.data() + m_image.size() - 1;
    w.beg_addr = uint64_t{params.dev_blocks - 2} * kPages * kPageBytes;
    uint8_t* ptr[4] = {};
    s->PageDataGet(blk, page, *mode, ptr, w);
    return {ptr[0], ptr[1], ptr[2], ptr[3]};
  }
  const uint8_t* ImagePage(uint32_t blk, uint32_t page) const {
    return m_image.data() + (size_t{blk - (params.dev_blocks - 2)} * kPages + page) * kPageBytes;
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  // A read page as the engine hands it: one 16-bit item per byte.
  static std::vector<uint16_t> Items(const std::vector<uint8_t>& page) { return {page.begin(), page.end()}; }
  static std::vector<uint8_t> TablePageWith(const char* pattern, const std::vector<uint32_t>& bad) {
    std::vector<uint8_t> pg(kPageBytes, 0xFF);
    std::copy(pattern, pattern + 4, pg.begin() + kQ);
    pg[kQ + 4] = 0x01;
    for (uint32_t b : bad) pg[b / 4] = static_cast<uint8_t>(pg[b / 4] & ~(3u << (2 * (b % 4))));
    return pg;
  }

  std::vector<uint8_t> m_image;
};

struct Refusal {
  uint32_t id;
  uint32_t blocks;
  std::vector<Part> parts;
  const char* text;
};

TEST_F(NfcHamming, SetUpRefusals) {
  const char* const fill =
      "Partition table not supported: the last QMP Partition must end at block 1023 with its Length reaching it.";
  const Refusal cases[] = {
      // The map holds 4Q = 2,048 blocks: this part is refused.
      {173, 4096, {{0, 99, 90}, {100, 4095, 3996}}, "Bad block table does not fit: 4096 blocks, room for 2048."},
      {270, 4096, {{0, 99, 90}, {100, 4091, 3000}}, "Bad block table does not fit: 4096 blocks, room for 2048."},
      {173, 1024, {{0, 1024, 10}}, "Partition End Address exceeds device size."},
      {173, 1024, {{50, 40, 1}}, "Partition Start address exceeds end address."},
      {173, 1024, {{0, 9, 11}, {10, 1023, 1014}}, "Partition length exceeds partition size."},
      {173, 1024, {{0, 9, 5}, {kNo, kNo, 0}, {20, 1023, 1004}}, "Partition overlap."},
      // Logical N - 1 must be one of the image's blocks.
      {173, 1024, {{0, 99, 90}, {100, 1023, 900}}, fill},
      {173, 1024, {{0, 99, 90}, {100, 1022, 923}}, fill},
      {173, 1024, {}, fill},
      {270, 1024, {{0, 99, 90}, {100, 1020, 900}}, "There are no enough blocks for BBTs."},
      {270, 1024, {}, "There are no enough blocks for BBTs."},
      {270, 1024, {{0, 9, 11}, {10, 1019, 100}}, "Partition length exceeds partition size."},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + ": " + c.text);
    params.dev_blocks = c.blocks;
    params.img_blocks = c.blocks;
    Table16(c.parts);
    const sim::HostError e = BuildFails(c.id);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.file, "..\\NfcBbtPartitionModel");  // the partition model's checks
    EXPECT_EQ(e.text, c.text);
  }
}

// ---- 173 ------------------------------------------------------------------------------

const std::vector<Part> kImage = {{0, 99, 90}, {100, 2047, 1948}};

TEST_F(NfcHamming, ImxEccCompletesTheImagesPlaceholderPerSocket) {
  Table16(kImage);
  Mark();
  const Bad bad{{}, {7}, {2047}, {4, 5, 6, 40}};
  BadBlockMgr* s = Scan(173, bad);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(Has(Events(), "BBMgr_GMPF_NFC_IMX_ECC_BBT was built on "));
  // Every block of the last partition is an image block: a bad one fails the socket.
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 0x4);
  EXPECT_EQ(reports[0].address, 0u);
  EXPECT_TRUE(Has(Events(), "Not enough blocks in partition 1 on DUT2 \n"));
  EXPECT_TRUE(Has(Events(), "Mapped socket: 2  BB/PP-table blocks to: 2046 "));
  EXPECT_EQ(Translate(s, 2047), (std::array<uint32_t, 4>{2047, 2047, 2046, 2047}));
  EXPECT_EQ(Translate(s, 45), (std::array<uint32_t, 4>{45, 46, 45, 49}));

  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
  const auto ptr = Page(s, 2047, 0, &mode);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  for (unsigned d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    ASSERT_NE(ptr[d], nullptr);
    const HamTable t = ReadTable(ptr[d], 2048, kQ);
    EXPECT_EQ(t.pattern, "Bbt0");
    EXPECT_EQ(t.version, 1);
    EXPECT_TRUE(t.fill);
    EXPECT_TRUE(t.coded);
    EXPECT_EQ(t.bad, std::set<uint32_t>(bad[d].begin(), bad[d].end()));
    // Bytes from Q + 11 on are the image's.
    EXPECT_TRUE(std::equal(ptr[d] + kQ + 11, ptr[d] + kPageBytes, ImagePage(2047, 0) + kQ + 11));
  }
  // A clean socket: an all-0xFF map and the codes FF FF FF and AA 01; the last field.
  EXPECT_TRUE(std::all_of(ptr[0], ptr[0] + kQ, [](uint8_t v) { return v == 0xFF; }));
  EXPECT_TRUE(
      std::equal(ptr[0] + kQ + 6, ptr[0] + kQ + 11, std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xAA, 0x01}.begin()));
  EXPECT_EQ(ptr[2][511], 0x3F);
  // The table's other pages and the block below it are the image's.
  for (const auto& [blk, page] : {std::pair<uint32_t, uint32_t>{2047, 1}, {2046, 0}}) {
    const auto other = Page(s, blk, page, &mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
    EXPECT_EQ(other[0], ImagePage(blk, page));
  }
  // Block N - 1 is pre-programmed.
  Mark();
  EXPECT_EQ(s->GetNumBlocksPreProg(), 1);
  uint32_t phys[4];
  EXPECT_EQ(s->GetPreProgBlock(0, phys), 2047);
  EXPECT_EQ(phys[2], 2046u);
  EXPECT_TRUE(Has(Events(), "GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # 2047 "));

  // An image without the placeholder.
  TopImagePage()[5] = 0x00;
  Mark();
  const sim::HostError e = testsupport::HostErrorOf([&] { Page(s, 2047, 0, &mode); });
  EXPECT_EQ(e.code, 552u);
  EXPECT_EQ(e.text, "Bbt0 Signature not found in image.bin");
  EXPECT_TRUE(Has(Events(), "BB-TABLE not found in image.bin - 0"));
  Release(s);
}

TEST_F(NfcHamming, ImxEccLinesByDebugLevel) {
  struct Case {
    int level;  // -1: no key
    bool tables;
  };
  const Case cases[] = {{-1, false}, {0, false}, {1, true}, {3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    if (c.level < 0)
      host.SettingErase("Debug Messages in Eventlog");
    else
      host.SettingSet("Debug Messages in Eventlog", static_cast<uint32_t>(c.level));
    Table16({{0, 99, 90}, {200, 2047, 1848}});
    Mark();
    // DUT 3: a bad block outside every partition keeps its number.
    BadBlockMgr* s = Scan(173, {{7}, {}, {2047}, {150}});
    const auto ev = Events();
    EXPECT_TRUE(Has(ev, "Mapped socket: 2  BB/PP-table blocks to: 2046 "));
    EXPECT_TRUE(Has(ev, "Not enough blocks in partition 1 on DUT2 \n"));
    EXPECT_EQ(Has(ev, "Skt P StartB EndB Size BB"), c.tables);
    EXPECT_EQ(Has(ev, "SKT:4, Blocks mapped 7 --> 8"), c.tables);
    EXPECT_EQ(Has(ev, "SKT:1, Blocks mapped 150 --> 150"), c.tables);
    EXPECT_FALSE(Has(ev, "Disabling"));
    Release(s);
  }
}

TEST_F(NfcHamming, ImxEccReadBackReopensATableListingItsOwnBlockAtEveryLevel) {
  for (uint32_t level : {0u, 2u}) {
    SCOPED_TRACE(level);
    host.SettingSet("Debug Messages in Eventlog", level);
    Table16(kImage);
    BadBlockMgr* s = Build(173);
    host.SectorSelectSet(SECTOR_MAP_ERASE, 2047, 0);
    host.SectorSelectSet(SECTOR_MAP_PROG, 2047, 0);
    host.SectorMapCommit();
    Mark();
    ASSERT_EQ(s->BB_InitialHandleBBMark(), 1);
    const std::vector<uint16_t> blank(kPageBytes, 0xFF);
    // DUT 1 holds a main table in N - 1 listing that block and block 9; DUT 2 a mirror,
    // which this member does not take.
    const std::vector<uint16_t> main = Items(TablePageWith("Bbt0", {9, 2047}));
    const std::vector<uint16_t> mirror = Items(TablePageWith("1tbB", {11}));
    for (int k = 0; k < 4; ++k) {
      std::vector<uint16_t> pages[4] = {blank, k == 3 ? main : blank, k == 3 ? mirror : blank, blank};
      uint16_t* bufs[4] = {pages[0].data(), pages[1].data(), pages[2].data(), pages[3].data()};
      EXPECT_EQ(s->BB_TableAnalyzeResult(k, bufs), 1) << k;
    }
    EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_ERASE, 2047));
    EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, 2047));
    const auto ev = Events();
    EXPECT_TRUE(Has(ev, "GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#0 800"));
    EXPECT_EQ(Has(ev, "BB-Signature found in device: 3  block: 2047  index: 3"), level >= 2);
    EXPECT_EQ(Has(ev, "BBmark found: s:3 b:2047 i:3, Enabling Erase & Program for BBTABLE block."), level >= 2);
    std::vector<uint8_t> info(2048);
    Mark();
    ASSERT_EQ(s->BB_GetBadBlockInfo(info.data()), 1);
    EXPECT_EQ(info[9], 0x2);
    EXPECT_EQ(info[11], 0);
    EXPECT_EQ(info[2047], 0);
    // The sockets without a table among one with it fail as mixed.
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 3u);
    for (const auto& r : reports) EXPECT_EQ(r.address, 0x4242u);
    Release(s);
  }
}

// ---- 270 ------------------------------------------------------------------------------

class NfcHamming27 : public NfcHamming {
 protected:
  NfcHamming27() : NfcHamming(1024) {}
};

// The last partition ends at N - 5, the highest End accepted.
const std::vector<Part> kReserved = {{0, 99, 90}, {100, 1019, 900}};

TEST_F(NfcHamming27, TablesOnTheTwoHighestGoodReservedBlocks) {
  host.SettingSet("Debug Messages in Eventlog", 1);
  Table16(kReserved);
  Mark();
  const Bad bad{{1021, 1023}, {}, {1020, 1022, 1023}, {5}};
  BadBlockMgr* s = Scan(270, bad);
  ASSERT_NE(s, nullptr);
  const auto ev = Events();
  EXPECT_TRUE(Has(ev, "BBMgr_GMPF_NFC_IMX27_BBT was built on "));
  EXPECT_TRUE(Has(ev, "SKT:4 BBT[0] mapped 1023 --> 1022, BBT[1] mapped 1022 --> 1020\n"));
  EXPECT_TRUE(Has(ev, "SKT:3 BBT[0] mapped 1023 --> 1023, BBT[1] mapped 1022 --> 1022\n"));
  EXPECT_TRUE(Has(ev, "Too many bad (3) blocks in BBTs reserved blocks on DUT2"));
  EXPECT_TRUE(Has(ev, "Skt P StartB EndB Size BB"));
  EXPECT_FALSE(Has(ev, "Blocks mapped"));
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 0x4);
  EXPECT_EQ(reports[0].address, 3u);
  EXPECT_EQ(reports[0].data, 0x5555);
  EXPECT_EQ(Translate(s, 1023), (std::array<uint32_t, 4>{1022, 1023, 1021, 1023}));
  EXPECT_EQ(Translate(s, 1022), (std::array<uint32_t, 4>{1020, 1022, 1022, 1022}));
  EXPECT_EQ(Translate(s, 50), (std::array<uint32_t, 4>{50, 50, 50, 51}));
  // Image blocks of every partition and the two table blocks are selected.
  for (uint32_t b : {0u, 89u, 100u, 999u, 1022u, 1023u}) EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_PROG, b)) << b;
  for (uint32_t b : {90u, 99u, 1000u, 1019u, 1020u, 1021u})
    EXPECT_FALSE(host.SectorSelectedGet(SECTOR_MAP_PROG, b)) << b;

  // Both table blocks pre-programmed, main first.
  Mark();
  EXPECT_EQ(s->GetNumBlocksPreProg(), 2);
  uint32_t phys[4];
  EXPECT_EQ(s->GetPreProgBlock(0, phys), 1023);
  EXPECT_EQ(phys[0], 1022u);
  EXPECT_EQ(s->GetPreProgBlock(1, phys), 1022);
  EXPECT_EQ(phys[0], 1020u);
  EXPECT_TRUE(Has(Events(), "GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # 1022 "));

  for (uint32_t blk : {1023u, 1022u}) {
    SCOPED_TRACE(blk);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    const auto ptr = Page(s, blk, 0, &mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (unsigned d = 0; d < 4; ++d) {
      ASSERT_NE(ptr[d], nullptr);
      const HamTable t = ReadTable(ptr[d], 1024, kQ);
      EXPECT_EQ(t.pattern, blk == 1023 ? "Bbt0" : "1tbB");
      EXPECT_EQ(t.version, 1);
      EXPECT_TRUE(t.fill);
      EXPECT_TRUE(t.fieldsErased);
      EXPECT_TRUE(t.coded);
      EXPECT_EQ(t.bad, std::set<uint32_t>(bad[d].begin(), bad[d].end()));
      EXPECT_TRUE(std::all_of(ptr[d] + kQ + 11, ptr[d] + kPageBytes, [](uint8_t v) { return v == 0xFF; }));
    }
    // The other pages are programmed on no socket.
    const auto rest = Page(s, blk, 1, &mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SHARED);
    EXPECT_EQ(rest[0], nullptr);
  }
  Release(s);
}

TEST_F(NfcHamming27, SixteenBitPagesAreSwappedBeforeTheCodes) {
  params.data_width = 16;
  params.page_size = 1024;
  params.spare_size = 32;
  Table16(kReserved);
  BadBlockMgr* s = Scan(270, {{9, 1000}});
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
  std::vector<uint8_t> pg(Page(s, 1023, 0, &mode)[0], Page(s, 1023, 0, &mode)[0] + kPageBytes);
  // Q is a quarter of the main words. The data code covers bytes 0 .. 511 of the
  // swapped page, its own five bytes at Q + 6 .. Q + 10 still erased then.
  const uint32_t q = 256;
  std::vector<uint8_t> coded = pg;
  std::fill(coded.begin() + q + 6, coded.begin() + q + 11, 0xFF);
  const auto data = DataCode(coded.data());
  const auto head = HeadCode(coded.data() + q);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), pg.begin() + q + 6));
  EXPECT_TRUE(std::equal(head.begin(), head.end(), pg.begin() + q + 9));
  for (size_t k = 0; k + 1 < pg.size(); k += 2) std::swap(pg[k], pg[k + 1]);
  const HamTable t = ReadTable(pg.data(), 1024, q);
  EXPECT_EQ(t.pattern, "Bbt0");
  EXPECT_EQ(t.version, 1);
  EXPECT_EQ(t.bad, (std::set<uint32_t>{9, 1000}));
  Release(s);
}

TEST_F(NfcHamming27, ReadBackTakesAMirrorOnlyUntilASocketHasATableAndStopsWhenAllHave) {
  board.ActiveMaskSet(0x3);
  Table16(kReserved);
  BadBlockMgr* s = Build(270);
  ASSERT_EQ(s->BB_InitialHandleBBMark(), 1);
  const std::vector<uint16_t> blank(kPageBytes, 0xFF);
  // DUT 0: N - 1 and N - 3 were bad: mirror at N - 4, main at N - 2. DUT 1: main at N - 1,
  // mirror at N - 2.
  const std::vector<uint16_t> main0 = Items(TablePageWith("Bbt0", {1021, 1023, 7}));
  const std::vector<uint16_t> mirror0 = Items(TablePageWith("1tbB", {1021, 1023, 8}));
  const std::vector<uint16_t> mirror1 = Items(TablePageWith("1tbB", {33}));
  const std::vector<uint16_t>* at[4][2] = {{&mirror0, &blank}, {&blank, &blank}, {&main0, &mirror1}, {}};
  const int expected[3] = {1, 1, 0};
  for (int k = 0; k < 3; ++k) {
    std::vector<uint16_t> p0 = *at[k][0], p1 = *at[k][1];
    uint16_t* bufs[4] = {p0.data(), p1.data(), nullptr, nullptr};
    EXPECT_EQ(s->BB_TableAnalyzeResult(k, bufs), expected[k]) << k;
  }
  std::vector<uint8_t> info(1024);
  ASSERT_EQ(s->BB_GetBadBlockInfo(info.data()), 1);
  // Both of DUT 0's tables are merged; the mirror's own block list counts too.
  EXPECT_EQ(info[7], 0x1);
  EXPECT_EQ(info[8], 0x1);
  EXPECT_EQ(info[1021], 0x1);
  EXPECT_EQ(info[33], 0x2);
  // A new device set starts without tables.
  std::vector<uint16_t> p0 = blank, p1 = blank;
  uint16_t* bufs[4] = {p0.data(), p1.data(), nullptr, nullptr};
  EXPECT_EQ(s->BB_TableAnalyzeResult(0, bufs), 0);
  s->NewDevicesNotify();
  EXPECT_EQ(s->BB_TableAnalyzeResult(0, bufs), 1);
  Release(s);
}

// ---- 270 end to end on the 1,024-block stand-in ------------------------------------------

using testsupport::Geometry;
using testsupport::SchemeDriver;

constexpr uint32_t kE2eBlocks = 1024;
const Geometry kStandIn = Geometry::Of(kE2eBlocks, 8, 2048, 64);

void SetUpJob(SchemeDriver& d) {
  d.host.SettingSet("Bad block handling type", 270);
  for (uint32_t n = 0; n < 16; ++n) {
    const std::string k = "QMP Partition " + std::to_string(n + 1);
    d.host.SettingSet(k + " Start", n == 0 ? 0 : n == 1 ? 20 : kNo);
    d.host.SettingSet(k + " End", n == 0 ? 19 : n == 1 ? kE2eBlocks - 5 : kNo);
    d.host.SettingSet(k + " Length", n == 0 ? 16 : n == 1 ? 30 : 0);
  }
  d.ImageFill([](uint32_t blk, uint8_t* b) {
    if (blk >= 50) return;
    for (uint64_t k = 0; k < kStandIn.BlockBytes(); ++k) b[k] = static_cast<uint8_t>(blk * 31 + k * 7 + (k >> 11));
  });
}

TEST(NfcHammingDriver, ImxTwentySevenTablesDecodeFromThePartsAndASecondJobTakesThemOver) {
  const std::vector<uint32_t> bad[4] = {{1021, 1023}, {5}, {25, 1022}, {}};
  const uint32_t mainAt[4] = {1022, 1023, 1023, 1023};
  const uint32_t mirrorAt[4] = {1020, 1022, 1021, 1022};
  std::vector<uint8_t> top[4][4];  // page 0 of N - 4 .. N - 1 per DUT
  {
    SchemeDriver d(kStandIn);
    SetUpJob(d);
    for (uint32_t dut = 0; dut < 4; ++dut) {
      for (uint32_t b : bad[dut]) d.FactoryBad(dut, b);
    }
    ASSERT_NE(d.Start(270), nullptr);
    ASSERT_TRUE(d.DeviceSet());
    d.Erase();
    d.Program();
    EXPECT_TRUE(d.Verify().empty());
    EXPECT_TRUE(d.host.MisCompares().empty());
    for (uint32_t dut = 0; dut < 4; ++dut) {
      SCOPED_TRACE(dut);
      for (uint32_t copy = 0; copy < 2; ++copy) {
        const uint32_t blk = copy == 0 ? mainAt[dut] : mirrorAt[dut];
        const std::vector<uint8_t> pg = d.Page(dut, blk, 0);
        const HamTable t = ReadTable(pg.data(), kE2eBlocks, kQ);
        EXPECT_EQ(t.pattern, copy == 0 ? "Bbt0" : "1tbB") << blk;
        EXPECT_TRUE(t.coded);
        EXPECT_EQ(t.bad, std::set<uint32_t>(bad[dut].begin(), bad[dut].end()));
        EXPECT_EQ(d.ProgramCount(dut, blk, 0), 1u);
        for (uint32_t page = 1; page < kStandIn.pages; ++page) EXPECT_EQ(d.ProgramCount(dut, blk, page), 0u) << page;
      }
      for (uint32_t k = 0; k < 4; ++k) top[dut][k] = d.Page(dut, kE2eBlocks - 4 + k, 0);
      // Image block 30 of partition 2 skips the socket's bad block 25 on DUT 2.
      const uint32_t phys = dut == 2 ? 31 : 30;
      const std::vector<uint8_t> image = d.ImageBlock(30);
      EXPECT_EQ(d.Page(dut, phys, 3), std::vector<uint8_t>(image.begin() + 3 * kStandIn.PageBytes(),
                                                           image.begin() + 4 * kStandIn.PageBytes()));
    }
  }

  // The same parts without factory marks, and a fresh part on DUT 3.
  SchemeDriver d(kStandIn);
  SetUpJob(d);
  d.host.SettingSet("bad block detection", 1);
  for (uint32_t dut = 0; dut < 3; ++dut) {
    for (uint32_t k = 0; k < 4; ++k) d.RawWrite(dut, kE2eBlocks - 4 + k, 0, 0, top[dut][k]);
  }
  ASSERT_NE(d.Start(270), nullptr);
  ASSERT_TRUE(d.DeviceSet());
  for (uint32_t dut = 0; dut < 3; ++dut) {
    for (uint32_t b = 0; b < kE2eBlocks; ++b) {
      const bool listed = std::find(bad[dut].begin(), bad[dut].end(), b) != bad[dut].end();
      ASSERT_EQ((d.BadMask(b) >> dut) & 1u, listed ? 1u : 0u) << "DUT " << dut << " block " << b;
    }
  }
  const auto reports = d.host.MisCompares();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].mask, 0x8);
  EXPECT_EQ(reports[0].address, 0x4242u);
}

}  // namespace
