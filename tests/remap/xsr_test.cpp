// The XSR/GBBM pool schemes: settings and checks, system blocks and replacements per
// socket, and the pool-control pages read back by a reader written from the format's
// tables (headers, maps, spares with their own 3-byte code).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "AlgImagePaging.h"
#include "AlgorithmTypes.h"
#include "tests/bbm/bbm_rig.h"

namespace {

using bbmtest::HostErrorOf;
using Bytes = std::vector<uint8_t>;
using Bad = std::vector<std::vector<uint32_t>>;
// Phys is expected to return this value for a socket that failed during the scan, for its pool
// blocks and its data blocks alike.
constexpr uint32_t kNo = 0xFFFFFFFFu;

// ---- reader of the pool-control pages ---------------------------------------------

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Holds the first 20 bytes of a header: signature at 0 to 7, two little-endian words at 8 and 10,
// and `zeros` for bytes 12 to 19. The tests that care about the rest of the sector compare it
// separately.
struct Header {
  std::string signature;
  uint16_t one, partner;
  bool zeros;
};
// Needs 20 readable bytes at p. The signature is taken by length because the format stores no
// terminator after its eight characters.
Header ReadHeader(const uint8_t* p) {
  Header h{std::string(reinterpret_cast<const char*>(p), 8), Le16(p + 8), Le16(p + 10), true};
  // One nonzero byte turns the flag false for good, since the results are ANDed.
  for (int k = 12; k < 20; ++k) h.zeros &= p[k] == 0;
  return h;
}

// `offset` counts from the RBA start, not from block 0. With RBA start 4000, bad block 300
// replaced by 4003 is {300, 3}, and 50 replaced by 4093 is {50, 93}. The comparison operator lets
// EXPECT_EQ compare whole vectors of entries.
struct MapEntry {
  uint16_t bad, offset;
  bool operator==(const MapEntry& o) const { return bad == o.bad && offset == o.offset; }
};
// One segment: header, entries up to the first FF FF FF FF, all 0xFF after them.
std::vector<MapEntry> ReadSegment(const uint8_t* p, const Bytes& header, bool* clean) {
  std::vector<MapEntry> out;
  *clean = Bytes(p, p + 4) == header;
  // k stays outside the loop because the tail check below starts where the entries stopped.
  int k = 0;
  // A 512-byte segment has room for its 4-byte header and 127 entries of 4 bytes (4 + 127 * 4 =
  // 512), so a full map has no terminator and ends on the loop bound.
  for (; k < 127; ++k) {
    const uint8_t* e = p + 4 + 4 * k;
    if (e[0] == 0xFF && e[1] == 0xFF && e[2] == 0xFF && e[3] == 0xFF) break;
    out.push_back({Le16(e), Le16(e + 2)});
  }
  // Starts at the terminator itself. After 127 entries the start is 512 and nothing is left to
  // check; with two entries it covers bytes 12 to 511. The result is ANDed onto the header
  // comparison, so `clean` needs both to hold.
  for (int b = 4 + 4 * k; b < 512; ++b) *clean &= p[b] == 0xFF;
  return out;
}

// The 3-byte code of 512 bytes from its definition: LP(2k)/LP(2k+1) parity of the bytes
// whose offset bit k is 0/1, CP0..CP5 column parities; byte 0 LP07..LP00, byte 1
// LP15..LP08, byte 2 CP5..CP0 LP17 LP16.
Bytes Code3(const uint8_t* d) {
  // lp holds nine pairs, one per bit of the byte offset 0 to 511, and cp three pairs, one per bit
  // of the bit position 0 to 7. This is written from the definition, apart from the code under
  // test, so that an error there is not repeated here.
  unsigned lp[18] = {}, cp[6] = {};
  // Each mask selects the bit positions one column parity covers: 0x55 takes bits 0, 2, 4 and 6
  // for CP0, 0xAA their complement for CP1, and the wider masks split by pairs and by nibbles.
  static const uint8_t kCols[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
  for (int i = 0; i < 512; ++i)
    for (int b = 0; b < 8; ++b) {
      // A zero bit changes no parity. A fully erased sector and an all-zero one therefore both
      // give 00 00 00, since every parity covers an even number of bits.
      if (((d[i] >> b) & 1) == 0) continue;
      // Each set bit flips one parity of every pair. A bit in byte 5 (binary 101) flips LP01, LP02
      // and LP05, then the even member of each of the six remaining pairs.
      for (int k = 0; k < 9; ++k) lp[2 * k + ((i >> k) & 1)] ^= 1;
      for (int c = 0; c < 6; ++c) cp[c] ^= (kCols[c] >> b) & 1;
    }
  unsigned b0 = 0, b1 = 0, b2 = 0;
  // Shifting in from the highest index down leaves LP07 in bit 7 and LP00 in bit 0. The loops
  // below pack their bytes in the same way.
  for (int k = 7; k >= 0; --k) b0 = b0 << 1 | lp[k];
  for (int k = 15; k >= 8; --k) b1 = b1 << 1 | lp[k];
  for (int c = 5; c >= 0; --c) b2 = b2 << 1 | cp[c];
  // The six column parities move up to bits 7 to 2, which leaves bits 1 and 0 for LP17 and LP16.
  b2 = b2 << 2 | lp[17] << 1 | lp[16];
  return {static_cast<uint8_t>(b0), static_cast<uint8_t>(b1), static_cast<uint8_t>(b2)};
}

// Spare of a 512-byte page: optional u24 page number, FE FF FF, the code, 00 00, FF.
void ExpectSmallSpare(const uint8_t* page, int pageNo) {
  // The page must be in the format's byte order with its spare directly behind the 512 main bytes,
  // so 528 bytes are read.
  const uint8_t* s = page + 512;
  Bytes expect;
  // A negative pageNo means that the spare has no number field, and all that follows moves three
  // bytes forward. Page 4000 * 32 = 128000 is 0x1F400 and is expected as 00 F4 01.
  if (pageNo >= 0) expect = {uint8_t(pageNo), uint8_t(pageNo >> 8), uint8_t(pageNo >> 16)};
  for (uint8_t b : {0xFE, 0xFF, 0xFF}) expect.push_back(b);
  for (uint8_t b : Code3(page)) expect.push_back(b);
  for (uint8_t b : {0x00, 0x00}) expect.push_back(b);
  // Pads with 0xFF to 16 bytes: five bytes after the form with a page number, eight after the form
  // without.
  expect.resize(16, 0xFF);
  EXPECT_EQ(Bytes(s, s + 16), expect);
}

// ---- rig --------------------------------------------------------------------------

struct Areas {
  // All four are in blocks: the first block of the UBA area, the first unlocked block, and the
  // first block and length of the RBA area that serves as the pool. Bad blocks below `unlocked` go
  // to the locked map, the others to the unlocked map.
  uint32_t uba, unlocked, rbaStart, rbaSize;
};

// Shared fixture: a test writes the settings, scans a bad-block list per socket, then asks for
// physical block numbers and page buffers. Sockets are indexed from 0 here, so index 1 is bit 1 of
// a report mask (2u) and DUT2 in the map overflow text.
class XsrTest : public bbmtest::Rig {
 protected:
  void Settings(const Areas& a) {
    host.SettingSet("UBA area: Start block", a.uba);
    host.SettingSet("Unlocked area: Start block", a.unlocked);
    host.SettingSet("RBA area: Start block", a.rbaStart);
    host.SettingSet("RBA area: Number of blocks", a.rbaSize);
    // The OS keys are written although they are zero, because initialization stops with "Missing
    // parameter" when "OS: Number of blocks" is absent.
    host.SettingSet("OS: Start block", 0);
    host.SettingSet("OS: Number of blocks", 0);
  }
  // 512 + 16 bytes, 32 pages, x8.
  void SmallPages() {
    // Call this before Scan, since the geometry has to be in params when the manager is built.
    params.page_size = 512;
    params.spare_size = 16;
    params.pages_per_blk = 32;
  }
  // `bad` has one list per socket, in socket order. The expectation on the return value is
  // non-fatal, so the manager is returned either way. Tests where a single socket fails keep
  // expectStop false, because the remaining sockets go on. A test that scans twice releases the
  // first manager before building the next.
  BadBlockMgr* Scan(uint32_t id, const Bad& bad, bool expectStop = false) {
    BadBlockMgr* s = Build(id);
    Report(s, bad);
    EXPECT_EQ(s->BadBlocksReadNotify(), expectStop);
    return s;
  }
  std::vector<uint32_t> Phys(BadBlockMgr* s, uint32_t log) {
    // Entries start at 0, not at kNo, so a socket reported as kNo was written by
    // BlockNumTranslate.
    uint32_t p[4] = {};
    s->BlockNumTranslate(log, p);
    return {p[0], p[1], p[2], p[3]};
  }
  // Pages handed for (blk, page); `image` backs the window of image pages.
  struct Served {
    // SHARED means that all sockets take the same page, and the tests then look at ptr[0].
    // PER_SOCKET gives each socket its own pointer. The pointers are borrowed, either from
    // m_window or from pages the manager keeps, so they must not be used after the manager is
    // released.
    BadBlockMgr::DATA_MODE_E mode;
    std::vector<const uint8_t*> ptr;
  };
  // Sets up a window of exactly one image page at (blk, page) and asks for the page to program
  // there. Pages that depend on image data outside this window have to be fetched by the scheme
  // itself.
  Served Page(BadBlockMgr* s, uint32_t blk, uint32_t page) {
    // This size includes the spare: 528 bytes on the small pages and 2,112 on the large ones.
    const uint32_t pageBytes = s->m_page_sz_bytes;
    // 0x5A stands for image content, so that a test can tell bytes taken from the window from
    // composed bytes and from erased 0xFF. Later calls with the same page size refill the same
    // storage, which keeps earlier shared pointers usable.
    m_window.assign(pageBytes, 0x5A);
    ImagePageInfo ipi{};
    ipi.beg_data_p = m_window.data();
    // The end pointer is inclusive and names the last byte of the window, not the one after it.
    ipi.end_data_p = m_window.data() + m_window.size() - 1;
    // A byte address in the image. The largest device used here has 4096 * 64 * 2112 bytes, about
    // 554 million, which fits in 32 bits.
    ipi.beg_addr = (blk * s->m_pages_per_blk + page) * pageBytes;
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    // Pointers start null, and the overflow tests expect a failed socket to end with nullptr.
    uint8_t* ptr[4] = {};
    s->PageDataGet(blk, page, mode, ptr, ipi);
    return {mode, {ptr[0], ptr[1], ptr[2], ptr[3]}};
  }
  // A member and not a local of Page, because shared results point into it after Page has
  // returned.
  Bytes m_window;
};

const Bytes kMapHdr = {0xFE, 0xFC, 0x01, 0x00};

// ---- id 33 ------------------------------------------------------------------------

TEST_F(XsrTest, Gbbm2PoolAndPagesOnSmallPages) {
  SmallPages();
  Settings({0, 100, 4000, 96});
  // DUT 0 the worked example; DUT 1 a bad RBA start; DUT 2 a bad last block; DUT 3
  // locked-area bad blocks, one below the UBA start's image area.
  BadBlockMgr* s = Scan(33, {{300, 500, 4002}, {4000, 700}, {50, 4095}, {10, 20, 3000}});
  // The pool has 96 blocks and three of them hold system data, which leaves 93 for replacements.
  EXPECT_EQ(s->m_blk_bad_max, 93u);
  // Logical numbering continues after the data blocks: d and d + 1 are the two blocks at the low
  // end of the pool, d + 2 the LPCB at its high end. Only the programming count includes these
  // three.
  const uint32_t d = 4096 - 96;
  EXPECT_EQ(s->NumBlocksReadGet(), d);
  EXPECT_EQ(s->NumBlocksProgGet(), d + 3);
  // System blocks skip bad pool blocks per socket. DUT 1 has 4000 bad, so its pair becomes 4001
  // and 4002 while the others start at 4000.
  EXPECT_EQ(Phys(s, d), (std::vector<uint32_t>{4000, 4001, 4000, 4000}));
  EXPECT_EQ(Phys(s, d + 1), (std::vector<uint32_t>{4001, 4002, 4001, 4001}));
  // The LPCB takes the last good block of the device, which is 4094 on DUT 2 because 4095 is bad
  // there.
  EXPECT_EQ(Phys(s, d + 2), (std::vector<uint32_t>{4095, 4095, 4094, 4095}));
  // Unlocked blocks are replaced upwards from the first free pool block. On DUT 0 the blocks 4000
  // and 4001 are system blocks and 4002 is bad, so 300 gets 4003 and 500 gets 4004.
  EXPECT_EQ(Phys(s, 300), (std::vector<uint32_t>{4003, 300, 300, 300}));
  EXPECT_EQ(Phys(s, 500), (std::vector<uint32_t>{4004, 500, 500, 500}));
  EXPECT_EQ(Phys(s, 700), (std::vector<uint32_t>{700, 4003, 700, 700}));
  // Block 50 is below the unlocked start of 100, so it is replaced downwards from the LPCB. On DUT
  // 2 that is 4093, as 4095 is bad and 4094 holds the LPCB.
  EXPECT_EQ(Phys(s, 50), (std::vector<uint32_t>{50, 50, 4093, 50}));
  EXPECT_EQ(Phys(s, 10), (std::vector<uint32_t>{10, 10, 10, 4094}));
  EXPECT_EQ(Phys(s, 20), (std::vector<uint32_t>{20, 20, 20, 4093}));
  EXPECT_EQ(Phys(s, 3000), (std::vector<uint32_t>{3000, 3000, 3000, 4002}));

  // `partner` is the physical block of the second low system block, so it moves with bad pool
  // blocks: 4002 on DUT 1.
  struct Want {
    uint32_t partner;
    std::vector<MapEntry> unlocked, locked;
  };
  // Offsets follow from the translations above: 4003 - 4000 = 3 and 4093 - 4000 = 93. On DUT 3 the
  // order is by bad block, 10 before 20, while the replacements run downwards.
  const Want want[4] = {{4001, {{300, 3}, {500, 4}}, {}},
                        {4002, {{700, 3}}, {}},
                        {4001, {}, {{50, 93}}},
                        {4001, {{3000, 2}}, {{10, 94}, {20, 93}}}};
  const uint32_t lpcb[4] = {4095, 4095, 4094, 4095};
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("DUT " + std::to_string(i));
    for (uint32_t page : {0u, 1u}) {
      const Served up = Page(s, d, page);
      ASSERT_EQ(up.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
      const Header h = ReadHeader(up.ptr[i]);
      EXPECT_EQ(h.signature, "ULOCKPCH");
      EXPECT_EQ(h.one, 1);
      EXPECT_EQ(h.partner, want[i].partner);
      EXPECT_TRUE(h.zeros);
      // The page number is the nominal one for every socket and for both header pages. It stays
      // 4000 * 32 on DUT 1, whose header really lands in block 4001.
      ExpectSmallSpare(up.ptr[i], 4000 * 32);
      const Header l = ReadHeader(Page(s, d + 2, page).ptr[i]);
      EXPECT_EQ(l.signature, "LOCKPCHD");
      EXPECT_EQ(l.partner, lpcb[i]);  // the LPCB itself
      ExpectSmallSpare(Page(s, d + 2, page).ptr[i], 4095 * 32);
    }
    // Pages 4 and 31 are the ends of the range that holds the map, one segment per small page.
    for (uint32_t page : {4u, 31u}) {
      bool clean = false;
      const uint8_t* um = Page(s, d, page).ptr[i];
      EXPECT_EQ(ReadSegment(um, kMapHdr, &clean), want[i].unlocked);
      EXPECT_TRUE(clean);
      // Unlocked map pages all carry the number of page 2 of the nominal block, whichever page is
      // asked for.
      ExpectSmallSpare(um, 4000 * 32 + 2);
      const uint8_t* lm = Page(s, d + 2, page).ptr[i];
      EXPECT_EQ(ReadSegment(lm, kMapHdr, &clean), want[i].locked);
      EXPECT_TRUE(clean);
      // The locked map's spare has no page number, so FE FF FF starts at byte 0.
      ExpectSmallSpare(lm, -1);
    }
    // Compares addresses, not contents: the gap between header and map is served from the same
    // erased page as block d + 1.
    for (uint32_t page : {2u, 3u}) EXPECT_EQ(Page(s, d, page).ptr[i], Page(s, d + 1, 0).ptr[i]);
    for (uint32_t page : {0u, 5u, 31u}) {
      const uint8_t* ff = Page(s, d + 1, page).ptr[i];
      EXPECT_EQ(Bytes(ff, ff + 528), Bytes(528, 0xFF));
    }
  }
  // The LPCB's pages 2 and 3 are the image's, shared.
  const Served img = Page(s, d + 2, 2);
  EXPECT_EQ(img.mode, BadBlockMgr::DATA_MODE_SHARED);
  EXPECT_EQ(img.ptr[0], m_window.data());
  // The worked example's bytes.
  const uint8_t* um0 = Page(s, d, 4).ptr[0];
  // 300 is 0x012C and 500 is 0x01F4, both stored low byte first and each followed by its offset.
  EXPECT_EQ(Bytes(um0, um0 + 12), (Bytes{0xFE, 0xFC, 0x01, 0x00, 0x2C, 0x01, 0x03, 0x00, 0xF4, 0x01, 0x04, 0x00}));
  const uint8_t* uh0 = Page(s, d, 0).ptr[0];
  // 4001 is 0x0FA1.
  EXPECT_EQ(Bytes(uh0 + 10, uh0 + 12), (Bytes{0xA1, 0x0F}));
}

TEST_F(XsrTest, Gbbm2CountsAndHostMapsOnThisPart) {
  Settings({0, 2, 4016, 80});
  // Clears the programming selection around the pool first, so that the blocks selected after
  // Build must have been selected by the scheme.
  for (uint32_t b = 4010; b < 4026; ++b) host.SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  host.SectorMapCommit();
  BadBlockMgr* s = Build(33);
  EXPECT_EQ(s->m_blk_bad_max, 77u);
  EXPECT_EQ(s->NumBlocksReadGet(), 4016u);
  EXPECT_EQ(s->NumBlocksProgGet(), 4019u);
  // Checks both sides of each edge: 4016 to 4018 are selected, 4015 and 4019 stay as they were
  // cleared.
  for (uint32_t b : {4015u, 4016u, 4018u, 4019u}) {
    const bool sys = b >= 4016 && b <= 4018;
    EXPECT_EQ(host.SectorSelectedGet(SECTOR_MAP_PROG, b), sys) << b;
  }
  EXPECT_TRUE(host.SectorSelectedGet(SECTOR_MAP_ERASE, 4017));
  Report(s, {{}, {1000}, {}, {}});
  EXPECT_FALSE(s->BadBlocksReadNotify());
  // 4016 and 4017 are system blocks, so 4018 is the first replacement.
  EXPECT_EQ(Phys(s, 1000), (std::vector<uint32_t>{1000, 4018, 1000, 1000}));
  // 2,048-byte pages: the data blocks are served, the first system page is refused.
  EXPECT_EQ(Page(s, 1000, 0).mode, BadBlockMgr::DATA_MODE_SHARED);
  // The refusal comes from asking for a system page, not from building or scanning, so the
  // translations above still work at this page size.
  const sim::HostError e = HostErrorOf([&] { Page(s, 4016, 0); });
  EXPECT_EQ(e.code, 552u);
  EXPECT_EQ(e.text, "Under development.");
  EXPECT_EQ(e.file, "..\\BBMgr_GBBM2");
}

TEST_F(XsrTest, Gbbm2UbaStartShiftsTheData) {
  Settings({16, 100, 4016, 80});
  BadBlockMgr* s = Scan(33, {{}, {}, {}, {}});
  // The data size is the RBA start less the UBA start, 4016 - 16 = 4000 blocks. Logical 0 is
  // physical 16 and logical 3999 is physical 4015, the block just below the pool.
  EXPECT_EQ(s->NumBlocksReadGet(), 4000u);
  EXPECT_EQ(Phys(s, 0), (std::vector<uint32_t>{16, 16, 16, 16}));
  EXPECT_EQ(Phys(s, 3999), (std::vector<uint32_t>{4015, 4015, 4015, 4015}));
  // Logical 4000 to 4002 are the system blocks, so 4003 is the first number out of range.
  EXPECT_EQ(HostErrorOf([&] { Phys(s, 4003); }).code, 40u);
}

TEST_F(XsrTest, Gbbm2RefusesBadAreasInOrder) {
  // Some rows break more than one rule, which pins the order of the checks. A UBA start of 4096 is
  // also inside the RBA area and above the unlocked start, yet the device size text is expected.
  // The last row ends exactly at block 4096 and so gets as far as the minimum pool size.
  struct Case {
    Areas a;
    uint32_t imgBlocks;
    const char* text;
  };
  const Case cases[] = {
      {{0, 100, 4016, 80}, 4097, "Image blks exceed device blks"},
      {{4096, 100, 4016, 80}, 4096, "UBA area exceeds device size."},
      {{0, 100, 4020, 80}, 4096, "RBA area exceeds device size."},
      {{0, 100, 4000, 80}, 4096, "RBA area is not at the end of the device"},
      {{4016, 100, 4016, 80}, 4096, "UBA start block is in RBA area."},
      {{20, 10, 4016, 80}, 4096, "Start of second partition is below UBA start"},
      {{0, 4016, 4016, 80}, 4096, "Start of second partition overlaps with RBA area"},
      {{100, 200, 4016, 80}, 150, "Image blks do not reach past UBA start and RBA area"},
      {{0, 1, 4094, 2}, 4096, "RBA area: Number of blocks is below 3"},
  };
  for (const Case& c : cases) {
    Settings(c.a);
    params.img_blocks = c.imgBlocks;
    host.SettingSet("Bad block handling type", 33);
    BadBlockMgr* s = nullptr;
    // s is assigned inside the lambda so that a manager whose Initialize fails can still be
    // deleted below. It stays null if Construct itself fails.
    const sim::HostError e = HostErrorOf([&] {
      s = BadBlockMgr::Construct(&params, nullptr);
      s->Initialize();
    });
    EXPECT_EQ(e.code, 553u) << c.text;
    EXPECT_EQ(e.text, c.text);
    if (s != nullptr) s->DeleteObj();
  }
  host.SettingErase("OS: Number of blocks");
  Settings({0, 100, 4016, 80});
  // Settings writes this key again, so the erase has to follow it.
  host.SettingErase("OS: Number of blocks");
  params.img_blocks = 4096;
  host.SettingSet("Bad block handling type", 33);
  BadBlockMgr* s = nullptr;
  const sim::HostError e = HostErrorOf([&] {
    s = BadBlockMgr::Construct(&params, nullptr);
    s->Initialize();
  });
  EXPECT_EQ(e.text, "Missing parameter: OS: Number of blocks");
  if (s != nullptr) s->DeleteObj();
}

// A socket whose map cannot hold its list fails alone, with no block of its own.
TEST_F(XsrTest, Gbbm2MapOverflowFailsOneSocket) {
  SmallPages();
  // The pool of 300 blocks could replace all 128 bad blocks; only the map, with its 127 entries
  // per segment, is too small.
  Settings({0, 100, 3796, 300});
  std::vector<uint32_t> many;
  for (uint32_t b = 200; b < 200 + 128; ++b) many.push_back(b);
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  // Mark starts a fresh record of reports and events, so the single report counted below comes
  // from this scan.
  Mark();
  BadBlockMgr* s = Scan(33, {{}, many, {}, {}});
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].mask, 2u);
  EXPECT_EQ(Events().back(), "Map table is too small for 128 blocks on DUT2 \n");
  // The failed socket loses its system blocks as well as its data blocks, while the other three
  // keep their normal numbers.
  EXPECT_EQ(Phys(s, 4096 - 300), (std::vector<uint32_t>{3796, kNo, 3796, 3796}));
  EXPECT_EQ(Phys(s, 250), (std::vector<uint32_t>{250, kNo, 250, 250}));
  EXPECT_EQ(Page(s, 4096 - 300, 0).ptr[1], nullptr);
}

