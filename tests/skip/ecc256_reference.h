// The storage layer's three-byte code of a 256-byte chunk, computed from
// its format description, for the tests to read block 0's spare with.
#pragma once
#include <cstdint>
#include <initializer_list>

namespace ecc256ref {

// The storage layer's code from its definition: the data bits of a chunk
// are numbered 8 * byte + bit; P(m, v) is the parity of the bits whose number
// has bit m equal to v; every parity is stored complemented.
struct Code {
  uint8_t s0, s1, s2;
};
inline Code Ecc256Reference(const uint8_t* chunk) {
  unsigned P[11][2] = {};
  for (unsigned a = 0; a < 2048; ++a) {
    const unsigned bit = (chunk[a / 8] >> (a % 8)) & 1u;
    for (unsigned m = 0; m < 11; ++m) P[m][(a >> m) & 1u] ^= bit;
  }
  const auto n = [&P](unsigned m, unsigned v) { return (P[m][v] ^ 1u) & 1u; };
  // Bit 7 first, as the format's table lists them.
  const auto byte = [](std::initializer_list<unsigned> bits) {
    unsigned b = 0;
    for (unsigned x : bits) b = b << 1 | x;
    return static_cast<uint8_t>(b);
  };
  Code c;
  c.s1 = byte({n(6, 1), n(6, 0), n(5, 1), n(5, 0), n(4, 0), n(4, 1), n(3, 0), n(3, 1)});
  c.s0 = byte({n(10, 1), n(10, 0), n(9, 1), n(9, 0), n(8, 1), n(8, 0), n(7, 1), n(7, 0)});
  c.s2 = byte({n(2, 1), n(2, 0), n(1, 1), n(1, 0), n(0, 1), n(0, 0), 1, 1});
  return c;
}

}  // namespace ecc256ref
