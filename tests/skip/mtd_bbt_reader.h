// Reader of the i.MX51-placed Linux MTD bad-block table page, written from
// the format's description for the tests (not the writer).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/format/bch4_reference.h"

namespace mtdbbt {

using Bytes = std::vector<uint8_t>;

// The table read from the format's description: blocks marked 00 in the
// two-bit map (map bytes 0-511 in page bytes 0-511, the rest in the data
// areas of the following 528-byte chunks), the pattern, and each chunk's
// parity against the bit-serial encoder.
struct Table {
  std::vector<uint32_t> bad;
  std::string pattern;
  uint8_t version = 0;
  bool parityOk = true;
  bool restErased = true;  // bytes 517-519 and the unused data bytes
};
inline Table Read(const Bytes& page, uint32_t blocks) {
  Table t;
  const uint32_t mapBytes = blocks / 4;
  std::vector<bool> used(2112, false);
  for (uint32_t k = 0; k < mapBytes; ++k) {
    const uint32_t at = k < 512 ? k : 528 * (1 + (k - 512) / 520) + (k - 512) % 520;
    used[at] = true;
    for (uint32_t j = 0; j < 4; ++j) {
      if (((page[at] >> (2 * j)) & 3u) == 0) t.bad.push_back(4 * k + j);
    }
  }
  t.pattern.assign(page.begin() + 512, page.begin() + 516);
  t.version = page[516];
  for (uint32_t c = 0; c < 2112; c += 528) {
    const std::array<uint8_t, 8> p = bch4ref::Parity(page.data() + c);
    if (!std::equal(p.begin(), p.end(), page.begin() + c + 520)) t.parityOk = false;
    for (uint32_t k = c; k < c + 520; ++k) {
      if (!used[k] && (k < 512 || k > 516) && page[k] != 0xFF) t.restErased = false;
    }
  }
  return t;
}

}  // namespace mtdbbt
