// The shared on-flash formats, read back by readers written from their
// descriptions, with parity from a bit-serial encoder of the code.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bbm/codec/HammingCodes.h"
#include "bbm/format/BlockMap2.h"
#include "bbm/codec/StBch18Ecc.h"
#include "bbm/format/HeaderedBbt.h"
#include "bbm/format/StBbtInfoPage.h"
#include "bbm/format/LinuxMtdBbt.h"
#include "bbm/format/ModeBbtPage.h"
#include "bbm/format/PxaRelocTable.h"
#include "bch4_reference.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace bbmformat;

// Reader of the two-bit map: entry of block b, 3 good, 0 bad.
unsigned EntryOf(const Bytes& map, uint32_t b) { return (map[b / 4] >> (2 * (b % 4))) & 3u; }

// EntryOf reads the finished map with its own shift, so an error shared by the marking and reading
// functions would still show.
TEST(BlockMap2, TwoBitsPerBlockLowBitsFirst) {
  // The mask for block b keeps the other three entries of its byte and clears bits 2 * (b % 4) and
  // the one above. Block 5 gives byte 1 and mask 0xF3, which clears bits 2 and 3.
  const uint8_t masks[4] = {0xFC, 0xF3, 0xCF, 0x3F};
  for (uint32_t b = 0; b < 8; ++b) {
    // Neither 99 nor a zero mask is a right answer for blocks 0 to 7, so both outputs have to be
    // written by the call.
    uint32_t byte = 99;
    uint8_t mask = 0;
    ParseBlockNum(b, byte, mask);
    EXPECT_EQ(byte, b / 4);
    EXPECT_EQ(mask, masks[b % 4]);
  }
  Bytes map(BlockMap2Bytes(4096));
  ASSERT_EQ(map.size(), 1024u);
  BlockMap2Clear(map.data(), 4096);
  // Block 4096 would fall in byte 1024, one past the vector's end, so marking it has to leave the
  // map alone.
  for (uint32_t b : {4u, 5u, 6u, 4095u, 4096u}) BlockMap2Mark(map.data(), 4096, b);  // 4096: past the map
  // Blocks 4, 5 and 6 are entries 0 to 2 of byte 1, leaving just bits 6 and 7 set. Block 4095 is
  // entry 3 of byte 1023, so its two top bits are cleared.
  EXPECT_EQ(map[1], 0xC0);
  EXPECT_EQ(map[1023], 0x3F);
  for (uint32_t b = 0; b < 4096; ++b) {
    const bool bad = b == 4 || b == 5 || b == 6 || b == 4095;
    ASSERT_EQ(EntryOf(map, b), bad ? 0u : 3u) << b;
    ASSERT_EQ(BlockMap2Entry(map.data(), b), bad ? kMap2Bad : kMap2Good) << b;
  }
  // One block beyond a multiple of four still takes a whole byte, so the size rounds up.
  EXPECT_EQ(BlockMap2Bytes(4097), 1025u);
}

// The i.MX51 placement read from its description: chunk c = bytes 528c ..
// 528c + 527, data 520 bytes then parity; map bytes 0-511 in chunk 0, the
// rest in the data areas of chunks 1, 2, ...; pattern at 512.
struct Imx51Page {
  // Map bytes in block order, with the pattern and the parity between the chunks taken out.
  Bytes map;
  Bytes pattern;  // bytes 512-519
  bool parityOk = true;
};
// The page must hold at least 520 bytes and reach the last map byte's place, as nothing here
// checks the bounds. Parity is checked over the whole page, including chunks that carry no map
// bytes.
Imx51Page ReadImx51(const Bytes& page, uint32_t mapBytes) {
  Imx51Page r;
  for (uint32_t k = 0; k < mapBytes; ++k) {
    // Past byte 511 the map steps over 8 parity bytes after 520 data bytes. Map byte 512 sits at
    // 528, byte 1031 at 1047 and byte 1032 at 1056.
    const uint32_t at = k < 512 ? k : 528 * (1 + (k - 512) / 520) + (k - 512) % 520;
    r.map.push_back(page[at]);
  }
  r.pattern.assign(page.begin() + 512, page.begin() + 520);
  // A page of 2112 bytes is exactly four chunks of 528. A shorter remainder at the end would be
  // skipped.
  for (uint32_t c = 0; c + 528 <= page.size(); c += 528) {
    const std::array<uint8_t, 8> p = bch4ref::Parity(page.data() + c);
    if (!std::equal(p.begin(), p.end(), page.begin() + c + 520)) r.parityOk = false;
  }
  return r;
}

