/*
 * Copies a known word to bytes and accepts either endianness.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
TEST(Smoke, ByteOrderIsKnown) {
  const uint32_t v = 0x01020304u;
  uint8_t b[4];
  std::memcpy(b, &v, 4);
  EXPECT_TRUE(b[0] == 1 || b[0] == 4);
}
