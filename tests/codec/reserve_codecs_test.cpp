// Codecs of the reserved-area schemes, each against its published vectors and an
// oracle written from its definition (polynomial division over GF(2) for the
// cyclic codes), and the spare layouts against readers written from their tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bbm/codec/PocketMorySpareEcc.h"
#include "tests/codec/gf2_oracle.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Random(std::mt19937& rng, std::size_t n) {
  Bytes s(n);
  for (auto& b : s) b = static_cast<std::uint8_t>(rng());
  return s;
}

Bytes Hex(const char* text) {
  Bytes out;
  std::string s;
  for (const char* p = text; *p; ++p)
    if (*p != ' ') s += *p;
  for (std::size_t i = 0; i + 1 < s.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoul(s.substr(i, 2), nullptr, 16)));
  return out;
}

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
    ExpectSyndromesSeeOneFlip(PocketMorySpareEcc::Code(), word, rng);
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

}  // namespace
