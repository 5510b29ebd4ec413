// The BCH-12 sector code of the serial-number refresh scheme against the
// bit-serial encoder its format spells out (message array element i = the
// coefficient of x^i, register R[0..167]), its generator against the product
// of the minimal polynomials, and one flipped bit in the engine's syndromes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "bbm/codec/Bch12M14.h"
#include "tests/codec/gf2_oracle.h"
#include "tests/codec/plq_bch_oracle.h"
#include "tests/codec/test_bytes.h"

namespace {

using plqbch::kG14_12;
using plqbch::SerialEncode;
using testbytes::Bytes;

TEST(PlqBch12, GeneratorIsTheProductOfTheMinimalPolynomials) {
  const codec::GaloisField gf(14, 0x4443);
  ASSERT_TRUE(gf.Valid());
  const codec::BchCode product(gf, 12);
  ASSERT_EQ(product.ParityBits(), 168);
  const std::vector<int> g = gf2::FromMask(kG14_12);
  for (int i = 0; i <= 168; ++i) EXPECT_EQ(product.GeneratorCoeff(i), g[static_cast<size_t>(i)]) << i;
  EXPECT_TRUE(Bch12M14::Codec().Valid());
}

TEST(PlqBch12, MatchesTheBitSerialEncoder) {
  std::mt19937 rng(269);
  struct Case {
    Bytes data, spare;
  };
  std::vector<Case> cases = {{Bytes(1024, 0xFF), Bytes(32, 0xFF)}, {Bytes(1024, 0x00), Bytes(32, 0xFF)}};
  for (int i = 0; i < 4; ++i) cases.push_back({testbytes::Random(rng, 1024), testbytes::Random(rng, 32)});
  for (Case& c : cases) {
    Bytes spare = c.spare;
    Bch12M14::iGenBch(c.data.data(), spare.data());
    EXPECT_EQ(spare, SerialEncode(c.data, c.spare));
    EXPECT_TRUE(std::equal(spare.begin(), spare.begin() + 9, c.spare.begin()));  // the message part is kept
  }
  // An erased sector gets a parity of its own, not the erased bytes.
  Bytes ff(32, 0xFF);
  Bch12M14::iGenBch(Bytes(1024, 0xFF).data(), ff.data());
  EXPECT_NE(Bytes(ff.begin() + 9, ff.begin() + 30), Bytes(21, 0xFF));
}

TEST(PlqBch12, ACodeWordHasNoSyndromesAndOneFlipShows) {
  std::mt19937 rng(7);
  const Bytes data = testbytes::Random(rng, 1024);
  Bytes spare(32, 0xFF);
  Bch12M14::iGenBch(data.data(), spare.data());
  const codec::BchCode& code = Bch12M14::Codec().Code();
  auto syndromes = [&](Bytes d, int flipBit) {
    Bytes word(d);
    word.insert(word.end(), spare.begin(), spare.begin() + 30);  // message, then the parity
    if (flipBit >= 0) word[static_cast<size_t>(flipBit / 8)] ^= static_cast<std::uint8_t>(1u << (flipBit % 8));
    codec::BchRemainder rem;
    code.Reset(rem);
    code.Update(rem, word.data(), word.size(), codec::BchFeed::LsbFirst());
    std::vector<std::uint32_t> s(24);
    code.Syndromes(rem, s.data());
    return std::any_of(s.begin(), s.end(), [](std::uint32_t v) { return v != 0; });
  };
  EXPECT_FALSE(syndromes(data, -1));
  for (int bit : {0, 4321, 8263, 8264, 8431}) EXPECT_TRUE(syndromes(data, bit)) << bit;
}

}  // namespace