// 1,024 main words on a 16-bit part, without the programmer's byte swap.
TEST_F(XsrTest, Gbbm2ComposedPagesOnWidePages) {
  params.page_size = 1024;
  params.spare_size = 32;
  params.data_width = 16;
  Settings({0, 100, 4016, 80});
  BadBlockMgr* s = Scan(33, {{300}, {}, {}, {}});
  const uint32_t d = 4016;
  // Pages are handed out with the two bytes of each 16-bit word exchanged. Exchanging them again
  // restores the format's order, which ReadHeader and ReadSegment expect.
  auto unswap = [](const uint8_t* p, size_t n) {
    Bytes b(p, p + n);
    for (size_t k = 0; k + 1 < n; k += 2) std::swap(b[k], b[k + 1]);
    return b;
  };
  const Bytes p0 = unswap(Page(s, d, 0).ptr[0], 2112);
  // Header sectors are doubled within page 0 here, while the small pages repeat the header on page
  // 1.
  for (int sec = 0; sec < 2; ++sec) {
    const Header h = ReadHeader(p0.data() + 512 * sec);
    EXPECT_EQ(h.signature, "ULOCKPCH");
    EXPECT_EQ(h.partner, 4017);
    const Bytes seg(p0.begin() + 2048 + 16 * sec, p0.begin() + 2064 + 16 * sec);
    EXPECT_EQ(seg,
              (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  }
  EXPECT_EQ(Bytes(p0.begin() + 1024, p0.begin() + 2048), Bytes(1024, 0xFF));
  const Bytes p1 = unswap(Page(s, d, 1).ptr[0], 2112);
  // Sectors 0 and 1 hold two copies of the list, sectors 2 and 3 hold map headers without entries.
  // Block 300 goes to 4018, hence offset 2.
  for (int sec = 0; sec < 4; ++sec) {
    bool clean = false;
    const auto entries = ReadSegment(p1.data() + 512 * sec, kMapHdr, &clean);
    EXPECT_TRUE(clean) << sec;
    const std::vector<MapEntry> want = sec < 2 ? std::vector<MapEntry>{{300, 2}} : std::vector<MapEntry>{};
    EXPECT_EQ(entries, want) << sec;
  }
  // The LPCB's page 0 keeps the image's sectors 2 and 3.
  const Bytes l0 = unswap(Page(s, d + 2, 0).ptr[0], 2112);
  EXPECT_EQ(ReadHeader(l0.data() + 512).signature, "LOCKPCHD");
  // 0x5A is the window's fill and looks the same swapped or not, so these sectors must come from
  // the image.
  EXPECT_EQ(Bytes(l0.begin() + 1024, l0.begin() + 2048), Bytes(1024, 0x5A));
  // Page is called for both ends of the range, which is valid only because both calls return the
  // same buffer. The other two-call comparisons in these tests rely on this too.
  EXPECT_EQ(Bytes(Page(s, d, 2).ptr[0], Page(s, d, 2).ptr[0] + 2112), Bytes(2112, 0xFF));
}

}  // namespace

// ---- id 77 ------------------------------------------------------------------------

namespace {

// The high half is widened before the shift, so a set bit 15 cannot run into the sign bit of an
// int.
uint32_t Le32(const uint8_t* p) { return Le16(p) | static_cast<uint32_t>(Le16(p + 2)) << 16; }

// The 4-byte code of a sector: the 3-byte code complemented, then 0xA0 when the
// parity of all its bits is 1, 0xF0 when it is 0.
Bytes Code4(const uint8_t* d) {
  Bytes c = Code3(d);
  // The complement applies to the three parity bytes only. An all-zero sector gives FF FF FF and
  // then 0xF0, and a sector with a single set bit ends in 0xA0.
  for (auto& b : c) b = static_cast<uint8_t>(~b);
  unsigned all = 0;
  for (int i = 0; i < 512; ++i)
    for (int b = 0; b < 8; ++b) all ^= (d[i] >> b) & 1;
  c.push_back(all ? 0xA0 : 0xF0);
  return c;
}

// Sector s of a 2,112-byte page and its spare segment: FF FF FF FF FF FE FF FF, the
// sector's 4-byte code, FF; an erased sector an erased segment.
void ExpectSegment(const uint8_t* page, int s) {
  const uint8_t* sec = page + 512 * s;
  const Bytes seg(page + 2048 + 16 * s, page + 2064 + 16 * s);
  // An erased sector is expected to have no marker and no code, so its spare stays erased as well.
  if (Bytes(sec, sec + 512) == Bytes(512, 0xFF)) {
    EXPECT_EQ(seg, Bytes(16, 0xFF)) << "segment " << s;
    return;
  }
  Bytes expect = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF};
  for (uint8_t b : Code4(sec)) expect.push_back(b);
  expect.resize(16, 0xFF);
  EXPECT_EQ(seg, expect) << "segment " << s;
}

}  // namespace

