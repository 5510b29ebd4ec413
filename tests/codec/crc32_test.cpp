/*
 * Checks a CRC-32 routine that neither presets nor inverts its register: the caller passes the
 * start value and inverts the result where the standard CRC is wanted. A result can therefore be
 * passed on as the next start value, which the split test relies on.
 */
#include "bbm/codec/Crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#ifdef NANDALG_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

std::uint32_t Crc(std::uint32_t init, const char* s) {
  return Crc32::crc32(init, reinterpret_cast<const unsigned char*>(s), static_cast<int>(std::strlen(s)));
}

TEST(Crc32, TableEntries) {
  // From a zero start, one byte yields its own table entry.
  const struct {
    unsigned char b;
    std::uint32_t entry;
  } cases[] = {{0, 0x00000000u}, {1, 0x77073096u}, {2, 0xEE0E612Cu}, {3, 0x990951BAu}, {255, 0x2D02EF8Du}};
  for (const auto& c : cases) EXPECT_EQ(Crc32::crc32(0, &c.b, 1), c.entry) << int(c.b);
}

TEST(Crc32, WorkedValues) {
  EXPECT_EQ(Crc(0xFFFFFFFFu, "123456789"), 0x340BC6D9u);   // JAMCRC, as UBI stores it
  EXPECT_EQ(~Crc(0xFFFFFFFFu, "123456789"), 0xCBF43926u);  // standard CRC-32
  EXPECT_EQ(Crc(0, "abc"), 0xCA6598D0u);
  EXPECT_EQ(Crc(0xFFFFFFFFu, "abc"), 0xCADBBE3Du);
}

TEST(Crc32, EmptyOrNegativeLengthReadsNothing) {
  EXPECT_EQ(Crc32::crc32(0xFFFFFFFFu, nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Crc32::crc32(0x12345678u, nullptr, -5), 0x12345678u);
}

TEST(Crc32, ChainsAtEverySplit) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>("123456789");
  // Cuts 0 and 9 make one piece empty, which must pass the value through.
  for (int cut = 0; cut <= 9; ++cut)
    EXPECT_EQ(Crc32::crc32(Crc32::crc32(0xFFFFFFFFu, s, cut), s + cut, 9 - cut), 0x340BC6D9u) << cut;
}

#ifdef NANDALG_HAVE_ZLIB
TEST(Crc32, MatchesZlib) {
  std::mt19937 rng(7);
  std::vector<unsigned char> buf(5000);
  for (auto& b : buf) b = static_cast<unsigned char>(rng());
  for (int len : {1, 2, 3, 7, 64, 511, 2048, 2112, 5000}) {
    // zlib inverts at both ends itself, hence the all-ones start and the final inversion on our
    // side.
    const uLong z = ::crc32(0L, buf.data(), static_cast<uInt>(len));
    EXPECT_EQ(~Crc32::crc32(0xFFFFFFFFu, buf.data(), len), static_cast<std::uint32_t>(z)) << len;
  }
}
#endif

}  // namespace
