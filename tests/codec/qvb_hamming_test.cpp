// The QVB chunk code against its word-by-word definition, and the runs that
// give all ones.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bbm/codec/QvbHammingEcc.h"
#include "tests/codec/qvb_hamming_oracle.h"
#include "tests/codec/test_bytes.h"

namespace {

TEST(QvbHamming, MatchesTheWordDefinition) {
  std::mt19937 rng(84);
  for (int i = 0; i < 20; ++i) {
    const testbytes::Bytes d = testbytes::Random(rng, 512);
    EXPECT_EQ(QvbHammingEcc::make_ecc_256word(d.data()), qvb::Code256Words(d.data())) << i;
  }
  // Single bits across the chunk.
  for (int bit = 0; bit < 512 * 8; bit += 37) {
    testbytes::Bytes d(512, 0);
    d[static_cast<size_t>(bit / 8)] = static_cast<uint8_t>(1u << (bit % 8));
    EXPECT_EQ(QvbHammingEcc::make_ecc_256word(d.data()), qvb::Code256Words(d.data())) << bit;
  }
}

TEST(QvbHamming, ErasedAndZeroChunksGiveAllOnes) {
  EXPECT_EQ(QvbHammingEcc::make_ecc_256word(testbytes::Bytes(512, 0xFF).data()), 0xFFFFFFu);
  EXPECT_EQ(QvbHammingEcc::make_ecc_256word(testbytes::Bytes(512, 0x00).data()), 0xFFFFFFu);
}

}  // namespace