class PiaTest : public XsrTest {
 protected:
  // Each row is {ID, Attribute, Start, Length} and becomes the keys of partition n + 1. Keys above
  // the given rows are not erased. An empty list writes just the format key.
  void Partitions(const std::vector<std::vector<uint32_t>>& parts) {
    for (size_t n = 0; n < parts.size(); ++n) {
      const std::string k = "Partition " + std::to_string(n + 1) + " ";
      host.SettingSet(k + "ID", parts[n][0]);
      host.SettingSet(k + "Attribute", parts[n][1]);
      host.SettingSet(k + "Start", parts[n][2]);
      host.SettingSet(k + "Length", parts[n][3]);
    }
    // 0 means that starts and lengths are given in blocks. A test that uses byte values has to set
    // 1 after this call.
    host.SettingSet("Partition Table Format start size", 0);
  }
};

TEST_F(PiaTest, PoolPagesAndPartitionTableOnThisPart) {
  Settings({0, 100, 4016, 80});
  Partitions({{0x10, 1, 0, 100}, {0x20, 2, 100, 800}, {0x30, 3, 900, 3116}});
  Mark();
  BadBlockMgr* s = Scan(77, {{}, {4016, 4095}, {50, 300}, {}});
  const std::vector<std::string> ev = Events();
  EXPECT_NE(std::find(ev.begin(), ev.end(), "Partition info number is 3 \n"), ev.end());
  // The line prints its numbers in hexadecimal: start 900 is 384 and length 3116 is C2C.
  EXPECT_NE(std::find(ev.begin(), ev.end(),
                      "Last partition info = 3, ID =   30, Attribute =    3, Start =  384, m_Length =  C2C, \n"),
            ev.end());
  // Six system blocks come out of the 80, which leaves 74.
  EXPECT_EQ(s->m_blk_bad_max, 74u);
  const uint32_t d = 4096 - 80;
  EXPECT_EQ(s->NumBlocksProgGet(), d + 6);
  // R0, R1, UPCB#1, UPCB#2, LPCB#1, LPCB#2.
  const uint32_t sys[4][6] = {{4016, 4017, 4018, 4019, 4095, 4094},
                              {4017, 4018, 4019, 4020, 4094, 4093},
                              {4016, 4017, 4018, 4019, 4095, 4094},
                              {4016, 4017, 4018, 4019, 4095, 4094}};
  for (uint32_t k = 0; k < 6; ++k) {
    const auto p = Phys(s, d + k);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(p[i], sys[i][k]) << "k " << k << " DUT " << i;
  }
  // Replacements start inside the system blocks: the locked block 50 gets 4093, below both LPCBs,
  // and the unlocked block 300 gets 4020, above the four low ones.
  EXPECT_EQ(Phys(s, 50)[2], 4093u);
  EXPECT_EQ(Phys(s, 300)[2], 4020u);
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("DUT " + std::to_string(i));
    const uint8_t* up0 = Page(s, d + 2, 0).ptr[i];
    for (int sec = 0; sec < 2; ++sec) {
      const Header h = ReadHeader(up0 + 512 * sec);
      EXPECT_EQ(h.signature, "ULOCKPCH");
      // UPCB#1 names UPCB#2, the next good block on that socket.
      EXPECT_EQ(h.partner, sys[i][3]);
    }
    EXPECT_EQ(Bytes(up0 + 1024, up0 + 2048), Bytes(1024, 0xFF));
    for (int sec = 0; sec < 4; ++sec) ExpectSegment(up0, sec);
    const uint8_t* lp0 = Page(s, d + 4, 0).ptr[i];
    EXPECT_EQ(ReadHeader(lp0).signature, "LOCKPCHD");
    EXPECT_EQ(ReadHeader(lp0).partner, sys[i][4]);  // LPCB#1 itself
    // Page 0 of the LPCB carries two copies of the partition table, in sectors 2 and 3.
    for (int sec = 2; sec < 4; ++sec) {
      const uint8_t* pp = lp0 + 512 * sec;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(pp), 8), "XSRPARTI");
      EXPECT_EQ(Bytes(pp + 8, pp + 12), (Bytes{0x00, 0x10, 0x01, 0x00}));
      EXPECT_EQ(Le32(pp + 12), 3u);
      // Entries of 16 bytes start at offset 16, so the third is at 48, with its start 8 bytes and
      // its length 12 bytes further on.
      EXPECT_EQ(Le32(pp + 16 + 32), 0x30u);
      EXPECT_EQ(Le32(pp + 16 + 32 + 8), 900u);
      EXPECT_EQ(Bytes(pp + 64, pp + 512), Bytes(448, 0xFF));
    }
    for (int sec = 0; sec < 4; ++sec) ExpectSegment(lp0, sec);
    for (uint32_t k : {2u, 4u}) {
      const uint8_t* m = Page(s, d + k, 1).ptr[i];
      bool clean = false;
      std::vector<MapEntry> want;
      // DUT 2 alone has bad data blocks. 4020 - 4016 = 4 goes to the unlocked map and 4093 - 4016
      // = 77 to the locked one.
      if (i == 2) want = k == 2 ? std::vector<MapEntry>{{300, 4}} : std::vector<MapEntry>{{50, 77}};
      for (int sec = 0; sec < 4; ++sec) {
        const auto got = ReadSegment(m + 512 * sec, kMapHdr, &clean);
        EXPECT_TRUE(clean);
        EXPECT_EQ(got, sec < 2 ? want : std::vector<MapEntry>{});
        // Spare segments 2 and 3 repeat segment 0 even where their own sectors hold an empty map.
        // They are therefore compared with segment 0 and not with a code of their own sector.
        ExpectSegment(m, sec < 2 ? sec : 0);
        EXPECT_EQ(Bytes(m + 2048 + 16 * sec, m + 2064 + 16 * sec), Bytes(m + 2048, m + 2064));
      }
    }
    for (uint32_t k : {3u, 5u})
      EXPECT_EQ(Bytes(Page(s, d + k, 0).ptr[i], Page(s, d + k, 0).ptr[i] + 2112), Bytes(2112, 0xFF));
  }
  EXPECT_EQ(Page(s, d, 0).mode, BadBlockMgr::DATA_MODE_SHARED);
  EXPECT_EQ(Bytes(Page(s, d, 0).ptr[0], Page(s, d, 0).ptr[0] + 2112), Bytes(2112, 0xFF));
}

