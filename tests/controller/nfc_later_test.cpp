// The later NFC-table members (289 Xilinx, 291 MPC8313, 304 BCH-24/45) at scheme
// level: placement of the table blocks, the table page decoded by a reader written
// from the layout table with the chunk codes computed here from their parity
// definitions, the lines by debug level, the table switched off, x16 byte order and
// the capacity of the small-page layout.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "AlgImagePaging.h"
#include "bbm/controller/BBMgr_GMPF_BCH24_45_ECC_BBT.h"
#include "bbm/controller/BBMgr_GMPF_Xilinx_ECC_BBT.h"
#include "tests/bbm/bbm_rig.h"
#include "tests/controller/later_reader.h"

namespace {

using bbmtest::HostErrorOf;
using namespace laterreader;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// All ones as start and end marks a partition slot as unused.
constexpr uint32_t kNo = 0xFFFFFFFFu;
constexpr uint32_t kPages = 2;

// Block range with an inclusive end. {4088, 4095, 6} spans eight blocks but uses six, and the two
// left over give the table and its mirror room.
struct Part {
  uint32_t start, end, length;
};

TEST(LaterCodes, DefinitionsGiveTheWorkedValues) {
  using Code = std::array<uint8_t, 3>;
  // An erased chunk has an even number of ones under each parity mask, so both codes come out as
  // FF FF FF.
  std::vector<uint8_t> chunk(512, 0xFF);
  EXPECT_EQ(Xilinx(chunk.data()), (Code{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Mpc8313(chunk.data()), (Code{0xFF, 0xFF, 0xFF}));
  // Clearing one bit flips exactly one half of each of the 12 parity pairs (9 byte-address bits
  // plus 3 bit-address bits), so 12 of the 24 code bits drop. FF 0F 00 and AA AA AA both have 12
  // ones; the two codes differ in how they order the pairs.
  chunk[0] = 0xFE;
  EXPECT_EQ(Xilinx(chunk.data()), (Code{0xFF, 0x0F, 0x00}));
  EXPECT_EQ(Mpc8313(chunk.data()), (Code{0xAA, 0xAA, 0xAA}));
  // 'A', 'B' and 'C' clear 6 + 6 + 5 = 17 bits. That is odd, so again one half of each pair is set
  // and both codes hold 12 ones, but now in a pattern that depends on the bit addresses.
  chunk[0] = 'A', chunk[1] = 'B', chunk[2] = 'C';
  EXPECT_EQ(Xilinx(chunk.data()), (Code{0xE9, 0x6F, 0x01}));
  EXPECT_EQ(Mpc8313(chunk.data()), (Code{0xA6, 0xAA, 0x5A}));
}

// ---- fixture -----------------------------------------------------------------------

class Later : public bbmtest::Rig {
 protected:
  Later() { params.pages_per_blk = kPages; }

  // Writes all 16 slots, unused ones included, so a test that partitions the same host twice
  // leaves nothing behind from the first layout.
  void Partitions(sim::SimHost& h, const std::vector<Part>& parts) {
    for (uint32_t n = 0; n < 16; ++n) {
      const Part p = n < parts.size() ? parts[n] : Part{kNo, kNo, 0};
      const std::string k = "QMP Partition " + std::to_string(n + 1);
      h.SettingSet(k + " Start", p.start);
      h.SettingSet(k + " End", p.end);
      h.SettingSet(k + " Length", p.length);
    }
  }
  // bad[d] lists the bad blocks of DUT d. The blocks must be reported before BadBlocksReadNotify,
  // after which the scheme can place its tables. Returns null if the build failed, so callers
  // assert on the result.
  BadBlockMgr* Scanned(uint32_t id, const std::vector<std::vector<uint32_t>>& bad) {
    BadBlockMgr* s = Build(id);
    if (s == nullptr) return nullptr;
    Report(s, bad);
    EXPECT_FALSE(s->BadBlocksReadNotify());
    return s;
  }
  // The page the scheme hands out for DUT `dut` (the image window: every byte 0x5A).
  std::vector<uint8_t> Page(BadBlockMgr* s, uint32_t blk, uint32_t page, unsigned dut) {
    const uint32_t pageBytes = s->m_page_sz_bytes;
    // The window covers the last two blocks of the device, where the main table and mirror sit
    // logically. With 4096 blocks, two pages per block and 2112-byte pages it is 8448 bytes
    // starting at block 4094. The end pointer is inclusive, hence the minus one.
    m_image.assign(size_t{pageBytes} * s->m_pages_per_blk * 2, 0x5A);
    ImagePageInfo w{};
    w.beg_data_p = m_image.data();
    w.end_data_p = m_image.data() + m_image.size() - 1;
    w.beg_addr = uint64_t{s->m_dev_blocks - 2} * s->m_pages_per_blk * pageBytes;
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    uint8_t* ptr[4] = {};
    s->PageDataGet(blk, page, mode, ptr, w);
    // PageDataGet may change the mode. A shared page is handed out through ptr[0] for the whole
    // set of DUTs; otherwise each DUT has its own pointer. The bytes are copied out here because
    // the next call refills m_image.
    const uint8_t* p = mode == BadBlockMgr::DATA_MODE_SHARED ? ptr[0] : ptr[dut];
    return p == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(p, p + pageBytes);
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  std::vector<uint8_t> m_image;
};

const std::vector<Part> kParts = {{0, 4087, 4000}, {4088, 4095, 6}};

TEST_F(Later, TableBlocksTakeTheTopGoodBlocksOfTheLastPartition) {
  Partitions(host, kParts);
  Mark();
  // DUT 0 loses 4095 and 4094, so its main table goes to 4093 and its mirror to 4092. DUT 1 loses
  // only 4095 and gets 4094 and 4093. DUT 2 keeps 4095 and 4094.
  BadBlockMgr* s = Scanned(289, {{4095, 4094}, {4095}, {}, {}});
  ASSERT_NE(s, nullptr);
  uint32_t phys[4];
  s->BlockNumTranslate(4095, phys);
  EXPECT_EQ(phys[0], 4093u);
  EXPECT_EQ(phys[1], 4094u);
  EXPECT_EQ(phys[2], 4095u);
  s->BlockNumTranslate(4094, phys);
  EXPECT_EQ(phys[0], 4092u) << "the mirror never lands on a bad block";
  EXPECT_EQ(phys[1], 4093u) << "the mirror never shares the main's block";
  EXPECT_EQ(phys[2], 4094u);
  // Sockets count down in these lines: DUT 0 prints as socket 4 and DUT 2 as socket 2. DUT 2 was
  // not moved, so it has no line.
  EXPECT_TRUE(Has(Events(), "Mapped socket: 4  BB/PP-table blocks to: 4093 "));
  EXPECT_TRUE(Has(Events(), "Mapped socket: 3  BB/PP-table blocks to: 4094 "));
  EXPECT_FALSE(Has(Events(), "Mapped socket: 2 "));
  EXPECT_EQ(s->GetNumBlocksPreProg(), 0);
  // Nothing is read back: the engine sees a missing table.
  EXPECT_EQ(s->BB_QueryStyle(), BadBlockMgr::BBMARK_TABLE);
  EXPECT_EQ(s->BB_InitialHandleBBMark(), 1);
  EXPECT_EQ(s->BB_TableGetNumPages(), 4);
  std::vector<uint16_t> words(2112, 0xFF);
  uint16_t* bufs[4] = {words.data(), words.data(), words.data(), words.data()};
  EXPECT_EQ(s->BB_TableAnalyzeResult(0, bufs), 0);
  std::vector<uint8_t> info(4096);
  EXPECT_EQ(s->BB_GetBadBlockInfo(info.data()), 0);

  // A last partition of one block cannot hold both tables.
  Partitions(host, {{0, 4094, 4000}, {4095, 4095, 1}});
  // Constructed by hand so that Initialize can run inside HostErrorOf. The object still exists
  // after the error and has to be deleted.
  host.SettingSet("Bad block handling type", 289);
  BadBlockMgr* one = BadBlockMgr::Construct(&params, nullptr);
  const sim::HostError e = HostErrorOf([&] { one->Initialize(); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.file, "..\\NfcBbtPartitionModel");
  one->DeleteObj();
}

TEST_F(Later, TablePagesDecodeToEachSocketsBadBlocks) {
  struct Case {
    uint32_t id;
    Layout layout;
    const char* built;
  };
  const Case cases[] = {
      {289, kXilinx, "BBMgr_GMPF_Xilinx_ECC_BBT was built on "},
      {304, kBch2445, "BBMgr_GMPF_BCH24_45_ECC_BBT was built on "},
  };
  // DUT 1 has the logical table block itself bad: the table moves elsewhere, yet its map must
  // still list 4095. DUT 2 checks an empty map.
  const std::vector<std::vector<uint32_t>> bad = {{7, 2047}, {4095}, {}, {1, 4093}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Partitions(host, kParts);
    Mark();
    BadBlockMgr* s = Scanned(c.id, bad);
    ASSERT_NE(s, nullptr);
    ASSERT_GE(Events().size(), 2u);
    EXPECT_THAT(Events()[1], HasSubstr(c.built));  // after the registry's announcement
    EXPECT_THAT(Events()[1], HasSubstr("    Bbt-P?:0 dbg:1"));
    for (uint32_t blk : {4095u, 4094u}) {
      for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE(blk * 10 + d);
        const std::vector<uint8_t> pg = Page(s, blk, 0, d);
        ASSERT_EQ(pg.size(), 2112u);
        const Table t = Read(pg.data(), 2112, 4096, c.layout);
        // The mirror carries the main table's pattern reversed, which is how a reader tells the
        // two apart.
        EXPECT_EQ(t.pattern, blk == 4095 ? "Bbt0" : "1tbB");
        EXPECT_EQ(t.version, 0x01);
        EXPECT_EQ(t.bad, std::set<uint32_t>(bad[d].begin(), bad[d].end()));
        EXPECT_TRUE(t.codesMatch);
        EXPECT_TRUE(t.restErased);
      }
    }
    EXPECT_TRUE(Has(Events(), "PageDataGet Blk:4095 P:0 S:2112 BBT-enabled? 0"));
    // Pages after the first carry the image.
    EXPECT_EQ(Page(s, 4095, 1, 0), std::vector<uint8_t>(2112, 0x5A));
    Release(s);
  }
}

TEST_F(Later, DebugLevelIsTakenAsReadAndTheTableCanBeSwitchedOff) {
  Partitions(host, kParts);
  struct Case {
    uint32_t level;
    // Zero writes the table and nonzero leaves the image's page alone, the reverse of what the
    // setting's name suggests.
    uint32_t bbtEnabled;
    bool chunkLines;  // ecc-tbl0Check and Added BB-TABLE
  };
  // The PageDataGet line appears in all three cases, even at level 0. The chunk lines need level 1
  // and a table that is actually written.
  const Case cases[] = {{0, 0, false}, {1, 0, true}, {1, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level * 10 + c.bbtEnabled);
    host.SettingSet("Debug Messages in Eventlog", c.level);
    host.SettingSet("BBT Enabled", c.bbtEnabled);
    BadBlockMgr* s = Scanned(289, {{5}});
    ASSERT_NE(s, nullptr);
    Mark();
    const std::vector<uint8_t> pg = Page(s, 4095, 0, 0);
    const std::vector<std::string> lines = Events();
    EXPECT_TRUE(Has(lines, "PageDataGet Blk:4095 P:0 S:2112 BBT-enabled? " + std::to_string(c.bbtEnabled)));
    EXPECT_EQ(Has(lines, "ecc-tbl0Check "), c.chunkLines);
    EXPECT_EQ(Has(lines, "Added BB-TABLE in image.bin 4095 0 "), c.chunkLines);
    if (c.chunkLines) {
      // The line shows page bytes 512 and 513 of socket 1's page, not the pattern's.
      char added[64];
      // %x does not pad, so a byte of 0x0F is expected as "f".
      std::snprintf(added, sizeof added, "Added BB-TABLE in image.bin 4095 0 %x %x", pg[512], pg[513]);
      EXPECT_TRUE(Has(lines, added)) << added;
    }
    if (c.bbtEnabled != 0) {
      EXPECT_EQ(pg, std::vector<uint8_t>(2112, 0x5A)) << "table off: the image's page";
    } else {
      EXPECT_EQ(Read(pg.data(), 2112, 4096, kXilinx).bad, std::set<uint32_t>{5});
    }
    Release(s);
  }
}

// x16 parts: 289 swaps each byte pair before the codes, 304 only when the hardware does not.
TEST_F(Later, SixteenBitByteOrder) {
  struct Case {
    uint32_t id;
    Layout layout;
    uint32_t hwSwap;
    bool swapped;
  };
  const Case cases[] = {{289, kXilinx, 1, true}, {304, kBch2445, 0, true}, {304, kBch2445, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id * 10 + c.hwSwap);
    // A fresh host per case keeps one case's byte-swap feature and settings out of the next.
    sim::SimHost h;
    h.HWFeatureSet(HWFEATURE_BYTE_SWAP, c.hwSwap);
    Partitions(h, kParts);
    BadBlockMgr::BB_SCHEME_PARAMS p = params;
    p.flashapi_p = &h;
    p.data_width = 16;
    // Sizes are in 16-bit words here: (1024 + 32) * 2 gives the same 2112 bytes as the x8 part.
    p.page_size = 1024;
    p.spare_size = 32;
    h.SettingSet("Bad block handling type", c.id);
    BadBlockMgr* s = BadBlockMgr::Construct(&p, nullptr);
    s->Initialize();
    s->NewDevicesNotify();
    s->ReportBadBlock(0x1, 9);
    s->BadBlocksReadNotify();
    std::vector<uint8_t> pg = Page(s, 4095, 0, 0);
    ASSERT_EQ(pg.size(), 2112u);
    // The codes are over the bytes as stored and stored unswapped.
    EXPECT_TRUE(Read(pg.data(), 2112, 4096, c.layout).codesMatch);
    if (c.swapped) {
      for (size_t k = 0; k + 1 < pg.size(); k += 2) std::swap(pg[k], pg[k + 1]);
    }
    const Table t = Read(pg.data(), 2112, 4096, c.layout);
    EXPECT_EQ(t.pattern, "Bbt0");
    EXPECT_EQ(t.bad, std::set<uint32_t>{9});
    s->DeleteObj();
  }
}

// The MPC8313 layout is a 512-byte page's: on this part its fields would overlap the
// map; on a 512 + 16 part with 1,024 blocks it is written.
TEST_F(Later, Mpc8313ServesSmallPagesOnly) {
  Partitions(host, kParts);
  host.SettingSet("Bad block handling type", 291);
  BadBlockMgr* s = BadBlockMgr::Construct(&params, nullptr);
  // The map takes two bits per block, so 4096 blocks need 1024 bytes, while the 512 data bytes of
  // a small page hold only 2048 blocks.
  const sim::HostError e = HostErrorOf([&] { s->Initialize(); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "Bad block table does not fit: 4096 blocks, room for 2048.");
  EXPECT_EQ(e.file, "..\\NfcBbtPartitionModel");
  s->DeleteObj();

  // 1024 blocks need 256 map bytes, which fit in the 512 data bytes and stay clear of the spare
  // fields.
  params.dev_blocks = params.img_blocks = 1024;
  params.page_size = 512;
  params.spare_size = 16;
  Partitions(host, {{0, 1015, 1000}, {1016, 1023, 6}});
  BadBlockMgr* small = Scanned(291, {{3, 1023}});
  ASSERT_NE(small, nullptr);
  const std::vector<uint8_t> pg = Page(small, 1023, 0, 0);
  ASSERT_EQ(pg.size(), 528u);
  // The pattern fills bytes 523 to 526 and the version takes 527, the last byte of the 528-byte
  // page.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pg.data() + 523), 4), "Bbt0");
  EXPECT_EQ(pg[527], 0x01);
  std::set<uint32_t> bad;
  for (uint32_t b = 0; b < 1024; ++b)
    if (((pg[b / 4] >> (2 * (b % 4))) & 3u) == 0) bad.insert(b);
  EXPECT_EQ(bad, (std::set<uint32_t>{3, 1023}));
  // The code covers the first 512 bytes and is stored in spare bytes 518 to 520.
  const std::array<uint8_t, 3> code = Mpc8313(pg.data());
  EXPECT_EQ(std::vector<uint8_t>(pg.begin() + 518, pg.begin() + 521), std::vector<uint8_t>(code.begin(), code.end()));
  Release(small);
}

}  // namespace