// A map of good blocks is all 0xFF, and so is the parity of an all-0xFF chunk, because the code
// inverts its input and its output. That leaves bytes 512 to 527 as the ones that may differ from
// an erased page.
TEST(LinuxMtdBbt, Imx51PageOfACleanPartIsErasedButPatternAndParity) {
  Bytes map(1024);
  BlockMap2Clear(map.data(), 4096);
  for (bool mirror : {false, true}) {
    SCOPED_TRACE(mirror);
    // The zero fill makes a byte the builder forgets to set show up as not erased.
    Bytes page(2112, 0x00);
    ASSERT_TRUE(MtdBbtImx51PageBuild(page.data(), 2112, map.data(), 1024, mirror));
    const Bytes pattern =
        mirror ? Bytes{'1', 't', 'b', 'B', 1, 0xFF, 0xFF, 0xFF} : Bytes{'B', 'b', 't', '0', 1, 0xFF, 0xFF, 0xFF};
    const Imx51Page r = ReadImx51(page, 1024);
    EXPECT_EQ(r.pattern, pattern);
    EXPECT_TRUE(r.parityOk);
    for (uint32_t k = 0; k < 2112; ++k) {
      // The pattern takes 512 to 519 and chunk 0's parity 520 to 527. Both are checked above.
      if (k >= 512 && k < 528) continue;
      ASSERT_EQ(page[k], 0xFF) << k;
    }
    // Main and mirror differ in their first four bytes, and the matcher has to reject the other
    // copy's pattern as well as accept its own.
    EXPECT_TRUE(MtdBbtPatternIs(page.data() + 512, mirror));
    EXPECT_FALSE(MtdBbtPatternIs(page.data() + 512, !mirror));
  }
}

// The 1024 map bytes split evenly: 512 in chunk 0 and 512 at the start of chunk 1.
TEST(LinuxMtdBbt, Imx51MapBeyondTwoThousandBlocksGoesToTheNextChunks) {
  const uint32_t blocks = 4096;
  Bytes map(BlockMap2Bytes(blocks));
  BlockMap2Clear(map.data(), blocks);
  // The blocks sit around the split. Block 2047 is in map byte 511, the last of chunk 0, and 2048
  // in byte 512. Blocks 2075 and 2111 are in bytes 518 and 527, which a straight copy of the map
  // would put on the pattern and on chunk 0's parity.
  const uint32_t bad[] = {1, 2047, 2048, 2075, 2111, 3000, 4095};
  for (uint32_t b : bad) BlockMap2Mark(map.data(), blocks, b);
  Bytes page(2112);
  ASSERT_TRUE(MtdBbtImx51PageBuild(page.data(), 2112, map.data(), static_cast<uint32_t>(map.size()), false));
  const Imx51Page r = ReadImx51(page, static_cast<uint32_t>(map.size()));
  EXPECT_EQ(r.map, map);
  EXPECT_EQ(r.pattern, (Bytes{'B', 'b', 't', '0', 1, 0xFF, 0xFF, 0xFF}));
  EXPECT_TRUE(r.parityOk);
  // Block 2048 is the lowest entry of map byte 512, so clearing its two bits turns 0xFF into 0xFC
  // at the first byte of chunk 1.
  EXPECT_EQ(page[528], 0xFC);  // block 2048
  // Chunks 2 and 3 carry nothing: erased with erased parity.
  for (uint32_t k = 1056; k < 2112; ++k) ASSERT_EQ(page[k], 0xFF) << k;
  // The format's own reader has to undo the same split, so a round trip gives the map back without
  // pattern or parity bytes in it.
  Bytes back(map.size());
  ASSERT_TRUE(MtdBbtImx51PageMap(page.data(), 2112, back.data(), static_cast<uint32_t>(back.size())));
  EXPECT_EQ(back, map);

  // The capacity: 512 + 3 x 520 bytes, 8,288 blocks.
  EXPECT_EQ(MtdBbtImx51Capacity(2112), 2072u);
  // One byte over the capacity has to be refused before the page is written, which the 0x5A fill
  // shows.
  Bytes big(2073, 0xFF);
  Bytes untouched(2112, 0x5A);
  EXPECT_FALSE(MtdBbtImx51PageBuild(untouched.data(), 2112, big.data(), 2073, false));
  EXPECT_EQ(untouched, Bytes(2112, 0x5A));
}