TEST_F(PiaTest, PartitionScanLimitsAndByteSizes) {
  Settings({0, 100, 4016, 80});
  // No partition at all: no entry to show, an empty table.
  Mark();
  // No partition keys exist at this point, which is accepted as an empty table and is no missing
  // parameter.
  BadBlockMgr* s = Scan(77, {{}, {}, {}, {}});
  const std::vector<std::string> ev = Events();
  EXPECT_NE(std::find(ev.begin(), ev.end(), "Partition info number is 0 \n"), ev.end());
  for (const auto& e : ev) EXPECT_EQ(e.find("Last partition info"), std::string::npos);
  const uint8_t* lp0 = Page(s, 4016 + 4, 0).ptr[0];
  EXPECT_EQ(Le32(lp0 + 1024 + 12), 0u);
  // The first manager has to go before another is built with changed settings.
  Release(s);
  // 31 entries with nonzero starts: 31 on the page, not 32; start and length in bytes.
  std::vector<std::vector<uint32_t>> parts;
  // A block holds 64 * 2048 = 131072 main bytes, so partition n starts at block 2 * (n + 1) and is
  // one block long. Nonzero starts make entries that were not converted visible.
  for (uint32_t n = 0; n < 31; ++n) parts.push_back({n, 0, 262144 * (n + 1), 131072});
  Partitions(parts);
  // Must come after Partitions, which sets this key to 0.
  host.SettingSet("Partition Table Format start size", 1);
  s = Scan(77, {{}, {}, {}, {}});
  const uint8_t* pp = Page(s, 4016 + 4, 0).ptr[0] + 1024;
  EXPECT_EQ(Le32(pp + 12), 31u);
  EXPECT_EQ(Le32(pp + 16 + 8), 2u);
  EXPECT_EQ(Le32(pp + 16 + 12), 1u);
  // Entry 30 is the last one that fits: 16 + 31 * 16 = 512 fills the sector. Its start is 262144 *
  // 31 / 131072 = 62.
  EXPECT_EQ(Le32(pp + 16 + 30 * 16 + 8), 62u);
}

TEST_F(PiaTest, MapTableOf127Passes128Fails) {
  Settings({0, 100, 3896, 200});
  std::vector<uint32_t> b127, b128;
  // The two lists differ by one block, so the sockets sit on either side of the 127-entry limit in
  // the same scan. The pool has 200 - 6 = 194 blocks for replacements and does not limit either of
  // them.
  for (uint32_t b = 1000; b < 1127; ++b) b127.push_back(b);
  b128 = b127;
  b128.push_back(1127);
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  Mark();
  BadBlockMgr* s = Scan(77, {b127, b128, {}, {}});
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].mask, 2u);
  EXPECT_EQ(Events().back(), "Map table is too small for 128 blocks on DUT2 \n");
  const uint8_t* m = Page(s, 4096 - 200 + 2, 1).ptr[0];
  bool clean = false;
  EXPECT_EQ(ReadSegment(m, kMapHdr, &clean).size(), 127u);
  EXPECT_EQ(Page(s, 4096 - 200 + 2, 1).ptr[1], nullptr);
  EXPECT_EQ(Phys(s, 1000)[1], kNo);
}

// ---- ids 95 and 112 ---------------------------------------------------------------

class Gbbm22Test : public XsrTest {
 protected:
  // A null text leaves its key unset, which is different from an empty text: the page is then
  // expected to have 0xFF throughout that field.
  void Epia(const char* inf1, const char* inf2) {
    host.SettingSet("EPIAID", 0x11223344);
    host.SettingSet("EPIASize", 0x200);
    if (inf1) host.SettingSet("EPIAInf1", std::string(inf1));
    if (inf2) host.SettingSet("EPIAInf2", std::string(inf2));
  }
  // For settings that must be refused. It builds the manager by hand because the error is the
  // result wanted, and deletes it again so that several refusals can follow each other in one
  // test.
  sim::HostError InitError(uint32_t id) {
    host.SettingSet("Bad block handling type", id);
    BadBlockMgr* s = nullptr;
    const sim::HostError e = HostErrorOf([&] {
      s = BadBlockMgr::Construct(&params, nullptr);
      s->Initialize();
    });
    if (s != nullptr) s->DeleteObj();
    return e;
  }
};

// Sector s of a composed 2,112-byte page and its segment: FF FF FF FF FF FE FF FF with
// the complemented 3-byte code at 8..10; an erased sector an erased segment.
void ExpectCodedSegment(const uint8_t* page, int s) {
  const uint8_t* sec = page + 512 * s;
  const Bytes seg(page + 2048 + 16 * s, page + 2064 + 16 * s);
  if (Bytes(sec, sec + 512) == Bytes(512, 0xFF)) {
    EXPECT_EQ(seg, Bytes(16, 0xFF)) << "segment " << s;
    return;
  }
  // Same marker as ExpectSegment, but the code is three bytes long and byte 11 stays 0xFF.
  Bytes expect = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF};
  for (uint8_t b : Code3(sec)) expect.push_back(static_cast<uint8_t>(~b));
  expect.resize(16, 0xFF);
  EXPECT_EQ(seg, expect) << "segment " << s;
}

