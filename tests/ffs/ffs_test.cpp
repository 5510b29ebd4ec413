// FlashFX 3.0 / 4.1 schemes 76, 210 and 212, and 141 and 142 on the same
// area, on the contract driver: each socket's two BMP pages decoded by a
// reader written from the format, the replacements holding their blocks'
// image, the 4.1 header spares, the codes against their definitions, 16-bit
// parts, and the refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/codec/HammingCodes.h"
#include "bbm/codec/HammingEcc6Byte.h"
#include "bbm/format/FlashFxBmpPage.h"
#include "tests/ffs/ffs_reader.h"
#include "tests/support/SchemeDriver.h"
#include "tests/support/host_error.h"

namespace {

using ffstest::Bytes;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testsupport::Geometry;
using testsupport::SchemeDriver;

// Bytes in a page's main area. The 16-bit geometry used below has 1,024 words per page, so the
// same byte offsets hold there.
constexpr uint32_t kMain = 2048;
// The last block of the 4,096-block device. BMP map entry k stands for block kTop - k, so the map
// is read downwards from here.
constexpr uint32_t kTop = 4095;

// Gives one physical block per socket, in DUT order, for a single logical block. A socket with no
// block to offer shows as SchemeDriver::kNoBlock.
std::vector<uint32_t> Phys(BadBlockMgr* s, uint32_t log) {
  std::vector<uint32_t> p(4);
  s->BlockNumTranslate(log, p.data());
  return p;
}

// Copies n bytes starting at from. There is no bounds check, so from + n must not pass the end of
// p.
Bytes Slice(const Bytes& p, uint32_t from, uint32_t n) { return Bytes(p.begin() + from, p.begin() + from + n); }

// Half open: to is left out, so Range(100, 195) yields 95 blocks, 100 to 194.
std::vector<uint32_t> Range(uint32_t from, uint32_t to) {
  std::vector<uint32_t> v;
  for (uint32_t b = from; b < to; ++b) v.push_back(b);
  return v;
}

// Four sockets; user blocks 0 .. 31 programmed (and the BMP blocks), each
// image block's pages starting with the block number. The image's top 24
// blocks per 1,024 (the largest reserve here) stay erased: the schemes refuse
// image data in their reserve.
BadBlockMgr* StartOn(SchemeDriver& d, uint32_t id, const std::vector<std::vector<uint32_t>>& bad) {
  // bad is indexed by socket, so it needs four lists even when they are empty. The marks must be
  // on the parts before Start and DeviceSet run.
  for (uint32_t dut = 0; dut < 4; ++dut)
    for (uint32_t b : bad[dut]) d.FactoryBad(dut, b);
  const uint32_t pageBytes = d.geo.PageBytes();
  // Integer arithmetic, multiplying first: 4,096 image blocks give 4096 * 24 / 1024 = 96 reserved,
  // so filling stops at block 4000.
  const uint32_t reserveFrom = d.geo.ImageBlocks() - d.geo.ImageBlocks() * 24 / 1024;
  d.ImageFill([pageBytes, reserveFrom](uint32_t blk, uint8_t* block) {
    if (blk >= reserveFrom) return;
    // The block number is cut to one byte, so block 500 is stamped 244 and blocks 256 apart look
    // alike. The page number beside it lets a test tell pages of one block apart.
    for (uint32_t p = 0; p < 64; ++p) block[p * pageBytes] = uint8_t(blk), block[p * pageBytes + 1] = uint8_t(p);
  });
  BadBlockMgr* s = d.Start(id);
  // The bound comes from the scheme, so this has to follow Start. Blocks at or above the read
  // count keep the selection they have: under scheme 76 that leaves BMP blocks 4000 and 4001 to be
  // programmed while 32 to 3999 are skipped.
  for (uint32_t b = 32; b < s->NumBlocksReadGet(); ++b) d.host.SectorSelectSet(SECTOR_MAP_PROG, b, 0);
  d.host.SectorMapCommit();
  return s;
}

// ---- codes -----------------------------------------------------------------

TEST(FlashFxCodes, DclEccGenerateMatchesItsDefinitionUnderFlips) {
  std::mt19937 rng(101);
  Bytes d(512);
  for (auto& b : d) b = uint8_t(rng());
  // Each FF byte has eight ones and each column mask picks four of them, so all the parities are 0
  // and their complement is all ones. An erased chunk therefore has an erased-looking code.
  EXPECT_EQ(DclEccGenerate(Bytes(512, 0xFF).data(), 512), 0xFFFFFFFFu);  // a run of FF: all ones
  EXPECT_EQ(DclEccGenerate(d.data(), 512), ffstest::DclReference(d.data(), 512));
  // Each round starts from a fresh copy, so exactly one bit differs from d. The step of 37 is odd,
  // so the flips visit all eight bit positions while moving through the 512 bytes.
  for (int a = 0; a < 4096; a += 37) {
    Bytes f = d;
    f[a / 8] ^= uint8_t(1 << (a % 8));
    EXPECT_EQ(DclEccGenerate(f.data(), 512), ffstest::DclReference(f.data(), 512)) << a;
  }
  Bytes big(2048);
  for (auto& b : big) b = uint8_t(rng());
  // 2,048 bytes use 11 index bits where 512 use 9, so this reaches line parities the shorter run
  // cannot. For index bits beyond the length, the reference puts the parity of the whole run in
  // the clear half and 0 in the set half before complementing.
  EXPECT_EQ(DclEccGenerate(big.data(), 2048), ffstest::DclReference(big.data(), 2048));
}

TEST(FlashFxCodes, ParityAndBlockSizeCodes) {
  uint16_t v16 = 17;
  // 17 is 0x0011 with two ones, so bit 15 is set to make the count odd. 96 is 0x0060, also two
  // ones, and becomes 0x8060. 3839 is 0xEFF with eleven ones, already odd, so it stays as it is.
  ASSERT_TRUE(ffx::InsertParityBit(v16, 1, 15));
  EXPECT_EQ(v16, 0x8011);
  uint16_t r = 96;
  ffx::InsertParityBit(r, 1, 15);
  EXPECT_EQ(r, 0x8060);
  uint32_t users = 3839;
  ffx::InsertParityBit(users, 1, 31);
  EXPECT_EQ(users, 0x00000EFFu);
  // Bit 16 does not exist in a 16-bit value, and the call reports that by returning false.
  EXPECT_FALSE(ffx::InsertParityBit(v16, 1, 16));
  // A power of two is coded as its exponent: 128 KiB is 2^17, giving 17. 48 KiB is not a power of
  // two and comes back unchanged.
  EXPECT_EQ(ffx::BlockSizeCode(128 * 1024), 17);
  EXPECT_EQ(ffx::BlockSizeCode(32 * 1024), 15);
  EXPECT_EQ(ffx::BlockSizeCode(2 * 1024 * 1024), 21);
  EXPECT_EQ(ffx::BlockSizeCode(48 * 1024), 48 * 1024);
}

// ---- 76 --------------------------------------------------------------------

TEST(Datalight3, BmpPagesReplacementsAndTheFailedSocket) {
  SchemeDriver d;
  // DUT 0: 95 bad (fails alone); DUT 1: the top block; DUT 2: 10 and 20; DUT 3 clean.
  BadBlockMgr* s = StartOn(d, 76, {Range(100, 195), {kTop}, {10, 20}, {}});
  // 4,096 blocks less a reserve of 96 leave 4,000 for the user. The program range adds logical
  // blocks 4000 and 4001 for the two BMP copies, which the read range leaves out.
  EXPECT_EQ(s->m_blk_bad_max, 96u);
  EXPECT_EQ(s->NumBlocksProgGet(), 4002u);
  EXPECT_EQ(s->NumBlocksReadGet(), 4000u);
  EXPECT_TRUE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, 4000));
  EXPECT_TRUE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, 4001));
  // The spare bytes count towards the page only when m_spare_in_page is 1, so the expected total
  // follows that setting instead of being fixed.
  const uint64_t words = 2048 + (s->m_spare_in_page == 1 ? 64 : 0);
  EXPECT_THAT(d.host.EventLog(), Contains("Max user data size = " + std::to_string(words * 4000 * 64) + " bytes"));
  ASSERT_TRUE(d.DeviceSet());
  // The BMP pair takes two of the 96 reserved blocks, leaving 94 for replacements, one too few for
  // the 95 bad blocks.
  EXPECT_THAT(d.host.EventLog(), Contains("Reserved block array too small, need:95 blocks on DUT1 \n"));
  EXPECT_THAT(d.host.EventLog(), Contains("RBA area bad blocks - Skt:1 Index:0"));
  ASSERT_EQ(d.host.MisCompares().size(), 1u);
  // Bit n of the mask stands for DUT n, so 0x1 drops DUT 0 alone and the other three carry on.
  EXPECT_EQ(d.host.MisCompares()[0].mask, 0x1);
  // The pair sits in the highest good blocks, lower copy first. DUT 1 has lost 4095, so its pair
  // moves down to 4093 and 4094.
  EXPECT_EQ(Phys(s, 4000), (std::vector<uint32_t>{SchemeDriver::kNoBlock, 4093, 4094, 4094}));
  EXPECT_EQ(Phys(s, 4001), (std::vector<uint32_t>{SchemeDriver::kNoBlock, 4094, 4095, 4095}));
  // Replacements are handed out downwards from just below the pair, in order of bad block: 10 goes
  // to 4093 and 20 to 4092 on DUT 2.
  EXPECT_EQ(Phys(s, 10), (std::vector<uint32_t>{10, 10, 4093, 10}));
  EXPECT_EQ(Phys(s, 20)[2], 4092u);
  d.Program();
  EXPECT_TRUE(d.Verify().empty());

  const struct {
    uint32_t dut, copy0;
    // The first number is the map index k for block kTop - k. A replacement is written as
    // 0x80000000 plus the bad block it stands in for, so {3, 0x80000014} says block 4092 replaces
    // block 20.
    std::vector<std::pair<uint32_t, uint32_t>> entries;  // non-free map entries
  } want[] = {
      {1, 4093, {{0, ffx::kMapBad}, {1, ffx::kMapBmp}, {2, ffx::kMapBmp}}},
      {2, 4094, {{0, ffx::kMapBmp}, {1, ffx::kMapBmp}, {2, 0x8000000A}, {3, 0x80000014}}},
      {3, 4094, {{0, ffx::kMapBmp}, {1, ffx::kMapBmp}}},
  };
  for (const auto& w : want) {
    SCOPED_TRACE(w.dut);
    Bytes copies[2];
    for (int copy = 0; copy < 2; ++copy) {
      copies[copy] = d.Page(w.dut, w.copy0 + copy, 0);
      const ffstest::Bmp b = ffstest::ReadBmp(copies[copy], kMain, false);
      EXPECT_TRUE(b.signature);
      // 4,000 is 0xFA0 with six ones, so the odd-parity bit 31 is set and the stored value is
      // 0x80000FA0. The mask takes that bit off before comparing.
      EXPECT_EQ(b.users & 0x7FFFFFFF, 4000u);
      EXPECT_EQ(b.users, b.users2);
      EXPECT_EQ(b.blockSize, 0x8011u);
      EXPECT_EQ(b.blockSize, b.blockSize2);
      // The marker is what tells the first copy from the second.
      EXPECT_EQ(b.marker, copy == 0 ? 0x0000u : 0xFFFFu);
      EXPECT_EQ(b.pageSize, 2048u);
      EXPECT_EQ(b.reserved, 0x8060u);
      EXPECT_EQ(b.reserved, b.reserved2);
      EXPECT_TRUE(b.oddParity);
      EXPECT_TRUE(b.fillers);
      EXPECT_TRUE(b.spareErased);
      // The map fills the main area behind the 32 header bytes: (2048 - 32) / 4 = 504 entries.
      ASSERT_EQ(b.map.size(), 504u);
      // Collecting all the entries that are not free makes a stray extra entry fail the comparison
      // as well as a missing one.
      std::vector<std::pair<uint32_t, uint32_t>> used;
      for (uint32_t k = 0; k < b.map.size(); ++k)
        if (b.map[k] != ffx::kMapFree) used.emplace_back(k, b.map[k]);
      EXPECT_EQ(used, w.entries);
      // Pages past 0 of a BMP block are erased.
      const Bytes p1 = d.Page(w.dut, w.copy0 + copy, 1);
      EXPECT_TRUE(std::all_of(p1.begin(), p1.end(), [](uint8_t v) { return v == 0xFF; }));
    }
    // The copies differ only at 14 .. 15.
    for (uint32_t k = 0; k < copies[0].size(); ++k) {
      if (k != 14 && k != 15) {
        EXPECT_EQ(copies[0][k], copies[1][k]) << k;
      }
    }
    // Each replacement holds its block's image; the unused reserve is erased.
    for (const auto& [k, v] : w.entries) {
      // Only entries naming a replaced block have an image to check; the bad and BMP marks are
      // passed over.
      if (v < 0x80000000u || v == ffx::kMapBad || v == ffx::kMapBmp) continue;
      // The replacement must carry the stamp StartOn gave the bad block it replaces, not that of
      // its own position. Page 5 shows that pages past the first are redirected too.
      EXPECT_EQ(d.Page(w.dut, kTop - k, 5)[0], uint8_t(v - 0x80000000u));
      EXPECT_EQ(d.Page(w.dut, kTop - k, 5)[1], 5u);
    }
    EXPECT_EQ(d.ProgramCount(w.dut, kTop - 10, 0), 0u);
  }
  // The header spelt out byte by byte, so this check does not lean on ReadBmp. Fields are low byte
  // first: A0 0F 00 80 is 0x80000FA0, and 00 08 is a page size of 2,048.
  EXPECT_THAT(
      Slice(d.Page(3, 4094, 0), 0, 32),
      ElementsAre(0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C, 0xA0, 0x0F, 0x00, 0x80, 0x11, 0x80, 0x00, 0x00, 0xA0,
                  0x0F, 0x00, 0x80, 0x11, 0x80, 0x00, 0x08, 0xFF, 0xFF, 0x60, 0x80, 0x60, 0x80, 0xFF, 0xFF));
  // The failed socket got nothing.
  EXPECT_EQ(d.ProgramCount(0, 4094, 0), 0u);
  // Block 3 is good and lies in the programmed range, so a count of 0 shows the whole socket was
  // left out, not just its BMP blocks.
  EXPECT_EQ(d.ProgramCount(0, 3, 0), 0u);
}