TEST(HeaderedBbt, HeaderAndMapPages) {
  Bytes page(2112, 0x5A);
  // Copy number, size and count are little-endian words at 8, 12 and 16. A count with four
  // different bytes shows any mistake in their order.
  HeaderedBbtHeader(page.data(), 2112, 1, kHeaderedBbtSize, 0x01020304);
  EXPECT_EQ(Bytes(page.begin(), page.begin() + 20),
            (Bytes{'B', 'B', 'T', 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x00, 0x02, 0, 0, 0x04, 0x03, 0x02, 0x01}));
  // The header's zero bytes run up to 30, and from 31 on the page is erased.
  for (uint32_t k = 20; k < 31; ++k) EXPECT_EQ(page[k], 0x00) << k;
  for (uint32_t k = 31; k < 2112; ++k) ASSERT_EQ(page[k], 0xFF) << k;
  // None of the values expected below is 9, so a field that the reader leaves unset is noticed.
  uint32_t copy = 9, size = 9, count = 9;
  ASSERT_TRUE(HeaderedBbtHeaderRead(page.data(), &copy, &size, &count));
  EXPECT_EQ(copy, 1u);
  EXPECT_EQ(size, 0x200u);
  EXPECT_EQ(count, 0x01020304u);
  page[2] = 'X';
  EXPECT_FALSE(HeaderedBbtHeaderRead(page.data(), &copy, &size, &count));

  Bytes map(1024, 0xFF);
  map[1] = 0xF3;
  ASSERT_TRUE(HeaderedBbtMapPage(page.data(), 2112, map.data(), 1024));
  EXPECT_TRUE(std::equal(map.begin(), map.end(), page.begin()));
  for (uint32_t k = 1024; k < 2112; ++k) ASSERT_EQ(page[k], 0xFF) << k;
  // A map longer than the page is refused, not cut off.
  EXPECT_FALSE(HeaderedBbtMapPage(page.data(), 512, map.data(), 1024));
}

// The 2-byte code from its definition, bit by bit.
uint16_t Ecc1Reference(const uint8_t* run) {
  // Parity of the chosen bit columns over all 256 bytes, so run must point at that many.
  const auto colParity = [run](std::initializer_list<int> bits) {
    unsigned p = 0;
    for (int j = 0; j < 256; ++j)
      for (int b : bits) p ^= (run[j] >> b) & 1u;
    return p;
  };
  unsigned q = 0;
  // Bits 0 to 2 take the columns whose number has bit 0, 1 or 2 set, and bits 12 and 13 those with
  // bit 0 or 1 clear. Bits 11 and 14 stay 0.
  q |= colParity({1, 3, 5, 7}) << 0;
  q |= colParity({2, 3, 6, 7}) << 1;
  q |= colParity({4, 5, 6, 7}) << 2;
  for (int k = 0; k < 8; ++k) {
    unsigned p = 0;
    for (int j = 0; j < 256; ++j) {
      // Line parity k covers the 128 bytes whose index has bit k set, and goes to code bit 3 + k.
      if (((j >> k) & 1) == 0) continue;
      for (int b = 0; b < 8; ++b) p ^= (run[j] >> b) & 1u;
    }
    q |= p << (3 + k);
  }
  q |= colParity({0, 2, 4, 6}) << 12;
  q |= colParity({0, 1, 4, 5}) << 13;
  unsigned top = 0;
  // Bits 0 and 12 are left out of this sum. For a run with just bit 3 of byte 5 set, bits 0, 1, 3
  // and 5 are set (0x002B). Three of those are summed, so bit 15 is set and the code is 0x802B.
  for (int b : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13}) top ^= (q >> b) & 1u;
  q |= top << 15;
  return static_cast<uint16_t>(q);
}