TEST_F(Gbbm22Test, PoolPagesOnThisPart) {
  Settings({0, 100, 4016, 80});
  host.SettingSet("NumOfPartEntry", 1);
  host.SettingSet("Partition 1 ID", 7);
  host.SettingSet("Partition 1 Attribute", 8);
  host.SettingSet("Partition 1 Start", 9);
  host.SettingSet("Partition 1 Length", 10);
  Epia("boot", nullptr);
  for (uint32_t b = 4010; b < 4030; ++b) host.SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  host.SectorMapCommit();
  BadBlockMgr* s = Scan(95, {{}, {4016, 200}, {}, {}});
  EXPECT_EQ(s->m_blk_bad_max, 74u);
  const uint32_t d = 4016;
  EXPECT_EQ(s->NumBlocksReadGet(), d);
  EXPECT_EQ(s->NumBlocksProgGet(), d + 6);
  // The selection covers the six logical system blocks 4016 to 4021. It does not follow the
  // physical places, where the two LPCBs sit at the end of the device.
  for (uint32_t b = 4015; b < 4023; ++b) EXPECT_EQ(host.SectorSelectedGet(SECTOR_MAP_PROG, b), b >= d && b < d + 6);
  const std::vector<uint32_t> clean = {4016, 4017, 4018, 4019, 4095, 4094};
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(Phys(s, d + k)[0], clean[k]) << k;
  EXPECT_EQ(Phys(s, d)[1], 4017u);
  // On DUT 1 block 4016 is bad and 4017 to 4020 are the low system blocks, so 200 gets 4021,
  // offset 5 in the map checked below.
  EXPECT_EQ(Phys(s, 200)[1], 4021u);

  const uint8_t* up0 = Page(s, d + 2, 0).ptr[0];
  EXPECT_EQ(ReadHeader(up0).signature, "ULOCKPCH");
  EXPECT_EQ(ReadHeader(up0 + 512).partner, 4019);  // UPCB#2
  for (int sec = 2; sec < 4; ++sec) {
    const uint8_t* e = up0 + 512 * sec;
    // This record has its ID at 0, its size at 4 and the first text at 8, and is doubled in
    // sectors 2 and 3.
    EXPECT_EQ(Le32(e), 0x11223344u);
    EXPECT_EQ(Le32(e + 4), 0x200u);
    EXPECT_EQ(Bytes(e + 8, e + 12), (Bytes{'b', 'o', 'o', 't'}));
    EXPECT_EQ(Bytes(e + 12, e + 512), Bytes(500, 0xFF));  // rest of text 1, text 2 missing
  }
  for (int sec = 0; sec < 4; ++sec) ExpectCodedSegment(up0, sec);
  const uint8_t* up2 = Page(s, d + 3, 0).ptr[0];
  EXPECT_EQ(ReadHeader(up2).partner, 4018);  // UPCB#1
  // The range runs on through the spare, so UPCB#2 is expected to carry the same spare bytes as
  // UPCB#1 although their headers name different partners.
  EXPECT_EQ(Bytes(up2 + 1024, up2 + 2112), Bytes(up0 + 1024, up0 + 2112));
  const uint8_t* lp0 = Page(s, d + 4, 0).ptr[0];
  EXPECT_EQ(ReadHeader(lp0).signature, "LOCKPCHD");
  EXPECT_EQ(ReadHeader(lp0).partner, 4094);  // LPCB#2
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(lp0 + 1024), 8), "XSRPARTI");
  EXPECT_EQ(Le32(lp0 + 1024 + 12), 1u);
  EXPECT_EQ(Le32(lp0 + 1024 + 16), 7u);
  for (int sec = 0; sec < 4; ++sec) ExpectCodedSegment(lp0, sec);
  const uint8_t* um = Page(s, d + 2, 1).ptr[1];
  for (int sec = 0; sec < 4; ++sec) {
    bool ok = false;
    const auto got = ReadSegment(um + 512 * sec, kMapHdr, &ok);
    EXPECT_TRUE(ok);
    const std::vector<MapEntry> want = sec < 2 ? std::vector<MapEntry>{{200, 5}} : std::vector<MapEntry>{};
    EXPECT_EQ(got, want);
    // Here each sector has its own code, also the empty maps in sectors 2 and 3, since their
    // 4-byte header makes them differ from an erased sector.
    ExpectCodedSegment(um, sec);
  }
  for (uint32_t k : {0u, 1u, 5u})
    EXPECT_EQ(Bytes(Page(s, d + k, 0).ptr[0], Page(s, d + k, 0).ptr[0] + 2112), Bytes(2112, 0xFF));
  EXPECT_EQ(Bytes(Page(s, d + 2, 2).ptr[0], Page(s, d + 2, 2).ptr[0] + 2112), Bytes(2112, 0xFF));
}

TEST_F(Gbbm22Test, MapOf128FillsTwoSegments) {
  Settings({0, 100, 3896, 200});
  host.SettingSet("NumOfPartEntry", 0);
  Epia(nullptr, nullptr);
  std::vector<uint32_t> bad;
  // 128 blocks are one more than a segment holds.
  for (uint32_t b = 1000; b < 1128; ++b) bad.push_back(b);
  BadBlockMgr* s = Scan(95, {bad, {}, {}, {}});
  const uint32_t d = 4096 - 200;
  const uint8_t* um = Page(s, d + 2, 1).ptr[0];
  bool ok = false;
  EXPECT_EQ(ReadSegment(um, kMapHdr, &ok).size(), 127u);
  // The list continues in sector 2. Replacements start at offset 4, after the four low system
  // blocks, so the 128th bad block has offset 4 + 127 = 131.
  EXPECT_EQ(ReadSegment(um + 1024, kMapHdr, &ok), (std::vector<MapEntry>{{1127, 131}}));
  for (int sec = 0; sec < 4; ++sec) ExpectCodedSegment(um, sec);
  // No partitions: count 0 and 0xFF from 16; no EPIA text: both fields 0xFF.
  const uint8_t* pp = Page(s, d + 4, 0).ptr[0] + 1024;
  EXPECT_EQ(Le32(pp + 12), 0u);
  EXPECT_EQ(Bytes(pp + 16, pp + 512), Bytes(496, 0xFF));
  const uint8_t* e = Page(s, d + 2, 0).ptr[0] + 1024;
  EXPECT_EQ(Bytes(e + 8, e + 512), Bytes(504, 0xFF));
}

TEST_F(Gbbm22Test, SettingsAndWorkSpace) {
  Settings({0, 100, 4016, 80});
  // The first text is longer than its field on purpose; the cut is checked at the end of this
  // test.
  Epia(std::string(300, 'x').c_str(), "y");
  host.SettingSet("NumOfPartEntry", 2);
  for (const char* k : {"Partition 1 ID", "Partition 1 Attribute", "Partition 1 Start", "Partition 1 Length",
                        "Partition 2 ID", "Partition 2 Attribute", "Partition 2 Start"})
    host.SettingSet(k, 1);
  // Seven of the eight keys for two partitions are set. With an announced count, an absent key is
  // an error and does not end the table.
  EXPECT_EQ(InitError(95).text, "Missing parameter: Partition 2 Length");
  // 31 entries of 16 bytes are the most that fit behind the 16-byte head of a 512-byte sector.
  host.SettingSet("NumOfPartEntry", 32);
  const sim::HostError over = InitError(112);
  EXPECT_EQ(over.code, 553u);
  EXPECT_EQ(over.text, "NumOfPartEntry is above 31");
  EXPECT_EQ(over.file, "..\\BBMgr_GBBM22_ZELV");
  // Puts the count back in range, so that the next refusal comes from the page size.
  host.SettingSet("NumOfPartEntry", 0);
  params.page_size = 4096;
  params.spare_size = 128;
  const sim::HostError small = InitError(95);
  EXPECT_EQ(small.code, 545u);
  EXPECT_EQ(small.text, "Work space too small for the page images");
  params.page_size = 2048;
  params.spare_size = 64;
  // With a UBA start of 8 there are 4016 - 8 = 4008 data blocks, so the system blocks are logical
  // 4008 to 4013 and the selection below follows these numbers.
  Settings({8, 100, 4016, 80});
  for (uint32_t b = 4000; b < 4030; ++b) host.SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  host.SectorMapCommit();
  BadBlockMgr* s = Scan(95, {{}, {}, {}, {}});
  EXPECT_EQ(s->NumBlocksReadGet(), 4008u);
  for (uint32_t b = 4007; b < 4022; ++b) EXPECT_EQ(host.SectorSelectedGet(SECTOR_MAP_PROG, b), b >= 4008 && b < 4014);
  const uint8_t* e = Page(s, 4008 + 2, 0).ptr[0] + 1024;
  // The first text field runs from 8 to 259, so 252 of the 300 characters are kept and the second
  // text starts at 260. A shorter text is followed by 0xFF and not by a terminator.
  EXPECT_EQ(Bytes(e + 8, e + 260), Bytes(252, 'x'));
  EXPECT_EQ(e[260], 'y');
  EXPECT_EQ(e[261], 0xFF);
}

