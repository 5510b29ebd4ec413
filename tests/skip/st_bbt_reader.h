// Reader of the ST boot loader's table pages, written from the format's
// description, with a bit-at-a-time BCH-18 encoder (GF(2^14), the generator
// as its 253 coefficients) for the sector parity.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace stbbt {

// Parity of a 1,024-byte sector: the message bits, bit 0 of byte 0 first,
// through the 252-bit remainder register; parity bit m in ECC byte m / 8,
// bit m % 8.
inline std::vector<uint8_t> Parity(const uint8_t* sector) {
  static const char* const kG = "1b86700b33d15040eabe7cbe946c122db5d0f52d3a106833230dd45006c2f2db";
  std::vector<uint8_t> g(253, 0);  // g[i]: coefficient of x^i
  for (int d = 0; d < 64; ++d) {
    const char c = kG[63 - d];
    const int v = c <= '9' ? c - '0' : c - 'a' + 10;
    for (int b = 0; b < 4 && 4 * d + b < 253; ++b) g[static_cast<size_t>(4 * d + b)] = (v >> b) & 1;
  }
  std::vector<uint8_t> r(252, 0);
  for (int k = 0; k < 8192; ++k) {
    const uint8_t f = static_cast<uint8_t>(((sector[k / 8] >> (k % 8)) & 1) ^ r[0]);
    for (int j = 0; j < 251; ++j) r[static_cast<size_t>(j)] = r[static_cast<size_t>(j) + 1] ^ (g[251 - j] & f);
    r[251] = f;
  }
  std::vector<uint8_t> ecc(32, 0);
  for (int m = 0; m < 252; ++m)
    ecc[static_cast<size_t>(m / 8)] |= static_cast<uint8_t>(r[static_cast<size_t>(m)] << (m % 8));
  return ecc;
}

struct MapPage {
  std::vector<uint32_t> bad;  // blocks whose entry is 00
  bool othersGood = true;     // every other entry 11
  bool parityOk = false;      // both sectors' ECC as the encoder gives it
};

inline MapPage ReadMap(const std::vector<uint8_t>& page, uint32_t blocks) {
  MapPage m;
  std::vector<uint8_t> s0(page.begin(), page.begin() + 1024), s1(page.begin() + 1056, page.begin() + 2080);
  for (uint32_t b = 0; b < blocks; ++b) {
    const uint32_t j = b / 4;
    const uint8_t byte = j < 1024 ? s0[j] : s1[j - 1024];
    const unsigned v = (byte >> (2 * (b % 4))) & 3u;
    if (v == 0) m.bad.push_back(b);
    if (v != 0 && v != 3) m.othersGood = false;
  }
  m.parityOk = Parity(s0.data()) == std::vector<uint8_t>(page.begin() + 1024, page.begin() + 1056) &&
               Parity(s1.data()) == std::vector<uint8_t>(page.begin() + 2080, page.begin() + 2112);
  return m;
}

struct InfoPage {
  std::string signature;
  uint8_t version = 0;
  std::string text;
  std::vector<uint8_t> ecc0, ecc1;
};

inline InfoPage ReadInfo(const std::vector<uint8_t>& page) {
  InfoPage i;
  i.signature.assign(page.begin(), page.begin() + 4);
  i.version = page[4];
  i.text.assign(reinterpret_cast<const char*>(page.data() + 20));
  i.ecc0.assign(page.begin() + 1024, page.begin() + 1056);
  i.ecc1.assign(page.begin() + 2080, page.begin() + 2112);
  return i;
}

}  // namespace stbbt