// Uniform runs of 0x00 and 0xFF both give code 0, since each parity covers an even number of bits.
// The code of an erased run is therefore 00 00, not FF FF.
TEST(HeaderedBbt, TwoByteCodeOfEachRun) {
  Bytes data(512, 0x00);
  uint8_t out[4] = {1, 1, 1, 1};
  NAND_m_Ecc1Calculate(data.data(), out, 512);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{0, 0, 0, 0}));
  std::fill(data.begin(), data.end(), 0xFF);
  NAND_m_Ecc1Calculate(data.data(), out, 512);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{0, 0, 0, 0}));
  uint32_t x = 227;
  for (int k = 0; k < 300; ++k) {
    for (uint8_t& b : data) {
      // A fixed generator gives the same data in each run of the test. Bits 16 to 23 are used
      // because the low bits of such a generator repeat after short periods.
      x = x * 1103515245u + 12345u;
      b = static_cast<uint8_t>(x >> 16);
    }
    if (k < 16) {  // single bits: every parity on its own
      std::fill(data.begin(), data.end(), 0x00);
      // The byte index goes 0, 17, 34 up to 255, so the line parities are hit in different
      // combinations. The second run stays all zero in these rounds.
      data[static_cast<size_t>(k) * 17 % 256] = static_cast<uint8_t>(1u << (k % 8));
    }
    NAND_m_Ecc1Calculate(data.data(), out, 512);
    for (int r = 0; r < 2; ++r) {
      const uint16_t q = Ecc1Reference(data.data() + 256 * r);
      // The code is stored low byte first, two bytes for a run of 256.
      ASSERT_EQ(out[2 * r], q & 0xFF) << k;
      ASSERT_EQ(out[2 * r + 1], q >> 8) << k;
    }
  }
}

// Takes pairs of hex digits in either case, high digit first, with spaces ignored. A last digit
// without a partner would be dropped, and other characters are not checked for.
Bytes HexBytes(const char* text) {
  Bytes out;
  unsigned v = 0;
  int n = 0;
  for (const char* p = text; *p != 0; ++p) {
    if (*p == ' ') continue;
    // Setting bit 0x20 folds upper case to lower, so both 'A' and 'a' give 10.
    v = v << 4 | static_cast<unsigned>(*p <= '9' ? *p - '0' : (*p | 0x20) - 'a' + 10);
    if (++n == 2) {
      out.push_back(static_cast<uint8_t>(v));
      v = 0;
      n = 0;
    }
  }
  return out;
}

TEST(StBbtInfoPage, InformationPagesAsTheBootLoaderReadsThem) {
  const Bytes mainEcc =
      HexBytes("00 72 db 19 57 c4 5a ea 2c 4a 2d 64 f0 28 fa b5 1e 24 90 b6 57 51 f8 df 42 90 1a bb 5d 55 ab 59");
  const Bytes mirrorEcc =
      HexBytes("71 df 01 22 b0 e5 80 95 65 7b 4a 5a a8 9d 02 53 dd 5a af 70 c3 a5 35 3d 76 12 17 07 28 04 cd 05");
  // The code of an erased sector is not 0xFF, so the second sector needs its code written although
  // its data stays erased.
  const Bytes erasedEcc =
      HexBytes("4e 58 0c 7d 69 8f 04 46 3c 7c c2 8e 2a 3e e1 ba ef 92 dd ec e5 65 8c c8 8e f1 65 c0 03 33 d9 30");
  const std::string text = "STMicroelectronics U-Boot (stm24_0120)";
  for (bool mirror : {false, true}) {
    SCOPED_TRACE(mirror);
    Bytes page(2112, 0x00);
    ASSERT_TRUE(StBbtInfoPageBuild(page.data(), 2112, mirror, kStBbtSkipRecipe));
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 8), mirror ? (Bytes{0x31, 0x74, 0x62, 0x42, 1, 0xFF, 0xFF, 0xFF})
                                                            : (Bytes{0x42, 0x62, 0x74, 0x30, 1, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Bytes(page.begin() + 8, page.begin() + 20),
              (Bytes{0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x20, 0x20, 0x20, 0x20}));
    // The text is 38 characters long and fills bytes 20 to 57. Its zero terminator at 58 is
    // checked on its own.
    EXPECT_EQ(std::string(page.begin() + 20, page.begin() + 58), text);
    EXPECT_EQ(page[58], 0x00);
    for (uint32_t k = 59; k < 1024; ++k) ASSERT_EQ(page[k], 0xFF) << k;
    EXPECT_EQ(Bytes(page.begin() + 1024, page.begin() + 1056), mirror ? mirrorEcc : mainEcc);
    for (uint32_t k = 1056; k < 2080; ++k) ASSERT_EQ(page[k], 0xFF) << k;
    EXPECT_EQ(Bytes(page.begin() + 2080, page.end()), erasedEcc);
    EXPECT_EQ(StBbtInfoPageIsMain(page.data(), kStBbtSkipRecipe), !mirror);
    // The stored codes are the code's parity but for the top four bits of
    // their last byte (0 in the mirror's first sector).
    uint8_t ecc[32];
    StBch18Ecc::EncodeSector(page.data(), ecc);
    Bytes want = mirror ? mirrorEcc : mainEcc;
    // The encoder leaves the top four bits of the last byte 0, so the main copy's 0x59 is compared
    // as 0x09.
    want[31] &= 0x0F;
    EXPECT_EQ(Bytes(ecc, ecc + 32), want);
  }
  Bytes page(2112);
  StBbtInfoPageBuild(page.data(), 2112, false, kStBbtSkipRecipe);
  page[5] = 0x00;  // version bytes other than 01 FF: not a table
  EXPECT_FALSE(StBbtInfoPageIsMain(page.data(), kStBbtSkipRecipe));
}

