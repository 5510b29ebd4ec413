// Codecs of the reserved-area schemes, each against its published vectors and an
// oracle written from its definition (polynomial division over GF(2) for the
// cyclic codes), and the spare layouts against readers written from their tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bbm/codec/BCH12.h"
#include "bbm/codec/Bch16M14.h"
#include "bbm/codec/BrcmBch4.h"
#include "bbm/codec/PocketMorySpareEcc.h"
#include "bbm/partition_bbt/Rs10Ecc.h"
#include "bbm/codec/Bch4M13.h"
#include "tests/codec/gf2_oracle.h"
#include "tests/codec/test_bytes.h"
#include "tests/support/gf2m.h"

namespace {

using testbytes::Bytes;
using testbytes::Hex;
using testbytes::Random;

// A single flipped bit of a code word shows in the syndromes; the word itself has none.
void ExpectSyndromesSeeOneFlip(const codec::BchCode& code, Bytes word, std::mt19937& rng) {
  auto syndromes = [&code](const Bytes& w) {
    codec::BchRemainder rem;
    code.Reset(rem);
    code.Update(rem, w.data(), w.size(), codec::BchFeed::MsbFirst());
    std::vector<std::uint32_t> s(static_cast<std::size_t>(2 * code.T()));
    code.Syndromes(rem, s.data());
    bool any = false;
    for (auto v : s) any |= v != 0;
    return any;
  };
  EXPECT_FALSE(syndromes(word));
  const std::size_t bit = rng() % (word.size() * 8);
  word[bit / 8] ^= static_cast<std::uint8_t>(0x80 >> (bit % 8));
  EXPECT_TRUE(syndromes(word)) << "flip at bit " << bit;
}

// ---- PocketMory 7-byte parity and spare layout ---------------------------------------

const char kPocketMoryMask[] = "3CF650C4FC8BFD";

TEST(PocketMorySpareEcc, ParityVectorsAndDivisionByG) {
  struct Case {
    Bytes data;
    const char* parity;
  };
  const Case cases[] = {
      {Bytes(512, 0x00), "00 00 00 00 00 00 00"},
      {Bytes(512, 0xFF), "D7 EC 33 C6 69 53 80"},
      {Bytes{'a', 'b', 'c'}, "86 94 10 26 25 40 C0"},
  };
  for (const Case& c : cases) {
    std::uint8_t p[7];
    PocketMorySpareEcc::enc_reg(static_cast<int>(c.data.size()), c.data.data(), p);
    EXPECT_EQ(Bytes(p, p + 7), Hex(c.parity));
  }
  const auto g = gf2::FromMask(kPocketMoryMask);
  ASSERT_EQ(g.size(), 54u);
  std::mt19937 rng(140);
  for (std::size_t len : {1u, 3u, 44u, 511u, 512u}) {
    const Bytes d = Random(rng, len);
    std::uint8_t p[7];
    PocketMorySpareEcc::enc_reg(static_cast<int>(len), d.data(), p);
    EXPECT_EQ(Bytes(p, p + 7), gf2::Pack(gf2::Remainder(gf2::MsbFirst(d), g))) << len;
    EXPECT_EQ(p[6] & 0x07, 0);
    // The byte step is the parity of one byte.
    std::uint8_t t[7];
    PocketMorySpareEcc::enc_mult(d[0], t);
    EXPECT_EQ(Bytes(t, t + 7), gf2::Pack(gf2::Remainder(gf2::MsbFirst({d[0]}), g)));
    // Data, then the left-aligned parity (its three pad bits zero), is a code word.
    Bytes word = d;
    word.insert(word.end(), p, p + 7);
    ExpectSyndromesSeeOneFlip(PocketMorySpareEcc::Codec().Code(), word, rng);
  }
}

// Reader of the generated spare, from the layout table.
void CheckSpare(const Bytes& main, const Bytes& spare, std::uint8_t kind) {
  const bool big = main.size() == 4096;
  const std::size_t sectors = big ? 8 : 4, first = big ? 24 : 16, block = big ? 88 : 48;
  EXPECT_EQ(Bytes(spare.begin(), spare.begin() + 4), Hex("FF 00 FF FF"));
  for (std::size_t i = 4; i < first; ++i) EXPECT_EQ(spare[i], i == 8 ? (kind == 1 ? 0x00 : 0xFF) : 0xFF) << i;
  const auto g = gf2::FromMask(kPocketMoryMask);
  for (std::size_t s = 0; s < sectors; ++s) {
    const Bytes sector(main.begin() + static_cast<std::ptrdiff_t>(512 * s),
                       main.begin() + static_cast<std::ptrdiff_t>(512 * (s + 1)));
    EXPECT_EQ(Bytes(spare.begin() + static_cast<std::ptrdiff_t>(first + 8 * s),
                    spare.begin() + static_cast<std::ptrdiff_t>(first + 8 * s + 7)),
              gf2::Pack(gf2::Remainder(gf2::MsbFirst(sector), g)));
    EXPECT_EQ(spare[first + 8 * s + 7], 0x00);
  }
  Bytes covered(spare.begin() + 4, spare.begin() + static_cast<std::ptrdiff_t>(block));
  covered.resize(512, 0xFF);
  EXPECT_EQ(
      Bytes(spare.begin() + static_cast<std::ptrdiff_t>(block), spare.begin() + static_cast<std::ptrdiff_t>(block + 7)),
      gf2::Pack(gf2::Remainder(gf2::MsbFirst(covered), g)));
  EXPECT_EQ(spare[block + 7], 0x00);
  EXPECT_EQ(Bytes(spare.begin() + static_cast<std::ptrdiff_t>(block + 8),
                  spare.begin() + static_cast<std::ptrdiff_t>(block + 16)),
            Bytes(spare.begin() + static_cast<std::ptrdiff_t>(block),
                  spare.begin() + static_cast<std::ptrdiff_t>(block + 8)));
}

TEST(PocketMorySpareEcc, SpareLayoutsBySizeAndKind) {
  std::mt19937 rng(141);
  for (std::size_t mainBytes : {2048u, 4096u}) {
    const Bytes main = Random(rng, mainBytes);
    const std::size_t need = mainBytes == 2048 ? 64 : 104;
    Bytes spares[2];
    for (std::uint8_t kind : {0, 1}) {
      Bytes spare(need + 8, 0x5A);  // bytes past the layout keep what the caller put there
      ASSERT_TRUE(PocketMorySpareEcc::MakeSpareData(main.data(), static_cast<std::uint32_t>(mainBytes), spare.data(),
                                                    static_cast<std::uint32_t>(spare.size()), kind));
      CheckSpare(main, spare, kind);
      EXPECT_EQ(Bytes(spare.end() - 8, spare.end()), Bytes(8, 0x5A));
      spares[kind] = spare;
    }
    // The kinds differ in the mark and in the spare block's parity (and its copy) only.
    const std::ptrdiff_t block = mainBytes == 2048 ? 48 : 88;
    for (std::size_t i = 0; i < need; ++i) {
      const auto at = static_cast<std::ptrdiff_t>(i);
      const bool differs = at == 8 || (at >= block && at < block + 7) || (at >= block + 8 && at < block + 15);
      if (!differs) {
        EXPECT_EQ(spares[0][i], spares[1][i]) << i;
      }
    }
    EXPECT_NE(Bytes(spares[0].begin() + block, spares[0].begin() + block + 7),
              Bytes(spares[1].begin() + block, spares[1].begin() + block + 7));
    // A spare shorter than the layout is refused and left alone.
    Bytes shortSpare(need - 1, 0x5A);
    EXPECT_FALSE(PocketMorySpareEcc::MakeSpareData(main.data(), static_cast<std::uint32_t>(mainBytes),
                                                   shortSpare.data(), static_cast<std::uint32_t>(shortSpare.size()),
                                                   0));
    EXPECT_EQ(shortSpare, Bytes(need - 1, 0x5A));
  }
  // Other main sizes: FF 00 FF FF only.
  const Bytes main = Random(rng, 512);
  Bytes spare(16, 0x5A);
  ASSERT_TRUE(PocketMorySpareEcc::MakeSpareData(main.data(), 512, spare.data(), 16, 1));
  Bytes want(16, 0x5A);
  want[0] = 0xFF, want[1] = 0x00, want[2] = 0xFF, want[3] = 0xFF;
  EXPECT_EQ(spare, want);
}

// ---- BCH adapters of the table pages -------------------------------------------------

// The generator masks the codecs are given are the products of minimal polynomials the
// engine derives from each field (times x + 1 for the PocketMory code).
TEST(ReserveBch, GeneratorMasksAreTheNarrowSenseProducts) {
  struct Case {
    int m;
    std::uint32_t poly;
    int t;
    const char* mask;
    bool timesXPlus1;
  };
  const Case cases[] = {
      {14, 0x5803, 4, "1B98B3A06375B75", false},
      {13, 0x201B, 4, "14523043AB86AB", false},
      {13, 0x201B, 12, "1E4873256115A56784A6940A4C6E6D7E1205E051", false},
      {14, 0x7303, 16, "1CBBA8CE653229AF0ACEB33C271276FDD32E44132399B847E7C31D337", false},
      {13, 0x201B, 4, kPocketMoryMask, true},
  };
  for (const Case& c : cases) {
    const codec::GaloisField f(c.m, c.poly);
    const codec::BchCode derived(f, c.t);
    std::vector<int> g;
    for (int i = 0; i <= derived.ParityBits(); ++i) g.push_back(derived.GeneratorCoeff(i));
    if (c.timesXPlus1) {
      std::vector<int> h(g.size() + 1, 0);
      for (std::size_t i = 0; i < g.size(); ++i) h[i] ^= g[i], h[i + 1] ^= g[i];
      g = h;
    }
    EXPECT_EQ(g, gf2::FromMask(c.mask)) << c.mask;
  }
}

struct BchCase {
  const char* name;
  const codec::BchCode& code;
  const char* mask;
  std::size_t dataBytes;
  int lead;  // zero bits before the stored remainder (right-aligned forms)
  void (*encode)(const Bytes& data, std::uint8_t* parity);
  int parityBytes;
};

const BchCase kBchCases[] = {
    {"BrcmBch4", BrcmBch4::Codec().Code(), "1B98B3A06375B75", 521, 0,
     [](const Bytes& d, std::uint8_t* p) { BrcmBch4::Encode(d.data(), d.data() + 512, p); }, 7},
    {"BrcmBch4 52-bit", Bch4M13::CodeT4(), "14523043AB86AB", 521, 4,
     [](const Bytes& d, std::uint8_t* p) { BrcmBch4::Encode52(d.data(), p); }, 7},
    {"BCH12", BCH12::Codec().Code(), "1E4873256115A56784A6940A4C6E6D7E1205E051", 518, 0,
     [](const Bytes& d, std::uint8_t* p) { BCH12::Encode(d.data(), d.size(), p); }, 20},
    {"BCH-16", Bch16M14::Codec().Code(), "1CBBA8CE653229AF0ACEB33C271276FDD32E44132399B847E7C31D337", 1024, 0,
     [](const Bytes& d, std::uint8_t* p) {
       std::memset(p, 0, 28);
       Bch16M14::ECC_Calculate(d.data(), p);
     },
     28},
};

TEST(ReserveBch, Vectors) {
  auto withOnes = [](std::size_t zeros, std::size_t ones) {
    Bytes d(zeros, 0x00);
    d.resize(zeros + ones, 0xFF);
    return d;
  };
  struct Case {
    int codec;
    Bytes data;
    const char* parity;
  };
  const Case cases[] = {
      {0, withOnes(512, 9), "EE 94 23 4B A3 78 19"},
      {0, Bytes(521, 0xFF), "5A 5C A9 0D 3F 49 C0"},
      {0, Bytes(521, 0x00), "00 00 00 00 00 00 00"},
      {1, withOnes(512, 9), "09 2F 23 D9 17 CE F6"},  // the nine 0xFF are the code's constant
      {2, Bytes(518, 0x00), "00000000000000000000000000000000000000 00"},
      {2, Bytes(518, 0xFF), "40 3E 2B 9B A1 82 43 E4 56 51 D5 8A CE 79 77 4F C0 0A 5A 60"},
      {3, Bytes(1024, 0x00), "00000000000000000000000000000000000000000000000000000000"},
      {3, Bytes(1024, 0xFF), "FB F8 5F EB 91 84 EB 5B 43 0C 3D 11 AC 95 86 80 36 84 95 C7 BF 1B 42 9A 57 61 C2 7E"},
  };
  for (const Case& c : cases) {
    const BchCase& k = kBchCases[c.codec];
    std::uint8_t p[28];
    k.encode(c.data, p);
    EXPECT_EQ(Bytes(p, p + k.parityBytes), Hex(c.parity)) << k.name;
  }
  std::uint8_t p[20];
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  BCH12::Encode(abc, 3, p);
  EXPECT_EQ(Bytes(p, p + 20), Hex("E1 B2 1F A6 84 74 C5 5E 41 A1 B5 B6 F7 0B 96 54 6A 94 C7 10"));
  // The BCH-16 writer ORs into its field.
  std::uint8_t f[28];
  std::memset(f, 0x80, sizeof f);
  Bch16M14::ECC_Calculate(Bytes(1024, 0x00).data(), f);
  EXPECT_EQ(Bytes(f, f + 28), Bytes(28, 0x80));
}

TEST(ReserveBch, DivisionByTheGeneratorAndOneFlip) {
  std::mt19937 rng(34);
  for (const BchCase& k : kBchCases) {
    const auto g = gf2::FromMask(k.mask);
    for (int round = 0; round < 4; ++round) {
      Bytes d = Random(rng, k.dataBytes);
      if (k.lead) std::fill(d.begin() + 512, d.end(), 0xFF);  // the 52-bit member's constant tail
      std::uint8_t p[28];
      k.encode(d, p);
      gf2::Bits msg = gf2::MsbFirst(d);
      msg.resize(msg.size() + static_cast<std::size_t>(k.lead), 0);
      EXPECT_EQ(Bytes(p, p + k.parityBytes), gf2::Pack(gf2::Remainder(msg, g), k.lead)) << k.name;
      Bytes word = d;
      word.insert(word.end(), p, p + k.parityBytes);
      ExpectSyndromesSeeOneFlip(k.code, word, rng);
    }
  }
}

TEST(ReserveBch, SpareAreaSectors) {
  // Filler page: zero main, 0xFF spare: every chunk FF x9 then the code.
  Bytes main(2048, 0x00), spare(64, 0xFF);
  ASSERT_TRUE(BrcmBch4::SetSpareAreaValues(main.data(), 2048, spare.data(), 64));
  for (int s = 0; s < 4; ++s)
    EXPECT_EQ(Bytes(spare.begin() + 16 * s, spare.begin() + 16 * s + 16),
              Hex("FF FF FF FF FF FF FF FF FF EE 94 23 4B A3 78 19"));
  // The 52-bit member reads none of the chunk.
  std::mt19937 rng(132);
  main = Random(rng, 2048);
  Bytes a = Random(rng, 64), b = Random(rng, 64);
  ASSERT_TRUE(BrcmBch4::SetSpareAreaValues52(main.data(), 2048, a.data(), 64));
  ASSERT_TRUE(BrcmBch4::SetSpareAreaValues52(main.data(), 2048, b.data(), 64));
  for (int s = 0; s < 4; ++s) {
    std::uint8_t p[7];
    BrcmBch4::Encode52(main.data() + 512 * s, p);
    EXPECT_EQ(Bytes(a.begin() + 16 * s + 9, a.begin() + 16 * s + 16), Bytes(p, p + 7));
    EXPECT_EQ(Bytes(b.begin() + 16 * s + 9, b.begin() + 16 * s + 16), Bytes(p, p + 7));
  }
  // Layouts outside whole sectors with 16-byte chunks are refused untouched.
  Bytes untouched(63, 0x5A);
  EXPECT_FALSE(BrcmBch4::SetSpareAreaValues(main.data(), 2048, untouched.data(), 63));
  EXPECT_FALSE(BrcmBch4::SetSpareAreaValues52(main.data(), 2000, untouched.data(), 63));
  EXPECT_EQ(untouched, Bytes(63, 0x5A));
}

// ---- Reed-Solomon sectors of the block-0 RBA table --------------------------------------

const gf2m::Field kGf10{10, 0x409};  // x^10 + x^3 + 1

// The code word of a sector (its 518 symbols in index-XOR-1 order, then p0 .. p7 read
// back from the five little-endian words) evaluated at alpha^j by Horner's rule.
std::uint32_t SectorWordAt(const Bytes& sector, int j) {
  std::vector<std::uint32_t> c;
  for (int i = 0; i < 518; ++i) c.push_back(sector[static_cast<std::size_t>(i ^ 1)]);
  std::vector<int> stream;
  for (int w = 0; w < 5; ++w) {
    const unsigned word = sector[518 + 2 * w] | (sector[519 + 2 * w] << 8);
    for (int k = 15; k >= 0; --k) stream.push_back((word >> k) & 1);
  }
  for (int p = 0; p < 8; ++p) {
    std::uint32_t v = 0;
    for (int k = 0; k < 10; ++k)
      v = (v << 1) | static_cast<std::uint32_t>(stream[static_cast<std::size_t>(10 * p + k)]);
    c.push_back(v);
  }
  return kGf10.Eval(c, kGf10.Pow(static_cast<std::uint32_t>(j)));
}

TEST(Rs10Sector, VectorsAndRoots) {
  Bytes zero(528, 0x00);
  std::fill(zero.begin() + 512, zero.begin() + 518, 0xFF);
  Bytes ramp(528, 0x00);
  for (int n = 0; n < 512; ++n) ramp[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>((7 * n + 3) % 256);
  for (int n = 0; n < 6; ++n) ramp[static_cast<std::size_t>(512 + n)] = static_cast<std::uint8_t>(0x11 * n);
  struct Case {
    Bytes sector;
    const char* parity;
  };
  std::mt19937 rng(131);
  const Case cases[] = {{zero, "83 5D 1B FB F9 E3 C5 0A D1 CA"}, {ramp, "EE C6 C7 28 B3 33 BF 7A 01 57"}};
  for (Case c : cases) {
    Rs10Ecc::EncodeSector(c.sector.data());
    EXPECT_EQ(Bytes(c.sector.begin() + 518, c.sector.end()), Hex(c.parity));
  }
  for (int round = 0; round < 4; ++round) {
    Bytes s = Random(rng, 528);
    const Bytes before(s.begin(), s.begin() + 518);
    Rs10Ecc::EncodeSector(s.data());
    EXPECT_EQ(Bytes(s.begin(), s.begin() + 518), before);
    for (int j = 1; j <= 8; ++j) EXPECT_EQ(SectorWordAt(s, j), 0u) << "alpha^" << j;
    s[rng() % 518] ^= 0x01;
    EXPECT_NE(SectorWordAt(s, 1), 0u);
  }
}

}  // namespace
