// The block-0 table scheme's general BCH encoder: the t = 8 GF(2^13) code
// against the bit-serial division by the generator text its format gives
// (message bit 0 first, parity packed from bit 0), the format's all-0xFF
// vectors, and for every t and both fields a code word whose roots
// alpha^1 .. alpha^2t are checked with the tests' own field arithmetic, one
// flipped bit breaking them; other t and fields refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/codec/Bch8m3.h"
#include "tests/codec/bch8m3_oracle.h"
#include "tests/codec/test_bytes.h"
#include "tests/support/gf2m.h"

namespace {

using testbytes::Bytes;

using bch8m3::LsbFirst;
using bch8m3::PackLsb;

TEST(Bch8m3, T8MatchesTheGeneratorTextAndTheFormatsVectors) {
  const std::vector<int> g = bch8m3::G8();
  const codec::BchCode* code = Bch8m3::Code(0, 8);
  ASSERT_NE(code, nullptr);
  ASSERT_EQ(code->ParityBits(), 104);
  for (int i = 0; i <= 104; ++i) EXPECT_EQ(code->GeneratorCoeff(i), g[static_cast<size_t>(i)]) << i;

  std::mt19937 rng(307);
  for (uint32_t bits : {4192u, 4096u, 4093u}) {
    const Bytes d = testbytes::Random(rng, 524);
    Bytes p(13, 0);
    ASSERT_TRUE(Bch8m3::CalcBCH8m3ECC(8, bits, 0, d.data(), p.data()));
    EXPECT_EQ(p, PackLsb(gf2::Remainder(LsbFirst(d.data(), bits), g))) << bits;
  }
  Bytes p(13, 0);
  ASSERT_TRUE(Bch8m3::CalcBCH8m3ECC(8, 4192, 0, Bytes(524, 0xFF).data(), p.data()));
  EXPECT_EQ(p, testbytes::Hex("9C D3 A4 F7 6B B6 CD C8 80 0E C8 FA 47"));
  ASSERT_TRUE(Bch8m3::CalcBCH8m3ECC(8, 4096, 0, Bytes(512, 0xFF).data(), p.data()));
  EXPECT_EQ(p, testbytes::Hex("08 75 8B 6F 48 36 A6 BC 16 61 58 DB 52"));
}

TEST(Bch8m3, EveryTAndFieldGivesACodeWordWithTheBchRoots) {
  const gf2m::Field fields[] = {{13, 0x201B}, {14, 0x402B}};
  std::mt19937 rng(40);
  for (int field = 0; field < 2; ++field) {
    for (int t = 2; t <= 40; t += 2) {
      SCOPED_TRACE(testing::Message() << "field " << field << " t " << t);
      const codec::BchCode* code = Bch8m3::Code(field, t);
      ASSERT_NE(code, nullptr);
      const int deg = fields[field].m * t;
      ASSERT_EQ(code->ParityBits(), deg);
      const Bytes d = testbytes::Random(rng, 64);
      Bytes p(static_cast<size_t>((deg + 7) / 8), 0);
      ASSERT_TRUE(Bch8m3::CalcBCH8m3ECC(t, 512, field, d.data(), p.data()));
      gf2::Bits word = LsbFirst(d.data(), 512);
      const gf2::Bits parity = LsbFirst(p.data(), static_cast<uint32_t>(deg));
      word.insert(word.end(), parity.begin(), parity.end());
      for (uint32_t j = 1; j <= 2u * t; ++j) ASSERT_EQ(fields[field].Eval(word, fields[field].Pow(j)), 0u) << j;
      word[100] ^= 1;
      bool seen = false;
      for (uint32_t j = 1; j <= 2u * t; ++j) seen = seen || fields[field].Eval(word, fields[field].Pow(j)) != 0;
      EXPECT_TRUE(seen);
    }
  }
}

TEST(Bch8m3, OtherTAndFieldsAreRefused) {
  Bytes p(80, 0xEE);
  for (auto [t, field] : {std::pair{0, 0}, {1, 0}, {7, 0}, {42, 1}, {8, 2}, {8, -1}}) {
    EXPECT_FALSE(Bch8m3::CalcBCH8m3ECC(t, 512, field, Bytes(64, 0).data(), p.data())) << t << " " << field;
    EXPECT_EQ(Bch8m3::Code(field, t), nullptr);
  }
  EXPECT_EQ(p, Bytes(80, 0xEE));
}

}  // namespace