// The 1024 map bytes fill the first data sector. The second is erased but still carries its code
// at 2080.
TEST(StBbtInfoPage, MapPageInTheControllersRawLayout) {
  Bytes map(1024);
  BlockMap2Clear(map.data(), 4096);
  for (uint32_t b : {4u, 5u, 6u, 4095u}) BlockMap2Mark(map.data(), 4096, b);
  Bytes page(2112, 0x00);
  ASSERT_TRUE(StBbtMapPageBuild(page.data(), 2112, map.data(), 1024));
  // The bytes stand in map order, with no pair swapped.
  EXPECT_EQ(page[1], 0xC0);
  EXPECT_EQ(page[1023], 0x3F);
  for (uint32_t j = 0; j < 1024; ++j) ASSERT_EQ(StBbtMapByte(page.data(), j), map[j]) << j;
  for (uint32_t k = 1056; k < 2080; ++k) ASSERT_EQ(page[k], 0xFF) << k;
  uint8_t ecc[32];
  StBch18Ecc::EncodeSector(map.data(), ecc);
  EXPECT_EQ(Bytes(page.begin() + 1024, page.begin() + 1056), Bytes(ecc, ecc + 32));
  Bytes erased(1024, 0xFF);
  StBch18Ecc::EncodeSector(erased.data(), ecc);
  EXPECT_EQ(Bytes(page.begin() + 2080, page.end()), Bytes(ecc, ecc + 32));
  // Two data sectors of 1024 bytes hold 2048 map bytes, so one more has to be refused.
  Bytes big(2049, 0xFF);
  EXPECT_FALSE(StBbtMapPageBuild(page.data(), 2112, big.data(), 2049));

  Bytes pair = {1, 2, 3, 4, 5};
  // A last byte without a partner stays where it is.
  StBbtSwapPairs(pair.data(), 5);
  EXPECT_EQ(pair, (Bytes{2, 1, 4, 3, 5}));
}