TEST(Datalight3, SixteenBitPagesAndTheSpecialMark) {
  SchemeDriver d(Geometry::Of(4096, 64, 1024, 32, 16));
  BadBlockMgr* s = StartOn(d, 76, {{}, {}, {}, {}});
  ASSERT_EQ(s->HasSpecialBBmark(), 1);
  const BadBlockMgr::SpecialBBmark* m = s->GetSpecialBBmark();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(std::vector<int>(m, m + 9), (std::vector<int>{3, 0, 3, 0, 0, 0, 15, 0, 0}));
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  const Bytes page = d.Page(0, 4094, 0);
  // The part stores 16-bit words with their two bytes exchanged, so DB C0 appears as C0 DB.
  // ReadBmp is told so through its last argument and undoes it before decoding.
  EXPECT_THAT(Slice(page, 0, 8), ElementsAre(0xC0, 0xDB, 0x77, 0x95, 0x5C, 0x7A, 0x2C, 0xF7));
  const ffstest::Bmp b = ffstest::ReadBmp(page, kMain, true);
  EXPECT_TRUE(b.signature);
  EXPECT_TRUE(b.oddParity);
  EXPECT_EQ(b.map[0], ffx::kMapBmp);
  EXPECT_EQ(b.map[2], ffx::kMapFree);
}