// Id 112 rebuilds at logical block 0, page 0: the same pages, no second report or line.
TEST_F(Gbbm22Test, ZelvRebuildsQuietly) {
  Settings({0, 100, 3796, 300});
  host.SettingSet("NumOfPartEntry", 0);
  Epia("z", "z");
  std::vector<uint32_t> many;
  // Two segments hold 2 * 127 = 254 entries, so 255 blocks are the smallest list that fails.
  for (uint32_t b = 1000; b < 1255; ++b) many.push_back(b);
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  Mark();
  BadBlockMgr* s = Scan(112, {{300, 4000}, many, {}, {}});
  EXPECT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Events().back(), "Map table is too small for 255 blocks on DUT2 \n");
  const uint32_t d = 4096 - 300;
  // Holds copies and not pointers, because a rebuild may write into the same buffers and a
  // comparison through pointers would then always succeed.
  std::vector<Bytes> before;
  for (uint32_t k = 2; k < 5; ++k)
    for (uint32_t page = 0; page < 2; ++page)
      before.push_back(Bytes(Page(s, d + k, page).ptr[0], Page(s, d + k, page).ptr[0] + 2112));
  // Clears the record of the scan's own report, so what is found below can only come from the
  // rebuilds.
  Mark();
  // Asking for logical block 0, page 0 starts the rebuild. It is done twice to show that repeating
  // it changes nothing either.
  Page(s, 0, 0);
  Page(s, 0, 0);
  EXPECT_TRUE(Reports().empty());
  EXPECT_TRUE(Events().empty());
  size_t n = 0;
  for (uint32_t k = 2; k < 5; ++k)
    for (uint32_t page = 0; page < 2; ++page)
      EXPECT_EQ(Bytes(Page(s, d + k, page).ptr[0], Page(s, d + k, page).ptr[0] + 2112), before[n++]);
  // The failed socket stays failed after the rebuild, and the replacement of 300 keeps its place
  // above the system blocks 3796 to 3799.
  EXPECT_EQ(Phys(s, 300), (std::vector<uint32_t>{3800, kNo, 300, 300}));
  EXPECT_EQ(Phys(s, d)[1], kNo);
}

// ---- id 172 -----------------------------------------------------------------------

class AdiTest : public PiaTest {
 protected:
  // Writes only the keys these tests use and fixes the RBA area at 4016 with 80 blocks. A test
  // that wants another RBA start has to set it afterwards.
  void Adi(uint32_t unlocked, uint32_t boot) {
    host.SettingSet("Unlocked area: Start block", unlocked);
    host.SettingSet("RBA area: Start block", 4016);
    host.SettingSet("RBA area: Number of blocks", 80);
    host.SettingSet("BootCode SizeBlock", boot);
  }
};

TEST_F(AdiTest, BootAreaPoolAndPages) {
  Adi(100, 3);
  Partitions({{1, 2, 3, 4}});
  // Selects blocks 0 to 9 first, so that blocks cleared after the scan must have been cleared by
  // the scheme.
  for (uint32_t b = 0; b < 10; ++b) host.SectorSelectSet(SECTOR_MAP_PROG, b, 1);
  host.SectorMapCommit();
  host.MisComparePolicySet(sim::SimHost::MisComparePolicy::kContinue);
  Mark();
  BadBlockMgr* s = Scan(172, {{1, 5, 50, 300}, {1, 2, 3, 4, 5, 6}, {}, {}});
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].mask, 2u);
  EXPECT_EQ(Events().back(),
            "There are too many bad blocks in BootLoader Area on the device need:6 blocks of padding on DUT3 \n");
  // With three boot blocks, 3 to 7 are cleared: the boot area is eight blocks long and its tail is
  // kept as padding for bad blocks.
  for (uint32_t b = 0; b < 10; ++b) EXPECT_EQ(host.SectorSelectedGet(SECTOR_MAP_PROG, b), b < 3 || b > 7) << b;
  EXPECT_EQ(Phys(s, 0), (std::vector<uint32_t>{0, kNo, 0, 0}));
  // Boot blocks skip bad ones within the area and take nothing from the pool. On DUT 0 block 1 is
  // bad, so logical 1 and 2 move to 2 and 3. The second socket has only 0 and 7 good, too few for
  // three boot blocks, and fails.
  EXPECT_EQ(Phys(s, 1), (std::vector<uint32_t>{2, kNo, 1, 1}));
  EXPECT_EQ(Phys(s, 2), (std::vector<uint32_t>{3, kNo, 2, 2}));
  EXPECT_EQ(Phys(s, 50), (std::vector<uint32_t>{4093, kNo, 50, 50}));
  EXPECT_EQ(Phys(s, 300), (std::vector<uint32_t>{4020, kNo, 300, 300}));
  EXPECT_EQ(s->m_bad_blk_list_p[0][1].repl_blk, 0u);  // block 5: no replacement
  const uint32_t d = 4016;
  EXPECT_EQ(s->NumBlocksProgGet(), d + 6);
  EXPECT_EQ(Phys(s, d + 4)[0], 4095u);
  const uint8_t* lp0 = Page(s, d + 4, 0).ptr[0];
  EXPECT_EQ(ReadHeader(lp0).partner, 4094);  // LPCB#2
  // The four bytes before the count are 00 00 01 00 here, while id 77 has 00 10 01 00.
  EXPECT_EQ(Bytes(lp0 + 1024 + 8, lp0 + 1024 + 16), (Bytes{0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00}));
  for (uint32_t k : {2u, 4u}) {
    const uint8_t* m = Page(s, d + k, 1).ptr[0];
    bool ok = false;
    const std::vector<MapEntry> want =
        k == 2 ? std::vector<MapEntry>{{300, 4}} : std::vector<MapEntry>{{50, 77}};  // 1 and 5 in no map
    EXPECT_EQ(ReadSegment(m, kMapHdr, &ok), want);
    for (int sec = 2; sec < 4; ++sec) {
      EXPECT_TRUE(ReadSegment(m + 512 * sec, kMapHdr, &ok).empty());
      EXPECT_TRUE(ok);
    }
    // Segments: FF FF FF FF FF FE FF FF, the sector's 3-byte code in the ADI order, FF.
    Bytes code(3);
    for (int sec = 0; sec < 4; ++sec) {
      const Bytes seg(m + 2048 + 16 * sec, m + 2064 + 16 * sec);
      // The sector is copied so that its code comes from exactly the 512 bytes handed out.
      Bytes mine(m + 512 * sec, m + 512 * sec + 512);
      const Bytes c = Code3(mine.data());
      // Bits of the 3-byte code regrouped: C0 = LP13..LP06, C1 = CP3..CP0 LP17..LP14, C2 = LP05..LP00 CP5 CP4.
      const unsigned lp = c[0] | c[1] << 8 | (c[2] & 3u) << 16, cp = c[2] >> 2;
      // The parities are first put back in one row, lp with 18 bits and cp with 6, and then cut at
      // new places. c1 has CP3 to CP0 in its high nibble and LP17 to LP14 in its low one; c2 has
      // LP05 to LP00 above CP5 and CP4.
      const unsigned c0 = (lp >> 6) & 0xFF, c1 = (cp & 0xF) << 4 | ((lp >> 14) & 0xF),
                     c2 = (lp & 0x3F) << 2 | ((cp >> 4) & 3);
      const Bytes expect = {0xFF,         0xFF,         0xFF,         0xFF, 0xFF, 0xFE, 0xFF, 0xFF,
                            uint8_t(~c0), uint8_t(~c1), uint8_t(~c2), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
      EXPECT_EQ(seg, expect) << "k " << k << " sector " << sec;
    }
  }
}

TEST_F(AdiTest, Refusals) {
  // Each row changes one value of a setup that would be accepted. 4000 + 80 stops short of 4096,
  // an image of 4000 blocks leaves part of the device uncovered, an unlocked start of 7 falls in
  // the eight-block boot area, and eight boot blocks would fill that area.
  struct Case {
    uint32_t unlocked, boot, rbaStart, imgBlocks;
    const char* text;
  };
  const Case cases[] = {
      {100, 3, 4000, 4096, "RBA area is not at the end of the device"},
      {100, 3, 4016, 4000, "Image blks do not cover the device"},
      {7, 3, 4016, 4096, "Start of second partition is below UBA start"},
      {4016, 3, 4016, 4096, "Start of second partition overlaps with RBA area"},
      {100, 8, 4016, 4096, "bootloader block size overlaps with XSR area"},
  };
  for (const Case& c : cases) {
    Adi(c.unlocked, c.boot);
    // Has to follow Adi, which writes 4016 to this key.
    host.SettingSet("RBA area: Start block", c.rbaStart);
    params.img_blocks = c.imgBlocks;
    host.SettingSet("Bad block handling type", 172);
    BadBlockMgr* s = nullptr;
    const sim::HostError e = HostErrorOf([&] {
      s = BadBlockMgr::Construct(&params, nullptr);
      s->Initialize();
    });
    EXPECT_EQ(e.code, 553u) << c.text;
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.file, "..\\BBMgr_ADI_XSR");
    if (s != nullptr) s->DeleteObj();
  }
}

// ---- id 28 ------------------------------------------------------------------------

namespace {

class UpcbTest : public XsrTest {
 protected:
  // An image covering the device whose byte at offset o is (o / 512 + 7) & 0xFF, except
  // block 4,095's page 0, all 0x3C.
  void SparseImage() {
    // Computed in 64 bits, including the spare of every page.
    const uint64_t blockBytes = uint64_t{64} * 2112;
    // blockBytes is captured by value because the source is called after this function has
    // returned.
    host.ImageSourceSet(4096 * blockBytes, [blockBytes](uint64_t off, uint8_t* dst, uint32_t n) {
      for (uint32_t k = 0; k < n; ++k) {
        const uint64_t o = off + k;
        // The value changes every 512 bytes, so data from a wrong offset shows up. Page 0 of block
        // 4,095 has a constant of its own, which tells it from the 0x5A of the window.
        dst[k] = o >= 4095 * blockBytes && o < 4095 * blockBytes + 2112 ? 0x3C : static_cast<uint8_t>(o / 512 + 7);
      }
    });
  }
  static Bytes LargeSpare() {
    Bytes b = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF};
    b.resize(16, 0xFF);
    return b;
  }
  // Page 0 of a system block: sectors 0-1 `signature` naming `partner`, their segments
  // the large spare, sectors 2-3 and their segments `rest`.
  static void ExpectHeaderPage(const uint8_t* p, const char* signature, uint32_t partner, uint8_t rest) {
    // `rest` says where the uncomposed half came from: 0x5A for the window handed in, 0x3C for a
    // page fetched from the image's last block. The page must be in the format's byte order, 2,112
    // bytes long.
    for (int sec = 0; sec < 2; ++sec) {
      const Header h = ReadHeader(p + 512 * sec);
      EXPECT_EQ(h.signature, signature);
      EXPECT_EQ(h.partner, partner);
      EXPECT_EQ(Bytes(p + 512 * sec + 20, p + 512 * (sec + 1)), Bytes(492, 0xFF));
      EXPECT_EQ(Bytes(p + 2048 + 16 * sec, p + 2064 + 16 * sec), LargeSpare());
    }
    EXPECT_EQ(Bytes(p + 1024, p + 2048), Bytes(1024, rest));
    EXPECT_EQ(Bytes(p + 2080, p + 2112), Bytes(32, rest));
  }
};

}  // namespace

