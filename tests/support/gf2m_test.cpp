// The tests' own GF(2^m) arithmetic against values worked by hand: every code
// check of the suites leans on it, and a product or evaluation that came out 0
// would let any code word pass.
#include "tests/support/gf2m.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using gf2m::Field;

TEST(Gf2m, ProductsAndEvaluationMatchWorkedValues) {
  const Field f8{8, 0x11B};  // x^8 + x^4 + x^3 + x + 1
  EXPECT_EQ(f8.Mul(0x57, 0x83), 0xC1u);
  EXPECT_EQ(f8.Mul(0x53, 0xCA), 0x01u);
  EXPECT_EQ(f8.Mul(0x80, 0x02), 0x1Bu);
  EXPECT_EQ(f8.Mul(0xA7, 0), 0u);
  const Field f4{4, 0x13};  // x^4 + x + 1
  EXPECT_EQ(f4.Pow(4), 0x3u);
  EXPECT_EQ(f4.Pow(7), 0xBu);
  // x^2 + 1 and x^3 + x + 1 at alpha^2 = 4, highest degree first.
  EXPECT_EQ(f4.Eval(std::vector<int>{1, 0, 1}, 4), 0x2u);
  EXPECT_EQ(f4.Eval(std::vector<uint32_t>{1, 0, 1, 1}, 4), 0x9u);
  // (x + alpha)(x + alpha^2) = x^2 + alpha^5 x + alpha^3.
  EXPECT_EQ(f4.FromRoots({f4.Pow(1), f4.Pow(2)}), (std::vector<uint32_t>{0x8, 0x6, 1}));
}

TEST(Gf2m, AlphaGeneratesEveryFieldTheSuitesUse) {
  for (const Field f : {Field{9, 0x211}, Field{10, 0x409}, Field{13, 0x201B}, Field{14, 0x402B}}) {
    SCOPED_TRACE(f.m);
    const uint32_t order = (1u << f.m) - 1;
    uint32_t x = 1, n = 0;
    do {
      x = f.Mul(x, 2);
      ++n;
    } while (x != 1 && n <= order);
    EXPECT_EQ(n, order);
    EXPECT_EQ(f.Pow(order), 1u);
  }
}

}  // namespace