// Each geometry has to be turned down inside Start, before a device is set. The first case misses
// by a single block: 4,097 image blocks on a 4,096-block device.
TEST(Datalight3, GeometriesRefused) {
  const struct {
    const char* what;
    Geometry g;
    const char* text;
  } cases[] = {
      {"image beyond the device",
       [] {
         Geometry g;
         g.imgBlocks = 4097;
         return g;
       }(),
       "Image blks exceed device blks"},
      {"image under the reserve",
       [] {
         Geometry g;
         g.imgBlocks = 90;
         return g;
       }(),
       "smaller than the reserved area"},
      {"no room for the pair", Geometry::Of(64, 64, 2048, 64), "does not fit the BMP map"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeDriver d(c.g);
    const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(76); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_THAT(e.text, HasSubstr(c.text));
    EXPECT_EQ(e.file, "..\\BBMgr_Datalight_v3");
  }
}

// ---- 210 and 212 -----------------------------------------------------------

Bytes Code(const Bytes& page, uint32_t chunk) {
  // Packs the code into three bytes: bits 14 to 21, bits 6 to 13, then the six column parities
  // above two set bits. An erased chunk, whose code is all ones, packs to FF FF FF and so looks
  // erased in the spare.
  const uint32_t v = ffstest::DclReference(page.data() + 512 * chunk, 512);
  return {uint8_t(v >> 14), uint8_t(v >> 6), uint8_t(((v & 0x3F) << 2) | 3)};
}

TEST(Datalight41, HeaderSparesByTheSettings) {
  struct Case {
    const char* what;
    // Settings are stored in the host before Start, which is when the scheme is brought up with
    // them.
    std::vector<std::pair<const char*, uint32_t>> set;
    std::function<void(const Bytes& page, const Bytes& base)> check;
  };
  const Case cases[] = {
      {"defaults",
       {},
       [](const Bytes& p, const Bytes&) {
         // Starting from an erased spare and comparing all 64 bytes proves that nothing else is
         // written. By default one chunk's code is stored, at 8 and again at 12, with bytes 11 and
         // 15 left FF.
         Bytes want(64, 0xFF);
         want[7] = 0x0F;
         const Bytes c = Code(p, 0);
         std::copy(c.begin(), c.end(), want.begin() + 8);
         std::copy(c.begin(), c.end(), want.begin() + 12);
         EXPECT_EQ(Slice(p, kMain, 64), want);
       }},
      {"ECC at 40 and 52",
       {{"ECC1 store from", 40}, {"ECC2 store from", 52}},
       [](const Bytes& p, const Bytes&) {
         // Here all four chunks are coded. Each set takes 4 * 3 = 12 bytes, so one runs from 40 to
         // 51 and the other from 52 to 63, filling the spare to its end.
         for (uint32_t c = 0; c < 4; ++c) {
           EXPECT_EQ(Slice(p, kMain + 40 + 3 * c, 3), Code(p, c)) << c;
           EXPECT_EQ(Slice(p, kMain + 52 + 3 * c, 3), Code(p, c)) << c;
         }
         EXPECT_EQ(Slice(p, kMain, 40), Bytes(40, 0xFF));  // the status at 51 is overwritten by the code
       }},
      {"hardware ECC",
       {{"Hardware ECC", 1}},
       [](const Bytes& p, const Bytes&) {
         // With hardware ECC the status byte moves from 7 to 3 and no code is written.
         Bytes want(64, 0xFF);
         want[3] = 0x0F;
         EXPECT_EQ(Slice(p, kMain, 64), want);
       }},
      {"no header ECC", {{"FlashFX: Header ECC", 0}}, [](const Bytes& p, const Bytes& base) { EXPECT_EQ(p, base); }},
      {"ECC1 at 62 ignored",
       {{"ECC1 store from", 62}},
       [](const Bytes& p, const Bytes&) { EXPECT_EQ(Slice(p, kMain + 12, 3), Code(p, 0)); }},
  };
  // The scheme 76 page without bad blocks is the yardstick: scheme 210 must keep its main area
  // and, with header ECC off, its spare as well. The braces end that driver's life before the next
  // ones start.
  Bytes base;
  {
    SchemeDriver d;
    StartOn(d, 76, {{}, {}, {}, {}});
    ASSERT_TRUE(d.DeviceSet());
    d.Program();
    base = d.Page(1, 4094, 0);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeDriver d;
    for (const auto& [k, v] : c.set) d.host.SettingSet(k, v);
    BadBlockMgr* s = StartOn(d, 210, {{}, {}, {}, {}});
    ASSERT_TRUE(d.DeviceSet());
    d.Program();
    EXPECT_TRUE(d.Verify().empty());
    const Bytes page = d.Page(1, 4094, 0);
    c.check(page, base);
    EXPECT_EQ(Slice(page, 0, kMain), Slice(base, 0, kMain));  // the main area is the BMP page's
    // A second call gives the same bytes.
    BadBlockMgr::DATA_MODE_E mode;
    uint8_t* ptr[4] = {};
    ImagePageInfo ipi{};
    // Logical 4000 is the first BMP copy, block 4094 on this clean socket, so the result can be
    // held against the programmed page. Asking twice catches codes that would change if they were
    // worked out over a page already filled in.
    s->PageDataGet(4000, 0, mode, ptr, ipi);
    s->PageDataGet(4000, 0, mode, ptr, ipi);
    EXPECT_EQ(Bytes(ptr[1], ptr[1] + page.size()), page);
  }
}

TEST(Datalight41, SixteenBitStatusAndCodesInTargetOrder) {
  SchemeDriver d(Geometry::Of(4096, 64, 1024, 32, 16));
  StartOn(d, 210, {{}, {}, {}, {}});
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  Bytes page = d.Page(0, 4094, 0);
  for (size_t k = 0; k + 1 < page.size(); k += 2) std::swap(page[k], page[k + 1]);  // as the target reads it
  EXPECT_EQ(page[kMain + 7], 0x0F);
  // The code is taken over the exchanged bytes and is itself in that order. Comparing the stored
  // page directly would pair the wrong bytes in both places.
  EXPECT_EQ(Slice(page, kMain + 8, 3), Code(page, 0));
  EXPECT_EQ(Slice(page, kMain + 12, 3), Code(page, 0));
}

TEST(Datalight41Omap, SpareByteThreeAndTheOnChipEccAnswers) {
  SchemeDriver d;
  d.host.SettingSet("ECC store from", 60);
  BadBlockMgr* s = StartOn(d, 212, {{}, {}, {}, {}});
  // An out-of-range position draws a warning and Start still succeeds, so the test goes on with
  // the scheme running.
  EXPECT_THAT(d.host.EventLog(), Contains("WARNNING! The value 60 of [ECC store from] is invalid, max #51 allowed\n"));
  EXPECT_THAT(d.host.EventLog(), Contains("OMAP ECC result store from #2 byte of spare area, 0 based.\n"));
  for (int b : {0, 3}) EXPECT_EQ(s->QueryExpOnChipECCState(b), 0) << b;
  EXPECT_EQ(s->QueryExpOnChipECCState(4), 0x0F);
  ASSERT_TRUE(d.DeviceSet());
  d.Program();
  Bytes want(64, 0xFF);
  want[3] = 0x00;
  // Block 4095 holds the second BMP copy on a clean socket. Of its spare only byte 3 is written,
  // and it is 0x00 where scheme 210 with hardware ECC has 0x0F.
  EXPECT_EQ(Slice(d.Page(2, 4095, 0), kMain, 64), want);
}

}  // namespace