TEST(ModeBbtPage, TagCountAndListAsTheirLoaderReadsThem) {
  // Mode4, clean: the tag, 00, FF FF, count + 1 = 01, 00 00, then 0xFF.
  Bytes page(2112, 0x11);
  // With a count of 0 the list pointer may be null.
  ASSERT_TRUE(ModeBbtPageBuild(page.data(), 2112, ModeBbtKind::kMode4, nullptr, 0));
  Bytes want(2112, 0xFF);
  const char tag4[] = "NAND128MMODE4";
  // Copies the 13 letters without the terminator. The zero at byte 13 comes from the fields that
  // follow.
  std::memcpy(want.data(), tag4, 13);
  const uint8_t fields[] = {0x00, 0xFF, 0xFF, 0x01, 0x00, 0x00};
  std::memcpy(want.data() + 13, fields, sizeof fields);
  EXPECT_EQ(page, want);

  // Mode5, bad 7 and 300: a 16-bit count + 1, the list from byte 20.
  const uint32_t two[] = {7, 300};
  ASSERT_TRUE(ModeBbtPageBuild(page.data(), 2112, ModeBbtKind::kMode5, two, 2));
  EXPECT_EQ(std::string(page.begin(), page.begin() + 13), "NAND002GMODE5");
  // The count is stored as 2 + 1 = 3 at byte 16. Block 300 is 0x012C, stored as 2C 01, and the
  // list ends at byte 24.
  EXPECT_EQ(Bytes(page.begin() + 13, page.begin() + 24),
            (Bytes{0x00, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x07, 0x00, 0x2C, 0x01}));
  EXPECT_EQ(page[24], 0xFF);

  // Mode4 keeps the count's low 8 bits; its list starts at byte 19.
  std::vector<uint32_t> many(300);
  for (uint32_t j = 0; j < 300; ++j) many[j] = 1000 + j;
  ASSERT_TRUE(ModeBbtPageBuild(page.data(), 2112, ModeBbtKind::kMode4, many.data(), 300));
  // 301 is 0x12D, so 0x2D is stored, the same as for 44 blocks. The list itself is not shortened:
  // its 600 bytes run from 19 to 618.
  EXPECT_EQ(page[16], 301 & 0xFF);
  EXPECT_EQ(Bytes(page.begin() + 19, page.begin() + 21), (Bytes{0xE8, 0x03}));
  EXPECT_EQ(page[19 + 600], 0xFF);
  // A list past the page's end is refused and the page left alone.
  std::vector<uint32_t> tooMany(1047, 5);
  page.assign(2112, 0x11);
  EXPECT_FALSE(ModeBbtPageBuild(page.data(), 2112, ModeBbtKind::kMode5, tooMany.data(), 1047));
  EXPECT_EQ(page, Bytes(2112, 0x11));
  EXPECT_TRUE(ModeBbtPageBuild(page.data(), 2112, ModeBbtKind::kMode5, tooMany.data(), 1046));
}

// The table starts with a marker word and the entry count, then holds pairs of bad and replacement
// block as 16-bit fields.
TEST(PxaRelocTable, FieldsOnBothBusWidthsAndBackOut) {
  const PxaRelocEntry e[3] = {{10, 4094}, {20, 4093}, {4095, kPxaRelocNone}};
  Bytes page(2112, 0x33);
  ASSERT_TRUE(PxaRelocTableBuild(page.data(), 2112, 16, e, 3, false));
  EXPECT_EQ(Bytes(page.begin(), page.begin() + 16),
            (Bytes{0x4E, 0x52, 0x03, 0x00, 0x0A, 0x00, 0xFE, 0x0F, 0x14, 0x00, 0xFD, 0x0F, 0xFF, 0x0F, 0xFF, 0xFF}));
  // Sixteen reserved entries of 4 bytes after the 4-byte head end at 68. The unused ones must be
  // erased even though the page was full of 0x33.
  for (uint32_t k = 16; k < 68; ++k) ASSERT_EQ(page[k], 0xFF) << k;
  EXPECT_EQ(page[68], 0x33);  // the rest is left to the image
  PxaRelocEntry back[4] = {};
  uint32_t n = 0;
  ASSERT_TRUE(PxaRelocTableParse(page.data(), 2112, false, back, 4, &n));
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(back[1].bad, 20);
  EXPECT_EQ(back[2].repl, kPxaRelocNone);
  // A 16-bit bus: the same words, each field's bytes swapped in the buffer.
  ASSERT_TRUE(PxaRelocTableBuild(page.data(), 2112, 16, e, 1, true));
  // Byte 8 held 0x14 from the build with three entries. It has to be erased again now that the
  // table has one.
  EXPECT_EQ(Bytes(page.begin(), page.begin() + 9), (Bytes{0x52, 0x4E, 0x00, 0x01, 0x00, 0x0A, 0x0F, 0xFE, 0xFF}));
  // Read in the wrong byte order, the marker word does not match, so the parser refuses the table.
  EXPECT_FALSE(PxaRelocTableParse(page.data(), 2112, false, back, 4, &n));
  ASSERT_TRUE(PxaRelocTableParse(page.data(), 2112, true, back, 4, &n));
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(back[0].repl, 4094);
  // More entries than reserved, or a table past the page: refused, page untouched.
  Bytes keep = page;
  EXPECT_FALSE(PxaRelocTableBuild(page.data(), 2112, 2, e, 3, false));
  // 528 entries need 4 + 4 * 528 = 2116 bytes, four more than the page has.
  EXPECT_FALSE(PxaRelocTableBuild(page.data(), 2112, 528, e, 3, false));
  EXPECT_EQ(page, keep);
}

}  // namespace
