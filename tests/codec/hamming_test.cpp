/*
 * Tests the 3-byte, 6-byte and i.MX NFC Hamming encoders on 512-byte sectors, plus the short i.MX
 * code and SealChunk. Helper functions run one encoder each and return its code as a value, which
 * matters for EccGen3 and make_ecc_512 because both leave their result in the shared array
 * ecc_gen. The checks rest on linearity: XORing the codes from before and after a bit flip leaves
 * only the effect of that flip, from which byte index and bit position are read back. The 6-byte
 * code is also compared with Reference6, a slow version built here.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "bbm/BBMgr_ECC.h"
#include "bbm/codec/HammingEcc6Byte.h"
#include "bbm/codec/ImxNfcHammingEcc.h"

namespace {

using Sector = std::vector<unsigned char>;
using Code3 = std::array<unsigned char, 3>;
using Code6 = std::array<unsigned char, 6>;

// An `at` outside the sector leaves it uniformly filled instead of writing past the end.
Sector With(std::size_t n, std::size_t at, unsigned char v, unsigned char fill = 0) {
  Sector s(n, fill);
  if (at < n) s[at] = v;
  return s;
}

Sector Random(std::mt19937& rng, std::size_t n) {
  Sector s(n);
  for (auto& b : s) b = static_cast<unsigned char>(rng());
  return s;
}

// The code is copied out of ecc_gen right away, because the next EccGen3 or make_ecc_512 call
// overwrites it.
Code3 Gen3(const Sector& s, bool complement = false) {
  EccGen3(s.data(), complement);
  return {ecc_gen[0], ecc_gen[1], ecc_gen[2]};
}

Code3 Make512(const Sector& s) {
  make_ecc_512(s.data());
  return {ecc_gen[0], ecc_gen[1], ecc_gen[2]};
}

Code3 GenS(const Sector& s) {
  Code3 c{};
  EccGen_S(s.data(), c.data());
  return c;
}

Code6 Gen6(const Sector& s, unsigned char width) {
  Code6 c{};
  ECC_Monahans_6BYTE(s.data(), c.data(), width);
  return c;
}

int Popcount(std::uint32_t v) {
  int n = 0;
  // v & (v - 1) clears the lowest set bit, so the loop runs once per one bit.
  for (; v; v &= v - 1) ++n;
  return n;
}

// ---- 3-byte family -------------------------------------------------------------

TEST(HammingEcc3Byte, WorkedValues) {
  // Byte 1 differs from byte 0 in address bit 0 alone, so the lowest pair changes from 01 to 10
  // and 0x55 becomes 0x56. In the make512 column the two lowest pairs have their halves exchanged,
  // giving 0x5A and 0x59. The genS column is the complement of gen3.
  const struct {
    const char* what;
    Sector s;
    Code3 gen3, make512, genS;
  } cases[] = {
      {"zeros", Sector(512, 0), {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}},
      {"01 at 0", With(512, 0, 0x01), {0x55, 0x55, 0x55}, {0x5A, 0x55, 0x55}, {0xAA, 0xAA, 0xAA}},
      {"01 at 1", With(512, 1, 0x01), {0x56, 0x55, 0x55}, {0x59, 0x55, 0x55}, {0xA9, 0xAA, 0xAA}},
      {"02 at 0", With(512, 0, 0x02), {0x55, 0x55, 0x59}, {0x5A, 0x55, 0x59}, {0xAA, 0xAA, 0xA6}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Gen3(c.s), c.gen3) << c.what;
    EXPECT_EQ(Make512(c.s), c.make512) << c.what;
    EXPECT_EQ(GenS(c.s), c.genS) << c.what;
  }
}

// Linearity means that the code of a XOR b is the XOR of both codes, so a syndrome depends on the
// error pattern and not on the stored data. It holds for the plain form only; complementing all
// three codes would leave one inversion over.
TEST(HammingEcc3Byte, ComplementAndLinearity) {
  std::mt19937 rng(3);
  for (int round = 0; round < 20; ++round) {
    const Sector a = Random(rng, 512), b = Random(rng, 512);
    Sector x(512);
    for (int i = 0; i < 512; ++i) x[i] = a[i] ^ b[i];
    const Code3 ca = Gen3(a), cb = Gen3(b), cx = Gen3(x), na = Gen3(a, true);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(cx[i], ca[i] ^ cb[i]);
      EXPECT_EQ(na[i], static_cast<unsigned char>(~ca[i]));
      EXPECT_EQ(GenS(a)[i], na[i]);
    }
  }
}

// A single flipped bit flips one bit of every P and C pair; the P1 and C1 halves read
// out its byte index and bit position, which is what a corrector relies on.
TEST(HammingEcc3Byte, EverySingleBitFlipLocatesItself) {
  std::mt19937 rng(11);
  const Sector base = Random(rng, 512);
  const Code3 c0 = Gen3(base);
  for (int k = 0; k < 512; ++k) {
    for (int b = 0; b < 8; ++b) {
      Sector s = base;
      s[k] ^= static_cast<unsigned char>(1u << b);
      const Code3 c = Gen3(s);
      // The three difference bytes form one 24-bit value, lowest byte first: nine address pairs in
      // bits 0 to 17 and three bit-position pairs in bits 18 to 23.
      const std::uint32_t d =
          std::uint32_t(c[0] ^ c0[0]) | std::uint32_t(c[1] ^ c0[1]) << 8 | std::uint32_t(c[2] ^ c0[2]) << 16;
      // Twelve pairs with one changed bit each. The complement setting would not matter here, as
      // it cancels in the XOR.
      ASSERT_EQ(Popcount(d), 12) << k << "/" << b;
      int index = 0, bit = 0;
      for (int j = 0; j < 9; ++j) {
        ASSERT_NE((d >> (2 * j)) & 1u, (d >> (2 * j + 1)) & 1u);  // exactly one of each pair
        // The upper bit of pair j changes when address bit j is set. For byte 1, bit 0 the
        // difference is 0x555556, where only pair 0 has its upper bit set, so index is 1.
        index |= int((d >> (2 * j + 1)) & 1u) << j;
      }
      for (int m = 0; m < 3; ++m) bit |= int((d >> (19 + 2 * m)) & 1u) << m;
      ASSERT_EQ(index, k);
      ASSERT_EQ(bit, b);
    }
  }
}

// ---- 6-byte PXA3xx code --------------------------------------------------------

// The code straight from its definition: planes, column groups, line parities, interleave.
Code6 Reference6(const Sector& s, int width) {
  // One mask per column group, bit c standing for column c of a plane; neighbours are complements.
  static const unsigned kGroups[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
  unsigned seq[2][22] = {};
  for (int p = 0; p < 2; ++p) {
    unsigned cp[6] = {}, lp[16] = {};
    for (int i = 0; i < 256; ++i) {
      // Width 2 takes the first byte of each pair as the high one, width 1 as the low one.
      const unsigned w = width == 2 ? (s[2 * i] << 8 | s[2 * i + 1]) : (s[2 * i] | s[2 * i + 1] << 8);
      unsigned row = 0;
      for (int c = 0; c < 8; ++c) {
        // Plane 0 collects the even bits of the word and plane 1 the odd ones, so each plane has
        // eight columns per word.
        const unsigned bit = (w >> (2 * c + p)) & 1u;
        row ^= bit;
        for (int g = 0; g < 6; ++g)
          if (kGroups[g] & (1u << c)) cp[g] ^= bit;
      }
      // For each bit k of the word index, the row parity goes into the even entry if the bit is
      // clear and the odd entry if it is set.
      for (int k = 0; k < 8; ++k) lp[2 * k + ((i >> k) & 1)] ^= row;
    }
    // All halves for a clear index bit come first, then all halves for a set one, so partners lie
    // eleven places apart.
    const unsigned order[22] = {cp[0], cp[2], cp[4], lp[0], lp[2], lp[4], lp[6], lp[8], lp[10], lp[12], lp[14],
                                cp[1], cp[3], cp[5], lp[1], lp[3], lp[5], lp[7], lp[9], lp[11], lp[13], lp[15]};
    for (int n = 0; n < 22; ++n) seq[p][n] = order[n];
  }
  Code6 c{};
  for (int n = 0; n < 22; ++n)
    for (int p = 0; p < 2; ++p)
      if (seq[p][n]) c[(2 * n + p) / 8] |= static_cast<unsigned char>(1u << ((2 * n + p) % 8));
  return c;
}

// Bit 0 of byte 0 is column 0 of plane 0 in word 0 and sets entries 0 to 10 there, that is the
// even code bits 0 to 20: 55 55 15. Bit 7 of byte 511 is column 7 of plane 1 in word 255 and sets
// entries 11 to 21, the odd bits 23 to 43: 80 AA AA 0A.
TEST(HammingEcc6Byte, WorkedValues) {
  const struct {
    const char* what;
    Sector s;
    unsigned char width;
    Code6 code;
  } cases[] = {
      {"ff w1", Sector(512, 0xFF), 1, {0, 0, 0, 0, 0, 0}},
      {"ff w2", Sector(512, 0xFF), 2, {0, 0, 0, 0, 0, 0}},
      {"zeros w1", Sector(512, 0x00), 1, {0, 0, 0, 0, 0, 0}},
      {"byte0=01 w1", With(512, 0, 0x01), 1, {0x55, 0x55, 0x15, 0x00, 0x00, 0x00}},
      {"byte1=01 w1", With(512, 1, 0x01), 1, {0x45, 0x55, 0x15, 0x04, 0x00, 0x00}},
      {"byte0=01 w2", With(512, 0, 0x01), 2, {0x45, 0x55, 0x15, 0x04, 0x00, 0x00}},
      {"byte511=80 w1", With(512, 511, 0x80), 1, {0x00, 0x00, 0x80, 0xAA, 0xAA, 0x0A}},
  };
  for (const auto& c : cases) EXPECT_EQ(Gen6(c.s, c.width), c.code) << c.what;
}

TEST(HammingEcc6Byte, MatchesDefinitionAndIsLinear) {
  std::mt19937 rng(5);
  for (unsigned char width : {1, 2}) {
    for (int round = 0; round < 30; ++round) {
      const Sector a = Random(rng, 512), b = Random(rng, 512);
      Sector x(512);
      for (int i = 0; i < 512; ++i) x[i] = a[i] ^ b[i];
      const Code6 ca = Gen6(a, width), cb = Gen6(b, width), cx = Gen6(x, width);
      ASSERT_EQ(ca, Reference6(a, width)) << int(width);
      EXPECT_EQ(ca[5] & 0xF0, 0);
      for (int i = 0; i < 6; ++i) EXPECT_EQ(cx[i], ca[i] ^ cb[i]);
    }
  }
}

// Width 2 reads the words high byte first, where swapping bytes in place would show up as a
// changed copy.
TEST(HammingEcc6Byte, LeavesInputUnchanged) {
  std::mt19937 rng(9);
  const Sector a = Random(rng, 512);
  Sector copy = a;
  Gen6(copy, 2);
  EXPECT_EQ(copy, a);
}

// ---- i.MX NFC code -------------------------------------------------------------

TEST(ImxNfcHammingEcc, ErasedAndZeroRunsGiveAllOnes) {
  // Every parity group holds an even number of ones in both runs, so the parities are zero and the
  // stored complement is all ones, 24 bits here and 10 bits for the 3-byte code.
  EXPECT_EQ(ImxNfcHammingEcc::make_ecc_512byte(Sector(512, 0xFF).data()), 0xFFFFFFul);
  EXPECT_EQ(ImxNfcHammingEcc::make_ecc_512byte(Sector(512, 0x00).data()), 0xFFFFFFul);
  EXPECT_EQ(ImxNfcHammingEcc::make_ecc_3byte(Sector(3, 0xFF).data()), 0x3FFul);  // stored FF 03
  EXPECT_EQ(ImxNfcHammingEcc::make_ecc_3byte(Sector(3, 0x00).data()), 0x3FFul);
}

// The XOR of the codes before and after a single flip reads out byte index and bit.
TEST(ImxNfcHammingEcc, SingleFlipReadsOutIndexAndBit) {
  std::mt19937 rng(13);
  const Sector base = Random(rng, 512);
  const unsigned long c0 = ImxNfcHammingEcc::make_ecc_512byte(base.data());
  for (int i = 0; i < 512; ++i) {
    for (int b = 0; b < 8; ++b) {
      Sector s = base;
      s[i] ^= static_cast<unsigned char>(1u << b);
      const unsigned long d = ImxNfcHammingEcc::make_ecc_512byte(s.data()) ^ c0;
      // LP(k,0)/LP(k,1) pairs: k = 1..8 at bits 2(k-1), 2(k-1)+1; k = 0 at bits 22, 23.
      int index = 0;
      for (int k = 0; k <= 8; ++k) {
        // The pair for address bit 0 sits at the top of the value, behind the column parities,
        // while the other eight start at bit 0.
        const int lo = k == 0 ? 22 : 2 * (k - 1);
        ASSERT_NE((d >> lo) & 1ul, (d >> (lo + 1)) & 1ul) << i << "/" << b;
        index |= int((d >> (lo + 1)) & 1ul) << k;
      }
      const unsigned cp = (d >> 16) & 0x3Fu;
      // Compares the even bits with the inverted odd ones, which match only if one bit of each
      // pair changed. For bit 0 cp is 0x15, and ~cp >> 1 & 0x15 is 0x15 too.
      ASSERT_EQ(cp & 0x15u, ~cp >> 1 & 0x15u);  // CP0/CP1, CP2/CP3, CP4/CP5 flip in pairs
      const int bit = int((cp >> 1) & 1u) | int((cp >> 3) & 1u) << 1 | int((cp >> 5) & 1u) << 2;
      ASSERT_EQ(index, i);
      ASSERT_EQ(bit, b);
    }
  }
  // The 3-byte code: index bits 0 and 1 and the bit position.
  const Sector sp0(3, 0x5A);
  const unsigned long s0 = ImxNfcHammingEcc::make_ecc_3byte(sp0.data());
  for (int i = 0; i < 3; ++i) {
    for (int b = 0; b < 8; ++b) {
      Sector sp = sp0;
      sp[i] ^= static_cast<unsigned char>(1u << b);
      const unsigned long d = ImxNfcHammingEcc::make_ecc_3byte(sp.data()) ^ s0;
      // Address bit 0 is read from bit 9 and address bit 1 from bit 1, so a flip in byte 2 leaves
      // bit 9 alone and sets bit 1.
      EXPECT_EQ(int((d >> 9) & 1ul) | int((d >> 1) & 1ul) << 1, i);
      EXPECT_EQ(int((d >> 3) & 1ul) | int((d >> 5) & 1ul) << 1 | int((d >> 7) & 1ul) << 2, b);
      EXPECT_EQ(d >> 10, 0ul);
    }
  }
}

TEST(ImxNfcHammingEcc, SealChunkPlacesCodesLowByteFirstAndKeepsTheRest) {
  std::mt19937 rng(17);
  Sector chunk = Random(rng, ImxNfcHammingEcc::kChunkBytes);
  const Sector before = chunk;
  ImxNfcHammingEcc::SealChunk(chunk.data());
  // Both codes are computed from the copy taken before sealing; the second covers bytes 512 to
  // 514.
  const unsigned long d = ImxNfcHammingEcc::make_ecc_512byte(before.data());
  const unsigned long s = ImxNfcHammingEcc::make_ecc_3byte(before.data() + 512);
  EXPECT_EQ(chunk[518], d & 0xFF);
  EXPECT_EQ(chunk[519], (d >> 8) & 0xFF);
  EXPECT_EQ(chunk[520], (d >> 16) & 0xFF);
  EXPECT_EQ(chunk[521], s & 0xFF);
  EXPECT_EQ(chunk[522], (s >> 8) & 0xFF);
  for (int i = 0; i < ImxNfcHammingEcc::kChunkBytes; ++i) {
    if (i < 518 || i > 522) {
      EXPECT_EQ(chunk[i], before[i]) << i;
    }
  }
  Sector erased(ImxNfcHammingEcc::kChunkBytes, 0xFF);
  ImxNfcHammingEcc::SealChunk(erased.data());
  // The short code fills just ten bits, so an erased chunk ends in 03 at byte 522 and not in FF.
  for (int i = 518; i <= 522; ++i) EXPECT_EQ(erased[i], i == 522 ? 0x03 : 0xFF) << i;
}

}  // namespace