namespace {

// ---- 141 -------------------------------------------------------------------

// Entries of the map that are not free, in entry order.
std::vector<std::pair<uint32_t, uint32_t>> Used(const ffstest::Bmp& b) {
  std::vector<std::pair<uint32_t, uint32_t>> used;
  for (uint32_t k = 0; k < b.map.size(); ++k)
    if (b.map[k] != ffx::kMapFree) used.emplace_back(k, b.map[k]);
  return used;
}

TEST(TiXLoader, LoaderAreasFileSystemAndTopWalk) {
  Geometry g;
  // A reserve of 80 puts the BMP copies at logical 4016 and 4017, and the program count at 4096 -
  // 80 + 2 = 4018.
  g.badMax = 80;
  SchemeDriver d(g);
  // DUT 0: 3 bad (image 1 moves up by one); DUT 1: the top block and FS 500; DUT 2: top - 1; DUT 3: 53 and 54
  // (image 2's padding holds them) and a second image-1 bad block pair 10, 11 (fails alone).
  for (const auto& [dut, b] : std::vector<std::pair<uint32_t, uint32_t>>{
           {0, 3}, {1, kTop}, {1, 500}, {2, kTop - 1}, {3, 10}, {3, 11}, {3, 53}})
    d.FactoryBad(dut, b);
  BadBlockMgr* s = d.Start(141);
  EXPECT_THAT(d.host.EventLog(), Contains("1st ptn, start at blk #0, total #52 blks\n"));
  EXPECT_THAT(d.host.EventLog(), Contains("2nd ptn, start at blk #53, total #56 blks\n"));
  EXPECT_THAT(d.host.EventLog(), Contains("FFX ptn, start at blk #165\n"));
  // Image 1 covers 0 to 51 and image 2 covers 53 to 108. Block 52 and the run from 109 to 164 are
  // padding, so they are not programmed; 165 is the first file-system block.
  for (uint32_t b : {52u, 109u, 164u}) EXPECT_FALSE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, b)) << b;
  EXPECT_TRUE(d.host.SectorSelectedGet(SECTOR_MAP_PROG, 165));
  EXPECT_EQ(s->NumBlocksProgGet(), 4096u - 80 + 2);
  ASSERT_TRUE(d.DeviceSet());
  EXPECT_THAT(d.host.EventLog(),
              Contains("There are too many bad blocks in Image 1 on the device need:2 blocks of padding on DUT1 \n"));
  ASSERT_EQ(d.host.MisCompares().size(), 1u);
  EXPECT_EQ(d.host.MisCompares()[0].mask, 0x8);
  // Inside a loader image bad blocks are skipped, not replaced from the top: with 3 bad on DUT 0,
  // logical 51 lands on 52, in the padding, while 2 stays put. DUT 3 has two bad blocks against
  // one block of padding and fails, so even its good block 2 translates to no block.
  EXPECT_EQ(Phys(s, 51), (std::vector<uint32_t>{52, 51, 51, SchemeDriver::kNoBlock}));
  EXPECT_EQ(Phys(s, 2), (std::vector<uint32_t>{2, 2, 2, SchemeDriver::kNoBlock}));
  EXPECT_EQ(Phys(s, 53)[3], SchemeDriver::kNoBlock);
  EXPECT_EQ(Phys(s, 500)[1], kTop - 3);  // below the top bad block and the BMP pair
  // The two copies need neighbouring good blocks. On DUT 2 the top is good but the block under it
  // is bad, so the pair drops to kTop - 3 and kTop - 2, and the map marks both 0 and 1 as bad.
  EXPECT_EQ(Phys(s, 4016), (std::vector<uint32_t>{kTop - 1, kTop - 2, kTop - 3, SchemeDriver::kNoBlock}));

  const struct {
    uint32_t dut, copy0;
    // Scheme 141 counts bad blocks from the start of the file system: block 500 is 500 - 165 =
    // 335, or 0x14F, hence 0x8000014F.
    std::vector<std::pair<uint32_t, uint32_t>> entries;
  } want[] = {
      {0, kTop - 1, {{0, ffx::kMapBmp}, {1, ffx::kMapBmp}}},
      {1, kTop - 2, {{0, ffx::kMapBad}, {1, ffx::kMapBmp}, {2, ffx::kMapBmp}, {3, 0x8000014F}}},
      {2, kTop - 3, {{0, ffx::kMapBad}, {1, ffx::kMapBad}, {2, ffx::kMapBmp}, {3, ffx::kMapBmp}}},
  };
  for (const auto& w : want) {
    SCOPED_TRACE(w.dut);
    // Only the BMP pages matter here: program just them.
    BadBlockMgr::DATA_MODE_E mode;
    uint8_t* ptr[4] = {};
    ImagePageInfo ipi{};
    // One call fills a page pointer for each socket, so the DUT picks its page by index. 2112 is
    // the 2,048 main bytes plus 64 spare.
    s->PageDataGet(4016 + 0, 0, mode, ptr, ipi);
    const ffstest::Bmp b = ffstest::ReadBmp(Bytes(ptr[w.dut], ptr[w.dut] + 2112), kMain, false);
    EXPECT_TRUE(b.signature);
    // 3931 - 92 = 3839, which is 0xEFF with eleven ones, so the parity bit stays clear, unlike in
    // the scheme 76 page.
    EXPECT_EQ(b.users, 0x00000EFFu);  // 3,931 FS blocks less their reserve 92
    // The size field is zero in this scheme. Zero has no ones, so odd parity sets bit 15 by
    // itself; likewise 92 is 0x5C with four ones and reads 0x805C.
    EXPECT_EQ(b.blockSize, 0x8000u);
    EXPECT_EQ(b.reserved, 0x805Cu);
    EXPECT_TRUE(b.oddParity);
    EXPECT_EQ(Used(b), w.entries);
  }
}