TEST_F(UpcbTest, TwoUpcbPagesOnThisPartWithTheLpcbFromTheLastBlock) {
  Settings({0, 100, 4016, 80});
  host.SettingSet("LPCB location in image file", 1);
  SparseImage();
  Mark();
  // DUT 0 clean; DUT 1 a bad RBA start; DUT 2 a bad last block; DUT 3 a locked- and an
  // unlocked-area bad block.
  BadBlockMgr* s = Scan(28, {{}, {4016}, {4095}, {50, 300}});
  const std::vector<std::string> ev = Events();
  EXPECT_NE(std::find(ev.begin(), ev.end(), "m_LPCB_Location=1, Last block of device image"), ev.end());
  const uint32_t d = 4016;
  // Unlike schemes 33, 77 and 95, the read count here includes the three system blocks.
  EXPECT_EQ(s->NumBlocksReadGet(), d + 3);
  EXPECT_EQ(s->NumBlocksProgGet(), d + 3);
  // Physical blocks per socket. The UPCBs take the first two good pool blocks and the LPCB the
  // last good one, so a bad 4016 moves both UPCBs of DUT 1 and a bad 4095 moves only the LPCB of
  // DUT 2.
  const uint32_t upcb1[4] = {4016, 4017, 4016, 4016}, upcb2[4] = {4017, 4018, 4017, 4017};
  const uint32_t lpcb[4] = {4095, 4095, 4094, 4095};
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("DUT " + std::to_string(i));
    ExpectHeaderPage(Page(s, d, 0).ptr[i], "ULOCKPCH", upcb2[i], 0x5A);
    // UPCB#2 names UPCB#1: RBA start on a clean socket.
    ExpectHeaderPage(Page(s, d + 1, 0).ptr[i], "ULOCKPCH", upcb1[i], 0x5A);
    // Block 4,095 lies outside the window: its page is fetched from the image.
    ExpectHeaderPage(Page(s, d + 2, 0).ptr[i], "LOCKPCHD", lpcb[i], 0x3C);
    for (uint32_t k : {0u, 1u, 2u}) {
      const uint8_t* m = Page(s, d + k, 1).ptr[i];
      std::vector<MapEntry> want;
      // Both UPCBs carry the same unlocked map. On DUT 3 block 300 goes to 4018, offset 2, and 50
      // to 4094, offset 78.
      if (i == 3) want = k == 2 ? std::vector<MapEntry>{{50, 78}} : std::vector<MapEntry>{{300, 2}};
      for (int sec = 0; sec < 4; ++sec) {
        bool clean = false;
        EXPECT_EQ(ReadSegment(m + 512 * sec, kMapHdr, &clean), sec < 2 ? want : std::vector<MapEntry>{});
        EXPECT_TRUE(clean);
        // Segments have the marker but no code, so sectors with and without entries look the same
        // in the spare.
        EXPECT_EQ(Bytes(m + 2048 + 16 * sec, m + 2064 + 16 * sec), LargeSpare());
      }
    }
  }
  EXPECT_EQ(Phys(s, 50)[3], 4094u);
  EXPECT_EQ(Phys(s, 300)[3], 4018u);
  const Served ff = Page(s, d + 1, 2);
  EXPECT_EQ(ff.mode, BadBlockMgr::DATA_MODE_SHARED);
  EXPECT_EQ(Bytes(ff.ptr[0], ff.ptr[0] + 2112), Bytes(2112, 0xFF));

  // A read of the LPCB lands at block 4,095 of the window, and only there.
  const uint32_t pageBytes = 2112;
  // Two pages long, so that the result for page 1 shows an offset within the window and not just
  // its start.
  Bytes window(2 * pageBytes, 0);
  ImagePageInfo ipi{};
  ipi.beg_data_p = window.data();
  ipi.end_data_p = window.data() + window.size() - 1;
  ipi.beg_addr = 4095u * 64 * pageBytes;
  uint8_t* dest = nullptr;
  s->PageDataGetRead(d + 2, 1, dest, ipi);
  EXPECT_EQ(dest, window.data() + pageBytes);
  // The UPCBs are read into their own image blocks, with no redirection.
  ipi.beg_addr = (d + 1) * 64 * pageBytes;
  s->PageDataGetRead(d + 1, 0, dest, ipi);
  EXPECT_EQ(dest, window.data());
  // The window now covers logical block d + 2 itself. With location 1 the LPCB belongs to block
  // 4,095, which is outside this window, so the read is refused.
  ipi.beg_addr = (d + 2) * 64 * pageBytes;
  EXPECT_EQ(HostErrorOf([&] { s->PageDataGetRead(d + 2, 0, dest, ipi); }).code, 40u);
  // A short fetch is refused like none.
  host.ImageBufShortNth(1, 100);
  EXPECT_EQ(HostErrorOf([&] { Page(s, d + 2, 0); }).code, 40u);
}