TEST(TiXLoader, HostileSettingsRefused) {
  // Each case changes one thing in the layout of the test above, with image 2 at 53 and the file
  // system at 165. So 200 puts image 2 after the file system, 60 blocks of code run past 53, and a
  // reserve of 1 cannot hold two BMP copies.
  const struct {
    const char* what;
    std::vector<std::pair<const char*, uint32_t>> set;
    uint32_t badMax;
    const char* text;
  } cases[] = {
      {"order", {{"TI Partition: 2nd Image Start Block", 200}}, 80, "Image 1 followed by 2 then File System"},
      {"code over the gap", {{"TI Partition: 1st Image Code Size (blocks)", 60}}, 80, "passes the next image's start"},
      {"reserve 1", {}, 1, "does not fit the BMP map"},
      {"reserve 0", {}, 0, "does not fit the BMP map"},
      {"FS past the BMP blocks", {{"TI Partition: FS Image Start Block", 4090}}, 80, "not below the BMP blocks"},
      // Refused before the padding loop runs up to it.
      {"FS at the device size", {{"TI Partition: FS Image Start Block", 4096}}, 80, "not below the BMP blocks"},
      {"FS unset", {{"TI Partition: FS Image Start Block", 0xFFFFFFFFu}}, 80, "not below the BMP blocks"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Geometry g;
    g.badMax = c.badMax;
    SchemeDriver d(g);
    for (const auto& [k, v] : c.set) d.host.SettingSet(k, v);
    const sim::HostError e = testsupport::HostErrorOf([&] { d.Start(141); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_THAT(e.text, HasSubstr(c.text));
    EXPECT_EQ(e.file, "..\\BBMgr_TI_XL_FFX3");
    // Nothing was deselected outside the device.
    for (const sim::SectorChange& ch : d.host.SectorChanges()) EXPECT_LT(ch.block, g.blocks);
  }
}

// ---- 142 -------------------------------------------------------------------

TEST(Datalight3Mvecc, CodeVectors) {
  // One set bit in a zeroed chunk shows what that position alone adds to the code. Going from byte
  // 0 to byte 1 clears 0x10 in code byte 0 and sets 0x04 in code byte 3; byte 256 does the same
  // between code bytes 2 and 5.
  const struct {
    uint32_t byte;
    int bit;
    Bytes code;
  } cases[] = {{0, 0, {0x55, 0x55, 0x15, 0, 0, 0}},
               {0, 1, {0xAA, 0xAA, 0x2A, 0, 0, 0}},
               {256, 0, {0x55, 0x55, 0x05, 0, 0, 0x04}},
               {1, 0, {0x45, 0x55, 0x15, 0x04, 0, 0}}};
  for (const auto& c : cases) {
    Bytes d(512, 0);
    d[c.byte] = uint8_t(1 << c.bit);
    Bytes code(6);
    ECC_Monahans_6BYTE(d.data(), code.data(), 1);
    EXPECT_EQ(code, c.code) << c.byte << " " << c.bit;
  }
}

TEST(Datalight3Mvecc, TopWalkMapAndCodesOnBothCopies) {
  SchemeDriver d;
  // DUT 1: top - 1 bad (the good top given up); DUT 2: user 10 and a reserved block below the replacement; DUT 3 clean.
  BadBlockMgr* s = StartOn(d, 142, {{}, {kTop - 1}, {10, 4050}, {}});
  ASSERT_TRUE(d.DeviceSet());
  // Unlike scheme 76, this one logs no message for bad blocks in the reserve, though DUT 1 and DUT
  // 2 both have one there.
  EXPECT_THAT(d.host.EventLog(), ::testing::Not(Contains(HasSubstr("RBA area bad blocks"))));
  d.Program();
  EXPECT_TRUE(d.Verify().empty());
  const struct {
    uint32_t dut, copy0;
    std::vector<std::pair<uint32_t, uint32_t>> entries;
  } want[] = {
      {1, kTop - 3, {{0, ffx::kMapBad}, {1, ffx::kMapBad}, {2, ffx::kMapBmp}, {3, ffx::kMapBmp}}},
      {2, kTop - 1, {{0, ffx::kMapBmp}, {1, ffx::kMapBmp}, {2, 0x8000000A}}},  // 4050 stays free
      {3, kTop - 1, {{0, ffx::kMapBmp}, {1, ffx::kMapBmp}}},
  };
  for (const auto& w : want) {
    SCOPED_TRACE(w.dut);
    for (uint32_t copy = 0; copy < 2; ++copy) {
      const Bytes page = d.Page(w.dut, w.copy0 + copy, 0);
      const ffstest::Bmp b = ffstest::ReadBmp(page, kMain, false);
      EXPECT_TRUE(b.signature);
      EXPECT_EQ(Used(b), w.entries);
      // Four codes of six bytes start at 40 and end at 63, the last spare byte. Both copies are
      // checked because their markers differ, so the first chunk's code has to be worked out for
      // each.
      for (uint32_t c = 0; c < 4; ++c) {
        Bytes code(6);
        ECC_Monahans_6BYTE(page.data() + 512 * c, code.data(), 1);
        EXPECT_EQ(Slice(page, kMain + 40 + 6 * c, 6), code) << c;
      }
      EXPECT_EQ(Slice(page, kMain, 40), Bytes(40, 0xFF));
    }
  }
  EXPECT_EQ(Phys(s, 10)[2], kTop - 2);
  EXPECT_EQ(d.Page(2, kTop - 2, 3)[0], 10u);
}

// ---- 141 and 142 on 16-bit parts --------------------------------------------

// The BMP pages in exchanged byte pairs, the map as on 8-bit parts; 142's codes
// are of the chunks as the target reads them, in its byte order.
TEST(FlashFx30Family, SixteenBitParts) {
  const struct {
    uint32_t id;
    // Scheme 141 stores the number relative to the file system, 500 - 165 = 0x14F; scheme 142
    // stores the block number itself, 500 = 0x1F4.
    uint32_t fsEntry;  // file-system block 500's map entry
  } cases[] = {{141, 0x8000014F}, {142, 0x800001F4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Geometry g = Geometry::Of(4096, 64, 1024, 32, 16);
    g.badMax = 80;
    SchemeDriver d(g);
    // DUT 1: the top block (the pair below it); DUT 2: block 500. Marked in
    // spare words 0 and 2: either proves a block good under the 16-bit mark.
    for (const auto& [dut, b] : std::vector<std::pair<uint32_t, uint32_t>>{{1, kTop}, {2, 500}})
      for (uint32_t p = 0; p < 2; ++p) d.RawWrite(dut, b, p, kMain, Bytes(6, 0x00));
    // The bad lists are empty because the marks were already written raw above; StartOn still
    // needs its four entries.
    BadBlockMgr* s = StartOn(d, c.id, {{}, {}, {}, {}});
    // Taken from the program count, so the loop needs no separate BMP position for each scheme.
    const uint32_t bmpLog = s->NumBlocksProgGet() - 2;
    // StartOn deselected the blocks from 32 up to the read count, 500 among them. Block 500 and
    // both BMP blocks are selected again, and committed, before the device is set and programmed.
    for (uint32_t b : {500u, bmpLog, bmpLog + 1}) d.host.SectorSelectSet(SECTOR_MAP_PROG, b, 1);
    d.host.SectorMapCommit();
    ASSERT_TRUE(d.DeviceSet());
    EXPECT_EQ(Phys(s, 500)[2], kTop - 2);
    d.Program();
    EXPECT_TRUE(d.Verify().empty());
    const struct {
      uint32_t dut, copy0;
      std::vector<std::pair<uint32_t, uint32_t>> entries;
    } want[] = {
        {1, kTop - 2, {{0, ffx::kMapBad}, {1, ffx::kMapBmp}, {2, ffx::kMapBmp}}},
        {2, kTop - 1, {{0, ffx::kMapBmp}, {1, ffx::kMapBmp}, {2, c.fsEntry}}},
    };
    for (const auto& w : want) {
      SCOPED_TRACE(w.dut);
      for (uint32_t copy = 0; copy < 2; ++copy) {
        const Bytes stored = d.Page(w.dut, w.copy0 + copy, 0);
        EXPECT_THAT(Slice(stored, 0, 8), ElementsAre(0xC0, 0xDB, 0x77, 0x95, 0x5C, 0x7A, 0x2C, 0xF7));
        const ffstest::Bmp b = ffstest::ReadBmp(stored, kMain, true);
        EXPECT_TRUE(b.oddParity);
        EXPECT_EQ(Used(b), w.entries);
        if (c.id != 142) continue;
        // The exchange is done on a copy of the whole page, spare included, because the codes are
        // stored in target order along with the data they cover.
        Bytes target = stored;
        for (size_t k = 0; k + 1 < target.size(); k += 2) std::swap(target[k], target[k + 1]);
        for (uint32_t chunk = 0; chunk < 4; ++chunk) {
          Bytes code(6);
          ECC_Monahans_6BYTE(target.data() + 512 * chunk, code.data(), 1);
          EXPECT_EQ(Slice(target, kMain + 40 + 6 * chunk, 6), code) << chunk;
        }
      }
    }
    // The stamp is one byte, so 500 reads back as 244.
    EXPECT_EQ(d.Page(2, kTop - 2, 3)[0], uint8_t(500));  // the replacement holds its block's image
  }
}

}  // namespace