TEST_F(UpcbTest, LpcbLocationsZeroTwoAndOutOfRange) {
  Settings({0, 100, 4016, 80});
  SparseImage();
  struct Case {
    uint32_t location;
    const char* line;
    uint8_t lpcbRest;  // sectors 2-3 of the LPCB's page 0
  };
  // Location 0 keeps sectors 2 and 3 of the block's own window, location 2 takes them from the
  // image's last block. Location 3 writes an error line, but the scan goes on and the page is
  // composed as for 0.
  const Case cases[] = {
      {0, "m_LPCB_Location=0, Next block after UPCB#2", 0x5A},
      {2, "m_LPCB_Location=2, Last block of device image (DLL handle)", 0x3C},
      {3, "Error: m_LPCB_Location = 3 is larger than 2", 0x5A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    host.SettingSet("LPCB location in image file", c.location);
    Mark();
    BadBlockMgr* s = Scan(28, {{}, {}, {}, {}});
    const std::vector<std::string> ev = Events();
    EXPECT_NE(std::find(ev.begin(), ev.end(), c.line), ev.end());
    ExpectHeaderPage(Page(s, 4018, 0).ptr[0], "LOCKPCHD", 4095, c.lpcbRest);
    // Locations 0 and 2 read the LPCB into its own block D + 2.
    Bytes window(2112, 0);
    ImagePageInfo ipi{};
    ipi.beg_data_p = window.data();
    ipi.end_data_p = window.data() + window.size() - 1;
    // Block 4018 is D + 2 itself. For location 2 the LPCB is programmed from the last image block
    // but read back here, unlike location 1.
    ipi.beg_addr = 4018u * 64 * 2112;
    uint8_t* dest = nullptr;
    s->PageDataGetRead(4018, 0, dest, ipi);
    EXPECT_EQ(dest, window.data());
    Release(s);
  }
}

// 512-word pages of a 16-bit part: scheme 33's layout with the 8-bit spare and its code.
TEST_F(UpcbTest, SmallWidePagesCarryTheSpareCode) {
  // 512 words give 1,024 main bytes and 16 words 32 spare bytes, hence the 1,056 bytes compared
  // below.
  params.page_size = 512;
  params.spare_size = 16;
  params.data_width = 16;
  params.pages_per_blk = 32;
  Settings({0, 100, 4016, 80});
  host.SettingSet("LPCB location in image file", 0);
  BadBlockMgr* s = Scan(28, {{}, {}, {}, {}});
  Bytes p(Page(s, 4016, 0).ptr[0], Page(s, 4016, 0).ptr[0] + 1056);
  for (size_t k = 0; k + 1 < p.size(); k += 2) std::swap(p[k], p[k + 1]);
  EXPECT_EQ(ReadHeader(p.data()).signature, "ULOCKPCH");
  // 4016 * 32 = 128512 is 0x1F600, expected as 00 F6 01.
  const uint32_t pageNo = 4016 * 32;
  Bytes want = {uint8_t(pageNo), uint8_t(pageNo >> 8), uint8_t(pageNo >> 16), 0xFE, 0xFF, 0xFF};
  for (uint8_t b : Code3(p.data())) want.push_back(b);
  // Nine bytes: the page number, FE FF FF and the code, which covers only the first 512 of the
  // 1,024 main bytes.
  EXPECT_EQ(Bytes(p.begin() + 1024, p.begin() + 1033), want);
}

// ---- id 262 -----------------------------------------------------------------------

namespace {

// The 16-bit word code of a sector from its definition: word k = bytes 2k (high) and
// 2k + 1; LP(2m)/LP(2m+1) over the words whose index bit m is 0/1, CP(2j)/CP(2j+1)
// over the word bits whose position bit j is 0/1; complemented, C0 LP07..LP00, C1
// LP15..LP08, C2 CP7..CP0.
Bytes WordCode(const uint8_t* d) {
  // Eight pairs for the word index 0 to 255 and four pairs for the bit position 0 to 15, so this
  // code has no LP16 or LP17 and fills C2 with column parities.
  unsigned lp[16] = {}, cp[8] = {};
  for (int w = 0; w < 256; ++w) {
    // The first byte is the high half, so this reads pages as they are handed out on a 16-bit
    // part, before any unswapping.
    const unsigned v = static_cast<unsigned>(d[2 * w] << 8 | d[2 * w + 1]);
    for (int b = 0; b < 16; ++b) {
      if (((v >> b) & 1) == 0) continue;
      for (int m = 0; m < 8; ++m) lp[2 * m + ((w >> m) & 1)] ^= 1;
      for (int j = 0; j < 4; ++j) cp[2 * j + ((b >> j) & 1)] ^= 1;
    }
  }
  unsigned c0 = 0, c1 = 0, c2 = 0;
  for (int k = 7; k >= 0; --k) c0 = c0 << 1 | lp[k];
  for (int k = 15; k >= 8; --k) c1 = c1 << 1 | lp[k];
  for (int k = 7; k >= 0; --k) c2 = c2 << 1 | cp[k];
  return {static_cast<uint8_t>(~c0), static_cast<uint8_t>(~c1), static_cast<uint8_t>(~c2)};
}

}  // namespace

TEST(XsrWordCode, KnownValues) {
  Bytes zeros(512, 0x00), one(512, 0x00);
  // Byte 1 is the low half of word 0, so this sets bit 0 of word 0. All index and position bits
  // are 0, which flips the even member of every pair: 0x55 in each byte, 0xAA after the
  // complement.
  one[1] = 0x01;
  EXPECT_EQ(WordCode(zeros.data()), (Bytes{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(WordCode(one.data()), (Bytes{0xAA, 0xAA, 0xAA}));
}

TEST_F(PiaTest, Gbbm2XsrPoolAndPagesOnSmallPages) {
  SmallPages();
  Settings({0, 100, 4000, 96});
  Partitions({{0x10, 1, 0, 100}, {0x20, 2, 100, 3900}});
  BadBlockMgr* s = Scan(262, {{300, 500, 4002}, {4000}, {50, 4095}, {}});
  EXPECT_EQ(s->m_blk_bad_max, 93u);
  const uint32_t d = 4000;
  EXPECT_EQ(s->NumBlocksReadGet(), d);
  EXPECT_EQ(s->NumBlocksProgGet(), d + 3);
  // Columns are UPCB, the erased block after it, and LPCB; rows are sockets.
  const uint32_t sys[4][3] = {{4000, 4001, 4095}, {4001, 4002, 4095}, {4000, 4001, 4094}, {4000, 4001, 4095}};
  for (uint32_t k = 0; k < 3; ++k)
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Phys(s, d + k)[i], sys[i][k]);
  EXPECT_EQ(HostErrorOf([&] { Phys(s, d + 3); }).code, 40u);
  // 4002 is bad on DUT 0, so the first replacement after 4000 and 4001 is 4003.
  EXPECT_EQ(Phys(s, 300)[0], 4003u);
  // In this scheme the locked map differs from the unlocked one in the third header byte, 00
  // instead of 01.
  const Bytes lockedHdr = {0xFE, 0xFC, 0x00, 0x00};
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("DUT " + std::to_string(i));
    for (uint32_t page : {0u, 1u}) {
      const uint8_t* up = Page(s, d, page).ptr[i];
      EXPECT_EQ(ReadHeader(up).signature, "ULOCKPCH");
      EXPECT_EQ(ReadHeader(up).partner, sys[i][1]);
      ExpectSmallSpare(up, 4000 * 32);
      const uint8_t* lo = Page(s, d + 2, page).ptr[i];
      EXPECT_EQ(ReadHeader(lo).signature, "LOCKPCHD");
      EXPECT_EQ(ReadHeader(lo).partner, sys[i][2]);  // the LPCB itself
      ExpectSmallSpare(lo, 4095 * 32);
    }
    for (uint32_t page : {2u, 3u}) {
      const uint8_t* pp = Page(s, d + 2, page).ptr[i];
      EXPECT_EQ(Bytes(pp, pp + 8), (Bytes{'P', 'A', 'R', 'T', 'I', 0, 0, 0}));
      EXPECT_EQ(Bytes(pp + 8, pp + 12), (Bytes{0x00, 0x10, 0x01, 0x00}));
      EXPECT_EQ(Le32(pp + 12), 2u);
      // The second entry starts at 16 + 16 = 32, and its length is 12 bytes further on.
      EXPECT_EQ(Le32(pp + 16 + 16), 0x20u);
      EXPECT_EQ(Le32(pp + 16 + 16 + 12), 3900u);
      // 48 bytes of content, then 0x00 to the end of the main area; no spare content.
      EXPECT_EQ(Bytes(pp + 48, pp + 512), Bytes(464, 0x00));
      EXPECT_EQ(Bytes(pp + 512, pp + 528), Bytes(16, 0xFF));
      EXPECT_EQ(Bytes(Page(s, d, page).ptr[i], Page(s, d, page).ptr[i] + 528), Bytes(528, 0xFF));
    }
    bool clean = false;
    const std::vector<MapEntry> unlocked = i == 0 ? std::vector<MapEntry>{{300, 3}, {500, 4}} : std::vector<MapEntry>{};
    const std::vector<MapEntry> locked = i == 2 ? std::vector<MapEntry>{{50, 93}} : std::vector<MapEntry>{};
    EXPECT_EQ(ReadSegment(Page(s, d, 4).ptr[i], kMapHdr, &clean), unlocked);
    EXPECT_TRUE(clean);
    EXPECT_EQ(ReadSegment(Page(s, d + 2, 31).ptr[i], lockedHdr, &clean), locked);
    EXPECT_TRUE(clean);
    ExpectSmallSpare(Page(s, d + 2, 31).ptr[i], -1);
    for (uint32_t page : {0u, 4u, 31u})
      EXPECT_EQ(Bytes(Page(s, d + 1, page).ptr[i], Page(s, d + 1, page).ptr[i] + 528), Bytes(528, 0xFF));
  }
}

TEST_F(PiaTest, Gbbm2XsrOnThisPartStopsAtTheFirstSystemPage) {
  Settings({0, 100, 4016, 80});
  // An empty list still writes the format key.
  Partitions({});
  for (uint32_t b = 4010; b < 4026; ++b) host.SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  host.SectorMapCommit();
  BadBlockMgr* s = Scan(262, {{}, {}, {}, {}});
  for (uint32_t b : {4015u, 4016u, 4018u, 4019u})
    EXPECT_EQ(host.SectorSelectedGet(SECTOR_MAP_PROG, b), b >= 4016 && b <= 4018) << b;
  EXPECT_EQ(Page(s, 4015, 0).mode, BadBlockMgr::DATA_MODE_SHARED);
  const sim::HostError e = HostErrorOf([&] { Page(s, 4016, 0); });
  EXPECT_EQ(e.code, 552u);
  EXPECT_EQ(e.text, "Under development.");
  EXPECT_EQ(e.file, "..\\BBMgr_Samsung_GBBM2_XSR");
  Release(s);
  // 4094 + 2 reaches the end of the device exactly, so the area passes that check and the minimum
  // of three blocks is what refuses it.
  host.SettingSet("RBA area: Start block", 4094);
  host.SettingSet("RBA area: Number of blocks", 2);
  host.SettingSet("Bad block handling type", 262);
  BadBlockMgr* r = nullptr;
  const sim::HostError small = HostErrorOf([&] {
    r = BadBlockMgr::Construct(&params, nullptr);
    r->Initialize();
  });
  EXPECT_EQ(small.code, 553u);
  EXPECT_EQ(small.text, "RBA area: Number of blocks is below 3");
  if (r != nullptr) r->DeleteObj();
}

// 1,024 words on a 16-bit part without the programmer's swap: marker sectors after the
// unlocked header and the word code of every handed sector, C1 C0 FF C2.
TEST_F(PiaTest, Gbbm2XsrWidePagesCarryMarkersAndWordCodes) {
  params.page_size = 1024;
  params.spare_size = 32;
  params.data_width = 16;
  Settings({0, 100, 4016, 80});
  Partitions({{0x10, 1, 0, 100}});
  BadBlockMgr* s = Scan(262, {{300}, {}, {}, {}});
  // Takes the page as it was handed out, not unswapped, because WordCode reads the high byte
  // first. Exchanging the bytes of C1 C0 FF C2 gives C0 C1 C2 FF in the format's order.
  auto expectCodes = [](const uint8_t* p) {
    for (int sec = 0; sec < 4; ++sec) {
      const Bytes c = WordCode(p + 512 * sec);
      EXPECT_EQ(Bytes(p + 2048 + 16 * sec + 8, p + 2048 + 16 * sec + 12), (Bytes{c[1], c[0], 0xFF, c[2]})) << sec;
    }
  };
  // Restores only the 2,048 main bytes; the spare is checked in the order it was handed out.
  auto unswap = [](const uint8_t* p) {
    Bytes b(p, p + 2048);
    for (size_t k = 0; k + 1 < b.size(); k += 2) std::swap(b[k], b[k + 1]);
    return b;
  };
  const uint8_t* up0 = Page(s, 4016, 0).ptr[0];
  expectCodes(up0);
  const Bytes u = unswap(up0);
  EXPECT_EQ(ReadHeader(u.data()).signature, "ULOCKPCH");
  EXPECT_EQ(ReadHeader(u.data() + 512).partner, 4017);
  for (int sec = 2; sec < 4; ++sec) {
    // The marker is compared in the handed order too, so its bytes are not those a reader would
    // see after unswapping.
    Bytes marker(512, 0xFF);
    marker[4] = 0x01;
    marker[5] = 0xF8;
    marker[6] = marker[7] = 0x00;
    EXPECT_EQ(Bytes(up0 + 512 * sec, up0 + 512 * (sec + 1)), marker);
    // Byte 5 of the segment in the format's order, found at 4 because the bytes of the word are
    // exchanged.
    EXPECT_EQ(up0[2048 + 16 * sec + 4], 0xFE);
  }
  const uint8_t* lp0 = Page(s, 4018, 0).ptr[0];
  expectCodes(lp0);
  const Bytes l = unswap(lp0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(l.data() + 1024), 5), "PARTI");
  const uint8_t* m = Page(s, 4016, 1).ptr[0];
  expectCodes(m);
  bool clean = false;
  // 4016 and 4017 are taken, so 300 is replaced by 4018 and has offset 2.
  EXPECT_EQ(ReadSegment(unswap(m).data(), kMapHdr, &clean), (std::vector<MapEntry>{{300, 2}}));
  const Bytes lm = unswap(Page(s, 4018, 1).ptr[0]);
  // Sector 3 is the last one of the page, so this shows that the locked header is written up to
  // the end and not only in front of the entries.
  EXPECT_EQ(Bytes(lm.begin() + 1536, lm.begin() + 1540), (Bytes{0xFE, 0xFC, 0x00, 0x00}));
  expectCodes(Page(s, 4018, 1).ptr[0]);
  const uint8_t* ff = Page(s, 4017, 0).ptr[0];
  EXPECT_EQ(Bytes(ff, ff + 2112), Bytes(2112, 0xFF));
}
